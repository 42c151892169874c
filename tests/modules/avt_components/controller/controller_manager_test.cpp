// The controller's life, the frame's questions, and scenes and instances by handle.
#include <gtest/gtest.h>

#include <mutex>

#include "modules/avt_components/bundles/scene_lights.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::ControllerManager;
using Controller::SceneParams;

// The refusal value of CreateScene. CreateInstance refuses with 0 instead, so the two results need
// different checks.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Creation is checked in two passes: the first must leave exactly one scene with one instance,
// both current and both with deprecated id 0, and the second must change none of it.
TEST_F(ControllerTest, InitMakesTheDefaultSceneAndInstanceOnce) {
  EXPECT_FALSE(g_context.m_controller_inited);
  const int item = MakeController();
  ASSERT_GE(item, 1);
  ControllerManager& m = Manager();
  EXPECT_EQ(m.m_controller_handle, uint32_t(item));
  EXPECT_TRUE(g_context.m_controller_inited);
  ASSERT_TRUE(m.m_current_scene);
  EXPECT_EQ(m.m_current_scene->handle, 1u);
  EXPECT_EQ(m.m_current_scene->id_deprecated, 0);
  EXPECT_EQ(m.m_scenes.size(), 1u);
  ASSERT_TRUE(Current());
  EXPECT_EQ(Current()->id_deprecated, 0);
  EXPECT_EQ(Scene()->instances.size(), 1u);
  // The twelve colour names and their intensities are bound.
  EXPECT_EQ(m.m_param_setters.count("labret_color_intensity"), 1u);

  // Taken before the second create, so the comparison afterwards shows that the very same scene
  // object is still current, not an equal new one.
  const auto scene = Scene();
  LogCapture log;
  Eval("Vantelisk.ControllerCreate(0)");
  EXPECT_TRUE(log.Has("Init: Don't Create controller_cpp.bundle again!!!"));
  EXPECT_EQ(Scene(), scene);
  EXPECT_EQ(m.m_scenes.size(), 1u);
}

TEST_F(ControllerTest, DestroyThenInitGivesANewDefaultSceneAndInstance) {
  {
    // Destroying without a controller counts as success and is silent, so a caller need not ask
    // first whether one exists.
    LogCapture log;
    EXPECT_TRUE(Manager().Destroy());
    EXPECT_EQ(log.text(), "");
  }
  ASSERT_GE(MakeController(), 1);
  // The entity id tells the two controllers apart. The scene handle can't, because the second
  // default scene gets handle 1 again.
  const uint32_t first = CurrentEntity();
  const size_t setters = Manager().m_param_setters.size();
  // Cleared by hand so that the true expected after Destroy can only have been set by Destroy.
  Manager().m_need_prepare_gl_resource = false;
  EXPECT_TRUE(Manager().Destroy());
  EXPECT_EQ(Manager().m_controller_handle, 0u);
  EXPECT_FALSE(Manager().m_current_scene);
  EXPECT_TRUE(Manager().m_scenes.empty());
  EXPECT_FALSE(Manager().m_global_params);
  EXPECT_TRUE(Manager().m_need_prepare_gl_resource);
  EXPECT_FALSE(g_context.m_controller_inited);
  EXPECT_EQ(Manager().m_param_setters.size(), setters);  // the tables stay

  ASSERT_GE(MakeController(), 1);
  EXPECT_EQ(Scene()->handle, 1u);
  EXPECT_NE(CurrentEntity(), first);
  // An equal count also shows that a second Init adds no duplicate or extra setters to the tables
  // that outlived the first controller.
  EXPECT_EQ(Manager().m_param_setters.size(), setters);
}

// The counter is static and belongs to no controller: making two controllers and destroying one
// between the second and third calls neither draws an id nor resets it, so 100002 follows 100001.
// The exact first value requires that nothing has drawn an id before this test body starts.
TEST_F(ControllerTest, ComponentIdsStartAt100000AndKeepRising) {
  EXPECT_EQ(ControllerManager::GetUUID(), 100000u);
  EXPECT_EQ(ControllerManager::GetUUID(), 100001u);
  ASSERT_GE(MakeController(), 1);
  Manager().Destroy();
  ASSERT_GE(MakeController(), 1);
  EXPECT_EQ(ControllerManager::GetUUID(), 100002u);
}

