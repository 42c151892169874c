/*
 * Builds lights and light sets, passes them through CreateLight, MixLight, MixSceneLights and
 * RotateSceneLights, and compares the resulting fields with values worked out by hand. Sets are
 * made through MakeGLReleasable, which enters them in a registry that one test reads back. The mix
 * functions write into an output the caller supplies, so some tests put known content there first
 * to show what is replaced and what is kept. RotateSceneLights changes its set in place. Whole
 * lights are compared byte by byte where a light must pass through unblended.
 */
#include "modules/avt_components/bundles/scene_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/gl/gl_texture.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace {

using Controller::CreateLight;
using Controller::Light;
using Controller::LightType;
using Controller::MakeGLReleasable;
using Controller::SceneLights;
using kelo::test::VecNear;

// Each search restarts one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The position of a directional light holds the unit vector towards the light, the reverse of its
// direction, with w = 0. The direction is stored as given, so callers pass one of unit length.
Light Directional(glm::vec3 direction) {
  Light light{};
  light.direction = direction;
  light.position = glm::vec4(-direction, 0.0f);
  return light;
}

TEST(SceneLights, ANewSetHoldsTwoWhiteDirectionalLightsAndNineZeroCoefficients) {
  auto set = MakeGLReleasable<SceneLights>();
  ASSERT_EQ(set->lights.size(), 2u);
  for (const Light& light : set->lights) {
    EXPECT_EQ(light.type, LightType::Directional);
    EXPECT_EQ(light.color, glm::vec3(1.0f));
    EXPECT_EQ(light.direction, glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(light.position, glm::vec4(0.0f));
    EXPECT_EQ(light.shadow_view, glm::mat4(0.0f));
  }
  EXPECT_EQ(set->sh, std::vector<glm::vec4>(9, glm::vec4(0.0f)));
  EXPECT_EQ(set->post.exposure, 1.0f);
  EXPECT_EQ(set->post.saturation, 1.0f);
}

// The registry is keyed by address. Dropping the copy must therefore leave the original's entry in
// place, even though both sets share one texture through their shared pointers.
TEST(SceneLights, ACopyIsANewRegisteredSetSharingTheTextures) {
  auto set = MakeGLReleasable<SceneLights>();
  set->ibl_specular = std::make_shared<GLTexture>();
  set->env_intensity = 0.5f;
  auto copy = MakeGLReleasable<SceneLights>(*set);
  EXPECT_NE(copy.get(), set.get());
  EXPECT_TRUE(Controller::GLReleasable::RegisteredObjects()->count(copy.get()));
  EXPECT_TRUE(Controller::GLReleasable::RegisteredObjects()->count(set.get()));
  EXPECT_EQ(copy->ibl_specular, set->ibl_specular);
  EXPECT_EQ(copy->env_intensity, 0.5f);
  copy.reset();
  EXPECT_TRUE(Controller::GLReleasable::RegisteredObjects()->count(set.get()));
}

// Angles are in degrees. Each case turns about a single axis, so the order in which combined
// angles are applied is not tested here.
TEST(CreateLight, EulerAnglesTurnTheBasis) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 right, up, direction;
  };
  // Without rotation the basis is right -x, up +y and direction -z. A turn of 90 about y carries
  // -z to -x and -x to +z and leaves up alone, which gives the second row.
  const Case cases[] = {
      {{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{0, 90, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, 90}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    const Light light = CreateLight(LightType::Directional, c.euler, {}, glm::vec3(1), 1, 0, 0, false, 0, false, false);
    EXPECT_TRUE(VecNear(light.right, c.right)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    EXPECT_TRUE(VecNear(light.up, c.up)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    EXPECT_TRUE(VecNear(light.direction, c.direction)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    // With w = 0 the position is a direction towards the light, not a point in the scene.
    EXPECT_TRUE(VecNear(light.position, glm::vec4(-c.direction, 0.0f)));
  }
}

TEST(CreateLight, PositionalLightsReachTheirDistanceFromTheOrigin) {
  // The range is the length of the position: (3, 4, 0) gives 5. Red becomes 1 x 10 x 0.022 = 0.22
  // and green 0.5 x 10 x 0.022 = 0.11. Both angles are passed as 0, yet a point light reports a
  // spot angle of 30.
  const Light point = CreateLight(LightType::Point, {}, {3, 4, 0}, {1, 0.5f, 0}, 10, 0, 0, false, 0, true, true);
  EXPECT_EQ(point.range, 5.0f);
  EXPECT_EQ(point.position, glm::vec4(3, 4, 0, 1));
  EXPECT_EQ(point.attenuation, glm::vec3(-1.5f, 0.5f, 0.0f));
  EXPECT_TRUE(VecNear(point.color, glm::vec3(0.22f, 0.11f, 0.0f)));  // colour x intensity x 0.022
  EXPECT_EQ(point.spot_angle, 30.0f);
  EXPECT_EQ(point.spot, glm::vec3(0.0f));
  EXPECT_EQ(point.light_flags, glm::vec4(1.0f));
  EXPECT_FALSE(point.cast_shadow);  // a point light has no shadow camera

  // The same position gives a directional light no range and no attenuation. The second last
  // argument is false here and shows up as the 0 in the first lane of light_flags; the last one
  // asks for a shadow, which this type does get.
  const Light directional =
      CreateLight(LightType::Directional, {}, {3, 4, 0}, {1, 1, 1}, 1, 0, 0, false, 0, false, true);
  EXPECT_EQ(directional.range, 0.0f);
  EXPECT_EQ(directional.attenuation, glm::vec3(0.0f));
  EXPECT_EQ(directional.light_flags, glm::vec4(0, 1, 1, 1));
  EXPECT_TRUE(directional.cast_shadow);
}

TEST(CreateLight, SpotSharpnessFallsWithTheConeGap) {
  // From gap 0 to 2 the listed values drop by 45 per degree (100, 55, 10). After that the fall
  // flattens out: 4, 2, 4/3.
  const struct {
    float gap;
    float sharpness;
  } cases[] = {{0, 100}, {1, 55}, {2, 10}, {4, 4}, {6, 2}, {10, 4.0f / 3.0f}};
  for (const auto& c : cases) {
    const Light spot =
        CreateLight(LightType::Spot, {}, {0, 0, 1}, {1, 1, 1}, 1, 40, 40 + c.gap, false, 0, false, false);
    EXPECT_FLOAT_EQ(spot.spot.z, c.sharpness) << c.gap;
    // The outer angle is the one stored, so the inner angle survives only through the sharpness in
    // spot.z.
    EXPECT_EQ(spot.spot_angle, 40 + c.gap);
    EXPECT_EQ(glm::vec2(spot.spot), glm::vec2(2, 1));
  }
}

TEST(CreateLight, TheMaskChannelPicksOneLane) {
  // Negative channels count as channel 0, while channels above 3 select no lane at all, so the two
  // ends of the range behave differently.
  const struct {
    int channel;
    glm::vec4 lanes;
  } cases[] = {{-3, {1, 0, 0, 0}}, {0, {1, 0, 0, 0}}, {1, {0, 1, 0, 0}},
               {3, {0, 0, 0, 1}},  {4, {0, 0, 0, 0}}, {5, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    const Light light = CreateLight(LightType::Directional, {}, {}, {1, 1, 1}, 1, 0, 0, true, c.channel, false, false);
    EXPECT_TRUE(light.mask_enabled);
    EXPECT_EQ(light.mask_channel, c.lanes) << c.channel;
  }
  // With the mask disabled the channel is ignored: channel 2 would otherwise set the third lane.
  EXPECT_EQ(CreateLight(LightType::Directional, {}, {}, {}, 1, 0, 0, false, 2, false, false).mask_channel,
            glm::vec4(0.0f));
}

TEST(MixLight, LightsOfDifferentTypesSwitchWholeAtHalfWay) {
  Light directional = Directional({0, 0, -1});
  Light spot = CreateLight(LightType::Spot, {}, {0, 0, 1}, {1, 1, 1}, 1, 10, 20, false, 0, false, false);
  // The switch belongs to the target from exactly 0.5 on. A fresh log capture for each step makes
  // the count of one mean one message per call.
  for (const auto& [t, expected] : {std::pair{0.49f, &directional}, std::pair{0.5f, &spot}}) {
    kelo::test::LogCapture log;
    Light out{};
    Controller::MixLight(out, directional, spot, t);
    // Comparing the bytes covers every field of the light, so a single blended value would fail
    // here.
    EXPECT_EQ(std::memcmp(&out, expected, sizeof out), 0) << t;
    EXPECT_EQ(Count(log.text(), "MixLight: src_from.type(0) != src_to.type(2)"), 1u) << log.text();
  }
}

TEST(MixLight, BlendsValuesKeepsUnitVectorsAndTakesSwitchesFromTheTarget) {
  // The two spots differ in colour, direction, position, outer angle and switches, so each
  // expected value below can be traced to a blend or to one side.
  Light from = CreateLight(LightType::Spot, {}, {0, 0, 10}, {1, 0, 0}, 1, 10, 20, false, 0, false, true);
  Light to = CreateLight(LightType::Spot, {0, 90, 0}, {10, 0, 0}, {0, 1, 0}, 1, 10, 30, true, 2, true, false);
  Light out{};
  // A marker set before the call shows that MixLight leaves this matrix of the output alone.
  out.shadow_view = glm::mat4(2.0f);
  Controller::MixLight(out, from, to, 0.5f);
  EXPECT_EQ(out.type, LightType::Spot);
  // Each colour was scaled by 0.022 on creation, so half of red and half of green come to 0.011
  // each.
  EXPECT_TRUE(VecNear(out.color, glm::vec3(0.011f, 0.011f, 0.0f)));
  EXPECT_TRUE(VecNear(out.direction, glm::normalize(glm::vec3(-1, 0, -1))));
  EXPECT_NEAR(glm::length(out.right), 1.0f, 1e-6f);
  EXPECT_EQ(out.position, glm::vec4(5, 0, 5, 1));  // a positional light moves straight, not normalised
  // The range is blended from the two stored ranges, 10 and 10. Taken again from the new position
  // (5, 0, 5) it would be about 7.07.
  EXPECT_EQ(out.range, 10.0f);
  EXPECT_EQ(out.spot_angle, 25.0f);
  EXPECT_TRUE(out.mask_enabled);
  EXPECT_EQ(out.mask_channel, to.mask_channel);
  EXPECT_EQ(out.light_flags, to.light_flags);
  EXPECT_FALSE(out.cast_shadow);
  EXPECT_EQ(out.shadow_view, glm::mat4(2.0f));  // recomputed by the buffers, not blended
}

// Halfway between opposite vectors the sum is zero, which has no direction and cannot be
// normalised. The target's vector is used instead.
TEST(MixLight, OppositeVectorsAtHalfWayTakeTheTargets) {
  Light from = Directional({0, 0, -1});
  Light to = Directional({0, 0, 1});
  // Right and up are reversed as well, so every vector pair of the two lights cancels at 0.5.
  to.right = -from.right;
  to.up = -from.up;
  Light out{};
  Controller::MixLight(out, from, to, 0.5f);
  EXPECT_EQ(out.direction, to.direction);
  EXPECT_EQ(out.right, to.right);
  EXPECT_EQ(out.up, to.up);
  EXPECT_EQ(out.position, to.position);

  // The positions are (0, 0, 1) and (-1, 0, 0). Their plain average has a length of about 0.71, so
  // it has to be brought back to unit length.
  Controller::MixLight(out, from, Directional({1, 0, 0}), 0.5f);
  EXPECT_TRUE(VecNear(out.position, glm::vec4(glm::normalize(glm::vec3(-1, 0, 1)), 0.0f)));  // unit towards the light
}

TEST(MixSceneLights, ALightOnlyOneSideHasIsShownWhole) {
  auto two = MakeGLReleasable<SceneLights>();
  auto three = MakeGLReleasable<SceneLights>();
  // This third light has no partner in the other set.
  three->lights.push_back(CreateLight(LightType::Point, {}, {1, 2, 3}, {1, 1, 1}, 1, 0, 0, false, 0, false, false));
  three->lights[0].color = glm::vec3(0.0f);
  two->sh.assign(9, glm::vec4(1.0f));
  two->env_intensity = 1.0f;
  three->post.exposure = 3.0f;
  auto out = MakeGLReleasable<SceneLights>();
  // The output starts with two lights of its own. Clearing them means the three found afterwards
  // were all put there by the mix.
  out->lights.clear();

  // At t = 0.3 a value going from 1 to 0 ends at 0.7, as the first light's colour, the intensity
  // and the coefficients do. The exposure is taken from the target: a blend from 1 to 3 would give
  // 1.6.
  Controller::MixSceneLights(*out, *two, *three, 0.3f);
  ASSERT_EQ(out->lights.size(), 3u);
  EXPECT_TRUE(VecNear(out->lights[0].color, glm::vec3(0.7f)));
  // The unpaired light appears at full strength even though t is still below one half.
  EXPECT_EQ(std::memcmp(&out->lights[2], &three->lights[2], sizeof(Light)), 0);
  EXPECT_FLOAT_EQ(out->env_intensity, 0.7f);
  EXPECT_TRUE(VecNear(out->sh[8], glm::vec4(0.7f)));
  EXPECT_EQ(out->post.exposure, 3.0f);

  // Here the unpaired light is on the source side and is still kept whole. The output is reused,
  // so the call must also cope with lights left from the previous mix.
  Controller::MixSceneLights(*out, *three, *two, 0.3f);  // the longer side first
  ASSERT_EQ(out->lights.size(), 3u);
  EXPECT_EQ(out->lights[2].position, glm::vec4(1, 2, 3, 1));
}

TEST(MixSceneLights, TheSpecularTextureSwitchesAtHalfWay) {
  auto from = MakeGLReleasable<SceneLights>();
  auto to = MakeGLReleasable<SceneLights>();
  from->ibl_specular = std::make_shared<GLTexture>();
  to->ibl_specular = std::make_shared<GLTexture>();
  to->light_mask = std::make_shared<GLTexture>();
  to->enable_postprocess = true;
  auto out = MakeGLReleasable<SceneLights>();
  // Just below half way the specular texture is still the source's, but the light mask and the
  // postprocess switch already come from the target. Only the specular texture waits for 0.5.
  Controller::MixSceneLights(*out, *from, *to, 0.49f);
  EXPECT_EQ(out->ibl_specular, from->ibl_specular);
  EXPECT_EQ(out->light_mask, to->light_mask);
  EXPECT_TRUE(out->enable_postprocess);
  Controller::MixSceneLights(*out, *from, *to, 0.5f);
  EXPECT_EQ(out->ibl_specular, to->ibl_specular);
}

TEST(RotateSceneLights, ModesFollowTheTableAndTurnTheEnvironment) {
  auto set = MakeGLReleasable<SceneLights>();
  // A reference into the vector, valid only while the list is not resized. Rotation works on the
  // light in place.
  Light& light = set->lights[0];
  light.position = glm::vec4(1, 2, 3, 1);
  light.direction = glm::vec3(4, 5, 6);
  light.right = glm::vec3(7, 8, 9);
  light.up = glm::vec3(10, 11, 12);
  // All components differ, so a swapped or negated one can be told apart in the results.
  const Light original = light;
  // Mode 1 swaps and negates x and y of position and direction, mode 2 only negates them, mode 3
  // only swaps them. In modes 1 and 3 right and up trade places as whole vectors, without swapping
  // their own x and y. The z values and the w of the position stay put.
  const struct {
    int mode;
    glm::vec4 position;
    glm::vec3 direction, right, up;
  } cases[] = {
      {1, {-2, -1, 3, 1}, {-5, -4, 6}, {-10, -11, 12}, {-7, -8, 9}},
      {2, {-1, -2, 3, 1}, {-4, -5, 6}, {-7, -8, 9}, {-10, -11, 12}},
      {3, {2, 1, 3, 1}, {5, 4, 6}, {10, 11, 12}, {7, 8, 9}},
  };
  for (const auto& c : cases) {
    // The light and the environment angle are restored for each case, since rotations would
    // otherwise add up.
    light = original;
    set->env_rotation = 0.25f;
    Controller::RotateSceneLights(*set, c.mode);
    EXPECT_EQ(light.position, c.position) << c.mode;
    EXPECT_EQ(light.direction, c.direction) << c.mode;
    EXPECT_EQ(light.right, c.right) << c.mode;
    EXPECT_EQ(light.up, c.up) << c.mode;
    // The environment turns by a quarter circle per mode step, so mode 3 adds 3 x pi / 2 to the
    // starting 0.25.
    EXPECT_FLOAT_EQ(set->env_rotation, 0.25f + c.mode * std::numbers::pi_v<float> / 2) << c.mode;
  }

  light = original;
  // Mode 2 only flips signs, so applying it twice restores the exact bits and a byte comparison is
  // allowed.
  Controller::RotateSceneLights(*set, 2);
  Controller::RotateSceneLights(*set, 2);
  EXPECT_EQ(std::memcmp(&light, &original, sizeof light), 0);

  // Modes outside 1 to 3 change nothing. They are not wrapped, so 4 and -1 do not stand for 0 and
  // 3.
  for (int mode : {0, 4, -1}) {
    set->env_rotation = 0.25f;
    Controller::RotateSceneLights(*set, mode);
    EXPECT_EQ(std::memcmp(&light, &original, sizeof light), 0) << mode;
    EXPECT_EQ(set->env_rotation, 0.25f) << mode;
  }
}

TEST(RotateSceneLights, AnEmptySetTurnsWithoutLights) {
  auto set = MakeGLReleasable<SceneLights>();
  set->lights.clear();
  Controller::RotateSceneLights(*set, 1);
  // The output begins with two default lights, so an empty list at the end shows that the mix also
  // removes lights neither input has.
  auto out = MakeGLReleasable<SceneLights>();
  Controller::MixSceneLights(*out, *set, *set, 0.5f);
  EXPECT_TRUE(out->lights.empty());
}

}  // namespace
