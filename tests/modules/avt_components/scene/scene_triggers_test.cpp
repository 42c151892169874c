// A scene's triggers as the main loop drives them: a mesh package of ours with a trigger file,
// bound to instances through the controller, recolours, hides a draw call and starts its
// trigger animation from the instances' tracking, per instance; the switches and defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::ANIMATION_LAYER_TYPE;
using Controller::Instance;
constexpr auto kStage0 = Controller::TRIGGER_EVENT_STAGE_LEVEL::before_skeleton;
constexpr auto kStage1 = Controller::TRIGGER_EVENT_STAGE_LEVEL::after_skeleton;

// A smile (expression 0) turns the hair red and plays "wave"; an open mouth (expression 1) hides
// the "Mouth" draw call and tans the skin; a hair colour of exactly half red is watched.
constexpr char kTriggers[] = R"({
  "preprocess": {"load_animations": ["wave"], "set_default_uv_index": {"Hair": 4}},
  "events": {
    "smile": {"type": "expr_face_processor", "range": {"0": [0.5, 1]}},
    "mouth_open": {"type": "expr_face_processor", "range": {"1": [0.5, 1]}},
    "half_red": {"type": "color", "color_name": "hair_color", "color_min": [127.5, 0, 0], "color_max": [127.5, 255, 255]}
  },
  "actions": {
    "red": {"type": "color_change", "color_name": "hair_color", "color_list": [[255, 0, 0]]},
    "hide": {"type": "dc_hide", "hide": true},
    "play": {"type": "skeleton_anim", "skeleton_anim_name": "wave"},
    "half": {"type": "uv_anim", "list": [2]},
    "tan": {"type": "color_change", "color_name": "skin_color", "color_list": [[200, 120, 80]]}
  },
  "conditions": {"always": {"type": "continuous"}},
  "trigger_groups": [
    {"name": "colour", "conditions": ["always"], "triggers": [{"name": "t", "events": ["smile"], "action": "red"}]},
    {"name": "mouth", "conditions": ["always"], "params": {"dc_name": "Mouth"},
     "triggers": [{"name": "t", "events": ["mouth_open"], "action": "hide"}]},
    {"name": "wave", "triggers": [{"name": "t", "events": ["smile"], "action": "play"}]},
    {"name": "half", "params": {"dc_name": "Hair"}, "triggers": [{"name": "t", "events": ["half_red"], "action": "half"}]},
    {"name": "skin", "conditions": ["always"], "triggers": [{"name": "t", "events": ["mouth_open"], "action": "tan"}]}
  ]
})";

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/animation/body/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PackageEntries TriggerMesh(const char* triggers = kTriggers, const char* globals = R"({"name": "hair_res"})") {
  PackageEntries files = {{"builtin_info.json", BuiltinName("default")},
                          {"globals.json", globals},
                          {"trigger.json", triggers},
                          // The flip-book the "half" group plays.
                          {"materials.json", R"({"Hair": {"uv_anim_frame_num": 4, "uv_anim_row": 2, "uv_anim_column": 2}})"},
                          {"boneMap_new.json", Fixture("boneMap_new.json")},
                          {"wave/globals.json", R"({"anim_type": 0, "anim_id": 0, "is_trigger_animation": 1,
                                                   "trigger_animation_id": "wave"})"}};
  // The trigger animation, and an animation the package loads for its instances ("dance"): the
  // body clip of the animation fixtures.
  files["animationConfig.json"] = R"({"load_animations": ["dance"]})";
  files["dance/globals.json"] = R"({"anim_type": 0, "anim_id": 0})";
  for (const char* folder : {"wave/", "dance/"})
    for (const char* name : {"anim.json", "boneMap_new.json", "anim_translate.bin", "anim_rotate.bin",
                             "anim_scale.bin", "anim_expression.bin"})
      files[std::string(folder) + name] = Fixture(name);
  return WithMesh({"Hair", "Mouth"}, files);
}

