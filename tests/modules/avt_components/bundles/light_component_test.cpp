/*
 * Checks how LightComponent turns a bundle into the scene's lights. The helpers pack light.json
 * and light.bin into a bundle, and the component fills m_scene_lights from the parameters alone or
 * from animation clips adjusted by parameters. Parameter lights are read straight after
 * construction. Animated ones are read through GetSceneLights, which adds its seconds to the
 * playback time, derives a frame and a fraction from it and returns the resulting set.
 */
#include "modules/avt_components/bundles/light_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/light_bundle.h"
#include "support/item_packages.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace {

using Controller::Light;
using Controller::LightBundle;
using Controller::LightComponent;
using Controller::LightType;
using kelo::test::LightBinWriter;
using kelo::test::VecNear;
using nlohmann::json;

// Differs from the 1 in the packages below and from the 0 used without defaults, so a check shows
// which source was taken.
const std::vector<glm::vec4> kDefaultSh(9, glm::vec4(0.25f));

std::shared_ptr<LightBundle> Bundle(const std::map<std::string, std::string>& files) {
  auto item = kelo::test::PackageItem(files);
  return std::make_shared<LightBundle>(item.get());
}

// Numbers in these texts carry a fraction, as in 1.0, because the bundle does not take a bare 1 as
// a parameter.
LightComponent Parameters(const std::string& light_json) {
  return LightComponent(Bundle({{"light.json", light_json}}), kDefaultSh, nullptr);
}

// A light keeps the index in its parameter names even when it is the first in the list: L1_
// selects mask lane y and gets no automatic shadow. With no colour given, intensity 2 yields (2,
// 2, 2). The position is the reversed direction with w = 0.
TEST(ParameterLights, OneIntensityGivesOneDirectionalLight) {
  LightComponent c = Parameters(R"({"L1_intensity": 2.0, "L1_enable_mask": 1.0})");
  const auto& lights = c.m_scene_lights->lights;
  ASSERT_EQ(lights.size(), 1u);
  const Light& light = lights[0];
  EXPECT_EQ(light.type, LightType::Directional);
  EXPECT_EQ(light.color, glm::vec3(2.0f));
  EXPECT_TRUE(VecNear(light.direction, glm::vec3(0, 0, -1)));
  EXPECT_TRUE(VecNear(light.position, glm::vec4(0, 0, 1, 0)));
  EXPECT_EQ(light.mask_channel, glm::vec4(0, 1, 0, 0));  // the lane of its index
  EXPECT_FALSE(light.cast_shadow);                       // only index 0 always casts
  EXPECT_EQ(light.light_flags, glm::vec4(1.0f));

  // An intensity of 9e-7 is above zero but still counts as off, so no light is made.
  EXPECT_TRUE(Parameters(R"({"L0_intensity": 0.0000009})").m_scene_lights->lights.empty());
  EXPECT_TRUE(Parameters("{}").m_scene_lights->lights.empty());
}

TEST(ParameterLights, ASpotLightAimsAtItsTarget) {
  LightComponent c = Parameters(R"({"L0_type": 1.0, "L0_intensity": 1.0})");
  ASSERT_EQ(c.m_scene_lights->lights.size(), 1u);
  const Light& spot = c.m_scene_lights->lights[0];
  EXPECT_EQ(spot.type, LightType::Spot);
  EXPECT_TRUE(VecNear(spot.position, glm::vec4(0, 160, 100, 1), 1e-4f));
  EXPECT_EQ(spot.range, 200.0f);
  // Without a curve x and y are 0 and -1; z is one over the range, 1 / 200 = 0.005.
  EXPECT_TRUE(VecNear(spot.attenuation, glm::vec3(0, -1, 0.005f)));
  EXPECT_EQ(spot.size, glm::vec3(0.0f));
  EXPECT_EQ(spot.spot_angle, 30.0f);
  EXPECT_EQ(spot.spot, glm::vec3(2, 1, 1));
  EXPECT_TRUE(spot.cast_shadow);

  // A type of 0.5 still gives a spot light, while 2.0 gives a directional one. Yaw 90 turns the
  // default (0, 0, -1) to (1, 0, 0), and pitch 90 turns it straight down.
  const struct {
    const char* json;
    glm::vec3 direction;
    LightType type;
  } cases[] = {
      {R"({"L0_type": 2.0, "L0_intensity": 1.0})", {0, 0, -1}, LightType::Directional},
      {R"({"L0_type": 0.5, "L0_intensity": 1.0})", {0, 0, -1}, LightType::Spot},
      {R"({"L0_intensity": 1.0, "L0_yaw": 90.0})", {1, 0, 0}, LightType::Directional},
      {R"({"L0_intensity": 1.0, "L0_pitch": 90.0})", {0, -1, 0}, LightType::Directional},
  };
  for (const auto& k : cases) {
    LightComponent one = Parameters(k.json);
    EXPECT_EQ(one.m_scene_lights->lights.at(0).type, k.type) << k.json;
    EXPECT_TRUE(VecNear(one.m_scene_lights->lights.at(0).direction, k.direction)) << k.json;
  }
}