TEST_F(ControllerTest, InitKeepsNothingWhenItCannotBeMadeWhole) {
  const size_t setters = Manager().m_param_setters.size();
  {
    LogCapture log;
    // A null item is refused with a log line before any state is made; the block below instead
    // fails part way, on globals that don't parse.
    Manager().Init(nullptr);
    EXPECT_TRUE(log.Has("Init: the controller item is not a live item, no controller is created"));
  }
  {
    LogCapture log;
    // The item itself is still created and gets a valid handle. The parse error is caught and
    // logged inside Init, so the handle alone doesn't tell whether a controller exists.
    EXPECT_GE(MakeController({{"globals.json", "{ not json"}}), 1);
    EXPECT_TRUE(log.Has("Init std::exception:")) << log.text();
  }
  EXPECT_EQ(Manager().m_controller_handle, 0u);
  EXPECT_FALSE(Manager().m_global_params);
  EXPECT_FALSE(Manager().m_current_scene);
  EXPECT_TRUE(Manager().m_scenes.empty());
  EXPECT_FALSE(g_context.m_controller_inited);
  EXPECT_EQ(Manager().m_param_setters.size(), setters);
  // Nothing half-made holds a scene handle: the next controller's default scene is 1.
  ASSERT_GE(MakeController(), 1);
  EXPECT_EQ(Scene()->handle, 1u);
}

TEST_F(ControllerTest, QueriesAnswerNeutrallyWithoutAControllerOrScene) {
  const auto expect_neutral = [] {
    LogCapture log;
    // The camera question is the one whose neutral answer is true: with no scene to say otherwise,
    // the camera image is still drawn.
    EXPECT_TRUE(Manager().IsNeedRenderCamera());
    EXPECT_EQ(Manager().GetAIType(), 0);
    EXPECT_FALSE(Manager().IfNeedPostProcessor());
    EXPECT_EQ(Manager().GetClearColor(), glm::vec4(0.0f));
    EXPECT_EQ(Manager().GetTime(), 0.0);
    EXPECT_EQ(log.text(), "");
  };
  {
    SCOPED_TRACE("no controller");
    expect_neutral();
  }
  ASSERT_GE(MakeController(), 1);
  // The scene gets settings that would change the answers, such as IsNeedRenderCamera turning
  // false, and is then dropped as current while m_scenes still holds it. Neutral answers therefore
  // show that only the current scene is consulted.
  Scene()->gl_clear = true;
  Scene()->enable_render_camera = false;
  Manager().m_current_scene.reset();
  SCOPED_TRACE("no current scene");
  expect_neutral();
}

// The clear colour has three stages: zero while gl_clear is off, the scene's colour as it stands
// when it is on, and a converted colour once any of three switches asks for post-processing.
TEST_F(ControllerTest, ClearColourIsLinearWhenTheScenePostProcesses) {
  ASSERT_GE(MakeController(), 1);
  SceneParams& scene = *Scene();
  scene.gl_clear_color = glm::vec4(0.5f);
  EXPECT_EQ(Manager().GetClearColor(), glm::vec4(0.0f));  // background colour off
  scene.gl_clear = true;
  EXPECT_EQ(Manager().GetClearColor(), glm::vec4(0.5f));
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and get the scene as
    // their argument.
    void (*turn_on)(SceneParams&);
  } switches[] = {
      {"bloom", [](SceneParams& s) { s.enable_bloom = 1; }},
      {"hdr", [](SceneParams& s) { s.enable_hdr = true; }},
      {"light set", [](SceneParams& s) { s.light_system.m_current_lights->enable_postprocess = true; }},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(s.what);
    // All three switches go off at the start of each round, so each one is shown to be enough by
    // itself and none is carried over from the round before.
    scene.enable_bloom = 0;
    scene.enable_hdr = false;
    scene.light_system.m_current_lights->enable_postprocess = false;
    EXPECT_FALSE(Manager().IfNeedPostProcessor());
    s.turn_on(scene);
    EXPECT_TRUE(Manager().IfNeedPostProcessor());
    // The three colour channels go from 0.5 to 0.25 while alpha stays 0.5: only colour is
    // converted to linear, never the coverage.
    EXPECT_EQ(Manager().GetClearColor(), glm::vec4(0.25f, 0.25f, 0.25f, 0.5f));
  }
}