class SceneTriggers : public ControllerTest {
 protected:
  virtual PackageEntries Package() { return TriggerMesh(); }
  void SetUp() override {
    ASSERT_GE(MakeController(), 1);
    bundle_ = CreateItem(Package());
    ASSERT_GE(bundle_, 1);
    first_ = Current();
    second_ = Manager().m_scenes.at(Scene()->handle)->instances.at(Manager().CreateInstance(Scene()->handle));
    for (const auto& instance : {first_, second_}) {
      ASSERT_EQ(BindToInstance(instance->entity.getId(), bundle_), 1);
      // The mesh object as binding sets it up for its instance (once, whoever does it).
      if (!Scene()->trigger_system->FindTriggerComponent(static_cast<int32_t>(instance->entity.getId()), bundle_)) {
        ASSERT_TRUE(Mesh(instance).Bind(instance.get(), Scene(), Manager().m_global_params));
      }
      drawn_[static_cast<int>(instance->entity.getId())] = instance;
    }
  }
  static Controller::MeshComponentObject& Mesh(const std::shared_ptr<Instance>& instance) {
    return *instance->mesh_objects.back();
  }
  // One frame's two stages with these tracked expressions.
  void Frame(std::vector<float> first, std::vector<float> second, float dt = 0.05f) {
    first_->state->tracked_expression = std::move(first);
    second_->state->tracked_expression = std::move(second);
    Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, kStage0, dt);
    Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, kStage1, dt);
  }
  bool MouthDrawn(const std::shared_ptr<Instance>& instance) {
    auto& items = Scene()->avatar_system;
    // Visible under the hide rules, as the frame's preparation makes every listed draw call.
    items.FGetData(items.FGetInstance(instance->entity))
        .items.at(static_cast<uint32_t>(Mesh(instance).GetUUID()))
        .drawcall_visible["Mouth"] = true;
    return items.IsDrawcallEnabled(items.FGetInstance(instance->entity), static_cast<uint32_t>(Mesh(instance).GetUUID()),
                                   "Mouth");
  }
  static glm::vec3 Hair(const std::shared_ptr<Instance>& instance) {
    return instance->state->color_change_items["hair_color"].rgb;
  }
  float WaveWeight(const std::shared_ptr<Instance>& instance) {
    const int32_t wave = Mesh(instance).m_mesh_component->m_trigger_animations.at(0)->m_uuid;
    const auto layers = instance->state->animator->QueryAnimationLayer(wave, ANIMATION_LAYER_TYPE::Normal);
    if (layers.empty()) return -1.0f;
    const auto layer = animator::animatorControllers()
                           .at(instance->state->animator->m_animator_uid)
                           ->GetLayerByName(layers[0]->name)
                           .lock();
    return layer ? layer->GetWeight() : -1.0f;
  }

  int bundle_ = 0;
  std::shared_ptr<Instance> first_, second_;
  std::map<int, std::shared_ptr<Instance>> drawn_;
};

TEST_F(SceneTriggers, EachInstanceRecoloursHidesAndPlaysOnItsOwnTracking) {
  const auto triggers = Scene()->trigger_system;
  const int32_t handle = Mesh(first_).GetHandle();
  ASSERT_NE(triggers->FindTriggerComponent(static_cast<int32_t>(first_->entity.getId()), handle), nullptr);
  EXPECT_EQ(Mesh(first_).m_uv_frame_ids.at("Hair"), 4);  // the file's default
  ASSERT_EQ(WaveWeight(first_), 0.0f);                  // trigger animations wait at weight 0
  ASSERT_TRUE(MouthDrawn(first_));
  const glm::vec3 hair = Hair(second_);

  LogCapture log;
  Frame({0.8f, 0.0f}, {0.0f, 0.0f});
  EXPECT_EQ(Hair(first_), glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(Hair(second_), hair);
  EXPECT_EQ(WaveWeight(first_), 1.0f);
  EXPECT_EQ(WaveWeight(second_), 0.0f);
  EXPECT_TRUE(log.Has("CheckTriggerEventsAndUpdateTriggers: play trigger skeleton animation")) << log.text();

  Frame({0.0f, 0.0f}, {0.0f, 0.9f});
  EXPECT_TRUE(MouthDrawn(first_));
  EXPECT_FALSE(MouthDrawn(second_));
  Frame({0.0f, 0.0f}, {0.0f, 0.0f});  // results stay in force until the triggers change them
  EXPECT_FALSE(MouthDrawn(second_));
}

// A skin colour from a trigger is remapped under the scene's remap switch, as the colour
// setters' are; the low-resolution-texture switch has nothing to do with it.
TEST_F(SceneTriggers, SkinColoursAreRemappedByTheRemapSwitchAlone) {
  const struct {
    bool remap, low_resolution;
  } cases[] = {{false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.remap) + " " + std::to_string(c.low_resolution));
    Scene()->enable_remap_skin_color = c.remap;
    Scene()->use_low_resolution_tex = c.low_resolution;
    std::vector<float> tan{200.0f, 120.0f, 80.0f};
    ASSERT_TRUE(first_->SetColor(Scene()->color_palettes, Scene()->color_change_items, c.remap, "skin_color", tan));
    second_->state->targetHeadColor = glm::vec3(1.0f);
    Frame({0.0f, 0.0f}, {0.0f, 0.9f});
    EXPECT_EQ(second_->state->targetHeadColor, first_->state->targetHeadColor);
    EXPECT_EQ(second_->state->targetHeadColor == glm::vec3(200.0f, 120.0f, 80.0f) / 255.0f, !c.remap);
  }
}

