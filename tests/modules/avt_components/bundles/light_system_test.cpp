/*
 * Checks how LightSystem chooses, fades, turns and publishes the lights of a scene. Components are
 * found by bundle handle, m_current_index names the selected one, with -1 for the default lights,
 * and m_current_lights is the set on show. Update advances playback and any fade and returns
 * whether the light buffer needs filling; drawing then clears m_dirty. Most checks read the
 * environment intensity, which is 0 in the defaults, so a fade from them to a component of
 * intensity 1 shows its weight directly.
 */
#include "modules/avt_components/bundles/light_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "core/gl/gl_capabilities.h"
#include "core/kelo_context.h"
#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/light_component.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace {

using Controller::Light;
using Controller::LightBundle;
using Controller::LightSystem;
using Controller::MakeGLReleasable;
using Controller::SceneLights;
using kelo::test::LightBinWriter;
using kelo::test::VecNear;

// Compares exactly, without a tolerance, so that a turn applied twice would be noticed. Fields
// such as right, up and the shadow matrices are not looked at.
bool SameLights(const SceneLights& a, const SceneLights& b) {
  if (a.lights.size() != b.lights.size() || a.env_intensity != b.env_intensity || a.env_rotation != b.env_rotation)
    return false;
  for (size_t i = 0; i < a.lights.size(); ++i)
    if (a.lights[i].direction != b.lights[i].direction || a.lights[i].position != b.lights[i].position ||
        a.lights[i].color != b.lights[i].color)
      return false;
  return true;
}

// A light system over default lights whose environment intensity is 0; components made from
// light.json texts. "Drawing" fills the light buffer as the 2.1 path does, without GL, which
// is what clears the changed flag.
class LightSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switch is global, so its former value is kept and put back for tests that run later.
    saved_unuse_ = kelo::UNUSE_UNIFORM_BUFFER;
    kelo::UNUSE_UNIFORM_BUFFER = true;
  }
  void TearDown() override { kelo::UNUSE_UNIFORM_BUFFER = saved_unuse_; }

  static std::shared_ptr<LightBundle> Bundle(int handle, const std::map<std::string, std::string>& files) {
    auto item = kelo::test::PackageItem(files);
    auto bundle = std::make_shared<LightBundle>(item.get());
    // The constructor is called directly here, not through Create, so the handle is set by hand.
    bundle->handle = handle;
    return bundle;
  }
  // A component whose environment intensity is `env`, with one directional light.
  void Add(int handle, float env) {
    // std::to_string writes six decimals, so 1 becomes 1.000000. A bare 1 would not be taken as a
    // parameter.
    system.AddLightBundle(
        Bundle(handle, {{"light.json", R"({"L0_intensity": 1.0, "env_intensity": )" + std::to_string(env) + "}"}}));
  }
  void AddAnimated(int handle) {
    LightBinWriter w;
    // The environment track runs from 100 to 109 at 10 frames per second and is shown divided by
    // 100, so one second of playback is worth 0.1.
    const auto lights = nlohmann::json::array({w.Light("VK_ENV", 0, 10, 100), w.Light("sun", 0, 10)});
    system.AddLightBundle(
        Bundle(handle, {{"light.bin", kelo::test::Text(w.Finish(LightBinWriter::Header(10, 10, lights)))}}));
  }
  void Draw() { system.UpdateUniformBuffer(scene, {}); }
  float Env() const { return system.m_current_lights->env_intensity; }

  std::shared_ptr<SceneLights> defaults = MakeGLReleasable<SceneLights>();
  // Built from defaults, which therefore has to be declared before it.
  LightSystem system{defaults};
  std::shared_ptr<Controller::SceneParams> scene = MakeGLReleasable<Controller::SceneParams>(nullptr, -1);

 private:
  bool saved_unuse_ = false;
};

TEST_F(LightSystemTest, StartsOnACopyOfTheDefaultLights) {
  EXPECT_EQ(system.m_current_index, -1);
  EXPECT_TRUE(system.m_dirty);
  EXPECT_NE(system.m_current_lights, defaults);
  EXPECT_TRUE(SameLights(*system.m_current_lights, *defaults));
  EXPECT_TRUE(system.Update(0.0));  // the first frame fills the buffer
  Draw();
  EXPECT_FALSE(system.m_dirty);
  EXPECT_FALSE(system.Update(0.0));
}