TEST_F(ControllerTest, CameraImageFollowsTheScenesSwitch) {
  ASSERT_GE(MakeController(), 1);
  EXPECT_TRUE(Manager().IsNeedRenderCamera());
  Scene()->enable_render_camera = false;
  EXPECT_FALSE(Manager().IsNeedRenderCamera());
}

// The result gathers the bits of three scene words and of the bound items. Each source uses bits
// of its own, so a missing or an unwanted source shows in the sum.
TEST_F(ControllerTest, AITypeAddsTheSceneWordsAndTheOrdinaryItems) {
  ASSERT_GE(MakeController(), 1);
  SceneParams& scene = *Scene();
  scene.face_ai_type = 1u << 20;
  // Bit 33 lies above 32 bits and would be lost if the words were joined in a narrower type than
  // int64_t.
  scene.human_ai_type = 1ull << 33;
  scene.hand_ai_type = 8;
  const int64_t words = (1 << 20) | (1ll << 33) | 8;
  EXPECT_EQ(Manager().GetAIType(), words);
  // A fractional aitype is cut, not rounded: 3.9 counts as 3, which sets bits 0 and 1.
  const int with = MakeItem("({ aitype: 3.9 })");
  const int big = MakeItem("({ aitype: 64 })");
  const int without = MakeItem("({})");
  const int nothing = MakeItem("({ aitype: null })");
  const int dead = MakeItem("({ aitype: 1024 })");
  g_context.DestroyItemByHandle(dead);
  // Handles that name no live item, an item without an aitype and one whose aitype is null each
  // add nothing. The item with 64 stands last, so the walk has to go on past all of them. The
  // destroyed item's 1024 must not appear.
  scene.bundle_handles = {-1, with, 9999, without, nothing, dead, big};
  EXPECT_EQ(Manager().GetAIType(), words | 3 | 64);
}

TEST_F(ControllerTest, TimeCountsFromTheCurrentScenesStart) {
  ASSERT_GE(MakeController(), 1);
  // start_time counts microseconds and GetTime answers in seconds, so taking off 2500000 adds 2.5
  // to the answer.
  Scene()->start_time -= 2500000;  // 2.5 s earlier
  EXPECT_GE(Manager().GetTime(), 2.5);
  // The loose upper bound leaves room for a slow machine but still catches a wrong unit: in
  // milliseconds the answer would be at least 2500.
  EXPECT_LT(Manager().GetTime(), 100.0);
}

TEST_F(ControllerTest, DefaultLightsAreTheGlobalDatas) {
  EXPECT_FALSE(Manager().GetDefaultSceneLights());
  ASSERT_GE(MakeController(), 1);
  // Both sides are compared as pointers, so the lights must be the shared object of the global
  // data and not a copy.
  EXPECT_EQ(Manager().GetDefaultSceneLights(), Manager().m_global_params->scene_lights);
}

TEST_F(ControllerTest, GLReleaseMarksThePreparationOnlyWithAController) {
  Manager().m_need_prepare_gl_resource = false;
  // The return value is true with and without a controller; only the flag and the log tell whether
  // anything was marked.
  EXPECT_TRUE(Manager().ReleaseGLResources());
  EXPECT_FALSE(Manager().m_need_prepare_gl_resource);
  ASSERT_GE(MakeController(), 1);
  Manager().m_need_prepare_gl_resource = false;
  LogCapture log;
  EXPECT_TRUE(Manager().ReleaseGLResources());
  EXPECT_TRUE(Manager().m_need_prepare_gl_resource);
  EXPECT_TRUE(log.Has("ReleaseGLResources: called"));
}