TEST_F(SceneTriggers, ColoursReachTheEventsScaledTo255) {
  first_->state->color_change_items["hair_color"].rgb = glm::vec3(0.5f, 0.0f, 0.0f);
  Frame({0.0f, 0.0f}, {0.0f, 0.0f});
  const auto* component = Scene()->trigger_system->FindTriggerComponent(static_cast<int32_t>(first_->entity.getId()),
                                                                         Mesh(first_).GetHandle());
  ASSERT_NE(component, nullptr);
  EXPECT_TRUE(component->m_events.at("half_red").fired);
  EXPECT_EQ(Mesh(first_).m_uv_frame_ids.at("Hair"), 2);
}

TEST_F(SceneTriggers, SwitchedOffNothingChangesAndTheWeightSwitchReachesEveryInstance) {
  Scene()->EnableTriggerSystem(false);
  const glm::vec3 hair = Hair(first_);
  Frame({0.9f, 0.9f}, {0.9f, 0.9f});
  EXPECT_EQ(Hair(first_), hair);
  EXPECT_TRUE(MouthDrawn(first_));
  EXPECT_EQ(WaveWeight(first_), 0.0f);
  EXPECT_TRUE(Scene()->trigger_system->GetDefaultEnableDynamicBone(static_cast<int32_t>(first_->entity.getId()),
                                                                   Mesh(first_).GetHandle()));
  {  // the draw-call flags are still handed over, empty: an object without its item shows it
    auto& items = Scene()->avatar_system;
    const auto uuid = static_cast<uint32_t>(Mesh(first_).GetUUID());
    ASSERT_TRUE(items.RemoveItem(items.FGetInstance(first_->entity), uuid));
    LogCapture log;
    Frame({0.9f, 0.9f}, {0.9f, 0.9f});
    EXPECT_TRUE(log.Has("SetItemDrawcallEnable: find no item, handle = " + std::to_string(uuid))) << log.text();
  }
  Scene()->EnableTriggerSystem(true);

  Scene()->EnableTriggerSkeletonAnimation(false);
  Frame({0.9f, 0.0f}, {0.0f, 0.0f});  // played, at weight 0
  EXPECT_EQ(WaveWeight(first_), 0.0f);
  Scene()->EnableTriggerSkeletonAnimation(true);  // also the instance not drawn
  drawn_.erase(static_cast<int>(second_->entity.getId()));
  EXPECT_EQ(WaveWeight(first_), 1.0f);
  EXPECT_EQ(WaveWeight(second_), 1.0f);

  // Another stage does nothing; without a trigger system nothing runs.
  Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, Controller::TRIGGER_EVENT_STAGE_LEVEL::none, 0.05);
  Scene()->DestroyTriggerSystem();
  Frame({0.9f, 0.9f}, {0.9f, 0.9f});
  EXPECT_TRUE(Scene()->GetGlobalTriggerEvents().empty());
}