TEST(ParameterLights, SizesAndAttenuationByType) {
  LightComponent c = Parameters(R"({"L0_type": 1.0, "L0_intensity": 1.0, "L0_sizeX": 4.0, "L0_width": 2.0,
      "L0_attenuation_curve": 0.25, "L0_distance": 0.0, "L1_intensity": 1.0, "L1_sizeY": 500.0, "L1_width": 100.0})");
  const auto& lights = c.m_scene_lights->lights;
  ASSERT_EQ(lights.size(), 2u);
  // A spot light takes half of each size, 4 to 2 and 2 to 1. The directional light below is scaled
  // differently: a sizeY of 500 becomes 0.5 and a width of 100 becomes 0.2.
  EXPECT_EQ(lights[0].size, glm::vec3(2, 0, 1));
  EXPECT_TRUE(VecNear(glm::vec2(lights[0].attenuation), glm::vec2(-0.5f, -0.5f)));
  EXPECT_TRUE(std::isfinite(lights[0].attenuation.z));  // a reach of 0 divides by the smallest one
  EXPECT_EQ(lights[0].range, 0.0f);
  EXPECT_TRUE(VecNear(lights[1].size, glm::vec3(0, 0.5f, 0.2f)));
  EXPECT_EQ(lights[1].attenuation.z, 0.0f);
}

TEST(SceneWideParameters, EnvironmentAndToneMapping) {
  LightComponent c = Parameters(R"({"env_rotate": 180.0, "env_intensity": 0.75, "enable_postprocess": 1.0,
      "tone_mapping_type": "ACES", "exposure": 2.0, "contrast": 2.0, "contrast_center": 0.5, "saturation": 0.5,
      "vignette_color": [1.0, 0.0], "vignette_strength": 0.5, "vignette_softness": 0.25})");
  const auto& set = *c.m_scene_lights;
  EXPECT_EQ(set.env_rotation, 3.1415926f);
  EXPECT_EQ(set.env_intensity, 0.75f);
  EXPECT_TRUE(set.enable_postprocess);
  EXPECT_EQ(set.post.tone_mapping, 1);
  EXPECT_EQ(set.post.exposure, 2.0f);
  // The expected bias is the centre times one minus the contrast: 0.5 * (1 - 2) = -0.5.
  EXPECT_FLOAT_EQ(set.post.contrast_bias, -0.5f);
  EXPECT_EQ(set.post.saturation, 0.5f);
  EXPECT_TRUE(VecNear(set.post.vignette, glm::vec3(0, 1, 1)));  // a short list takes the default's tail
  EXPECT_EQ(set.post.vignette_softness, 0.25f);

  // The name is matched with its case: "ACES" selects 1, while "aces" leaves the default 0.
  LightComponent lower_case = Parameters(R"({"tone_mapping_type": "aces"})");
  const auto& plain = *lower_case.m_scene_lights;
  EXPECT_EQ(plain.post.tone_mapping, 0);
  EXPECT_EQ(plain.env_intensity, 0.0f);  // a package without it has no environment light
  EXPECT_EQ(plain.post.contrast, 1.0f);
  EXPECT_EQ(plain.post.vignette, glm::vec3(0.0f));
}

