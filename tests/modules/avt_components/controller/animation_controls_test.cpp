// Animating avatars by handle and by named parameter: dynamic-bone switches and deferred resets,
// frame counts and progress, playback by bundle handle, the thresholds of the switches, the scene
// clock, and the exports that reach them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/api/kelo_avatar_api.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "modules/avt_components/scene/scene_time.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::ANIMATION_LAYER_TYPE;
using Controller::AnimatorComponent;

uint64_t g_now = 0;
uint64_t FakeNow() { return g_now; }

class AnimationControls : public SceneInstanceTest {
 protected:
  void SetUp() override {
    SceneInstanceTest::SetUp();
    ASSERT_TRUE(instance && instance->state->animator);
  }
  void TearDown() override {
    Controller::SceneClock().SetSource(nullptr);
    SceneInstanceTest::TearDown();
  }
  AnimatorComponent& Animator() { return *instance->state->animator; }
  // A fixture animation bundle registered under the handle and added to the instance's animator,
  // as binding does.
  void AddAnimation(int uuid) {
    const auto bundle = Controller::test::Bundle("body", uuid);
    Registry()[uuid] = bundle;
    const Controller::AnimData data = Controller::test::ClipData(*bundle);
    Animator().MergeBoneToSkeletonTree(bundle->bone_map.hashCode, Controller::test::kRootSpineHead, 75);
    ASSERT_TRUE(Animator().AddAnimation(uint32_t(uuid), Controller::test::ClipStates(*bundle, data), data,
                                        data.bone_map_text, bundle->bone_map.hashCode));
  }
  // A registered animation component of that handle and frame count, bound nowhere.
  void RegisterAnimation(int uuid, int frames) {
    auto component = Controller::MakeGLReleasable<Controller::AnimationComponent>();
    component->m_uuid = uuid;
    component->anim_data.frame_num = frames;
    Registry()[uuid] = component;
  }
  // A mesh bundle bound to the instance, with an (empty) dynamic-bone record for it.
  int BindMeshWithDynamicBones() {
    const int mesh = MakeBundle("hair");
    EXPECT_EQ(BindToInstance(instance->entity.getId(), mesh), 1);
    Animator().m_dynamic_bones[AnimatorComponent::DynamicBoneKey(instance->entity.getId(), mesh)] = {};
    return mesh;
  }
  bool SingleBit(int mesh) {
    return Animator()
        .m_dynamic_bones.at(AnimatorComponent::DynamicBoneKey(instance->entity.getId(), mesh))
        .controlEnabled[size_t(Controller::DYNAMIC_BONE_CONTROL_TYPE::SingleBundle)];
  }
};

TEST_F(AnimationControls, SingleDynamicBoneAndSelfCollisionReadTheirSwitchesDifferently) {
  const int mesh = BindMeshWithDynamicBones();
  ASSERT_TRUE(SingleBit(mesh));
  // -1 counts as off for the dynamic bones but as on for self collision.
  EXPECT_EQ(vkEnableInstanceSingleDynamicBone(handle, mesh, -1), 1);
  EXPECT_FALSE(SingleBit(mesh));
  EXPECT_EQ(vkEnableInstanceSingleDynamicBone(handle, mesh, 1), 1);
  EXPECT_TRUE(SingleBit(mesh));
  EXPECT_EQ(vkEnableInstanceSelfCollision(handle, -1), 1);
  EXPECT_TRUE(instance->state->self_collision_enabled);
  EXPECT_EQ(vkEnableInstanceSelfCollision(handle, 0), 1);
  EXPECT_FALSE(instance->state->self_collision_enabled);

  // A mesh the instance lacks is no failure and changes nothing; an unknown instance is one.
  EXPECT_EQ(vkEnableInstanceSingleDynamicBone(handle, mesh + 1000, 0), 1);
  EXPECT_TRUE(SingleBit(mesh));
  EXPECT_EQ(vkEnableInstanceSingleDynamicBone(handle + 1000, mesh, 0), 0);
  EXPECT_EQ(vkEnableInstanceSelfCollision(handle + 1000, 1), 0);

  // The script keys switch the same bit of the current instance.
  EXPECT_TRUE(SetParam("disable_single_dynamicbone", std::to_string(mesh) + ".3"));
  EXPECT_FALSE(SingleBit(mesh));
  EXPECT_TRUE(SetParam("enable_single_dynamicbone", std::to_string(mesh)));
  EXPECT_TRUE(SingleBit(mesh));
}