// Taken off one instance, the package takes its own and its trigger animations with it: neither
// is left in that instance's animator, and what would have fired its trigger fires nothing there.
TEST_F(SceneTriggers, UnbindingTheMeshReleasesItsChildAndTriggerAnimations) {
  const auto& mesh = *Mesh(first_).m_mesh_component;
  ASSERT_EQ(mesh.m_animations.size(), 1u);
  ASSERT_EQ(mesh.m_trigger_animations.size(), 1u);
  const int32_t dance = mesh.m_animations[0]->m_uuid, wave = mesh.m_trigger_animations[0]->m_uuid;
  auto holds = [](const std::shared_ptr<Instance>& instance, int32_t animation) {
    return !instance->state->animator->QueryAnimationLayer(animation, ANIMATION_LAYER_TYPE::Normal).empty();
  };
  for (const auto& instance : {first_, second_}) {
    ASSERT_TRUE(holds(instance, dance));
    ASSERT_TRUE(holds(instance, wave));
  }
  ASSERT_EQ(UnbindFromInstance(first_->entity.getId(), bundle_), 1);
  EXPECT_FALSE(holds(first_, dance));
  EXPECT_FALSE(holds(first_, wave));
  EXPECT_TRUE(first_->animation_components[Mesh(second_).m_mesh_component->m_uuid].empty());
  EXPECT_TRUE(holds(second_, dance));
  EXPECT_TRUE(holds(second_, wave));

  const glm::vec3 hair = Hair(first_);
  LogCapture log;
  Frame({0.9f, 0.0f}, {0.0f, 0.0f});
  EXPECT_FALSE(log.Has("play trigger skeleton animation"));
  EXPECT_EQ(Hair(first_), hair);
  // The instance that still holds the package goes on firing.
  Frame({0.0f, 0.0f}, {0.9f, 0.0f});
  EXPECT_TRUE(log.Has("CheckTriggerEventsAndUpdateTriggers: play trigger skeleton animation"));
  EXPECT_EQ(WaveWeight(second_), 1.0f);
}

TEST_F(SceneTriggers, UnbindingAndDestroyingTakeTheRegistrationsBack) {
  const auto triggers = Scene()->trigger_system;
  const auto entity = static_cast<int32_t>(first_->entity.getId());
  const std::shared_ptr<Controller::MeshComponentObject> object = first_->mesh_objects.back();
  const int32_t handle = object->GetHandle();
  ASSERT_EQ(UnbindFromInstance(first_->entity.getId(), bundle_), 1);
  if (triggers->FindTriggerComponent(entity, handle)) {  // the mesh object's own unbinding, once
    object->Unbind(first_.get(), Scene(), Manager().m_global_params);
  }
  EXPECT_EQ(triggers->FindTriggerComponent(entity, handle), nullptr);
  const auto other = static_cast<int32_t>(second_->entity.getId());
  ASSERT_NE(triggers->FindTriggerComponent(other, handle), nullptr);
  ASSERT_TRUE(Manager().DestroyInstance(second_->entity.getId()));
  EXPECT_EQ(triggers->FindTriggerComponent(other, handle), nullptr);
}

// What the second stage tests: the trigger animation's start and end by its progress, the
// frame's final expression and the named bone's turn from its rest; and the first stage's
// dynamic-bone switch. A smile plays "wave", a frown holds the package's dynamic bones.
constexpr char kStageTriggers[] = R"({
  "preprocess": {"load_animations": ["wave"]},
  "events": {
    "smile": {"type": "expr_face_processor", "range": {"0": [0.5, 1]}},
    "frown": {"type": "expr_face_processor", "range": {"1": [0.5, 1]}},
    "wave_started": {"type": "skeleton_anim", "skeleton_anim_name": "wave", "state": "start"},
    "wave_ended": {"type": "skeleton_anim", "skeleton_anim_name": "wave", "state": "end"},
    "grin": {"type": "expr_anim", "range": {"0": [0.5, 1]}},
    "nod": {"type": "skeleton_rotation", "name": "Head"}
  },
  "actions": {
    "play": {"type": "skeleton_anim", "skeleton_anim_name": "wave"},
    "hold": {"type": "dynamic_bone_controll", "enable": false}
  },
  "conditions": {"always": {"type": "continuous"}},
  "trigger_groups": [
    {"name": "wave", "triggers": [{"name": "t", "events": ["smile"], "action": "play"}]},
    {"name": "bones", "conditions": ["always"], "triggers": [{"name": "t", "events": ["frown"], "action": "hold"}]}
  ]
})";

constexpr char kSpineChain[] =
    R"({"dynamicBone":[{"root_bonename":"Spine","EndLength":0,"EndLength_Parameter":false,"EndOffset":[0,0,0],)"
    R"("Gravity":[0,0,0],"Force":[0,0,0]}]})";