TEST_F(LightSystemTest, AddingAPackageShowsItAtOnce) {
  AddAnimated(5);
  EXPECT_EQ(system.m_current_index, 0);
  EXPECT_EQ(system.m_fade_duration, 0.0f);
  EXPECT_FLOAT_EQ(Env(), 1.0f);  // playback time 0: 100 / 100
  system.Update(0.15);           // 1.5 frames on
  EXPECT_FLOAT_EQ(Env(), 1.015f);
  EXPECT_DOUBLE_EQ(system.m_components[0]->m_animation.time, 0.15);
}

TEST_F(LightSystemTest, ACrossFadeRunsItsWeightsAndEndsOnTheTarget) {
  Add(7, 1.0f);
  system.SwitchToDefaultLight(0.0f);
  Draw();
  ASSERT_TRUE(system.SwitchLight(7, 0.5f));
  EXPECT_EQ(Env(), 0.0f);  // the switch itself changes nothing yet
  // The weight comes from the fade time before the step is added: the first update shows 0, the
  // second 0.1 / 0.5 = 0.2. The fifth step brings the time to the duration without passing it, so
  // a sixth is needed to reach 1.
  for (float weight : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
    EXPECT_TRUE(system.Update(0.1));
    EXPECT_NEAR(Env(), weight, 1e-5f);
    Draw();
  }
  // A duration of 0 marks that no fade is running; the fade time stays where it stopped.
  EXPECT_EQ(system.m_fade_duration, 0.0f);
  EXPECT_NEAR(system.m_fade_time, 0.6f, 1e-6f);
  EXPECT_FALSE(system.Update(0.0));
}

TEST_F(LightSystemTest, TheUpdateThatPassesTheDurationShowsTheTargetWhole) {
  Add(7, 1.0f);
  system.SwitchToDefaultLight(0.0f);
  system.SwitchLight(7, 0.35f);
  // Three steps give 0, 0.1 / 0.35 and 0.2 / 0.35. The fourth takes the time from 0.3 to 0.4, past
  // the duration, so the target is shown in place of the weight 0.3 / 0.35.
  for (float weight : {0.0f, 0.2857143f, 0.5714286f, 1.0f}) {  // not 0.857: the fade ends here
    system.Update(0.1);
    EXPECT_NEAR(Env(), weight, 1e-5f);
    Draw();
  }
  EXPECT_EQ(system.m_fade_duration, 0.0f);

  // A fade shorter than one step ends in its first update, on the target.
  system.SwitchToDefaultLight(0.05f);
  system.Update(0.1);
  EXPECT_EQ(Env(), 0.0f);
  EXPECT_EQ(system.m_fade_duration, 0.0f);
}

TEST_F(LightSystemTest, ShortFadesSwitchAtOnce) {
  Add(7, 1.0f);
  // So short a duration starts no fade: the target shows without an Update, unlike a longer
  // switch, which leaves the shown lights alone until the next one.
  system.SwitchToDefaultLight(0.000001f);
  EXPECT_EQ(Env(), 0.0f);
  system.SwitchLight(7, 0.000001f);
  EXPECT_EQ(Env(), 1.0f);
  EXPECT_EQ(system.m_fade_duration, 0.0f);
}

TEST_F(LightSystemTest, ASecondSwitchFadesFromTheMixShown) {
  Add(1, 1.0f);
  Add(2, 0.0f);
  system.SwitchLight(1, 0.4f);  // from component 2 (0) towards 1
  system.Update(0.1);
  system.Update(0.1);  // weight 0.25
  ASSERT_NEAR(Env(), 0.25f, 1e-5f);
  // The mix of 0.25 becomes the new start. The first update has weight 0 and keeps 0.25; the
  // second has weight 0.5 and gives 0.125, halfway to the 0 of component 2.
  system.SwitchLightByIndex(1, 1.0);  // back towards 0, from 0.25
  system.Update(0.5);
  EXPECT_NEAR(Env(), 0.25f, 1e-5f);
  system.Update(0.5);
  EXPECT_NEAR(Env(), 0.125f, 1e-5f);
}