TEST_F(AnimationControls, HostFlipBookFramesNeedAnInstanceAndAnArrayForTheirCount) {
  instance->state->bs_map.m_uv_dc_name_array = {"eyes", "mouth"};
  const int frames[] = {6, 7, 8};
  EXPECT_EQ(vkSetInstanceUVAnimArray(handle, frames, 3), 1);
  auto& uv = scene->uv_animation_manager;
  const auto& host =
      uv.FGetData(uv.FGetInstance(instance->entity)).frame_id_maps[size_t(Controller::UVAnimLayer::Host)];
  // More ids than flip-book names: the first ones pair with the names.
  EXPECT_EQ(host.size(), 2u);
  EXPECT_EQ(host.at("eyes"), 6);
  EXPECT_EQ(host.at("mouth"), 7);
  EXPECT_EQ(vkSetInstanceUVAnimArray(handle, nullptr, 0), 1);
  EXPECT_EQ(vkSetInstanceUVAnimArray(handle, nullptr, 2), 0);
  EXPECT_EQ(vkSetInstanceUVAnimArray(handle + 1000, frames, 3), 0);
}

TEST_F(AnimationControls, ADelayedResetWaitsForTheNextDynamicBoneUpdate) {
  ASSERT_EQ(vkEnableDynamicBone(scene_handle, 0), 1);
  EXPECT_FALSE(scene->enable_dynamicbone);
  // -1 is not immediate: only the animator's pending flags are set.
  ASSERT_EQ(vkResetInstanceDynamicBone(handle, -1), 1);
  ASSERT_EQ(vkRefreshInstanceDynamicBone(handle, 0), 1);
  EXPECT_TRUE(Animator().m_dynamic_bone_reset);
  EXPECT_TRUE(Animator().m_dynamic_bone_refresh);
  ASSERT_EQ(vkEnableDynamicBone(scene_handle, 1), 1);
  // The instance's dynamic-bone update, which runs only while the scene's switch is on.
  Animator().UpdateDynamicBone(0.04, glm::mat4(1.0f));
  EXPECT_FALSE(Animator().m_dynamic_bone_reset);
  EXPECT_FALSE(Animator().m_dynamic_bone_refresh);

  // Immediate forms and the script keys leave nothing pending.
  EXPECT_EQ(vkResetInstanceDynamicBone(handle, 1), 1);
  EXPECT_TRUE(SetParam("dynamicBone_Refresh", "1"));
  EXPECT_FALSE(Animator().m_dynamic_bone_reset || Animator().m_dynamic_bone_refresh);
  EXPECT_TRUE(SetParam("dynamicBone_Delay_Reset", "1"));
  EXPECT_TRUE(Animator().m_dynamic_bone_reset);
  EXPECT_FALSE(Animator().m_dynamic_bone_refresh);

  EXPECT_EQ(vkResetInstanceDynamicBone(handle + 1000, 1), 0);
  // A scene export refuses an instance handle.
  EXPECT_EQ(vkEnableDynamicBone(handle, 0), 0);
  EXPECT_TRUE(scene->enable_dynamicbone);
}