// The package's sh list is used when it has nine entries and comes with a texture. Eight entries
// fall back to the default list while the package's texture stays. Nine entries without a texture
// give way to both defaults, so the coefficients are not paired with a foreign texture. With no
// default list either, nine zero vectors are used.
TEST(LightComponentEnvironment, FallsBackToTheDefaultLightsUnlessThePackageHasItsOwn) {
  auto fallback_texture = std::make_shared<GLTexture>();
  std::string nine = "[", eight = "[";
  for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + "[1, 1, 1]";
  for (int i = 0; i < 8; ++i) eight += std::string(i ? "," : "") + "[1, 1, 1]";
  nine += "]";
  eight += "]";
  const std::string sky = kelo::test::SolidImage(1, 1, 0xFFFFFFFF);

  LightComponent own(
      Bundle({{"light.json", R"({"ibl": {"sh": )" + nine + R"(, "ibl_specular": "sky.png"}})"}, {"sky.png", sky}}),
      kDefaultSh, fallback_texture);
  EXPECT_EQ(own.m_scene_lights->sh[4], glm::vec4(1, 1, 1, 0));
  EXPECT_NE(own.m_scene_lights->ibl_specular, fallback_texture);

  LightComponent short_list(
      Bundle({{"light.json", R"({"ibl": {"sh": )" + eight + R"(, "ibl_specular": "sky.png"}})"}, {"sky.png", sky}}),
      kDefaultSh, fallback_texture);
  EXPECT_EQ(short_list.m_scene_lights->sh, kDefaultSh);
  EXPECT_NE(short_list.m_scene_lights->ibl_specular, fallback_texture);

  LightComponent untextured(Bundle({{"light.json", R"({"ibl": {"sh": )" + nine + "}}"}}), kDefaultSh, fallback_texture);
  EXPECT_EQ(untextured.m_scene_lights->sh, kDefaultSh);
  EXPECT_EQ(untextured.m_scene_lights->ibl_specular, fallback_texture);

  LightComponent no_defaults(Bundle({}), {}, nullptr);
  EXPECT_EQ(no_defaults.m_scene_lights->sh, std::vector<glm::vec4>(9, glm::vec4(0.0f)));
}

// Ten frames at 30 frames per second: an environment clip, then a spot and a directional clip.
std::shared_ptr<LightBundle> Animated(const std::string& light_json = "{}", float fps = 30.0f) {
  LightBinWriter w;
  // Each track holds its base plus the frame number: the environment clip runs from 100 to 109,
  // the spot from 1 to 10 and the sun from 0 to 9. The VK_ENV clip supplies the environment
  // intensity and adds no light.
  const json lights = json::array({w.Light("VK_ENV", 0, 10, 100), w.Light("spot", 2, 10, 1), w.Light("sun", 0, 10)});
  return Bundle(
      {{"light.bin", kelo::test::Text(w.Finish(LightBinWriter::Header(fps, 10, lights)))}, {"light.json", light_json}});
}

TEST(LightAnimationPlayback, FramesWrapAndHoldWithoutLoop) {
  // At 30 frames per second 0.35 s is frame 10.5, which wraps to 0.5. Likewise 0.4 s is frame 12,
  // which wraps to 2 or, without the loop, stays on the last frame, 9, with no fraction.
  const struct {
    double seconds;
    bool loop;
    int frame;
    float fraction;
  } cases[] = {{0.35, true, 0, 0.5f}, {0.4, true, 2, 0.0f}, {0.4, false, 9, 0.0f}, {0.1, true, 3, 0.0f}};
  for (const auto& k : cases) {
    // Playback time adds up over calls, so each case needs a new component.
    LightComponent c(Animated(), kDefaultSh, nullptr);
    c.m_animation.loop = k.loop;
    c.GetSceneLights(k.seconds);
    EXPECT_EQ(c.m_animation.frame, k.frame) << k.seconds << " " << k.loop;
    EXPECT_NEAR(c.m_animation.fraction, k.fraction, 1e-5f) << k.seconds << " " << k.loop;
  }

  LightComponent held(Animated(), kDefaultSh, nullptr);
  held.m_animation.loop = false;
  for (int i = 0; i < 3; ++i) held.GetSceneLights(0.4);
  EXPECT_EQ(held.m_animation.frame, 9);

  LightComponent backwards(Animated(), kDefaultSh, nullptr);
  backwards.GetSceneLights(0.1);
  backwards.GetSceneLights(-0.5);  // counts as 0
  EXPECT_DOUBLE_EQ(backwards.m_animation.time, 0.1);
  EXPECT_EQ(backwards.m_animation.frame, 3);

  LightComponent still(Animated("{}", 0.0f), kDefaultSh, nullptr);
  still.GetSceneLights(0.5);
  EXPECT_EQ(still.m_animation.time, 0.0);
  EXPECT_EQ(still.m_scene_lights->lights.size(), 2u);  // shown at frame 0 all the same
}