TEST_F(LightSystemTest, AnUnknownHandleChangesNothing) {
  Add(1, 1.0f);
  Add(2, 0.5f);
  Add(3, 0.0f);
  system.SwitchLight(1, 1.0f);
  system.Update(0.5);
  kelo::test::LogCapture log;
  // An unknown handle ends up as the index one past the last component, here 3, and is refused by
  // the index check. The refusal comes before anything is touched, so the running fade keeps its
  // target and time.
  EXPECT_FALSE(system.SwitchLight(9, 0.0f));
  EXPECT_TRUE(log.Has("SwitchLightByIndex: invalid index = 3")) << log.text();
  EXPECT_FALSE(system.SwitchLightByIndex(-1, 0.0));
  EXPECT_EQ(system.m_current_index, 0);
  EXPECT_EQ(system.m_fade_duration, 1.0f);  // the running fade goes on
  system.Update(0.5);
  EXPECT_NEAR(Env(), 0.5f, 1e-5f);

  EXPECT_FALSE(system.SetParam(9, "env_intensity", {1.0f}));
  EXPECT_TRUE(log.Has("SetParam: invalid bundle_handle = 9"));
  EXPECT_FALSE(system.RemoveLightBundle(9));
  EXPECT_EQ(system.m_components.size(), 3u);
}

TEST_F(LightSystemTest, RemovingAPackageShowsTheDefaultLightsAtOnce) {
  Add(1, 1.0f);
  Add(2, 0.5f);
  Add(2, 0.25f);  // the same handle twice
  system.SwitchLight(2, 0.0f);
  EXPECT_EQ(system.m_current_index, 1);  // the first with the handle
  system.SwitchLight(1, 1.0f);
  system.Update(0.5);
  // Both components with handle 2 go, leaving one of three. The selection returns to the defaults
  // and the fade ends even though handle 1 was the target.
  EXPECT_TRUE(system.RemoveLightBundle(2));  // not the one selected
  EXPECT_EQ(system.m_components.size(), 1u);
  EXPECT_EQ(system.m_current_index, -1);
  EXPECT_EQ(system.m_fade_duration, 0.0f);
  EXPECT_EQ(Env(), 0.0f);
  EXPECT_TRUE(system.m_dirty);
}

TEST_F(LightSystemTest, AZeroStepWithNothingChangedMovesNothing) {
  Add(7, 1.0f);
  system.SwitchToDefaultLight(0.0f);
  system.SwitchLight(7, 0.5f);
  system.Update(0.1);
  system.Update(0.1);
  // Drawing clears the changed flag first; with it set, Update would report work even for a zero
  // step.
  Draw();
  const float shown = Env();
  EXPECT_FALSE(system.Update(0.0));
  EXPECT_FALSE(system.Update(-1.0));
  EXPECT_EQ(Env(), shown);
  EXPECT_NEAR(system.m_fade_time, 0.2f, 1e-6f);
}

// The turn is added to the default rotation, 0.5 plus a quarter circle. It has to start from
// unturned lights each time, or setting the same mode again would turn them further.
TEST_F(LightSystemTest, TurnsApplyOnceToTheShownLights) {
  defaults->env_rotation = 0.5f;
  system.SetRotationMode(1);
  system.Update(0.0);
  // A copy, because later updates change the shown set and a shared pointer would be compared with
  // itself.
  const auto turned = MakeGLReleasable<SceneLights>(*system.m_current_lights);
  EXPECT_TRUE(VecNear(turned->lights[0].direction, glm::vec3(0, 0, -1)));
  EXPECT_TRUE(VecNear(turned->lights[0].right, glm::vec3(0, -1, 0)));  // old up, x and y negated
  EXPECT_FLOAT_EQ(turned->env_rotation, 0.5f + std::numbers::pi_v<float> / 2);
  Draw();
  system.SetRotationMode(1);  // set again: the default lights are copied before they turn
  system.Update(0.0);
  EXPECT_TRUE(SameLights(*system.m_current_lights, *turned));

  Add(4, 1.0f);
  const auto component = MakeGLReleasable<SceneLights>(*system.m_current_lights);
  Draw();
  system.SetRotationMode(1);
  system.Update(0.0);
  EXPECT_TRUE(SameLights(*system.m_current_lights, *component));

  // A fade starts from the lights before their turn, so its first update shows them turned once.
  system.SwitchToDefaultLight(1.0f);
  system.Update(0.1);
  EXPECT_TRUE(SameLights(*system.m_current_lights, *component));
}

TEST_F(LightSystemTest, ResettingRestartsPlaybackAndEndsTheFade) {
  AddAnimated(5);
  system.Update(0.3);
  system.SwitchToDefaultLight(0.0f);
  system.SwitchLight(5, 1.0f);
  system.Update(0.1);
  kelo::test::LogCapture log;
  // Playback goes back to 0 and the fade is dropped in favour of its target. The next step of 0.2
  // s then reaches frame 2, and 102 / 100 is shown at full weight.
  system.ResetAnimation();
  EXPECT_TRUE(log.Has("ResetAnimation: called"));
  EXPECT_EQ(system.m_fade_duration, 0.0f);
  EXPECT_EQ(system.m_components[0]->m_animation.time, 0.0);
  system.Update(0.2);  // from playback time 0, plus the step
  EXPECT_FLOAT_EQ(Env(), 1.02f);

  system.SwitchToDefaultLight(0.5f);
  system.Update(0.1);
  system.ResetAnimation();  // with the default lights selected they are shown at once
  EXPECT_EQ(Env(), 0.0f);
}