// A scene handle is the slot shifted left by 8 with 1 in the low byte: slot 0 gives 1, slot 1
// gives 257 and slot 2 gives 513.
TEST_F(ControllerTest, ScenesAreNamedBySlotWithLowByte1) {
  EXPECT_EQ(Manager().CreateScene(), kAllBits);
  ASSERT_GE(MakeController(), 1);
  EXPECT_EQ(Manager().CreateScene(), 257u);
  {
    LogCapture log;
    // Two different refusals: 2 has low byte 2 and so isn't a scene handle at all, while 513 is
    // well formed but names slot 2, which is still empty. The second message prints the slot, not
    // the handle.
    EXPECT_FALSE(Manager().DestroyScene(2));
    EXPECT_TRUE(log.Has("DestroyScene: handle_id = 2, type error"));
    EXPECT_FALSE(Manager().DestroyScene(513));
    EXPECT_TRUE(log.Has("DestroyScene: can't destroy undefined scene(id = 2)"));
  }
  const uint32_t third = Manager().CreateScene();
  EXPECT_EQ(third, 513u);
  EXPECT_EQ(Scene()->handle, 1u);  // the current scene stays
  std::shared_ptr<SceneParams> found;
  EXPECT_FALSE(Manager().QuerySceneBySceneHandle(found, 2));
  EXPECT_FALSE(found);
  EXPECT_TRUE(Manager().QuerySceneBySceneHandle(found, third));
  EXPECT_EQ(found->handle, third);
  // The looked-up pointer shares ownership, so it is let go before DestroyScene; otherwise the
  // scene object would outlive its removal.
  found.reset();

  EXPECT_TRUE(Manager().SetCurrentScene(third));
  EXPECT_EQ(Scene()->handle, third);
  // 0x701 is well formed, with slot 7 and low byte 1, but no such scene exists.
  EXPECT_FALSE(Manager().SetCurrentScene(0x701));
  EXPECT_TRUE(Manager().DestroyScene(third));
  EXPECT_FALSE(Manager().m_current_scene);  // no other scene is chosen
  EXPECT_TRUE(Manager().DestroyScene(1));
  // Freed slots are taken again, lowest first; the first scene made while none is current becomes it.
  EXPECT_EQ(Manager().CreateScene(), 1u);
  EXPECT_EQ(Scene()->handle, 1u);
  // Slot 1 still belongs to the scene with handle 257, so the next free slot after 0 is 2, which
  // gives 513 again.
  EXPECT_EQ(Manager().CreateScene(), 513u);
}

TEST_F(ControllerTest, ATakenSceneHandleIsRefusedAndKeepsItsOwner) {
  ASSERT_GE(MakeController(), 1);
  const uint32_t handle = Manager().CreateScene();
  const std::shared_ptr<SceneParams> owner = Manager().m_scenes.at(handle);
  // The handle is now free for the handle manager while m_scenes still holds its scene. The next
  // CreateScene draws the same handle and must notice the clash in the map.
  SceneParams::HandleManager::GetInstance().ReleaseUUID(handle);  // as if the slot had been freed by mistake
  {
    LogCapture log;
    EXPECT_EQ(Manager().CreateScene(), kAllBits);
    EXPECT_TRUE(log.Has("CreateScene: there is same scene id = " + std::to_string(handle) + " in m_scenes"));
  }
  EXPECT_EQ(Manager().m_scenes.at(handle), owner);
  // The refused scene gave no slot back: the owner's slot is still taken.
  EXPECT_NE(Manager().CreateScene(), handle);
}

TEST_F(ControllerTest, InstancesTakeTheScenesCameraWhenItIsCurrent) {
  ASSERT_GE(MakeController(), 1);
  SceneParams& scene = *Scene();
  // Four different diagonals, so that a swapped pair of matrices would show. The reflect matrices
  // of the scene end up as the flip matrices of the instance.
  scene.mat_view = glm::mat4(2.0f);
  scene.mat_proj = glm::mat4(3.0f);
  scene.mat_view_reflect = glm::mat4(4.0f);
  scene.mat_proj_reflect = glm::mat4(5.0f);
  // The new scene's camera still counts as dirty here, so this instance keeps the identity view
  // matrix. Only after the flag is cleared does a new instance copy the four matrices.
  const uint32_t dirty = Manager().CreateInstance(scene.handle);
  scene.camera_dirty = false;
  LogCapture log;
  const uint32_t clean = Manager().CreateInstance(scene.handle);
  EXPECT_TRUE(log.Has("CreateInstance: create a new instance, id = " + std::to_string(clean)));
  EXPECT_EQ(scene.instances.at(dirty)->state->view_matrix, glm::mat4(1.0f));
  const auto& state = *scene.instances.at(clean)->state;
  EXPECT_EQ(state.view_matrix, glm::mat4(2.0f));
  EXPECT_EQ(state.projection_matrix, glm::mat4(3.0f));
  EXPECT_EQ(state.flip_view_matrix, glm::mat4(4.0f));
  EXPECT_EQ(state.flip_projection_matrix, glm::mat4(5.0f));
  // Only the default instance made by Init has deprecated id 0; instances made by handle get -1.
  EXPECT_EQ(scene.instances.at(clean)->id_deprecated, -1);
  EXPECT_NE(Current()->entity.getId(), clean);  // the default instance stays current
}

