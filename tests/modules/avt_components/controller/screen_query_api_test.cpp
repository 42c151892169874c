// The avatar exports that ask where an instance is, move and turn it, and set and read the scene
// camera: the caller-buffer contract, the frame size the pixels are of, the vertex query parameter
// and its getters, the refusals, and the clip planes read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"

namespace kelo::test {
namespace {

// Fills output buffers before a call. A slot that still holds -7 afterwards was not written, which
// none of the expected answers below can be confused with.
constexpr float kUntouched = -7.0f;

// Adds hand-made head meshes to the scene and instance of the base fixture. The three vectors keep
// what AddHead builds alive, since objects refer to their component and package, and the instance
// state to the head, by raw pointer.
class ScreenQueryApi : public SceneInstanceTest {
 protected:
  void TearDown() override {
    // The references are dropped in the reverse order of making: objects were built with pointers
    // to their component and package, and components with a pointer to their package.
    objects.clear();
    components.clear();
    packages.clear();
    SceneInstanceTest::TearDown();
  }
  // An "avatar" mesh object with that box whose one "Face" draw call lists vertex `index` first;
  // that vertex sits at the model origin.
  std::shared_ptr<Controller::MeshComponentObject> AddHead(std::vector<float> box, int index) {
    auto package = PackageItem(WithEmptyMesh({}));
    auto component = Controller::MakeGLReleasable<Controller::MeshComponent>(package.get());
    component->InitComponentName("avatar");
    auto object = Controller::MakeGLReleasable<Controller::MeshComponentObject>(package.get(), component.get(), false);
    object->m_bounding_box = std::move(box);
    auto mesh = std::make_shared<kelo::Mesh>();
    kelo::MeshPrimitive p;
    p.name = "Face";
    p.vert_count = 1;
    // The query looks for the index in this list and does not use it as a position in the vertex
    // data, so numbers such as 5 or 13 work although the mesh has one vertex.
    p.topology["Face"] = kelo::VertexTopology{"Face", {index}};
    mesh->primitives.push_back(p);
    mesh->dyn_work.assign(8, 0);
    object->m_draw_mesh = mesh;
    // A second call adds another mesh next to the first, whose box still belongs to the instance,
    // while the head pointer below moves to the newest object.
    instance->mesh_objects.push_back(object);
    s().head_mesh_object = object.get();
    packages.push_back(package);
    components.push_back(component);
    objects.push_back(object);
    return object;
  }
  std::vector<float> Out(size_t n = 8) { return std::vector<float>(n, kUntouched); }

