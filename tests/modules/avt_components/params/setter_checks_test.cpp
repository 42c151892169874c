// The placement, camera, outer-matrix, expression-weight and colour exports refuse values they
// cannot use (not finite or beyond 1e18, colour channels outside 0 to 255) with 0 and one warning,
// and keep what they had; the next good value is taken, also where a range would not allow it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<float> Values(const glm::vec3& v) { return {v.x, v.y, v.z}; }
// Sixteen floats in glm's column order, so the translation sits at 12 to 14.
std::vector<float> Values(const glm::mat4& m) { return {glm::value_ptr(m), glm::value_ptr(m) + 16}; }

// The checks are a table of cases run against one instance and scene, which the base fixture
// provides together with their handles.
class SetterChecks : public SceneInstanceTest {
 protected:
  // Calls and reader are stored as functions because building the table must not run them. The
  // test decides when the bad call, the good call and the readings happen.
  struct Case {
    const char* name;
    std::function<int()> bad;   // a call the export refuses
    std::function<int()> good;  // a call it takes, which changes the value
    // Returns a copy, so a reading taken before a call can be compared with one taken after it.
    std::function<std::vector<float>()> value;
    const char* line;  // the warning's start
  };

  // The cases share one state and run in the order listed, so a good value must differ from what
  // the case before it left.
  std::vector<Case> Cases() {
    const int i = handle, sc = scene_handle;
    // st and scn refer to objects outside this function. The readers that capture them by
    // reference therefore work after it returns, for as long as the instance and the scene live.
    Controller::Instance::State& st = s();
    Controller::SceneParams& scn = *scene;
    const auto target = [&st] { return std::vector<float>(st.transform_target.begin(), st.transform_target.end()); };
    // Nine floats, for position, centre and up vector, so that a change to one of the three is
    // enough to be seen.
    const auto camera = [&scn] {
      std::vector<float> v = Values(scn.render_camera_position);
      for (const glm::vec3& w : {scn.render_center_position, scn.render_camera_up}) v.insert(v.end(), {w.x, w.y, w.z});
      return v;
    };
    // The centre and the size together. The second scale case changes just the size, from 2 to 3
    // around the same centre, and would look unchanged if the centre alone were read.
    const auto scale = [&st] {
      std::vector<float> v = Values(st.scale_center);
      v.push_back(st.scale_size.x);
      return v;
    };
    const auto fov = [&scn] { return std::vector<float>{scn.render_fov}; };
    const auto znear = [&scn] { return std::vector<float>{scn.znear}; };
    const auto zfar = [&scn] { return std::vector<float>{scn.zfar}; };
    const auto model = [&scn] { return Values(scn.mat_model_override); };
    const auto weights = [&st] { return st.animator->expression_weight0; };
    const auto lip = [&st] { return Values(st.lip_color); };
    // Static, because the calls in the table use these arrays after Cases has returned; automatic
    // arrays would have to be copied into the lambdas.
    static const float kNaNMatrix[16] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                                         kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    // The identity with 5 at index 12, which is a shift of 5 along x in column order.
    static const float kShifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    // The second pair lies outside 0 to 1 on both sides, to show that weights are not held to that
    // range.
    static const float kHalf[2] = {0.5f, 0.25f}, kOutside[2] = {1.5f, -0.5f};
    static const float kNaNWeight[2] = {0.5f, kNaN}, kInfWeight[1] = {kInf}, kHuge[1] = {1e30f}, kBelow[1] = {-kInf};
    // Some warnings carry the export's name and others the name without its prefix. The text must
    // match what is logged, so it is written out per case.
    const char* position = "SetInstanceTargetPosition: refused";
    // When adding a case, follow the chain of good values for its reader. The weights go {0.5,
    // 0.25}, {0.5}, {0.5, 0.25}, {1.5, -0.5}, and the lip colour goes (255, 0, 0), black, (10, 20,
    // 30), (255, 20, 30). A good value equal to the one before it would fail the test's last
    // check. The bad colours change a different channel from case to case, so that the check is
    // seen to cover red, green and blue.
    return {
        {"position NaN", [=] { return vkSetInstanceTargetPosition(i, kNaN, 0, 0); },
         [=] { return vkSetInstanceTargetPosition(i, 10, 20, 30); }, target, position},
        {"position infinite, gradually", [=] { return vkSetInstanceTargetPositionGradually(i, 0, kInf, 0, 5); },
         [=] { return vkSetInstanceTargetPositionGradually(i, 1, 2, 3, 5); }, target,
         "vkSetInstanceTargetPositionGradually: refused"},
        {"scale infinite", [=] { return vkSetInstanceScale(i, 0, 0, 0, kInf); },
         [=] { return vkSetInstanceScale(i, 1, 2, 3, 2); }, scale, "SetInstanceScale: refused"},
        {"scale centre NaN", [=] { return vkSetInstanceScale(i, kNaN, 0, 0, 1); },
         [=] { return vkSetInstanceScale(i, 1, 2, 3, 3); }, scale, "SetInstanceScale: refused"},
        {"angle NaN", [=] { return vkSetInstanceTargetAngle(i, kNaN); },
         [=] { return vkSetInstanceTargetAngle(i, 45); }, target, "SetInstanceTargetAngle: refused"},
        {"view with a NaN eye", [=] { return vkSetViewMatrix(sc, kNaN, 0, 100, 0, 0, 0, 0, 1, 0); },
         [=] { return vkSetViewMatrix(sc, 0, 0, 100, 0, 0, 0, 0, 1, 0); }, camera, "SetViewMatrix: refused"},
        {"view with an infinite up", [=] { return vkSetViewMatrix(sc, 0, 0, 90, 0, 0, 0, 0, kInf, 0); },
         [=] { return vkSetViewMatrix(sc, 0, 0, 90, 0, 0, 0, 0, 1, 0); }, camera, "SetViewMatrix: refused"},
        {"field of view NaN", [=] { return vkSetProjectionMatrixFov(sc, kNaN); },
         [=] { return vkSetProjectionMatrixFov(sc, 30); }, fov, "vkSetProjectionMatrixFov: refused"},
        {"field of view beyond 1e18", [=] { return vkSetProjectionMatrixFov(sc, 1e19f); },
         [=] { return vkSetProjectionMatrixFov(sc, 180); }, fov, "vkSetProjectionMatrixFov: refused"},
        {"near plane beyond -1e18", [=] { return vkSetProjectionMatrixZnear(sc, -1e19f); },
         [=] { return vkSetProjectionMatrixZnear(sc, 6000); }, znear, "SetProjectionMatrixZnear: refused"},
        {"far plane beyond 1e18", [=] { return vkSetProjectionMatrixZfar(sc, 1e19f); },
         [=] { return vkSetProjectionMatrixZfar(sc, 0); }, zfar, "SetProjectionMatrixZfar: refused"},
        {"far plane infinite", [=] { return vkSetProjectionMatrixZfar(sc, kInf); },
         [=] { return vkSetProjectionMatrixZfar(sc, 300); }, zfar, "SetProjectionMatrixZfar: refused"},
        {"outer model matrix all NaN", [=] { return vkSetOuterModelMatrix(sc, kNaNMatrix); },
         [=] { return vkSetOuterModelMatrix(sc, kShifted); }, model, "vkSetOuterModelMatrix: refused"},
        {"expression weight NaN", [=] { return vkSetInstanceExpressionWeight0(i, kNaNWeight, 2); },
         [=] { return vkSetInstanceExpressionWeight0(i, kHalf, 2); }, weights,
         "vkSetInstanceExpressionWeight0: refused"},
        {"expression weight infinite", [=] { return vkSetInstanceExpressionWeight0(i, kInfWeight, 1); },
         [=] { return vkSetInstanceExpressionWeight0(i, kHalf, 1); }, weights,
         "vkSetInstanceExpressionWeight0: refused"},
        {"expression weight 1e30", [=] { return vkSetInstanceExpressionWeight0(i, kHuge, 1); },
         [=] { return vkSetInstanceExpressionWeight0(i, kHalf, 2); }, weights,
         "vkSetInstanceExpressionWeight0: refused"},
        {"expression weight minus infinity", [=] { return vkSetInstanceExpressionWeight0(i, kBelow, 1); },
         [=] { return vkSetInstanceExpressionWeight0(i, kOutside, 2); }, weights,
         "vkSetInstanceExpressionWeight0: refused"},
        {"colour INT_MAX", [=] { return vkSetInstanceColor(i, "lip_color", INT_MAX, 0, 0); },
         [=] { return vkSetInstanceColor(i, "lip_color", 255, 0, 0); }, lip, "SetInstanceColor: refused"},
        {"colour INT_MIN", [=] { return vkSetInstanceColor(i, "lip_color", 0, INT_MIN, 0); },
         [=] { return vkSetInstanceColor(i, "lip_color", 0, 0, 0); }, lip, "SetInstanceColor: refused"},
        {"colour -5", [=] { return vkSetInstanceColor(i, "lip_color", 10, 20, -5); },
         [=] { return vkSetInstanceColor(i, "lip_color", 10, 20, 30); }, lip, "SetInstanceColor: refused"},
        {"colour 256", [=] { return vkSetInstanceColor(i, "lip_color", 256, 20, 30); },
         [=] { return vkSetInstanceColor(i, "lip_color", 255, 20, 30); }, lip, "SetInstanceColor: refused"},
    };
  }
};

