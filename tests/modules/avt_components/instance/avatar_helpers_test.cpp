/*
 * Checks the small pure helpers behind avatar instances against hand-worked values: table lookup
 * with a fallback, track sampling, blending, projection and angle maths, bone map hashing,
 * expression fading and timed transitions. Each test builds its own inputs, so they share no state
 * and may run in any order. Where a test walks a table of cases, the row's label or input goes
 * into the failure message, which tells the rows apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "modules/avt_components/instance/avatar_math.h"
#include "modules/avt_components/instance/bone_map_hash.h"
#include "modules/avt_components/instance/expression_facepup.h"
#include "modules/avt_components/instance/float_tracks.h"
#include "modules/avt_components/instance/simple_transition.h"

namespace {

using nlohmann::json;
using Floats = std::vector<float>;
constexpr float kPi = std::numbers::pi_v<float>;

// Compares axis by axis so that a failure names the component. The tolerance is absolute, so
// results in degrees need a wider one than unit vectors do.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, const char* what, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

// The result is as long as the longer of the two vectors: {5} over {1, 2, 3} gives {5, 2, 3},
// while a longer stored value is not cut to the fallback's size.
TEST(LookupFromMap, StoredValuesComeFirstAndTheFallbackFillsTheRest) {
  struct Case {
    const char* what;
    bool stored;
    Floats value;
    Floats fallback;
    Floats expected;
  };
  const Case cases[] = {
      {"shorter", true, {5}, {1, 2, 3}, {5, 2, 3}},
      {"longer", true, {5, 6, 7, 8}, {1, 2}, {5, 6, 7, 8}},
      {"empty", true, {}, {1, 2, 3}, {1, 2, 3}},
      {"absent", false, {}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::map<std::string, Floats> ordered;
    std::unordered_map<std::string, Floats> hashed;
    // Leaving both maps empty keeps the absent key apart from a key stored with an empty vector,
    // though both must end in the fallback.
    if (c.stored) ordered["key"] = hashed["key"] = c.value;
    EXPECT_EQ(Controller::LookupFromMap(ordered, "key", c.fallback), c.expected) << c.what;
    EXPECT_EQ(Controller::LookupFromMap(hashed, "key", c.fallback), c.expected) << c.what;
    // A lookup through operator[] would insert the missing key and still return the right values;
    // only the size shows it.
    EXPECT_EQ(ordered.size(), c.stored ? 1u : 0u) << "the table is not changed";
  }
}

// Both the frame and its successor wrap over the track: frame 3 of 4 at weight 0.25 blends 40 with
// the first value, 0.75 * 40 + 0.25 * 10 = 32.5, and frame -1 lands on the same pair. The largest
// int wraps to index 3; adding 1 to it before wrapping would overflow.
TEST(LinearFilterSample, LoopsOverTheTrackAndBlendsTowardTheNextFrame) {
  const Floats track = {10, 20, 30, 40};
  struct Case {
    int frame;
    float weight;
    float expected;
  };
  const Case cases[] = {
      {0, 0.0f, 10},  {1, 0.5f, 25},          {3, 0.25f, 0.75f * 40 + 0.25f * 10},
      {4, 0.5f, 15},  {-1, 0.25f, 32.5f},     {-5, 0.0f, 40},  // back from the end
      {2147483647, 0.0f, 40},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Controller::LinearFilterSample(track, c.frame, c.weight, 1.0f), c.expected) << c.frame;
  // An empty track has no length to wrap by, so the last argument comes back whatever the frame
  // and weight.
  EXPECT_FLOAT_EQ(Controller::LinearFilterSample(Floats{}, 3, 0.5f, 1.0f), 1.0f);

  const std::vector<glm::vec3> vectors = {{0, 0, 0}, {2, 4, 8}};
  ExpectNear(Controller::LinearFilterSample(vectors, 0, 0.25f, glm::vec3(9)), {0.5f, 1, 2}, "toward next");
  ExpectNear(Controller::LinearFilterSample(vectors, 1, 0.25f, glm::vec3(9)), {1.5f, 3, 6}, "wraps to first");
  ExpectNear(Controller::LinearFilterSample({}, 1, 0.25f, glm::vec3(9)), glm::vec3(9), "empty");
}

TEST(Mix, BlendsLinearlyWithoutClamping) {
  EXPECT_FLOAT_EQ(Controller::MixFloat(2, 4, 0.25f), 2.5f);
  // A weight of 2 runs past the end, 2 + (4 - 2) * 2 = 6; a clamped blend would stop at 4.
  EXPECT_FLOAT_EQ(Controller::MixFloat(2, 4, 2.0f), 6.0f);
  ExpectNear(Controller::MixVec3({0, 1, 2}, {4, 5, 6}, 0.5f), {2, 3, 4}, "vec3");
  EXPECT_EQ(Controller::MixVec4({0, 0, 0, 0}, {4, 8, -4, 2}, 0.5f), glm::vec4(2, 4, -2, 1));
}

TEST(AvatarMath, OrthoRHIsTheGLOrthographicProjection) {
  const glm::mat4 m = Controller::OrthoRH(-1, 1, -1, 1, -1, 1);
  EXPECT_EQ(glm::vec4(m[0][0], m[1][1], m[2][2], m[3][3]), glm::vec4(1, 1, -1, 1));
  EXPECT_EQ(glm::vec3(m[3]), glm::vec3(0));

  // Column 3 carries the centring: -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n).
  const glm::mat4 n = Controller::OrthoRH(0, 4, 0, 2, 1, 3);
  // With the arguments as left, right, bottom, top, near, far this is -(4 + 0) / (4 - 0) = -1, -(2
  // + 0) / (2 - 0) = -1 and -(3 + 1) / (3 - 1) = -2. The scales below are 2 / 4 and -2 / 2.
  EXPECT_EQ(n[3], glm::vec4(-1, -1, -2, 1));
  EXPECT_FLOAT_EQ(n[0][0], 0.5f);
  EXPECT_FLOAT_EQ(n[2][2], -1.0f);
}

TEST(AvatarMath, EulerAnglesAndQuaternionsConvertBothWays) {
  // Euler2Quat takes radians and Quat2Euler returns degrees, so chaining them needs a conversion.
  // A quarter turn about z stores the sine and cosine of half the angle in z and w.
  const glm::vec4 q = Controller::Euler2Quat({0, 0, kPi / 2});
  EXPECT_NEAR(q.x, 0, 1e-6f);
  EXPECT_NEAR(q.y, 0, 1e-6f);
  EXPECT_NEAR(q.z, std::sin(kPi / 4), 1e-6f);
  EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-6f);

  ExpectNear(Controller::Quat2Euler({0, 0, 0, 1}), {0, 0, 0}, "identity");
  // 2 (w y - x z) >= 1 saturates the pitch at exactly 90 degrees.
  EXPECT_FLOAT_EQ(Controller::Quat2Euler({0, 0.8f, 0, 0.8f}).y, 90.0f);
  // With y and w at 0.8 in size the term is 2 * 0.64 = 1.28 either way, outside the domain of an
  // arcsine, which would yield NaN without the saturation.
  EXPECT_FLOAT_EQ(Controller::Quat2Euler({0, -0.8f, 0, 0.8f}).y, -90.0f);

  // The middle angle, about -23 degrees, stays inside the 90 degree limits; beyond them the same
  // rotation comes back as a different triple of angles.
  const glm::vec3 radians(0.3f, -0.4f, 1.1f);
  ExpectNear(Controller::Quat2Euler(Controller::Euler2Quat(radians)), radians * (180.0f / kPi), "round trip", 1e-3f);
  // Not renormalised on the way back, normalised on the way in.
  EXPECT_NEAR(glm::length(Controller::Euler2Quat({2, 1, 3})), 1.0f, 1e-6f);
}

TEST(AvatarMath, DirectionsAndColours) {
  // Both angles are in degrees, and with both at zero the direction is -Z.
  ExpectNear(Controller::CreateDirection(0, 0), {0, 0, -1}, "ahead");
  ExpectNear(Controller::CreateDirection(90, 0), {1, 0, 0}, "turned toward +X");
  ExpectNear(Controller::CreateDirection(0, 90), {0, -1, 0}, "tilted down");
  ExpectNear(Controller::CreateColor(0.5f, 1, 2, 3), {1.5f, 3, 6}, "colour times intensity");
}

TEST(BoneMapToHashCode, HashesTheEntryTextLikeAStringHashCode) {
  // Each step multiplies by 31 and adds the next byte: 97 * 31 + 98 = 3105, then 3105 * 31 + 99 =
  // 96354.
  EXPECT_EQ(Controller::StringHashCode("abc"), 96354);
  EXPECT_EQ(Controller::StringHashCode(""), 0);
  // Bytes above 127 count as negative, and the sum wraps.
  EXPECT_EQ(Controller::StringHashCode("\xff"), -1);
  EXPECT_EQ(Controller::StringHashCode("Hips:{0_-1}\n"), 25060389);

  // An entry becomes its key, then index and parent joined by an underscore in braces, then a
  // newline, so this map must hash to the same number as the literal text above.
  json hips = json::parse(R"({"Hips":{"index":0,"parent":-1}})");
  EXPECT_EQ(Controller::BoneMapToHashCode(hips), 25060389);
}

TEST(BoneMapToHashCode, TextIsTheSameWhateverTheSourceOrderOrNumberForm) {
  json reference = json::parse(R"({"Hips":{"index":0,"parent":-1},"Spine":{"index":1,"parent":0}})");
  const int32_t expected = Controller::StringHashCode("Hips:{0_-1}\nSpine:{1_0}\n");
  EXPECT_EQ(Controller::BoneMapToHashCode(reference), expected);

  const char* same[] = {
      R"({"Spine":{"parent":0,"index":1},"Hips":{"index":0,"parent":-1}})",   // keys are visited sorted
      R"({"Hips":{"index":0.7,"parent":-1.9},"Spine":{"index":1,"parent":0}})",  // truncated toward zero
      R"({"Hips":{"index":"0","parent":"-1"},"Spine":{"index":1,"parent":0}})",  // strings as they are
  };
  for (const char* text : same) {
    json map = json::parse(text);
    EXPECT_EQ(Controller::BoneMapToHashCode(map), expected) << text;
  }

  // Array entries have no names, so their position serves as the key, here 0.
  json array = json::parse(R"([{"index":3,"parent":-1}])");
  EXPECT_EQ(Controller::BoneMapToHashCode(array), Controller::StringHashCode("0:{3_-1}\n"));
  // Neither value has an entry to visit, so the result is 0 and not an error, unlike the bare
  // number in the next test.
  json empty = json::object();
  json null_map;
  EXPECT_EQ(Controller::BoneMapToHashCode(empty), 0);
  EXPECT_EQ(Controller::BoneMapToHashCode(null_map), 0);
}

// A boolean is refused too, although the JSON library's own conversion to int would accept it.
TEST(BoneMapToHashCode, EntryWithoutUsableIndexOrParentRaisesTheTypeError) {
  const char* bad[] = {
      R"({"Hips":{"index":0}})",                    // parent absent
      R"({"Hips":{"index":null,"parent":-1}})",     // null
      R"({"Hips":{"index":true,"parent":-1}})",     // neither number nor string
      R"({"Hips":[0,-1]})",                         // entry not an object
      R"(7)",                                       // a scalar is one entry, not an object
  };
  for (const char* text : bad) {
    json map = json::parse(text);
    EXPECT_THROW(Controller::BoneMapToHashCode(map), json::type_error) << text;
  }
}

// The factor is 1 minus control / 0.9, held within 0 to 1, then raised to the exponent: 0.45 gives
// 0.5, and squared 0.25. Group keys count from 1, so key 1 reads expression[0], and position i of
// a group writes facepup[i] times the factor to expression[offset + i].
TEST(ProcessExpressionFacePup, FadesEachGroupByItsControllingWeight) {
  struct Case {
    float control;
    float exponent;
    float factor;
  };
  const Case cases[] = {{0.0f, 1, 1.0f}, {0.45f, 1, 0.5f}, {0.45f, 2, 0.25f}, {0.9f, 1, 0.0f},
                        {1.5f, 1, 0.0f}, {-0.5f, 1, 1.0f}, {0.45f, 0, 1.0f}};
  for (const Case& c : cases) {
    // expression: [control, unrelated, slot for facepup 0, slot for facepup 1]
    Floats expression = {c.control, 7, 0, 0};
    Floats facepup = {0.8f, 0.4f};
    std::map<int, std::vector<int>> groups = {{1, {0, 1}}};
    Controller::ProcessExpressionFacePup(expression, groups, facepup, 2, c.exponent);
    EXPECT_FLOAT_EQ(expression[2], 0.8f * c.factor) << c.control << " ^ " << c.exponent;
    EXPECT_FLOAT_EQ(expression[3], 0.4f * c.factor) << c.control << " ^ " << c.exponent;
    EXPECT_FLOAT_EQ(expression[1], 7);
  }
}

TEST(ProcessExpressionFacePup, SharedPositionsTakeEveryFactorAndTheVectorMayBeItsOwnSource) {
  Floats expression = {0.45f, 0.0f, 1.0f, 1.0f};
  // Position 3 sits in both groups, so the factors multiply. The controlling weights at 0 and 1
  // are in neither group, so working in place does not alter them midway.
  std::map<int, std::vector<int>> groups = {{1, {2, 3}}, {2, {3}}};
  Controller::ProcessExpressionFacePup(expression, groups, expression, 0, 1);
  EXPECT_FLOAT_EQ(expression[2], 0.5f);
  EXPECT_FLOAT_EQ(expression[3], 0.5f);  // 0.5 from group 1, 1 from group 2

  Floats untouched = {0.45f, 3};
  std::map<int, std::vector<int>> none;
  Controller::ProcessExpressionFacePup(untouched, none, untouched, 0, 1);
  EXPECT_EQ(untouched, (Floats{0.45f, 3}));
}

TEST(ProcessExpressionFacePup, KeysAndPositionsOutsideTheVectorsAreSkipped) {
  Floats expression = {0.45f, 0, 0};
  Floats facepup = {1.0f};
  // Keys -1 (no "expr_idx"), 0 and 4 name no weight; positions 5 and -1 are outside both vectors.
  std::map<int, std::vector<int>> groups = {{-1, {0}}, {0, {0}}, {4, {0}}, {1, {0, 5, -1}}};
  // Only key 1 with position 0 survives: 1.0 * 0.5 is written to expression[1], past the offset of
  // 1.
  Controller::ProcessExpressionFacePup(expression, groups, facepup, 1, 1);
  EXPECT_EQ(expression, (Floats{0.45f, 0.5f, 0}));

  Floats beyond = {0.0f};
  Controller::ProcessExpressionFacePup(beyond, groups, facepup, 3, 1);  // offset past the end
  EXPECT_EQ(beyond, Floats{0.0f});
}

TEST(SimpleTransition, WeightRisesAndFallsLinearlyAndStopsAtTheEnds) {
  Controller::SimpleTransition t{};
  EXPECT_EQ(t.maxTransitionTime, 1.0f);
  EXPECT_EQ(t.weightScale, 1.0f);

  const float rising[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
  for (const float w : rising) {
    t.UpdateWeight(0.25f, true);
    EXPECT_FLOAT_EQ(t.weight, w);
  }
  // Elapsed time is capped along with the weight. Had the fifth step carried it to 1.25, the fall
  // of 0.5 below would give 0.75 instead of 0.5.
  EXPECT_FLOAT_EQ(t.elapsedTime, 1.0f);
  t.UpdateWeight(0.5f, false);
  EXPECT_FLOAT_EQ(t.weight, 0.5f);
  t.UpdateWeight(0.25f, true);  // reverses where it stands
  EXPECT_FLOAT_EQ(t.weight, 0.75f);
  t.UpdateWeight(1.0f, false);
  EXPECT_FLOAT_EQ(t.weight, 0.0f);
  // The low end is capped likewise: 0.75 less 1.0 stops at 0, so a later rise starts at once.
  EXPECT_FLOAT_EQ(t.elapsedTime, 0.0f);
  EXPECT_EQ(t.weightScale, 1.0f);
}

TEST(SimpleTransition, NoTransitionTimeJumpsToTheEndWithoutDividing) {
  Controller::SimpleTransition t{};
  // Elapsed time capped to a zero maximum would make the weight 0 / 0, so the direction alone
  // decides the end value.
  t.maxTransitionTime = 0.0f;
  t.UpdateWeight(0.1f, true);
  EXPECT_EQ(t.weight, 1.0f);
  t.UpdateWeight(0.1f, false);
  EXPECT_EQ(t.weight, 0.0f);

  // Shrunk to 0 half-way through a fade.
  Controller::SimpleTransition half{};
  // Leaves 0.5 of elapsed time, more than the new maximum of 0; the fall must clear it along with
  // the weight.
  half.UpdateWeight(0.5f, true);
  half.maxTransitionTime = 0.0f;
  half.UpdateWeight(0.1f, false);
  EXPECT_EQ(half.weight, 0.0f);
  EXPECT_EQ(half.elapsedTime, 0.0f);
}

}  // namespace