TEST_F(AnimationControls, FrameCountsAndProgressCountOnlyAnimationBundles) {
  RegisterAnimation(7001, 48);
  const int mesh = MakeBundle("hair");
  ASSERT_EQ(BindToInstance(instance->entity.getId(), mesh), 1);
  auto& c = Manager();
  EXPECT_EQ(c.GetAnimationFrameNumber(7001), 48);
  // The frame count is the bundle's, whether the instance has it or not.
  EXPECT_EQ(c.GetInstanceAnimationFrameNumber(static_cast<unsigned>(handle), 7001), 48);
  EXPECT_EQ(c.GetInstanceAnimationFrameNumber(static_cast<unsigned>(handle) + 1000, 7001), 0);
  EXPECT_EQ(c.GetAnimationFrameNumber(mesh), 0);
  EXPECT_EQ(c.GetAnimationFrameNumber(7002), 0);

  AddAnimation(7003);
  const auto frame = [&](double time) {
    Animator().UpdateAnimation(Controller::Constants::RENDER_MODE::Normal, time, 0.04, false, 0,
                               instance->state->body_pose_data, 0, {0, 0}, false, glm::vec4(0, 0, 0, 1));
  };
  frame(1.0);
  frame(1.1);
  // Not cross-fading into it: -1; once played, the cross-fade runs.
  EXPECT_FLOAT_EQ(c.GetInstanceAnimationTransitionProgress(static_cast<unsigned>(handle), 7003), -1.0f);
  EXPECT_EQ(vkPlayInstanceAnimation(handle, 7003), 1);
  frame(1.2);
  frame(1.5);
  const float fading = c.GetInstanceAnimationTransitionProgress(static_cast<unsigned>(handle), 7003);
  EXPECT_GT(fading, 0.0f);
  EXPECT_LT(fading, 1.0f);
  // An animation no animator layer holds: 0; one no component has: 0.
  EXPECT_FLOAT_EQ(c.GetInstanceAnimationTransitionProgress(static_cast<unsigned>(handle), 7001), 0.0f);
  EXPECT_FLOAT_EQ(c.GetInstanceAnimationProgress(static_cast<unsigned>(handle), 7002), 0.0f);
  EXPECT_FLOAT_EQ(c.GetInstanceAnimationProgress(static_cast<unsigned>(handle) + 1000, 7003), 0.0f);
  const float before = c.GetInstanceAnimationProgress(static_cast<unsigned>(handle), 7003);
  EXPECT_GE(before, 0.0f);

  // The camera is not cross-fading.
  EXPECT_FLOAT_EQ(c.GetCameraAnimationTransitionProgress(static_cast<unsigned>(scene_handle)), -1.0f);
  EXPECT_FLOAT_EQ(c.GetCameraAnimationTransitionProgress(static_cast<unsigned>(handle)), 0.0f);
  EXPECT_EQ(c.GetCameraAnimationFrameNumber(static_cast<unsigned>(scene_handle), 7001), 0);

  // The script getters read "anim_id" of their key.
  const DukValue frames =
      Eval("Vantelisk.ControllerGetParam(0, '{\"name\":\"get_animation_frame_num\",\"anim_id\":7001}')");
  EXPECT_DOUBLE_EQ(frames.as_double(), 48.0);
}