TEST_F(ControllerTest, InstanceHandlesAreLookedUpInEveryScene) {
  EXPECT_EQ(Manager().CreateInstance(1), 0u);
  ASSERT_GE(MakeController(), 1);
  const uint32_t other = Manager().CreateScene();
  {
    LogCapture log;
    EXPECT_EQ(Manager().CreateInstance(2), 0u);
    EXPECT_TRUE(log.Has("CreateInstance: handle_id = 2, type error"));
    // 0x901 is 2305: its low byte 1 passes the type check, but no scene has it. Unlike
    // DestroyScene, this message prints the whole handle.
    EXPECT_EQ(Manager().CreateInstance(0x901), 0u);
    EXPECT_TRUE(log.Has("CreateInstance: there is no scene_id = 2305"));
  }
  // The default scene stays current, so finding these instances later shows that the lookup goes
  // beyond the current scene.
  const uint32_t first = Manager().CreateInstance(other);
  const uint32_t second = Manager().CreateInstance(other);
  const auto& scene = Manager().m_scenes.at(other);
  EXPECT_EQ(scene->instance_current->entity.getId(), first);  // the first instance of a scene becomes current
  std::shared_ptr<SceneParams> found_scene;
  std::shared_ptr<Controller::Instance> found;
  EXPECT_TRUE(Manager().QuerySceneAndInstanceByInstanceHandle(found_scene, found, second));
  EXPECT_EQ(found_scene, scene);
  EXPECT_EQ(found->entity.getId(), second);

  EXPECT_TRUE(Manager().DestroyInstance(first));
  // The second instance still exists but isn't promoted; the scene is left with no current
  // instance.
  EXPECT_FALSE(scene->instance_current);
  // Both outputs still hold the earlier hit, and a failed lookup must empty them so that a caller
  // can't go on with the old scene or instance.
  EXPECT_FALSE(Manager().QuerySceneAndInstanceByInstanceHandle(found_scene, found, first));
  EXPECT_FALSE(found_scene);
  EXPECT_FALSE(found);
  LogCapture log;
  EXPECT_FALSE(Manager().DestroyInstance(first));
  // A handle whose instance is gone is reported as a type error, the same way as a number that
  // never named an instance.
  EXPECT_TRUE(log.Has("DestroyInstance: handle_id = " + std::to_string(first) + ", type error"));
}

TEST_F(ControllerTest, BinaryProgramSwitchesNeedAController) {
  {
    LogCapture log;
    EXPECT_EQ(vkEnableBinaryShaderProgram(1), 0);
    EXPECT_TRUE(log.Has("EnableBinaryShaderProgram: please create controller first"));
    EXPECT_EQ(vkSetBinaryShaderProgramDirectory("/tmp/bins/"), 0);
    EXPECT_TRUE(log.Has("SetBinaryShaderProgramDirectory: please create controller first"));
  }
  ASSERT_GE(MakeController(), 1);
  auto& global = *Manager().m_global_params;
  // The argument is a flag: 2 switches the binaries on, and 0 switches them off. The call itself
  // answers 1 for success both times.
  EXPECT_EQ(vkEnableBinaryShaderProgram(2), 1);
  EXPECT_TRUE(global.use_program_binary);
  EXPECT_EQ(vkEnableBinaryShaderProgram(0), 1);
  EXPECT_FALSE(global.use_program_binary);
  EXPECT_EQ(vkSetBinaryShaderProgramDirectory("/tmp/bins/"), 1);
  EXPECT_EQ(global.program_binary_directory, "/tmp/bins/");
  // A null path is refused with 0 and leaves the directory set before in place.
  EXPECT_EQ(vkSetBinaryShaderProgramDirectory(nullptr), 0);
  EXPECT_EQ(global.program_binary_directory, "/tmp/bins/");
}

}  // namespace
}  // namespace kelo::test