  std::vector<std::shared_ptr<CRawItem>> packages;
  std::vector<std::shared_ptr<Controller::MeshComponent>> components;
  std::vector<std::shared_ptr<Controller::MeshComponentObject>> objects;
};

TEST(ScreenQueryApiWithoutController, EveryExportAnswersZero) {
  // The library is set up but no controller is made, so the zeros below come from the missing
  // controller and not from a missing setup.
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  float out[8] = {};
  const float matrix[16] = {};
  EXPECT_EQ(vkGetInstancePosition(1, out, 8), 0);
  EXPECT_EQ(vkGetInstanceLocalBoundingBox(1, out, 8), 0);
  EXPECT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(1, out, 8), 0);
  EXPECT_EQ(vkGetProjectionMatrixZnear(0x101), 0.0f);
  EXPECT_EQ(vkGetProjectionMatrixZfar(0x101), 0);
  EXPECT_EQ(vkSetInstanceTargetPositionRange(1, 0, 0, 0, 1, 1, 1), 0);
  EXPECT_EQ(vkSetInstanceScale(1, 0, 0, 0, 2), 0);
  EXPECT_EQ(vkEnableInstanceExpressionBlend(1, 1), 0);
  EXPECT_EQ(vkSetInstanceBlendExpression(1, matrix, 4), 0);
  EXPECT_EQ(vkSetInstanceExpressionWeight0(1, matrix, 4), 0);
  // A count of 0 is a valid way to empty a list when an instance exists, so this 0 can only be the
  // missing controller's answer.
  EXPECT_EQ(vkSetInstanceExpressionWeight1(1, matrix, 0), 0);
  const int frames[] = {1};
  EXPECT_EQ(vkSetInstanceUVAnimArray(1, frames, 1), 0);
  EXPECT_EQ(vkSetInstanceRotDelta(1, 0.25f), 0);
  EXPECT_EQ(vkSetOuterModelMatrix(0x101, matrix), 0);
  EXPECT_EQ(vkSetInstanceColor(1, "lip_color", 1, 2, 3), 0);
  EXPECT_EQ(vkSetInstanceColorIntensity(1, "lip_color_intensity", 0.5f), 0);
}

TEST_F(ScreenQueryApi, ColourExportsReachTheInstance) {
  ASSERT_EQ(vkSetInstanceColor(handle, "lip_color", 255, 128, 0), 1);
  // The components are stored as given, in 0 to 255, and not scaled to 0 to 1.
  EXPECT_TRUE(Near3(s().lip_color, glm::vec3(255, 128, 0)));
  EXPECT_EQ(vkSetInstanceColor(handle, nullptr, 1, 2, 3), 0);
  EXPECT_EQ(vkSetInstanceColor(handle + 1000, "lip_color", 1, 2, 3), 0);
  EXPECT_EQ(vkSetInstanceColorIntensity(handle, "lip_color", 0.5f), 0);  // not an intensity name
  EXPECT_EQ(vkSetInstanceColorIntensity(handle, nullptr, 0.5f), 0);
}

TEST_F(ScreenQueryApi, ExpressionExportsReachTheInstancesAnimator) {
  Controller::AnimatorComponent& animator = *instance->state->animator;
  // The switch goes by sign and not by the exact value 1: 2 turns blending on and -1 turns it off,
  // and both calls succeed.
  EXPECT_EQ(vkEnableInstanceExpressionBlend(handle, 2), 1);
  EXPECT_TRUE(animator.m_enable_expression_blend);
  EXPECT_EQ(vkEnableInstanceExpressionBlend(handle, -1), 1);
  EXPECT_FALSE(animator.m_enable_expression_blend);

  const float weights[] = {0.25f, 0.5f};
  EXPECT_EQ(vkSetInstanceExpressionWeight0(handle, weights, 2), 1);
  EXPECT_EQ(animator.expression_weight0, (std::vector<float>{0.25f, 0.5f}));
  // The count decides how much is taken: the array holds two weights, but a count of 1 stores just
  // the first.
  EXPECT_EQ(vkSetInstanceExpressionWeight1(handle, weights, 1), 1);
  EXPECT_EQ(animator.expression_weight1, (std::vector<float>{0.25f}));
  EXPECT_EQ(vkSetInstanceBlendExpression(handle, weights, 2), 1);
  EXPECT_FALSE(animator.blend_expression.empty());
  // A count of 0 empties a list; a null array with a positive count is refused.
  EXPECT_EQ(vkSetInstanceBlendExpression(handle, nullptr, 0), 1);
  EXPECT_TRUE(animator.blend_expression.empty());
  EXPECT_EQ(vkSetInstanceExpressionWeight0(handle, weights, 0), 1);
  EXPECT_TRUE(animator.expression_weight0.empty());
  EXPECT_EQ(vkSetInstanceExpressionWeight1(handle, nullptr, 3), 0);
  // The refused call leaves the earlier list in place, so a failure does not half-apply or empty
  // it.
  EXPECT_EQ(animator.expression_weight1, (std::vector<float>{0.25f}));
  EXPECT_EQ(vkEnableInstanceExpressionBlend(handle + 1000, 1), 0);
}

TEST_F(ScreenQueryApi, CallerBuffersAreCheckedAndNeverOverrun) {
  s().transform_current = {1, 2, 3, 0, 0, 0};
  std::vector<float> out = Out();
  EXPECT_EQ(vkGetInstancePosition(handle, nullptr, 8), 0);
  EXPECT_EQ(vkGetInstancePosition(handle, out.data(), 0), 0);
  EXPECT_EQ(vkGetInstancePosition(handle, out.data(), -3), 0);
  EXPECT_EQ(vkGetInstancePosition(handle + 1000, out.data(), 8), 0);
  EXPECT_EQ(out, Out());

  // The number written is the smaller of the buffer size and the values there are: a size of 2
  // gives x and y, while a size of 8 gives three values and leaves the last five alone.
  ASSERT_EQ(vkGetInstancePosition(handle, out.data(), 2), 1);
  EXPECT_EQ(out, (std::vector<float>{1, 2, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}));
  ASSERT_EQ(vkGetInstancePosition(handle, out.data(), 8), 1);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}));

  // Without meshes there is no box: neither query answers, and out stays as it was.
  out = Out();
  EXPECT_EQ(vkGetInstanceLocalBoundingBox(handle, out.data(), 8), 0);
  EXPECT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(handle, out.data(), 8), 0);
  EXPECT_EQ(vkGetInstanceBoundingBoxScreenCoordinateWithOffset(handle, out.data(), 4, 1, 1, 1, 1, 1, 1), 0);
  EXPECT_EQ(out, Out());
  EXPECT_EQ(vkGetInstanceBoundingBoxScreenCoordinateWithOffset(handle, nullptr, 4, 1, 1, 1, 1, 1, 1), 0);
  // Nor with a mesh none of whose draw calls has a box: its box is still the scene's seed.
  AddHead({10000, 10000, 10000, -10000, -10000, -10000}, 5);
  EXPECT_EQ(vkGetInstanceLocalBoundingBox(handle, out.data(), 8), 0);
  EXPECT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(handle, out.data(), 8), 0);
  EXPECT_EQ(out, Out());
  AddHead({-1, -2, -3, 1, 2, 3}, 6);
  ASSERT_EQ(vkGetInstanceLocalBoundingBox(handle, out.data(), 8), 1);
  // The instance now has two meshes, one still with the seed. The result equals the second mesh's
  // box alone, so the seed does not widen it.
  EXPECT_EQ(out, (std::vector<float>{-1, -2, -3, 1, 2, 3, kUntouched, kUntouched}));
}