TEST_F(LightSystemTest, AParameterChangeReachesTheShownLightsInTheNextUpdate) {
  Add(3, 1.0f);
  Draw();
  // SetParam changes the component and sets the flag but leaves the shown set alone. Because of
  // the flag, even an update of zero seconds rebuilds the lights.
  EXPECT_TRUE(system.SetParam(3, "env_intensity", {0.25f}));
  EXPECT_TRUE(system.m_dirty);
  EXPECT_EQ(Env(), 1.0f);
  system.Update(0.0);
  EXPECT_EQ(Env(), 0.25f);
  EXPECT_TRUE(system.SetParam(3, "L2_intensity", {2.0f}));
  system.Update(0.0);
  EXPECT_EQ(system.m_current_lights->lights.size(), 2u);
}

TEST_F(LightSystemTest, AGLReleaseQueuesBothBuffers) {
  auto& pending = KeloContext::g_gl_pending_discard_buffer;
  pending.clear();
  system.m_light_buffer = 11;
  system.m_light_frame_buffer = 12;
  // Clears the flag, so the check below proves that the release sets it again for a later refill.
  Draw();
  system.ReleaseGLResources();
  EXPECT_EQ(pending, (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(system.m_light_buffer, 0u);
  EXPECT_EQ(system.m_light_frame_buffer, 0u);
  EXPECT_TRUE(system.m_dirty);
  // Both names are 0 by now, so a second release queues nothing.
  system.ReleaseGLResources();
  EXPECT_EQ(pending.size(), 2u);

  system.m_light_buffer = 13;
  IS_SAFE_RELEASE = true;  // the context is gone: the name is only forgotten
  system.ReleaseGLResources();
  IS_SAFE_RELEASE = false;
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(system.m_light_buffer, 0u);
  // The queue is global and must not carry names over into other tests.
  pending.clear();
}

TEST_F(LightSystemTest, WithoutDefaultLightsAFreshSetIsShown) {
  LightSystem bare(nullptr);
  bare.AddLightBundle(Bundle(1, {{"light.json", R"({"env_intensity": 0.5})"}}));
  EXPECT_EQ(bare.m_current_lights->sh, std::vector<glm::vec4>(9, glm::vec4(0.0f)));
  EXPECT_TRUE(bare.RemoveLightBundle(1));
  // With no defaults to copy, removal shows a newly made SceneLights, which has two lights and no
  // environment light.
  EXPECT_EQ(bare.m_current_lights->lights.size(), 2u);
  EXPECT_EQ(bare.m_current_lights->env_intensity, 0.0f);
}

// Binding a light item builds its bundle from the item's description.
TEST_F(LightSystemTest, BindingAddsAPackageOrNothing) {
  DukValue::jscontext heap;
  auto describe = [&](const std::string& light_json) {
    // The context holds the item under its handle, which is how binding finds it from the
    // description.
    const int handle = g_context.AllocRawItemHandle(kelo::test::PackageItem({{"light.json", light_json}}));
    return std::pair{handle, dukglue_peval<DukValue>(
                                 heap.get(), ("({handle: " + std::to_string(handle) + ", name: 'light'})").c_str())};
  };
  auto [good, good_item] = describe(R"({"env_intensity": 0.5})");
  auto [bad, bad_item] = describe(R"({"env_intensity": )");
  EXPECT_TRUE(system.BindLightBundle(good_item));
  ASSERT_EQ(system.m_components.size(), 1u);
  EXPECT_EQ(system.m_components[0]->m_bundle_handle, good);
  EXPECT_EQ(Env(), 0.5f);
  // A refused package adds no component and leaves the earlier selection in place.
  EXPECT_FALSE(system.BindLightBundle(bad_item));
  EXPECT_EQ(system.m_components.size(), 1u);
  EXPECT_EQ(system.m_current_index, 0);
  for (int handle : {good, bad}) g_context.m_items[static_cast<size_t>(handle)].reset();
  // The descriptions refer to values in the script heap and are still in scope here, so they are
  // emptied before the heap is finished.
  good_item = DukValue();
  bad_item = DukValue();
  heap.finish();
}

}  // namespace