// Each case in turn: refused with one warning and the value as it was, then the good value taken.
TEST_F(SetterChecks, RefusedValuesLeaveOneWarningAndThePreviousValue) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Read again for each case, since the good call of the case before has moved the value.
    const std::vector<float> before = c.value();
    // A new capture per case keeps the counts below from including earlier warnings.
    LogCapture log;
    EXPECT_EQ(c.bad(), 0);
    EXPECT_EQ(log.Count(c.line), 1u) << log.text();
    // The count above finds the expected line; this one also rules out a second refusal logged
    // under another name, as when an export and a setter beneath it both complain.
    EXPECT_EQ(log.Count("refused"), 1u) << log.text();
    // A stored NaN would fail here as well, because NaN is not equal to itself.
    EXPECT_EQ(c.value(), before);
    EXPECT_EQ(c.good(), 1);
    // Shows that the reader really sees what this setter writes; without it, the unchanged value
    // above would prove nothing.
    EXPECT_NE(c.value(), before);
  }
}

// A refused camera or placement leaves the frame's rebuild to the values kept.
TEST_F(SetterChecks, ARefusalRaisesNoRebuild) {
  // Both kinds of flag are lowered first, since setting up the scene and instance may have left
  // them raised.
  scene->camera_dirty = false;
  s().transform_moving.assign(s().transform_moving.size(), false);
  EXPECT_EQ(vkSetProjectionMatrixZnear(scene_handle, kNaN), 0);
  // One unusable component, here the eye's z, is enough to refuse the whole view.
  EXPECT_EQ(vkSetViewMatrix(scene_handle, 0, 0, kInf, 0, 0, 0, 0, 1, 0), 0);
  EXPECT_FALSE(scene->camera_dirty);
  EXPECT_EQ(vkSetInstanceTargetPosition(handle, kNaN, kNaN, kNaN), 0);
  // The flags are looked at one by one, so a refusal that set just some of the components moving
  // is caught too.
  for (bool moving : s().transform_moving) EXPECT_FALSE(moving);
}

}  // namespace
}  // namespace kelo::test