TEST_F(ScreenQueryApi, QueriesThatHaveNoAnswerReturnZero) {
  std::vector<float> out = Out();
  EXPECT_EQ(vkGetInstanceFaceVertexScreenCoordinate(handle, 5, out.data(), 2), 0);  // no head mesh
  EXPECT_EQ(vkGetInstanceHeadCenterScreenCoordinate(handle, out.data(), 2), 0);
  EXPECT_EQ(vkGetInstanceBoneScreenCoordinate(handle, "", out.data(), 2), 0);
  EXPECT_EQ(vkGetInstanceBoneScreenCoordinate(handle, nullptr, out.data(), 2), 0);
  EXPECT_EQ(vkGetInstanceBoneScreenCoordinate(handle, "no_bone", out.data(), 2), 0);
  AddHead({-1, -1, -1, 1, 1, 1}, 5);
  EXPECT_EQ(vkGetInstanceFaceVertexScreenCoordinate(handle, 6, out.data(), 2), 0);  // not listed
  s().mvp_matrix = glm::mat4(1.0f);
  // The vertex at the origin goes through the matrix as (0, 0, 0, 1) and comes out with w = -1.
  // Dividing by that would give a plausible but false pixel, so the query refuses.
  s().mvp_matrix[3][3] = -1.0f;  // the vertex lies behind the camera
  EXPECT_EQ(vkGetInstanceFaceVertexScreenCoordinate(handle, 5, out.data(), 2), 0);
  EXPECT_EQ(out, Out());
}

TEST_F(ScreenQueryApi, PixelsAreOfTheScenesFrame) {
  scene->frame_width = 720.9f;  // truncated
  scene->frame_height = 1280.0f;
  AddHead({-1, -1, -1, 1, 1, 1}, 5);
  s().mvp_matrix = glm::mat4(1.0f);
  std::vector<float> out = Out();
  ASSERT_EQ(vkGetInstanceFaceVertexScreenCoordinate(handle, 5, out.data(), 1), 1);
  // The origin lands at 0 in the -1..1 range, so x = (0 + 1) / 2 * 720 = 360. Without truncating
  // 720.9 first it would be 360.45.
  EXPECT_EQ(out[0], 360.0f);
  EXPECT_EQ(out[1], kUntouched);
  ASSERT_EQ(vkGetInstanceHeadCenterScreenCoordinate(handle, out.data(), 8), 1);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{360, 640, kUntouched}));
  ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(handle, out.data(), 4), 1);
  // The order is minimum x, minimum y, maximum x, maximum y: the box from -1 to 1 covers the whole
  // 720 by 1280 frame.
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{0, 0, 720, 1280}));
  // The first three offsets move the minimum corner and the last three the maximum. The box
  // shrinks to -0.5..0.5, so x runs from 0.25 * 720 = 180 to 0.75 * 720 = 540, and y from 320 to
  // 960.
  ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinateWithOffset(handle, out.data(), 4, 0.5f, 0.5f, 0, -0.5f, -0.5f, 0),
            1);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{180, 320, 540, 960}));
}