// Two numberings meet here. The L0_ and L1_ prefixes count lights and skip the environment clip,
// while the automatic shadow goes by the clip's place in the file. The spot is therefore light 0
// but clip 1.
TEST(AnimatedLights, OneLightPerClipNamedByItsPlaceAmongTheLights) {
  LightComponent c(Animated(R"({"L0_enable_mask": 1.0, "L1_enable_diffuse_wrap": 1.0})"), kDefaultSh, nullptr);
  const auto& set = c.GetSceneLights(0.35);  // frame 10 -> 0, halfway to 1
  ASSERT_EQ(set.lights.size(), 2u);
  EXPECT_FLOAT_EQ(set.env_intensity, 1.005f);  // halfway from 100 to 101, over 100

  const Light& spot = set.lights[0];
  EXPECT_EQ(spot.type, LightType::Spot);
  EXPECT_EQ(spot.mask_channel, glm::vec4(1, 0, 0, 0));  // "L0_...": the first light, though the second clip
  EXPECT_FALSE(spot.cast_shadow);                       // not clip 0
  // The spot's tracks go from 1 at frame 0 to 2 at frame 1, so halfway gives 1.5 for position,
  // cone angle, colour and intensity alike. Colour and intensity are multiplied, hence 1.5 * 1.5
  // in the check below.
  EXPECT_EQ(spot.position, glm::vec4(glm::vec3(1.5f), 1.0f));
  EXPECT_EQ(spot.spot_angle, 1.5f);
  EXPECT_EQ(spot.light_flags.x, 0.0f);
  EXPECT_TRUE(VecNear(spot.color, glm::vec3(1.5f * 1.5f * 0.022f)));

  const Light& sun = set.lights[1];
  EXPECT_EQ(sun.type, LightType::Directional);
  EXPECT_EQ(sun.light_flags.x, 1.0f);
  EXPECT_FALSE(sun.mask_enabled);

  const Light again = c.GetSceneLights(0.0).lights[1];
  EXPECT_EQ(std::memcmp(&again, &sun, sizeof sun), 0);  // a zero step rebuilds the same lights

  // A direct write to m_params is followed by UpdateSceneLights to rebuild the lights. The
  // parameter gives a shadow to a light that is not clip 0.
  c.m_params["L0_enable_shadow"] = {1.0f};
  c.UpdateSceneLights();
  EXPECT_TRUE(c.GetSceneLights(0.0).lights[0].cast_shadow);
}

// With no environment clip in front, the sun is clip 0 and casts without a parameter. The type
// numbers differ between the two files: in light.bin 1 is a point light and 2 a spot, while in
// light.json an L0_type of 1.0 is a spot.
TEST(AnimatedLights, TheFirstClipAlwaysCasts) {
  LightBinWriter w;
  const json lights = json::array({w.Light("sun", 0, 2), w.Light("point", 1, 2)});
  LightComponent c(Bundle({{"light.bin", kelo::test::Text(w.Finish(LightBinWriter::Header(30, 2, lights)))}}),
                   kDefaultSh, nullptr);
  const auto& set = c.GetSceneLights(0.0);
  ASSERT_EQ(set.lights.size(), 2u);
  EXPECT_TRUE(set.lights[0].cast_shadow);
  EXPECT_FALSE(set.lights[1].cast_shadow);
  EXPECT_EQ(set.lights[1].type, LightType::Point);
}

}  // namespace
