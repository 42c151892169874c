// The shadow cameras and the scene bounds behind the light uniform buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/ext/matrix_transform.hpp>

#include "modules/avt_components/bundles/light_uniform_buffers.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/bound_mesh_objects.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace {

using Controller::ComputeLightMVP;
using Controller::Light;
using Controller::MakeGLReleasable;
using kelo::test::VecNear;

bool Finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

TEST(DirectionalShadowCamera, AnEmptySceneGetsTheWholeEmptyBox) {
  glm::mat4 view, projection;
  const glm::mat4 mvp = ComputeLightMVP(glm::vec3(0.0f), {0, 0, -1}, glm::vec3(-20000.0f), 1024.0f, view, projection);
  const float half = 0.5f * std::sqrt(2.0f * 20000.0f * 20000.0f);  // about 14142.14
  EXPECT_NEAR(half, 14142.14f, 0.01f);
  EXPECT_FLOAT_EQ(projection[0][0], 1.0f / half);
  EXPECT_FLOAT_EQ(projection[1][1], 1.0f / half);
  EXPECT_FLOAT_EQ(projection[2][2], -1.0f / half);
  EXPECT_EQ(view, glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)));
  EXPECT_EQ(mvp, projection * view);
}

TEST(DirectionalShadowCamera, SnapsTheOriginToATexel) {
  // Looking along -Z from x = -0.30004 with a box of half width 1: the origin lands at x = 0.30004,
  // 153.62048 texels from the centre of a 1024 map, and is moved to texel 154.
  glm::mat4 view, projection;
  const glm::mat4 mvp = ComputeLightMVP({-0.30004f, 0, 0}, {0, 0, -1}, {2, 2, 0}, 1024.0f, view, projection);
  const glm::vec4 origin = mvp * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(origin.x, 154.0f / 512.0f, 1e-6f);
  EXPECT_NEAR(origin.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(projection[0][0], 1.0f);
}

TEST(DirectionalShadowCamera, DegenerateInputsStayFinite) {
  glm::mat4 view, projection;
  const struct {
    glm::vec3 direction, size;
  } cases[] = {{{0, -1, 0}, {10, 10, 10}},  // straight down: along the camera's usual up
               {{0, 1, 0}, {10, 10, 10}},
               {{0, 0, -1}, {0, 0, 0}},     // a box without size
               {{0, 0, 0}, {10, 10, 10}}};  // no direction at all
  for (const auto& c : cases) {
    EXPECT_TRUE(Finite(ComputeLightMVP({1, 2, 3}, c.direction, c.size, 1024.0f, view, projection)));
    EXPECT_TRUE(Finite(glm::inverse(view)));
  }
  ComputeLightMVP({}, {0, -1, 0}, {10, 10, 10}, 1024.0f, view, projection);
  EXPECT_TRUE(VecNear(glm::vec3(view * glm::vec4(0, -1, 0, 0)), glm::vec3(0, 0, -1)));  // still looks down
}

TEST(SpotShadowCamera, APerspectiveOfTheConeOutToTheRange) {
  Light spot{};
  spot.type = Controller::LightType::Spot;
  spot.position = glm::vec4(0, 160, 100, 1);
  spot.spot_angle = 90.0f;
  spot.range = 200.0f;
  Controller::ComputeSpotLightCamera(spot);
  EXPECT_NEAR(spot.shadow_projection[0][0], 1.0f, 1e-6f);  // cot(45 degrees)
  EXPECT_NEAR(spot.shadow_projection[1][1], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(spot.shadow_projection[2][2], -201.0f / 199.0f);
  EXPECT_EQ(spot.shadow_projection[2][3], -1.0f);
  EXPECT_FLOAT_EQ(spot.shadow_projection[3][2], -400.0f / 199.0f);
  EXPECT_EQ(spot.shadow_projection[3][3], 0.0f);
  EXPECT_TRUE(VecNear(glm::vec3(spot.shadow_view * glm::vec4(0, 160, 100, 1)), glm::vec3(0.0f), 1e-4f));

  // A closed cone, a range of 1 and a light shining along its own up still give cameras.
  const struct {
    float angle, range;
    glm::vec3 direction, up;
  } cases[] = {{0.0f, 200.0f, {0, 0, -1}, {0, 1, 0}},
               {180.0f, 200.0f, {0, 0, -1}, {0, 1, 0}},
               {30.0f, 1.0f, {0, 0, -1}, {0, 1, 0}},
               {30.0f, 0.5f, {0, 0, -1}, {0, 1, 0}},
               {30.0f, 200.0f, {0, -1, 0}, {0, -1, 0}}};
  for (const auto& c : cases) {
    spot.spot_angle = c.angle;
    spot.range = c.range;
    spot.direction = c.direction;
    spot.up = c.up;
    Controller::ComputeSpotLightCamera(spot);
    EXPECT_TRUE(Finite(spot.shadow_projection)) << c.angle << " " << c.range;
    EXPECT_TRUE(Finite(spot.shadow_view)) << c.angle << " " << c.range;
    EXPECT_LT(spot.shadow_projection[2][2], 0.0f);  // depth keeps its sense
  }
}

// Mesh objects in instances of one scene.
class SceneBoundsTest : public ::testing::Test {
 protected:
  std::shared_ptr<Controller::Instance> NewInstance() {
    auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
    instances[static_cast<int>(instances.size()) + 1] = instance;
    return instance;
  }

  std::shared_ptr<Controller::SceneParams> scene = MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  Controller::LightSystem::InstanceMap instances;
  kelo::test::BoundMeshObjects objects;
};

TEST_F(SceneBoundsTest, WithoutObjectsTheEmptyBoxStays) {
  NewInstance();
  const Controller::SceneBounds b = Controller::ComputeSceneBounds(*scene, instances, false);
  EXPECT_EQ(b.min, glm::vec3(10000.0f));
  EXPECT_EQ(b.max, glm::vec3(-10000.0f));
}

TEST_F(SceneBoundsTest, VisibleUnmaskedObjectsWidenItByTheirPlacedCorners) {
  kelo::test::ClassifyHeads(*scene);
  auto first = NewInstance();
  first->state->model_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0));
  first->state->head_delta_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 50, 0));
  objects.Add(*scene, *first, "body_01", {-1, 0, -1, 1, 2, 1});
  objects.Add(*scene, *first, "head_01", {-1, 0, -1, 1, 1, 1});
  objects.Add(*scene, *first, "hat_01", {-500, -500, -500, 500, 500, 500})->m_visible = false;
  objects.Add(*scene, *first, "hair_01", {-500, -500, -500, 500, 500, 500})->m_ar_mask_mode = 2;
  first->mesh_objects.push_back(nullptr);
  first->state->appearance_dirty = false;
  auto second = NewInstance();
  objects.Add(*scene, *second, "body_02", {-3, -3, -3, -2, -2, -2});

  const Controller::SceneBounds b = Controller::ComputeSceneBounds(*scene, instances, true);
  EXPECT_EQ(b.min, glm::vec3(-3, -3, -3));
  // body: x 99..101 (moved by the model), y up to 2; head: moved by its bone too, y 50..51.
  EXPECT_EQ(b.max, glm::vec3(101, 51, 1));
  EXPECT_TRUE(first->state->appearance_dirty);

  // An item the avatar system classes otherwise takes the root bone; "model_mat_to_bone" makes
  // the model matrix the root bone, and the parts are placed by it once, as they are drawn.
  scene->avatar_system.UpdateBundleResourceTypeMap({}, {});
  const Controller::SceneBounds rooted = Controller::ComputeSceneBounds(*scene, instances, false);
  EXPECT_EQ(rooted.max, glm::vec3(101, 2, 1));
  first->state->model_mat_to_bone = true;
  first->state->model_matrix = glm::scale(first->state->model_matrix, glm::vec3(2.0f));
  const Controller::SceneBounds modelled = Controller::ComputeSceneBounds(*scene, instances, false);
  EXPECT_EQ(modelled.max, glm::vec3(102, 4, 2));
}

}  // namespace