TEST_F(ScreenQueryApi, TheVertexQueryParameterFeedsItsGetters) {
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, 'query_vert_x')").is_undefined());  // nothing asked yet
  scene->frame_width = 200.0f;
  scene->frame_height = 100.0f;
  AddHead({-1, -1, -1, 1, 1, 1}, 13);
  s().mvp_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -0.5f, 0));
  EXPECT_FALSE(SetParam("query_vert", "13.6"));  // queries 14, which no head lists
  // The parameter is rounded, with halves going up: 12.5 asks for vertex 13, which the head lists.
  // Cutting the fraction would ask for 12 and fail.
  ASSERT_TRUE(SetParam("query_vert", "12.5"));   // queries 13
  // The offset gives x = (0.5 + 1) / 2 * 200 = 150 and y = (-0.5 + 1) / 2 * 100 = 25. A y below
  // the centre gives the smaller number, so pixels count upwards from the bottom edge.
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'query_vert_x')").as_double(), 150.0);
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'query_vert_y')").as_double(), 25.0);
  // The head centre is where the draw puts the head's box: through the frame's model-view-projection.
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'head_center_screen_coordinate')[0]").as_double(), 150.0);
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'head_center_screen_coordinate')[1]").as_double(), 25.0);
  EXPECT_EQ(Eval("Vantelisk.ControllerGetParam(0, 'local_boundingbox')[5]").as_double(), 1.0);
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, JSON.stringify({name: 'get_bone_coordinate_screen', "
                   "param: 'Head'}))")
                  .is_undefined());
}

TEST_F(ScreenQueryApi, ClipPlanesReadBackAsStored) {
  ASSERT_EQ(vkSetProjectionMatrixZfar(scene_handle, 99.9f), 1);
  ASSERT_EQ(vkSetProjectionMatrixZnear(scene_handle, 0.05f), 1);
  // The far plane is read back as an integer, so 99.9 comes out as 99, while the near plane keeps
  // its fraction.
  EXPECT_EQ(vkGetProjectionMatrixZfar(scene_handle), 99);
  EXPECT_EQ(vkGetProjectionMatrixZnear(scene_handle), 0.05f);
  // An instance's handle, a scene handle changed above its low byte and one with the low byte
  // cleared are all refused, so both parts of a scene handle have to match.
  for (int not_a_scene : {handle, scene_handle + 0x100, scene_handle & ~0xFF}) {
    SCOPED_TRACE(not_a_scene);
    EXPECT_EQ(vkGetProjectionMatrixZnear(not_a_scene), 0.0f);
    EXPECT_EQ(vkGetProjectionMatrixZfar(not_a_scene), 0);
  }
}