TEST_F(AnimationControls, PlayingRoundsTheHandleAndRefusesWhatIsNoAnimation) {
  RegisterAnimation(2, 10);
  RegisterAnimation(3, 10);
  struct Case {
    const char* value;
    const char* logged;
  } cases[] = {{"2.4", "ControllerManager::SetParam(play_animation): animation id = 2"},
               {"2.5", "ControllerManager::SetParam(play_animation): animation id = 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LogCapture log;
    EXPECT_TRUE(SetParam("play_animation", c.value));
    EXPECT_TRUE(log.Has(c.logged));
  }
  {
    LogCapture log;
    EXPECT_FALSE(SetParam("play_animation_once", "4"));
    EXPECT_TRUE(log.Has("ControllerManager::SetParam(play_animation_once): find no animation id = 4"));
  }
  // An unknown animation gives 0 through the export.
  EXPECT_EQ(vkPlayInstanceAnimation(handle, 4), 0);
  EXPECT_EQ(vkPlayInstanceAnimationOnce(handle, 3), 1);
  EXPECT_EQ(vkPlayInstanceAnimation(handle + 1000, 3), 0);

  // Stop holds the animator, start and reset run it again.
  EXPECT_EQ(vkStopInstanceAnimation(handle), 1);
  EXPECT_TRUE(Animator().m_paused);
  EXPECT_EQ(vkResetInstanceAnimation(handle), 1);
  EXPECT_FALSE(Animator().m_paused);
  EXPECT_EQ(vkPauseInstanceAnimation(handle), 1);
  EXPECT_TRUE(Animator().m_paused);
  EXPECT_EQ(vkStartInstanceAnimation(handle), 1);
  EXPECT_FALSE(Animator().m_paused);
}

TEST_F(AnimationControls, SwitchThresholds) {
  auto& camera = *scene->camera_clip_mixer;
  auto& state = *instance->state;
  struct Case {
    const char* key;
    float value;
    bool expected;
    std::function<bool()> read;
  } cases[] = {
      {"enable_animation_track", 0.5f, false, [&] { return state.enable_animation_track; }},
      {"modelmat_to_bone", 0.51f, true, [&] { return state.model_mat_to_bone; }},
      {"enable_dynamicbone", 0.5f, false, [&] { return scene->enable_dynamicbone; }},
      {"enable_load_child_animation", 0.5f, false, [&] { return scene->enable_load_child_animation; }},
      {"enable_deformation", 0.5f, false, [&] { return scene->enable_deformation; }},
      {"enable_deformation", 0.51f, true, [&] { return scene->enable_deformation; }},
      {"active_camera_animation", 0.5f, false, [&] { return camera.enable; }},
      {"set_camera_animation_use_progress", 0.6f, true, [&] { return camera.use_progress; }},
      {"camera_animation_internal_lerp", 0.5f, true, [&] { return camera.default_params.internalLerp == 1.0f; }},
      {"camera_animation_internal_lerp", 0.49f, false, [&] { return camera.default_params.internalLerp == 1.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    EXPECT_TRUE(SetParam(c.key, std::to_string(c.value)));
    EXPECT_EQ(c.read(), c.expected);
  }
  // The three mode keys take 0.5 as on: the library is told mode 1.
  for (const char* key : {"dynamicBone_TeleportMode", "dynamicBone_RootTranslateSpeedLimitMode",
                          "dynamicBone_RootRotateSpeedLimitMode"}) {
    SCOPED_TRACE(key);
    LogCapture log;
    EXPECT_TRUE(SetParam(key, "0.5"));
    EXPECT_TRUE(log.Has(std::string("ControllerManager::SetParam(") + key + "): mode = 1"));
  }
  EXPECT_EQ(vkEnableInstanceDynamicBoneTeleportMode(handle, 0), 1);
  EXPECT_EQ(vkEnableInstanceModelMatToBone(handle, 1), 1);
  EXPECT_TRUE(state.model_mat_to_bone && state.transform_dirty);

  // Negative transition times are stored as 0.
  EXPECT_EQ(vkSetInstanceAnimationTransitionTime(handle, -1.0f), 1);
  EXPECT_FLOAT_EQ(Animator().m_default_params[size_t(ANIMATION_LAYER_TYPE::Normal)].duration, 0.0f);
  EXPECT_EQ(vkSetInstanceAnimationTransitionTime(handle, 0.25f), 1);
  EXPECT_FLOAT_EQ(Animator().m_default_params[size_t(ANIMATION_LAYER_TYPE::Normal)].duration, 0.25f);
  EXPECT_EQ(vkEnableInstanceAnimationInternalLerp(handle, 0), 1);
  EXPECT_FLOAT_EQ(Animator().m_default_params[size_t(ANIMATION_LAYER_TYPE::Normal)].internalLerp, 0.0f);

  // Head-rotation weights: only the given types change.
  Animator().m_head_rotate_anim_weights.clear();
  EXPECT_TRUE(SetParam("animation_head_rotate_weights", "[0.1, 0.2, 0.3]"));
  EXPECT_EQ(Animator().m_head_rotate_anim_weights.size(), 3u);

  // The trigger switches take anything above 0.
  scene->CreateTriggerSystem();
  ASSERT_TRUE(scene->trigger_system);
  EXPECT_TRUE(SetParam("can_invoke_trigger", "0"));
  EXPECT_FALSE(scene->trigger_system->m_enable);
  EXPECT_TRUE(SetParam("can_invoke_trigger", "0.3"));
  EXPECT_TRUE(scene->trigger_system->m_enable);
  EXPECT_TRUE(SetParam("animation_trigger_layer_weight", "0"));
  EXPECT_FALSE(scene->enable_trigger_skeleton_animation);
  EXPECT_TRUE(SetParam("animation_trigger_layer_weight", "0.3"));
  EXPECT_TRUE(scene->enable_trigger_skeleton_animation);

  // Cloth keys change nothing; "enable_nvcloth" does not even log.
  LogCapture log;
  EXPECT_TRUE(SetParam("enable_nvcloth", "1"));
  EXPECT_EQ(log.Count("enable_nvcloth"), 0u);
  EXPECT_TRUE(SetParam("nvcloth_Refresh", "1"));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(nvcloth_Refresh) value = 2"));
}

TEST_F(AnimationControls, TheSceneClockNeverStepsBackwardsOrAcrossAPause) {
  Controller::SceneClock().SetSource(&FakeNow);
  g_now = scene->start_time + 1000000;                          // one second after the scene was made
  EXPECT_DOUBLE_EQ(Controller::AdvanceSceneTime(*scene), 0.0);  // the first frame
  Controller::FinishSceneTime(*scene);
  g_now += 500000;
  EXPECT_NEAR(Controller::AdvanceSceneTime(*scene), 0.5, 1e-9);
  Controller::FinishSceneTime(*scene);

  // Host-driven time that goes back steps 0, not -2.
  ASSERT_TRUE(SetParam("enable_set_time", "1"));
  ASSERT_TRUE(SetParam("animation_time_current", "5"));
  EXPECT_DOUBLE_EQ(Controller::AdvanceSceneTime(*scene), 5.0);
  Controller::FinishSceneTime(*scene);
  ASSERT_TRUE(SetParam("animation_time_current", "3"));
  EXPECT_DOUBLE_EQ(Controller::AdvanceSceneTime(*scene), 0.0);
  Controller::FinishSceneTime(*scene);

  // Back on the steady clock the next step is 0, not the whole scene time.
  ASSERT_TRUE(SetParam("enable_set_time", "0"));
  g_now += 40000;
  EXPECT_DOUBLE_EQ(Controller::AdvanceSceneTime(*scene), 0.0);
  Controller::FinishSceneTime(*scene);

  // So is the step after the background, whichever way it is switched.
  for (const char* value : {"1", "0"}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(vkStartInstanceAnimation(handle), 1);
    ASSERT_TRUE(SetParam("switch_to_background", value));
    EXPECT_EQ(Animator().m_paused, std::string(value) == "1");
    g_now += 3000000;
    EXPECT_DOUBLE_EQ(Controller::AdvanceSceneTime(*scene), 0.0);
    Controller::FinishSceneTime(*scene);
    g_now += 40000;
    EXPECT_NEAR(Controller::AdvanceSceneTime(*scene), 0.04, 1e-9);
    Controller::FinishSceneTime(*scene);
  }
}

TEST_F(AnimationControls, KeyedExportsOfTheInstanceLooks) {
  const int order[] = {5, 6};
  ASSERT_EQ(vkSetInstanceFaceBeautyOrder(handle, order, 2), 1);
  EXPECT_EQ(instance->state->facebeauty_order, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(vkSetInstanceFaceBeautyOrder(handle, order, 0), 1);
  EXPECT_TRUE(instance->state->facebeauty_order.empty());
  EXPECT_EQ(vkSetInstanceFaceBeautyOrder(handle, nullptr, 2), 0);

  // The body lists reach the instance (whose part tables the instance tests cover).
  const int parts[] = {3, 12};
  EXPECT_EQ(vkSetInstanceBodyVisibleList(handle, parts, 2), 1);
  EXPECT_EQ(vkSetInstanceBodyInvisibleList(handle, parts, 2), 1);
  EXPECT_EQ(vkSetInstanceBodyInvisibleList(handle, nullptr, 2), 0);
  EXPECT_EQ(vkSetInstanceBodyVisibleList(handle + 1000, parts, 2), 0);
  EXPECT_EQ(vkEnableInstanceVisible(handle, 0), 1);
  EXPECT_FALSE(instance->state->visible);
  EXPECT_EQ(vkEnableInstanceHideNeck(handle, 1), 1);
  EXPECT_TRUE(instance->state->hide_neck);
  EXPECT_EQ(vkEnableInstanceUseFaceBeautyOrder(handle, 1), 1);
  EXPECT_TRUE(instance->state->use_facebeauty_order);
  // No head to reset: nothing was applied.
  EXPECT_EQ(vkResetInstanceHead(handle), 0);

  const int mesh = MakeBundle("hair");
  ASSERT_EQ(BindToInstance(instance->entity.getId(), mesh), 1);
  EXPECT_EQ(vkEnableInstanceSingleMeshVisible(handle, mesh, -1), 1);
  EXPECT_FALSE(instance->mesh_objects.at(0)->m_visible);
  EXPECT_EQ(vkEnableInstanceSingleMeshVisible(handle, mesh, 1), 1);
  EXPECT_TRUE(instance->mesh_objects.at(0)->m_visible);
  EXPECT_EQ(vkEnableInstanceSingleMeshVisible(handle, mesh + 1000, 1), 0);
  EXPECT_EQ(vkSetInstanceFacebeautyColor(handle, mesh, 255, 0, 0), 0);
  EXPECT_EQ(vkEnableInstanceVisible(handle + 1000, 1), 0);
}

// A head whose name table maps brow_L to 50 and brow_R to 51, in facepup mode, with N general
// facial slots (so the two weights sit at N + 3 and N + 4).
class Facepup : public AnimationControls {
 protected:
  void Head(int general, std::vector<float> face_pup = std::vector<float>(8, 0.0f)) {
    auto& state = *instance->state;
    state.bs_map.m_num_general_facial_bs = general;
    auto head = std::make_shared<Controller::AVTServerInfo>();
    head->face_pup = std::move(face_pup);
    head->facepup_keys = {{"brow_L", 50}, {"brow_R", 51},   {"nose_L", 52},
                          {"ab", 48},     {"preset_a", 53}, {"preset_b", 54}};
    state.server_info = head;
  }
  std::vector<float>& Weights() { return instance->state->extExpression; }
};

TEST_F(Facepup, AWeightIsMirroredToItsTwin) {
  Head(56);
  ASSERT_EQ(vkEnableInstanceFacepupMode(handle, 1), 1);
  ASSERT_EQ(Weights().size(), 64u);
  EXPECT_EQ(vkSetInstanceFacepup(handle, "brow_L", 0.4f), 1);
  EXPECT_FLOAT_EQ(Weights()[59], 0.4f);
  EXPECT_FLOAT_EQ(Weights()[60], 0.4f);

  // The twin of nose_L is missing: its own weight is set, the edit still fails.
  {
    LogCapture log;
    EXPECT_EQ(vkSetInstanceFacepup(handle, "nose_L", 0.7f), 0);
    EXPECT_FLOAT_EQ(Weights()[61], 0.7f);
    EXPECT_TRUE(log.Has("ControllerManager::SetParam(facepup): invalid key = nose_R"));
  }
  // Two characters: no mirroring; an unknown name and a null name fail.
  EXPECT_EQ(vkSetInstanceFacepup(handle, "ab", 0.3f), 1);
  EXPECT_FLOAT_EQ(Weights()[57], 0.3f);
  EXPECT_EQ(vkSetInstanceFacepup(handle, "cheek", 0.3f), 0);
  EXPECT_EQ(vkSetInstanceFacepup(handle, nullptr, 0.3f), 0);

  // A table that does not fit the list is never written past its end.
  instance->state->server_info->facepup_keys["far_L"] = 4000;
  instance->state->server_info->facepup_keys["low_L"] = -20;
  const std::vector<float> before = Weights();
  EXPECT_EQ(vkSetInstanceFacepup(handle, "far_L", 1.0f), 0);
  EXPECT_EQ(vkSetInstanceFacepup(handle, "low_L", 1.0f), 0);
  EXPECT_EQ(Weights(), before);

  // The editable weights copy out no further than the list or the buffer goes.
  std::vector<float> out(100, -1.0f);
  auto& c = Manager();
  ASSERT_TRUE(c.GetInstanceFacepupArray(static_cast<unsigned>(handle), out.data(), 100));
  const size_t n = instance->state->facepup_array.size();
  ASSERT_LT(n, out.size());
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + long(n)), instance->state->facepup_array);
  EXPECT_FLOAT_EQ(out[n], -1.0f);
  // No buffer, or no room in it, answers false.
  EXPECT_FALSE(c.GetInstanceFacepupArray(static_cast<unsigned>(handle), nullptr, 5));
  EXPECT_FALSE(c.GetInstanceFacepupArray(static_cast<unsigned>(handle), out.data(), 0));
  EXPECT_FALSE(c.GetInstanceFacepupArray(static_cast<unsigned>(handle) + 1000, out.data(), 5));
  EXPECT_FLOAT_EQ(c.GetInstanceFacepupOriginalValue(static_cast<unsigned>(handle), nullptr), 0.0f);

  // Out of facepup mode every edit is refused.
  ASSERT_EQ(vkEnableInstanceFacepupMode(handle, 0), 1);
  EXPECT_EQ(vkSetInstanceFacepup(handle, "brow_L", 0.4f), 0);
  EXPECT_EQ(vkEnableInstanceFacepupMode(handle + 1000, 1), 0);
}

TEST_F(Facepup, EnteringLoadsTheHeadsValuesAndQuittingZeroesThem) {
  Head(52, {0.2f, 0.7f});
  ASSERT_EQ(vkEnableInstanceFacepupMode(handle, 1), 1);
  std::vector<float> expected(52, 0.0f);
  expected.insert(expected.end(), {0.2f, 0.7f});
  EXPECT_EQ(Weights(), expected);
  EXPECT_EQ(instance->state->facepup_mode, 1);
  ASSERT_TRUE(SetParam("quit_facepup_mode", "1"));
  EXPECT_EQ(Weights(), std::vector<float>(54, 0.0f));
  EXPECT_EQ(instance->state->facepup_mode, 0);

  // Without head values only the mode switches; without a head list an edit asks for a head.
  instance->state->server_info.reset();
  Weights().clear();
  ASSERT_TRUE(SetParam("enter_facepup_mode", "1"));
  EXPECT_EQ(instance->state->facepup_mode, 1);
  LogCapture log;
  EXPECT_EQ(vkSetInstanceFacepup(handle, "brow_L", 0.4f), 0);
  EXPECT_TRUE(log.Has("vkSetInstanceFacepup: please bind Head bundle first"));
}

TEST_F(Facepup, PresetGroupsSelectOneShapeAtFullWeight) {
  Head(56);
  auto& head = *instance->state->server_info;
  head.bs_range = {6, 8};  // slots N + 6 and N + 7, the two preset shapes
  head.delta_bs = {"x", "x", "x", "x", "preset_a", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"};
  ASSERT_EQ(vkEnableInstanceFacepupMode(handle, 1), 1);
  Weights()[62] = 0.5f;
  EXPECT_EQ(vkSetInstanceFacepup(handle, "preset_Eye", 1.0f), 0);  // code 4: "x" is no name
  EXPECT_FLOAT_EQ(Weights()[62], 0.0f);
  // Eye and Mouth: code 5, whose shape gets 1.0 whatever value was passed.
  EXPECT_EQ(vkSetInstanceFacepup(handle, "preset_Mouth", 0.6f), 1);
  EXPECT_FLOAT_EQ(Weights()[62], 1.0f);
  EXPECT_FLOAT_EQ(Weights()[63], 0.0f);
  // All off: reverted, the range stays cleared (Mouth alone, code 1, names no shape).
  LogCapture log;
  EXPECT_EQ(vkSetInstanceFacepup(handle, "preset_Eye", 0.0f), 0);
  EXPECT_EQ(vkSetInstanceFacepup(handle, "preset_Mouth", 0.0f), 0);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(facepup): preset revert"));
  EXPECT_FLOAT_EQ(Weights()[62], 0.0f);
  // "preset_" alone is an ordinary name.
  EXPECT_EQ(vkSetInstanceFacepup(handle, "preset_", 0.2f), 0);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(facepup): invalid key = preset_"));
}

TEST_F(Facepup, DeformationValuesAndBoneOffsets) {
  {
    LogCapture log;
    EXPECT_EQ(vkSetInstanceDeformation(handle, "jaw_width", 0.5f), 0);
    EXPECT_TRUE(log.Has("ControllerManager::SetParam(deformation): jaw_width key undefined"));
    EXPECT_FALSE(SetParam("{\"name\":\"deformation\",\"param\":\"jaw_width\"}", "0.5"));
  }
  // Bone offsets take any bone name.
  EXPECT_EQ(vkSetInstanceDeformationTranslation(handle, "jaw_width", 1, 2, 3), 1);
  EXPECT_EQ(Animator().m_deformation.m_extra_translation.at("jaw_width"), glm::vec3(1, 2, 3));
  EXPECT_EQ(vkSetInstanceDeformationScale(handle, "Head", 2, 2, 2), 1);
  EXPECT_EQ(Animator().m_deformation.m_extra_scale.at("Head"), glm::vec3(2.0f));

  struct Case {
    glm::vec3 degrees;
    glm::vec4 xyzw;
  } cases[] = {
      {{0, 0, 90}, {0, 0, 0.70710678f, 0.70710678f}},
      {{0, 90, 0}, {0, 0.70710678f, 0, 0.70710678f}},
      {{0, 0, 0}, {0, 0, 0, 1}},
      {{180, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees.x + c.degrees.y * 10 + c.degrees.z * 100);
    ASSERT_EQ(vkSetInstanceDeformationRotation(handle, "Head", c.degrees.x, c.degrees.y, c.degrees.z), 1);
    const glm::quat q = Animator().m_deformation.m_extra_rotation.at("Head");
    EXPECT_NEAR(q.x, c.xyzw.x, 1e-5f);
    EXPECT_NEAR(q.y, c.xyzw.y, 1e-5f);
    EXPECT_NEAR(q.z, c.xyzw.z, 1e-5f);
    EXPECT_NEAR(q.w, c.xyzw.w, 1e-5f);
  }
  EXPECT_EQ(vkSetInstanceDeformationRotation(handle, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(vkSetInstanceDeformationRotation(handle + 1000, "Head", 0, 0, 0), 0);
}

}  // namespace
}  // namespace kelo::test
