// An instance in a scene of its own, with the scene's generic bone keys naming model bones and
// small matrix checks for the pose and placement tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"

namespace kelo::test {

// The test is written as a negated "within tolerance" so that a NaN component fails too, since any
// comparison with NaN is false. The tolerance is absolute and applies to each component.
inline ::testing::AssertionResult Near3(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                           << expected.x << ", " << expected.y << ", " << expected.z << ")";
  return ::testing::AssertionSuccess();
}

// Indices follow glm's column-first order, so a difference at column 3, row 0 lies in the x
// translation. NaN fails here as well.
inline ::testing::AssertionResult NearMat(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-4f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::fabs(a[c][r] - b[c][r]) <= tolerance))
        return ::testing::AssertionFailure()
               << "differs at column " << c << ", row " << r << ": " << a[c][r] << " != " << b[c][r];
  return ::testing::AssertionSuccess();
}

// With w = 1 the translation takes part. The resulting w is dropped without a divide, so this
// suits affine matrices, not projections.
inline glm::vec3 Apply(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

class PoseFixture : public ::testing::Test {
 protected:
  // The members are already initialised when this body runs, so the names enter the scene after
  // the instance was constructed and are seen by later lookups in the scene's map.
  PoseFixture() {
    auto& names = scene->bone_group.bone_name_map;
    names["Head_M"] = "head";
    names["Root_M"] = "root";
  }
  Controller::Instance::State& s() { return *instance->state; }

  // Declared before the instance, whose initialiser uses it; members are initialised in
  // declaration order.
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
};

}  // namespace kelo::test