TEST_F(ScreenQueryApi, RelativeStepsAndTargets) {
  ASSERT_EQ(vkSetInstanceRotDelta(handle, 0.25f), 1);
  // The delta is a fraction of a full turn with the sign reversed: 0.25 * 360 = 90 degrees, stored
  // as -90 in the y angle.
  EXPECT_FLOAT_EQ(s().transform_current[4], -90.0f);
  const struct {
    float delta, z;
  } depth[] = {{1.0f, 300.0f}, {1.0f, 600.0f}, {1.0f, 600.0f}, {-20.0f, -3000.0f}};  // z range -3000..600
  for (const auto& d : depth) {
    ASSERT_EQ(vkSetInstanceScaleDelta(handle, d.delta), 1);
    EXPECT_FLOAT_EQ(s().transform_current[2], d.z);
  }
  ASSERT_EQ(vkSetInstanceTranslateDelta(handle, 1.0f), 1);
  EXPECT_FLOAT_EQ(s().transform_current[1], 100.0f);

  // (90, 30) turns in 30 equal steps; a turn asked meanwhile changes nothing and says so.
  s().transform_current[4] = 0.0f;
  s().transform_current[3] = 5.0f;  // x and z keep what they had: only y has a new target
  ASSERT_EQ(vkSetInstanceTargetAngleGradually(handle, 90.0f, 30), 1);
  EXPECT_FALSE(s().transform_moving[3] || s().transform_moving[5]);
  for (int frame = 1; frame <= 30; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(s().transform_moving[4]);
    // The extra turn is tried before each update and refused, so the angle must still follow 90 /
    // 30 = 3 degrees per frame exactly.
    EXPECT_EQ(vkSetInstanceRotDelta(handle, 0.25f), 0);
    Update();
    EXPECT_NEAR(s().transform_current[4], 3.0f * frame, 1e-3f);
  }
  EXPECT_FALSE(s().transform_moving[4]);
  EXPECT_FLOAT_EQ(s().transform_current[3], 5.0f);

  // Frame counts: 0 arrives at the next frame; above the maximum takes 60 frames.
  s().transform_current[0] = 0.0f;
  ASSERT_EQ(vkSetInstanceTargetPosition(handle, 120.0f, 0, 0), 1);
  Update();
  EXPECT_FLOAT_EQ(s().transform_current[0], 120.0f);
  ASSERT_EQ(vkSetInstanceTargetPositionGradually(handle, 0.0f, 0, 0, 61), 1);
  // The 61 frames are over the limit and become 60, so the step is (0 - 120) / 60 = -2 per frame.
  EXPECT_FLOAT_EQ(s().transform_step[0], -2.0f);
  EXPECT_EQ(vkSetInstanceTargetPositionGradually(handle + 1000, 0, 0, 0, 1), 0);
  EXPECT_EQ(vkEnableInstanceRotateWithoutAnimationTranslation(handle, 1), 1);
  EXPECT_TRUE(s().rotate_without_animation_translation);

  // The range clamps later targets.
  ASSERT_EQ(vkSetInstanceTargetPositionRange(handle, -1, -2, -3, 1, 2, 3), 1);
  ASSERT_EQ(vkSetInstanceTargetPosition(handle, 50, -50, 2), 1);
  // The target is read and not the current position, since no update has run: 50 is cut to 1, -50
  // to -2, and 2 lies within its range.
  EXPECT_EQ(std::vector<float>(s().transform_target.begin(), s().transform_target.begin() + 3),
            (std::vector<float>{1, -2, 2}));
  ASSERT_EQ(vkSetInstanceScale(handle, 1, 2, 3, 2), 1);
  EXPECT_TRUE(Near3(s().scale_size, glm::vec3(2.0f)));
}

TEST_F(ScreenQueryApi, ProjectionModeAndOuterMatrices) {
  const struct {
    int enable, mode;
  } modes[] = {{1, 1}, {2, 1}, {0, 0}, {1, 1}, {-1, 0}, {7, 0}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.enable);
    scene->camera_dirty = false;
    ASSERT_EQ(vkEnableOrthogonalProjection(scene_handle, m.enable), 1);
    EXPECT_EQ(scene->project_mode, m.mode);
    // The flag is cleared before each call and must be set after it even when the mode did not
    // change, as in the row with 2.
    EXPECT_TRUE(scene->camera_dirty);
  }
  ASSERT_EQ(vkSetProjectionMatrixFov(scene_handle, 45.0f), 1);
  ASSERT_EQ(vkSetProjectionMatrixOrthoSize(scene_handle, 300.0f), 1);
  ASSERT_EQ(vkSetViewMatrix(scene_handle, 0, 1, 5, 0, 1, 0, 0, 1, 0), 1);
  EXPECT_EQ(vkSetViewMatrix(handle, 0, 1, 5, 0, 1, 0, 0, 1, 0), 0);

  // The three matrices differ from one another, so storing one in another's place would fail the
  // comparisons at the end.
  const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10));
  const glm::mat4 proj = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  EXPECT_EQ(vkSetOuterModelMatrix(scene_handle, nullptr), 0);
  ASSERT_EQ(vkSetOuterModelMatrix(scene_handle, glm::value_ptr(model)), 1);
  ASSERT_EQ(vkSetOuterViewMatrix(scene_handle, glm::value_ptr(view)), 1);
  ASSERT_EQ(vkSetOuterProjectionMatrix(scene_handle, glm::value_ptr(proj)), 1);
  Update();
  // Setting the outer matrices only stores them. An update with the switch off still works out the
  // instance's own model matrix, and the next update after switching on takes all three.
  EXPECT_FALSE(NearMat(s().model_matrix, model));  // the switch is off
  ASSERT_EQ(vkEnableOuterMVPMatrix(scene_handle, 1), 1);
  Update();
  EXPECT_TRUE(NearMat(s().model_matrix, model));
  EXPECT_TRUE(NearMat(s().view_matrix, view));
  EXPECT_TRUE(NearMat(s().projection_matrix, proj));
}

}  // namespace
}  // namespace kelo::test
