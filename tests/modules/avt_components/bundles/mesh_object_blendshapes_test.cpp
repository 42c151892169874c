// Which blendshape weights a mesh object evaluates in a frame, and when it skips the evaluation:
// hair by hat, face-shape objects by their instance's choices with expression damping, the rest
// every frame; and the bounding-box test of the reflection passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/instance/expr_params.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace kelo::test {
namespace {

using Controller::MeshComponentObject;

// One draw call with three blendshape targets.
PackageEntries ThreeTargets() {
  PkgDrawCall call;
  call.name = "a";
  call.indices = {0, 1, 2, 0, 2, 3};
  call.targets = {{PkgBlock{}}, {PkgBlock{}}, {PkgBlock{}}};
  const Package mesh = WritePackage(MakeSpec({call}, 3));
  return {{"builtin_info.json", BuiltinName("hair")},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())}};
}

class Blendshapes : public ::testing::Test {
 protected:
  Blendshapes() {
    object().m_blendshape_count = 3;
    object().m_mesh_role = MeshComponentObject::kRoleNone;
    if (!object().m_draw_mesh) object().m_draw_mesh = object().m_mesh;
  }
  MeshComponentObject& object() { return *bundle.object; }
  // True when the frame evaluated: the evaluator flags the drawn mesh for upload.
  bool Frame() {
    object().m_draw_mesh->dyn_dirty = false;
    object().ComputeBlendshape(params, instance.get(), scene);
    return object().m_draw_mesh->dyn_dirty;
  }

  MeshBundle bundle{ThreeTargets()};
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  Controller::ExprParams params;
};

TEST_F(Blendshapes, HairTakesTheTargetOfTheHatOnceAHat) {
  object().m_mesh_role = MeshComponentObject::kRoleHair;
  params.weights = {0.7f, 0.7f, 0.7f};  // ignored by hair
  params.hat_type = 3;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(object().m_bs_weights, (std::vector<float>{0.0f, 0.0f, 1.0f}));
  EXPECT_FALSE(Frame()) << "same hat: the last stream stays";
  params.hat_type = 0;
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(object().m_bs_weights.empty());
  EXPECT_FALSE(Frame());
  object().m_bs_computed = false;  // as a GL release or lazy update leaves it
  EXPECT_TRUE(Frame());
}

TEST_F(Blendshapes, PlainObjectsEvaluateEveryFrameUpToTheirTargets) {
  params.weights = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  EXPECT_TRUE(Frame());
  EXPECT_EQ(object().m_bs_weights, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(Frame());
  object().m_blendshape_count = 0;
  EXPECT_FALSE(Frame()) << "no targets: never evaluated";
}

// A blendshape action the scene's triggers hold active joins the frame's weights, at its own
// target, only for the bundle and instance it was registered for.
TEST_F(Blendshapes, ActiveTriggerBlendshapesJoinTheFrameWeights) {
  using namespace Controller;
  constexpr int32_t kHandle = 21;
  bundle.component->m_handle = kHandle;
  scene->CreateTriggerSystem();
  TriggerEvent open;
  open.type = TRIGGER_EVENT_TYPE::expr_face_processor;
  open.name = "open";
  open.ranges = {{0, {0.5f, 1.0f}}};
  TriggerCondition always;
  always.type = TRIGGER_CONDITION_TYPE::continuous;
  always.name = "always";
  TriggerComponent triggers({{"open", open}}, {{"pout", TriggerAction(TRIGGER_ACTION_TYPE::bs_anim, "pout", {1}, 0, false)}},
                            {{"always", always}},
                            {TriggerGroup("g", {Trigger("t", {"open"}, "pout")}, {"always"}, TRIGGER_ACTION_TYPE::bs_anim,
                                          "", "", 0.1f)},
                            {});
  const auto id = static_cast<int32_t>(instance->entity.getId());
  scene->trigger_system->AddComponentTriggers(id, kHandle, triggers);
  scene->trigger_system->CheckFaceProcessorEvents(id, {0.8f}, glm::vec4(0, 0, 0, 1), glm::vec4(0.0f));
  scene->trigger_system->UpdateTriggers(TRIGGER_EVENT_STAGE_LEVEL::before_skeleton, 0.05f);

  params.weights = {0.1f};
  EXPECT_TRUE(Frame());
  EXPECT_EQ(object().m_bs_weights, (std::vector<float>{0.1f, 0.5f}));

  bundle.component->m_handle = kHandle + 1;  // another bundle's triggers
  EXPECT_TRUE(Frame());
  EXPECT_EQ(object().m_bs_weights, (std::vector<float>{0.1f}));
}

TEST_F(Blendshapes, FaceShapesFollowTheInstanceChoicesAndAreDampedByExpression) {
  object().m_facepup_bs_groups = {{"nose", {{"wide", 1}, {"thin", 2}}}};
  object().m_face_pup_runtime = {{1, {1, 2}}};  // expression 1 damps both nose targets
  object().m_facepup_recompute = false;
  scene->process_expression_facepup_power = 1.0f;
  params.weights = {0.45f, 0.8f, 0.8f};
  instance->state->facepup_bs_group_choice = {{"nose", "wide"}};

  ASSERT_TRUE(Frame());
  EXPECT_EQ(object().m_bs_weights, (std::vector<float>{0.45f, 0.5f, 0.0f})) << "0.45 halves the chosen target";
  EXPECT_FALSE(Frame()) << "nothing changed";

  instance->state->facepup_bs_group_choice = {{"nose", "crooked"}};  // a name the group lacks
  ASSERT_TRUE(Frame());
  EXPECT_EQ(object().m_bs_weights, (std::vector<float>{0.45f, 0.0f, 0.0f}));

  instance->state->facepup_bs_group_choice.clear();  // chosen before, absent now
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(Frame());

  object().m_facepup_recompute = true;
  EXPECT_TRUE(Frame());
  EXPECT_TRUE(Frame());
}

TEST_F(Blendshapes, BoxCullingAgainstTheReflectionCamera) {
  instance->state->flip_mvp_matrix = glm::mat4(1.0f);
  instance->state->mvp_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(100.0f, 0.0f, 0.0f));
  struct Case {
    std::vector<float> box;
    bool culled;
  };
  const Case cases[] = {
      {{-3.0f, -0.5f, -0.5f, -1.5f, 0.5f, 0.5f}, true},
      {{-1.2f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, false},
      {{-0.5f, -0.5f, 1.0f, 0.5f, 0.5f, 2.0f}, true},  // minimum z exactly the margin
      {{-3.0f, -0.5f}, false},                           // not a box: drawn
  };
  for (const Case& c : cases) EXPECT_EQ(object().AABBCull(c.box, instance.get(), true, 1.0f), c.culled);
  // The plain camera is another matrix.
  EXPECT_TRUE(object().AABBCull(cases[1].box, instance.get(), false, 1.0f));

  // A corner behind the camera (w <= 0) would flip through infinity: never culled.
  glm::mat4 behind(1.0f);
  behind[3][3] = 0.0f;
  behind[2][3] = 1.0f;  // w = z
  instance->state->flip_mvp_matrix = behind;
  EXPECT_FALSE(object().AABBCull({-3.0f, -0.5f, -1.0f, -1.5f, 0.5f, 1.0f}, instance.get(), true, 1.0f));
}

}  // namespace
}  // namespace kelo::test