class SceneTriggerStages : public SceneTriggers {
 protected:
  PackageEntries Package() override {
    PackageEntries files = TriggerMesh(kStageTriggers, R"({"name": "hair_res", "enabledynamicbone": 1})");
    files["dynamicBone.json"] = kSpineChain;
    return files;
  }
  const Controller::TriggerEvent& Event(const char* name) {
    const auto* component = Scene()->trigger_system->FindTriggerComponent(
        static_cast<int32_t>(first_->entity.getId()), Mesh(first_).GetHandle());
    EXPECT_NE(component, nullptr);
    return component->m_events.at(name);
  }
  // The first instance's frame as the main loop runs it: stage 0, the animation at scene time t,
  // stage 1.
  void FrameAt(double t, std::vector<float> tracked) {
    first_->state->tracked_expression = std::move(tracked);
    Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, kStage0, 0.05);
    first_->state->animator->UpdateAnimation(Controller::Constants::RENDER_MODE::Normal, t, 0.05, false, 0,
                                             first_->state->body_pose_data, 0, {0, 0}, false, glm::vec4(0, 0, 0, 1));
    Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, kStage1, 0.05);
  }
  bool TriggerAllowsBones() {
    const auto& animator = *first_->state->animator;
    const auto key = Controller::AnimatorComponent::DynamicBoneKey(first_->entity.getId(), Mesh(first_).GetHandle());
    return animator.m_dynamic_bones.at(key).controlEnabled[size_t(Controller::DYNAMIC_BONE_CONTROL_TYPE::Trigger)];
  }
};

TEST_F(SceneTriggerStages, TheSecondStageSeesTheAnimationItStartedAndTheFramesPose) {
  drawn_.erase(static_cast<int>(second_->entity.getId()));
  FrameAt(1.0, {0.0f, 0.0f});
  EXPECT_FALSE(Event("wave_started").fired);
  EXPECT_FALSE(Event("grin").fired);
  // The bone is there at rest: the event holds, turned by nothing.
  EXPECT_TRUE(Event("nod").fired);
  EXPECT_NEAR(glm::length(Event("nod").rotation_delta), 0.0f, 1e-3f);

  // Smiling starts the wave: the second stage sees it at its start, and it ends.
  FrameAt(1.05, {0.9f, 0.0f});
  EXPECT_TRUE(Event("wave_started").fired);
  EXPECT_FALSE(Event("wave_ended").fired);
  bool ended = false;
  for (double t = 1.1; t < 20.0 && !ended; t += 0.5) {
    FrameAt(t, {0.0f, 0.0f});
    ended = Event("wave_ended").fired;
  }
  EXPECT_TRUE(ended);

  // The final expression and the bone's turn, as the frame left them.
  first_->state->expr_params.weights = {0.75f};
  const float turn[4] = {0.0f, std::sin(0.5f * glm::radians(30.0f)), 0.0f, std::cos(0.5f * glm::radians(30.0f))};
  Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, kStage0, 0.05);
  ASSERT_TRUE(SetBoneLocalRotation(first_->state->animator->m_bone_uid, "Head", turn, 0));
  Scene()->CheckTriggerEventsAndUpdateTriggers(drawn_, kStage1, 0.05);
  EXPECT_TRUE(Event("grin").fired);
  EXPECT_NEAR(Event("nod").rotation_delta.y, 30.0f, 0.01f);
}

TEST_F(SceneTriggerStages, TheFirstStageSwitchesThePackagesDynamicBones) {
  ASSERT_TRUE(Mesh(first_).m_enable_dynamic_bone);
  ASSERT_TRUE(TriggerAllowsBones());
  FrameAt(1.0, {0.0f, 0.9f});
  EXPECT_FALSE(TriggerAllowsBones());
  // It stays in force, as trigger results do; switched off, the triggers leave the bones alone.
  FrameAt(1.05, {0.0f, 0.0f});
  EXPECT_FALSE(TriggerAllowsBones());
  Scene()->EnableTriggerSystem(false);
  first_->state->animator->SetDynamicBoneControl(first_->entity.getId(), Mesh(first_).GetHandle(),
                                                 Controller::DYNAMIC_BONE_CONTROL_TYPE::Trigger, true);
  FrameAt(1.15, {0.0f, 0.9f});
  EXPECT_TRUE(TriggerAllowsBones());
}

}  // namespace
}  // namespace kelo::test
