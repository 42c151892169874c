/*
 * Exercises the calls that build states and mix units from bone matrices, JSON weight text and
 * camera view matrices instead of separate arrays. The tests pass in small inputs, find the result
 * by name and read the tracks of its clip, or expect a 0 handle together with a particular log
 * line. The base fixture supplies the controller and the bone and weight pairs, and the camera
 * fixture adds a camera and its pair after that setup has run. Input matrices run bone by bone
 * while the resulting tracks run frame by frame, so the order of indices matters throughout.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "animator/clip_mixer/clip_mixer.h"
#include "tests/animator/api/state_builder_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::Mat16;
using kelo::test::TrackNamed;

// The cosine and sine of 45 degrees. A quaternion stores the half angle, so a 90 degree turn has
// this value in w and in its axis component.
constexpr float kHalfRoot = 0.70710678f;

class LegacyBuilderApi : public kelo::test::StateBuilderTest {
 protected:
  // One bone state from per-frame matrices (bone-major) and no weights.
  unsigned int Bones(const char* name, std::vector<float> const& mat, int frames, int boneNum) {
    // The length comes from the vector itself, so a test makes an array too short or too long by
    // resizing mat while frames and boneNum stay as they are.
    return CreateState_Compatible(controller, "base", name, frames, 30.0f, 1, 0, bones, kelo::test::kChainMap,
                                  boneNum, mat.data(), static_cast<int>(mat.size()), 0, 0, nullptr);
  }
  // Builds a state from weights alone: the bone pair is 0, with no map and no matrices. The text
  // is handed on untouched and may be null.
  unsigned int Weights(const char* name, int frames, int bsNum, const char* text) {
    return CreateState_Compatible(controller, "base", name, frames, 30.0f, 1, 0, 0, nullptr, 0, nullptr, 0,
                                  weightPair, bsNum, text);
  }
  // Copies the keys out of the track called state name plus suffix, such as "Walk_translate". A
  // missing state and a missing track both give an empty vector, so check the size before
  // indexing.
  template <typename T>
  std::vector<T> Track(const char* state, std::string const& suffix) {
    auto s = StateOf(state);
    if (!s) return {};
    auto* track = TrackNamed<T>(*s->animation, std::string(state) + suffix);
    return track ? track->animData : std::vector<T>{};
  }
};

::testing::AssertionResult NearQuat(glm::quat const& a, glm::quat const& b) {
  // The comparison is per component, so q and -q count as different although they stand for the
  // same rotation. Neither side is normalised, which lets the mirrored case expect a quaternion of
  // length 0.7071.
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > 1e-5f)
      return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ")";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(LegacyBuilderApi, MatricesDecomposeIntoTranslationRotationAndScale) {
  glm::mat4 doubled(1.0f);
  // glm indexes by column, so this stretches the x axis to length 2 and only the x scale is
  // expected to change.
  doubled[0] *= 2.0f;
  glm::mat4 mirrored(1.0f);
  // A column length carries no sign, so the expected scale stays (1, 1, 1). The flip shows in the
  // rotation instead: the diagonal (-1, 1, 1) has trace 1, and w = sqrt(1 + 1) / 2 = 0.7071 with
  // x, y and z at 0.
  mirrored[0] *= -1.0f;
  glm::mat4 turned(0.0f);  // +x to +y, then moved by (1, 2, 3)
  // Column 0 is where +x lands and column 1 where +y lands, which makes this a 90 degree turn
  // about z. Its quaternion is w = z = 0.7071.
  turned[0] = {0, 1, 0, 0};
  turned[1] = {-1, 0, 0, 0};
  turned[2] = {0, 0, 1, 0};
  turned[3] = {1, 2, 3, 1};
  glm::mat4 flat(1.0f);
  // Column 1 has length 0, so there is no direction to divide out of it; the expected scale is (1,
  // 0, 1).
  flat[1] = glm::vec4(0.0f);
  const struct {
    const char* name;
    glm::mat4 m;
    glm::vec3 t;
    glm::quat r;  // w first
    glm::vec3 s;
  } cases[] = {
      {"identity", glm::mat4(1.0f), {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
      {"doubled", doubled, {0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1}},
      {"mirrored", mirrored, {0, 0, 0}, {kHalfRoot, 0, 0, 0}, {1, 1, 1}},
      {"turned", turned, {1, 2, 3}, {kHalfRoot, 0, 0, kHalfRoot}, {1, 1, 1}},
      {"flat", flat, {0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1}},
  };
  for (auto const& c : cases) {
    const Mat16 m = kelo::test::ToMat16(c.m);
    ASSERT_NE(Bones(c.name, std::vector<float>(m.begin(), m.end()), 1, 1), 0u) << c.name;
    const auto t = Track<glm::vec3>(c.name, "_translate");
    const auto r = Track<glm::quat>(c.name, "_rotate");
    const auto s = Track<glm::vec3>(c.name, "_scale");
    ASSERT_EQ(t.size(), 1u) << c.name;
    // Translation and scale are compared exactly because these inputs give whole numbers. The
    // rotation contains a rounded root and gets a tolerance.
    EXPECT_EQ(t[0], c.t) << c.name;
    EXPECT_TRUE(NearQuat(r[0], c.r)) << c.name;
    EXPECT_EQ(s[0], c.s) << c.name;
  }
}

TEST_F(LegacyBuilderApi, BoneMatricesAreReadBoneMajor) {
  // Bone b of frame f is moved by (b, f, 0); 2 frames of 3 bones.
  const int frames = 2, boneNum = 3;
  // Frames vary fastest: the matrix of bone b in frame f starts at float (b * frames + f) * 16.
  std::vector<float> mat;
  for (int b = 0; b < boneNum; ++b)
    for (int f = 0; f < frames; ++f) {
      const Mat16 m = kelo::test::ToMat16(glm::translate(glm::mat4(1.0f), glm::vec3(b, f, 0)));
      mat.insert(mat.end(), m.begin(), m.end());
    }
  // Checks the test's own input. Offset 12 is the x of the translation column, which equals the
  // bone number; a frame-major array would have bone 2 of frame 0 here and read 2.
  ASSERT_EQ(mat[32 + 12], 1.0f);  // bone 1 of frame 0 fills floats 32 to 47
  ASSERT_NE(Bones("Walk", mat, frames, boneNum), 0u);
  const auto t = Track<glm::vec3>("Walk", "_translate");
  ASSERT_EQ(t.size(), 6u);
  // The track is frame-major, so the builder has to reorder. Bone 1 of frame 0 goes in as matrix 1
  // * 2 + 0 = 2 and comes out as key 0 * 3 + 1 = 1.
  for (int f = 0; f < frames; ++f)
    for (int b = 0; b < boneNum; ++b) EXPECT_EQ(t[size_t(f * boneNum + b)], glm::vec3(b, f, 0)) << f << " " << b;

  // One float more is accepted; one less is refused with both counts.
  kelo::test::LogCapture log;
  // The copy has to be taken before mat loses its last float below.
  std::vector<float> longer = mat;
  longer.push_back(0.0f);
  EXPECT_NE(Bones("Longer", longer, frames, boneNum), 0u);
  mat.pop_back();
  EXPECT_EQ(Bones("Short", mat, frames, boneNum), 0u);
  EXPECT_TRUE(log.Has("(CreateState_Compatibility) mat_length = 95 but framenum * boneNum * 16 = 96"));
  EXPECT_EQ(StateOf("Short"), nullptr);
  // The length of 96 is right for 2 * 3 * 16, so the null pointer is the one thing wrong with the
  // matrices, and it has its own message.
  EXPECT_EQ(CreateState_Compatible(controller, "base", "Null", frames, 30.0f, 1, 0, bones, kelo::test::kChainMap,
                                   boneNum, nullptr, 96, 0, 0, nullptr),
            0u);
  EXPECT_TRUE(log.Has("(CreateState_Compatibility) matrix array is null but framenum * boneNum * 16 = 96"));
}

TEST_F(LegacyBuilderApi, ExpressionRowsFlattenInDocumentOrder) {
  const std::vector<float> expected{0, 0.5f, 1, 1, 0.5f, 0};
  // The three texts carry the same six values. Row boundaries need not match frames, true and
  // false count as 1 and 0, a null or {} row adds nothing, and other keys are ignored.
  const char* texts[] = {
      R"({"expressions": [[0, 0.5, 1], [1, 0.5, 0]]})",
      R"({"expressions": [[0, 0.5, 1, 1, 0.5, 0]]})",
      R"({"name": "wave", "expressions": [[0, 0.5, true], null, {}, [true, 0.5, false]], "fps": 30})",
  };
  int i = 0;
  for (const char* text : texts) {
    // A layer refuses a second state of the same name, so each text gets its own.
    const std::string name = "S" + std::to_string(i++);
    ASSERT_NE(Weights(name.c_str(), 2, 3, text), 0u) << text;
    EXPECT_EQ(Track<float>(name.c_str(), "_expression"), expected) << text;
    auto* track = TrackNamed<float>(*StateOf(name.c_str())->animation, name + "_expression");
    EXPECT_EQ(track->startIndex, 0);
    // The range is inclusive: three weights a frame run from index 0 to 2.
    EXPECT_EQ(track->endIndex, 2);
  }
  // No weights a frame: no expression track, the state is made.
  ASSERT_NE(Weights("None", 2, 0, "{}"), 0u);
  EXPECT_TRUE(StateOf("None")->animation->frameunits.empty());
}

TEST_F(LegacyBuilderApi, BadExpressionTextsBuildNothing) {
  // With 2 frames and 3 weights, 6 values are needed. A text without a usable "expressions" array
  // counts as 0 values, and a negative bsNum gives 2 * -3 = -6, which no count can match. Rows are
  // numbered from 0. The number 1e300 is valid JSON but too large for a float, so it is reported
  // like a string or a nested array.
  const struct {
    const char* text;
    int bsNum;
    const char* line;
  } cases[] = {
      {"{}", 3, "(CreateState_Compatibility) expression.size() = 0 but framenum * bsNum = 6"},
      {R"({"expressions": 5})", 3, "expression.size() = 0 but framenum * bsNum = 6"},
      {R"([[0, 0.5, 1], [1, 0.5, 0]])", 3, "expression.size() = 0 but framenum * bsNum = 6"},
      {R"({"expressions": [[0, 0.5, 1], [1, 0.5]]})", 3, "expression.size() = 5 but framenum * bsNum = 6"},
      {R"({"expressions": [[0, 0.5, 1], [1, 0.5, 0]]})", -3, "expression.size() = 6 but framenum * bsNum = -6"},
      {R"({"expressions": [[0, "a", 1], [1, 0.5, 0]]})", 3,
       "(CreateState_Compatibility) expressions row 0 holds a value that is not a number"},
      {R"({"expressions": [[0, 0.5, 1], 7]})", 3, "expressions row 1 holds a value that is not a number"},
      {R"({"expressions": [[0, 0.5, 1], [[1], 0.5, 0]]})", 3, "expressions row 1 holds a value that is not a number"},
      {R"({"expressions": [[0, 0.5, 1e300], [1, 0.5, 0]]})", 3, "expressions row 0 holds a value that is not a number"},
      {R"({"expressions": [[0, 0.5)", 3, "(CreateState_Compatibility) expressions text is not valid JSON"},
      {nullptr, 3, "expressions text is not valid JSON"},
  };
  for (auto const& c : cases) {
    // A new capture for each case keeps a line logged by an earlier case from satisfying this one.
    kelo::test::LogCapture log;
    // One case passes a null text, and streaming a null char pointer is undefined, hence the
    // substitute word.
    EXPECT_EQ(Weights("Bad", 2, c.bsNum, c.text), 0u) << (c.text ? c.text : "null");
    EXPECT_TRUE(log.Has(c.line)) << (c.text ? c.text : "null") << "\n" << log.text();
    EXPECT_TRUE(Layer().states.empty());
  }

  // Only the first failing check is reported: a wrong count before a short matrix array.
  kelo::test::LogCapture log;
  // One matrix where 2 * 3 * 16 = 96 floats are needed, next to a text with 0 of 6 weights, so
  // both inputs are wrong at once.
  const float one[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(CreateState_Compatible(controller, "base", "Both", 2, 30.0f, 1, 0, bones, kelo::test::kChainMap, 3, one,
                                   16, weightPair, 3, "{}"),
            0u);
  EXPECT_TRUE(log.Has("expression.size() = 0"));
  EXPECT_FALSE(log.Has("mat_length"));
  // Unknown pairs are not read at all; the array builder reports them.
  EXPECT_EQ(CreateState_Compatible(controller, "base", "Neither", 2, 30.0f, 1, 0, 0, nullptr, 3, nullptr, 0, 0, 3,
                                   nullptr),
            0u);
  EXPECT_TRUE(log.Has("can not find bspair or bonespair, stop add state"));
  // The pairs are missing here too, yet the layer is what gets reported, so the layer is looked up
  // before the pairs.
  EXPECT_EQ(CreateState_Compatible(controller, "nope", "X", 2, 30.0f, 1, 0, 0, nullptr, 3, nullptr, 0, 0, 3, nullptr),
            0u);
  EXPECT_TRUE(log.Has("(CreateState_Compatible) can not find layer name=nope"));
  EXPECT_EQ(CreateState_Compatible(3131u, "base", "X", 2, 30.0f, 1, 0, 0, nullptr, 3, nullptr, 0, 0, 3, nullptr), 0u);
  EXPECT_TRUE(log.Has("(CreateState_Compatible) can not find animatorController UID=3131"));
}

TEST_F(LegacyBuilderApi, MixUnitFromLegacyInputPlays) {
  const unsigned int mixer = CreateClipMixer();
  const unsigned int pair = CreateBlendShapeAnimPairClipMixer(mixer, weights);
  kelo::test::LogCapture log;
  // One frame of two weights needs 2 values and the text holds 1.
  EXPECT_EQ(CreateClipMixUnit_Compatible(mixer, "smile", 1, 30.0f, 1, 0, 0, 0, nullptr, 0, nullptr, 0, pair, 2,
                                         R"({"expressions": [[0.5]]})"),
            0u);
  EXPECT_TRUE(log.Has("(CreateClipMixUnit_Compatible) expression.size() = 1 but framenum * bsNum = 2"));
  // The seventh argument is 1 here and selects additive blending, which is checked below.
  const unsigned int unit = CreateClipMixUnit_Compatible(mixer, "smile", 1, 30.0f, 1, 0, 1, 0, nullptr, 0, nullptr, 0,
                                                         pair, 2, R"({"expressions": [[0.5, 0.25]]})");
  ASSERT_NE(unit, 0u);
  auto& m = *animator::clipMixers().at(mixer);
  EXPECT_EQ(m.currentClipMixUnitUID, unit);
  EXPECT_EQ(m.GetClipMixUnit(unit).lock()->blending, animator::BlendingType::Additive);
  EXPECT_EQ(CreateClipMixUnit_Compatible(5151u, "x", 1, 30.0f, 1, 0, 0, 0, nullptr, 0, nullptr, 0, pair, 2, "{}"), 0u);
  EXPECT_TRUE(log.Has("(CreateClipMixUnit_Compatible) can not find clipMixers UID=5151"));
  DeleteClipMixer(mixer);
}

// Legacy camera clips: view matrices turned into position, look-at and up.
class LegacyCameraApi : public LegacyBuilderApi {
 protected:
  // The base setup has to run first because the camera pair is created on its controller.
  void SetUp() override {
    LegacyBuilderApi::SetUp();
    const float init[] = {0, 0, 1, 0, 0, 0, 0, 1, 0, 60};
    camera = CreateCamera(init, 10);
    pair = CreateCameraAnimPair(controller, camera);
    ASSERT_NE(pair, 0u);
  }
  // The camera is deleted last, so it still exists while the base teardown runs with a controller
  // that was given a pair for it.
  void TearDown() override {
    LegacyBuilderApi::TearDown();
    DeleteCamera(camera);
  }
  unsigned int State(const char* name, std::vector<float> const& mats, int frames, std::vector<float> const& fov) {
    return CreateState_Camera_Compatible(controller, "base", name, frames, 30.0f, 1, 1, pair, mats.data(),
                                         static_cast<int>(mats.size()), fov.data(), static_cast<int>(fov.size()));
  }
  unsigned int camera = 0;
  unsigned int pair = 0;
};

std::vector<float> Floats(glm::mat4 const& m) {
  const Mat16 a = kelo::test::ToMat16(m);
  return {a.begin(), a.end()};
}

TEST_F(LegacyCameraApi, ViewMatricesGivePositionLookAtAndUp) {
  const glm::mat4 eye5 = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  // Pins the float layout the cases rely on. A view matrix maps world to camera, so an eye at z =
  // 5 appears as -5 at float 14.
  ASSERT_EQ(Floats(eye5), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
  const glm::mat4 scaled = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
  // The expected values follow from the inverse of the view: position is its translation, look-at
  // is the point (0, 0, -1) carried through it, and up is the direction (0, 1, 0). Nothing is
  // normalised, so a view scaled by 2 has an inverse scaled by 0.5 and gives look-at z = -0.5 and
  // up y = 0.5.
  const struct {
    const char* name;
    glm::mat4 view;
    glm::vec3 position, lookat, up;
  } cases[] = {
      {"eye5", eye5, {0, 0, 5}, {0, 0, 4}, {0, 1, 0}},
      {"identity", glm::mat4(1.0f), {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {"scaled", scaled, {0, 0, 0}, {0, 0, -0.5f}, {0, 0.5f, 0}},
  };
  for (auto const& c : cases) {
    ASSERT_NE(State(c.name, Floats(c.view), 1, {45}), 0u) << c.name;
    auto const& clip = *StateOf(c.name)->animation;
    EXPECT_EQ(TrackNamed<glm::vec3>(clip, std::string(c.name) + "_camera_position")->animData[0], c.position);
    EXPECT_EQ(TrackNamed<glm::vec3>(clip, std::string(c.name) + "_lookat_position")->animData[0], c.lookat);
    EXPECT_EQ(TrackNamed<glm::vec3>(clip, std::string(c.name) + "_camera_up")->animData[0], c.up);
    EXPECT_EQ(TrackNamed<float>(clip, std::string(c.name) + "_camera_fov_orthsize")->animData[0], 45.0f);
  }

  // Frame f's matrix starts at float 16 f: three frames moving the eye along z.
  std::vector<float> three;
  for (int f = 0; f < 3; ++f) {
    const auto m = Floats(glm::lookAt(glm::vec3(0, 0, 5 + f), glm::vec3(0), glm::vec3(0, 1, 0)));
    three.insert(three.end(), m.begin(), m.end());
  }
  ASSERT_NE(State("three", three, 3, {40, 41, 42}), 0u);
  auto* position = TrackNamed<glm::vec3>(*StateOf("three")->animation, "three_camera_position");
  ASSERT_EQ(position->animData.size(), 3u);
  // Frame 2 has its eye at 5 + 2 = 7. The tolerance allows for rounding in the matrix and its
  // inverse.
  EXPECT_NEAR(position->animData[2].z, 7.0f, 1e-5f);
}

TEST_F(LegacyCameraApi, ShortOrSingularMatricesAreRefused) {
  kelo::test::LogCapture log;
  std::vector<float> mats(47, 0.0f);
  EXPECT_EQ(State("short", mats, 3, {1, 2, 3}), 0u);
  EXPECT_TRUE(log.Has("(CreateState_Camera_Compatible) _camera_mat_length = 47 but framenum * 16 = 48"));
  std::vector<float> longer = Floats(glm::mat4(1.0f));
  // One frame needs 16 floats; the four extra ones are accepted.
  longer.resize(20, 0.0f);
  EXPECT_NE(State("longer", longer, 1, {1}), 0u);

  std::vector<float> singular = Floats(glm::mat4(1.0f));
  // The second matrix is all zeros, so its determinant is 0. One such frame refuses the whole
  // state, although frame 0 is the identity.
  singular.insert(singular.end(), 16, 0.0f);
  EXPECT_EQ(State("singular", singular, 2, {1, 2}), 0u);
  EXPECT_TRUE(log.Has("(CreateState_Camera_Compatible) camera matrix of frame 1 has no inverse"));

  // Conversion comes first; the delegate reports an unknown controller or a short fov array.
  const auto view = Floats(glm::mat4(1.0f));
  const float fov = 45.0f;
  EXPECT_EQ(CreateState_Camera_Compatible(6161u, "base", "x", 1, 30.0f, 1, 1, pair, view.data(), 16, &fov, 1), 0u);
  EXPECT_TRUE(log.Has("(CreateState_Camera) can not find animatorController UID=6161"));
  // An empty fov vector is passed with length 0 while one frame needs one value.
  EXPECT_EQ(State("nofov", view, 1, {}), 0u);
  EXPECT_TRUE(log.Has("(CreateState_Camera) cameraFovOrthsize"));
  EXPECT_EQ(CreateClipMixUnit_Camera_Compatible(6262u, "x", 1, 30.0f, 1, 1, 0, pair, view.data(), 16, &fov, 1), 0u);
  EXPECT_TRUE(log.Has("(CreateClipMixUnit_Camera) can not find clipMixers UID=6262"));
  // The state named "longer" is the one success in this test.
  EXPECT_EQ(Layer().states.size(), 1u);
}

TEST_F(LegacyCameraApi, MixerUnitShowsTheConvertedCamera) {
  const unsigned int mixer = CreateClipMixer();
  const unsigned int mixerPair = CreateCameraAnimPairClipMixer(mixer, camera);
  const auto view = Floats(glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0)));
  const float fov = 30.0f;
  ASSERT_NE(CreateClipMixUnit_Camera_Compatible(mixer, "look", 1, 30.0f, 1, 1, 0, mixerPair, view.data(), 16, &fov, 1),
            0u);
  EXPECT_EQ(UpdateClipMixer(mixer, 1.0, 0, false, 0, false), 1);
  float values[10] = {};
  EXPECT_EQ(CopyCameraToMemoryLookAt(camera, values, 10), 1);
  // The values are position, look-at, up and fov. Look-at is (0, 0, 4), one unit in front of the
  // eye, and not the origin given to lookAt, because a view matrix does not keep the distance to
  // its target.
  const float expected[] = {0, 0, 5, 0, 0, 4, 0, 1, 0, 30};
  EXPECT_TRUE(kelo::test::Near(values, expected, 10));
  DeleteClipMixer(mixer);
}

}  // namespace
