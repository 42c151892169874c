/*
 * Exercises FramesData<T>, a track that stores its keyframes one after another with one value per
 * unit, and the conversion of one keyframe of several tracks into matrices. Construction checks
 * the counts against the data; a refused track stays empty, and sampling it leaves the target
 * frame alone. GetData copies a single keyframe and GetDataLerp chooses between two or blends
 * them, both writing to the elements of the track's own range that the mask selects. Most frames
 * start at -1, which no track value uses, so unwritten elements stand out.
 */
#include "animator/animation_math/frames_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "animator/animation_math/frames_data_convert.h"
#include "animator/base/transform.h"
#include "tests/core/log_capture.h"

namespace {

using animator::emptyMask;
using animator::Frame;
using animator::FramesData;
using animator::Mask;

constexpr float kPi = 3.14159265358979f;

// Each float equals its position, so a value found in a track tells which place in the source it
// was read from.
std::vector<float> Counting(size_t n) {
  std::vector<float> floats(n);
  std::iota(floats.begin(), floats.end(), 0.0f);
  return floats;
}

// A float track of `frames` keyframes over units [start, end]; unit u of keyframe k holds 100 k + u.
FramesData<float> FloatTrack(int frames, int start, int end, bool internalLerp = true) {
  // Units are counted from 0 at start: over 2..4, keyframe 2 puts 200 in element 2 and 202 in
  // element 4. The outer loop runs over keyframes, which is the layout the track expects.
  const int units = end - start + 1;
  std::vector<float> data;
  for (int k = 0; k < frames; ++k)
    for (int u = 0; u < units; ++u) data.push_back(100.0f * k + u);
  return FramesData<float>(data.data(), static_cast<int>(data.size()), frames, start, end, "weights", internalLerp);
}

TEST(AnimatorFramesData, BuildsFromAFlatArray) {
  const std::vector<float> floats = Counting(32);
  // Three keyframes of three units take 9 of the 32 floats; the surplus is accepted and ignored.
  FramesData<float> track(floats.data(), 32, 3, 2, 4, "w", false);
  EXPECT_EQ(track.unitNum, 3);
  EXPECT_EQ(track.startIndex, 2);
  EXPECT_EQ(track.endIndex, 4);
  EXPECT_EQ(track.frameNum, 3);
  EXPECT_EQ(track.animData, std::vector<float>(floats.begin(), floats.begin() + 9));
  EXPECT_EQ(track.type, animator::FrameType::Float);

  // The flat data holds quaternions as x, y, z, w, while the glm constructor takes w first. These
  // four floats are therefore the identity.
  const float identity[] = {0, 0, 0, 1};
  FramesData<glm::quat> rotation(identity, 4, 1, 0, 0, "r", true);
  ASSERT_EQ(rotation.animData.size(), 1u);
  EXPECT_EQ(rotation.animData[0], glm::quat(1, 0, 0, 0));

  FramesData<glm::mat4> matrix(floats.data(), 16, 1, 0, 0, "m", true);
  ASSERT_EQ(matrix.animData.size(), 1u);
  // Sixteen floats fill the matrix column by column, so 12 to 15 become the last column.
  EXPECT_EQ(matrix.animData[0][3], glm::vec4(12, 13, 14, 15));
  EXPECT_EQ(matrix.animData[0][0], glm::vec4(0, 1, 2, 3));

  FramesData<glm::vec2> pairs(floats.data(), 8, 2, 0, 1, "v", true);
  EXPECT_EQ(pairs.animData, (std::vector<glm::vec2>{{0, 1}, {2, 3}, {4, 5}, {6, 7}}));

  // No keyframes at all is a valid track, unlike a negative count: the units are still counted and
  // only the data is empty.
  FramesData<float> none(floats.data(), 32, 0, 0, 3, "empty", true);
  EXPECT_TRUE(none.animData.empty());
  EXPECT_EQ(none.unitNum, 4);
}

TEST(AnimatorFramesData, BadCountsAndShortArraysAreRefused) {
  struct Case {
    const char* what;
    int length, frames, start, end;
  };
  // Three keyframes of three vec3 units need 27 floats, and the first case gives 26. The middle
  // cases have 100, more than enough, so only the bad count or range can cause their refusal.
  const Case cases[] = {
      {"one float short", 3 * 3 * 3 - 1, 3, 2, 4},
      {"negative start", 100, 1, -2, 3},
      {"negative keyframe count", 100, -1, 0, 3},
      {"end below start", 100, 1, 3, 1},
      {"negative length", -5, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kelo::test::LogCapture log;
    // Exactly as long as the length says, so a read past it shows under the address sanitizer.
    auto floats = std::make_unique<float[]>(static_cast<size_t>(std::max(c.length, 0)));
    FramesData<glm::vec3> track(floats.get(), c.length, c.frames, c.start, c.end, "t", true);
    EXPECT_TRUE(track.animData.empty());
    EXPECT_EQ(track.frameNum, 0);
    EXPECT_TRUE(log.Has("(FramesData) track t refused")) << log.text();

    Frame<glm::vec3> frame(0, 9, glm::vec3(-1));
    // Sampling must stay harmless on a refused track: its frameNum of 0 makes even keyframe 0
    // invalid.
    track.GetData(&frame, 0, emptyMask, 0);
    track.GetDataLerp(&frame, 0, 0, 0.5f, emptyMask, 0);
    EXPECT_EQ(frame.values, std::vector<glm::vec3>(10, glm::vec3(-1)));
  }

  kelo::test::LogCapture log;
  // The cast selects the constructor that reads a float array.
  FramesData<float> fromNull(static_cast<const float*>(nullptr), 10, 1, 0, 0, "n", true);
  EXPECT_TRUE(fromNull.animData.empty());
  // Two keyframes of two units need four values, so a list of three is refused like a short array.
  FramesData<float> shortList(std::vector<float>{1, 2, 3}, 2, 0, 1, "l", true);
  EXPECT_TRUE(shortList.animData.empty());
  EXPECT_TRUE(log.Has("track l refused")) << log.text();

  FramesData<float> list(std::vector<float>{1, 2, 3, 4}, 2, 0, 1, "ok", true);
  EXPECT_EQ(list.animData.size(), 4u);
  EXPECT_EQ(list.unitNum, 2);
}

TEST(AnimatorFramesData, GetDataChecksTheFrameAndTheKeyframe) {
  FramesData<float> track = FloatTrack(3, 2, 4);
  struct Case {
    const char* what;
    int frameStart, frameEnd, index;
  };
  // Valid keyframes are 0 to 2, and the frame has to span all of units 2 to 4. Nothing is written
  // if either condition fails; the frame is not widened and no partial copy is made.
  const Case bad[] = {
      {"index = frameNum", 0, 5, 3},
      {"index -1", 0, 5, -1},
      {"frame ends below the track", 0, 3, 0},
      {"frame starts above the track", 3, 5, 0},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    kelo::test::LogCapture log;
    Frame<float> frame(c.frameStart, c.frameEnd, -1.0f);
    const std::vector<float> before = frame.values;
    track.GetData(&frame, c.index, emptyMask, 0);
    EXPECT_EQ(frame.values, before);
    EXPECT_TRUE(log.Has("GetData input error")) << log.text();
  }
  kelo::test::LogCapture log;
  track.GetData(static_cast<Frame<float>*>(nullptr), 0, emptyMask, 0);
  EXPECT_TRUE(log.Has("GetData input error"));

  Frame<float> frame(0, 6, -1.0f);
  // A frame wider than the track is accepted, and elements 0, 1, 5 and 6 keep their old values.
  track.GetData(&frame, 2, emptyMask, 0);
  EXPECT_EQ(frame.values, (std::vector<float>{-1, -1, 200, 201, 202, -1, -1}));
}

TEST(AnimatorFramesData, MaskFlagsAreReadByElementIndex) {
  struct Case {
    const char* what;
    int start, end;
    Mask mask;
    int maskValue;
    std::vector<float> values;  // frame over [0, 7] after sampling keyframe 1
  };
  // Flags are looked up by frame element, not by unit within the track. Flags (1, 0) cover only
  // elements 0 and 1, so units 5 to 7 all lie past them and are written. In the last case flag 5
  // is 1 and skips element 5, flag 6 matches, and element 7 is past the end.
  const Case cases[] = {
      {"no mask", 0, 2, emptyMask, 0, {100, 101, 102, -1, -1, -1, -1, -1}},
      {"no mask, value 1", 0, 2, emptyMask, 1, {-1, -1, -1, -1, -1, -1, -1, -1}},
      {"flags (0, 1) from unit 0", 0, 2, Mask{{0, 1}, 1}, 0, {100, -1, 102, -1, -1, -1, -1, -1}},
      {"units 5 to 7 under flags (1, 0)", 5, 7, Mask{{1, 0}, 1}, 0, {-1, -1, -1, -1, -1, 100, 101, 102}},
      {"units 5 to 7 under flags of elements 5 and 6", 5, 7, Mask{{0, 0, 0, 0, 0, 1, 0}, 1}, 0,
       {-1, -1, -1, -1, -1, -1, 101, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kelo::test::LogCapture log;
    FramesData<float> track = FloatTrack(2, c.start, c.end);
    Frame<float> frame(0, 7, -1.0f);
    track.GetData(&frame, 1, c.mask, c.maskValue);
    EXPECT_EQ(frame.values, c.values);
    Frame<float> blended(0, 7, -1.0f);
    // Half way between keyframes 0 and 1, unit u holds 50 + u, which is 50 less than keyframe 1
    // alone. Both samplers must therefore select the same elements.
    track.GetDataLerp(&blended, 0, 1, 0.5f, c.mask, c.maskValue);
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(blended.values[i], c.values[i] < 0 ? -1.0f : c.values[i] - 50.0f) << i;
    // Flags shorter than the range, or starting below it, are ordinary input and log nothing.
    EXPECT_EQ(log.text(), "");
  }
}

TEST(AnimatorFramesData, KeyframeChoiceAtTheBounds) {
  struct Case {
    const char* what;
    bool internalLerp;
    int index0, index1;
    float t;
    float value;  // unit 0
  };
  // nextafter gives the neighbouring float, the closest value that falls on the other side of each
  // threshold.
  const float justAboveHalf = std::nextafter(0.5f, 1.0f);
  const float justBelowFirst = std::nextafter(0.0001f, 0.0f);
  const float justAboveLast = std::nextafter(0.9999f, 1.0f);
  // Without blending, index1 is taken only above 0.5, and at 0.5 even an index1 of 9 does no harm.
  // With blending, t below 0.0001 gives keyframe index0 itself and above 0.9999 index1 itself; the
  // bounds still blend, so t = 0.0001 gives about 0.01.
  const Case cases[] = {
      {"nearest: a tie keeps index0", false, 0, 1, 0.5f, 0},
      {"nearest: above 0.5", false, 0, 1, justAboveHalf, 100},
      {"nearest: an invalid index1 unused", false, 1, 9, 0.5f, 100},
      {"blend: just below 0.0001", true, 0, 1, justBelowFirst, 0},
      {"blend: at 0.0001", true, 0, 1, 0.0001f, 100 * 0.0001f},
      {"blend: at 0.9999", true, 0, 1, 0.9999f, 100 * 0.9999f},
      {"blend: just above 0.9999", true, 0, 1, justAboveLast, 100},
      {"blend: one keyframe", true, 2, 2, 0.5f, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramesData<float> track = FloatTrack(3, 0, 1, c.internalLerp);
    Frame<float> frame(0, 1, -1.0f);
    track.GetDataLerp(&frame, c.index0, c.index1, c.t, emptyMask, 0);
    EXPECT_FLOAT_EQ(frame.values[0], c.value);
  }

  // Once blending needs both keyframes, index1 has to be valid: 3 is one past the last and -1 lies
  // before the first. The frame then stays untouched, without falling back to index0.
  for (int index1 : {3, -1}) {
    kelo::test::LogCapture log;
    FramesData<float> track = FloatTrack(3, 0, 1);
    Frame<float> frame(0, 1, -1.0f);
    track.GetDataLerp(&frame, 0, index1, 0.5f, emptyMask, 0);
    EXPECT_EQ(frame.values, (std::vector<float>{-1, -1}));
    EXPECT_TRUE(log.Has("GetDataLerp input error")) << log.text();
  }
}

TEST(AnimatorFramesData, BlendsByValueType) {
  const float floats[] = {2, 4};
  FramesData<float> scalar(floats, 2, 2, 0, 0, "f", true);
  Frame<float> f(0, 0, 0.0f);
  // Gives 2 + 0.25 * (4 - 2) = 2.5.
  scalar.GetDataLerp(&f, 0, 1, 0.25f, emptyMask, 0);
  EXPECT_EQ(f.values[0], 2.5f);

  const glm::quat quarter = glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1));
  const glm::quat q = glm::angleAxis(1.0f, glm::normalize(glm::vec3(1, 1, 0)));
  // The first two values are keyframe 0 and the last two keyframe 1. Unit 0 thus goes from no turn
  // to 90 degrees, and unit 1 from q to -q, which are the same rotation.
  FramesData<glm::quat> rotations(std::vector<glm::quat>{glm::quat(1, 0, 0, 0), q, quarter, -q}, 2, 0, 1, "r", true);
  Frame<glm::quat> r(0, 1, glm::quat(1, 0, 0, 0));
  rotations.GetDataLerp(&r, 0, 1, 0.5f, emptyMask, 0);
  EXPECT_NEAR(animator::QuatToAngle(r.values[0], glm::angleAxis(kPi / 4, glm::vec3(0, 0, 1))), 0.0f, 1e-3f);
  for (float t : {0.2f, 0.5f, 0.8f}) {  // q toward -q stays on q
    rotations.GetDataLerp(&r, 0, 1, t, emptyMask, 0);
    EXPECT_NEAR(r.values[1].x, q.x, 1e-6f);
    EXPECT_NEAR(r.values[1].w, q.w, 1e-6f);
  }

  glm::mat4 moved(1.0f), scaled(3.0f);
  moved[3] = glm::vec4(2, 0, 0, 1);
  // mat4(3.0f) also puts 3 in the bottom right corner; 1 is needed there for a pure scale.
  scaled[3][3] = 1.0f;
  FramesData<glm::mat4> matrices(std::vector<glm::mat4>{glm::mat4(1), glm::mat4(1), moved, scaled}, 2, 0, 1, "m",
                                 true);
  Frame<glm::mat4> m(0, 1, glm::mat4(1));
  // Unit 0 moves half of 2 along x and unit 1 scales half way from 1 to 3, giving 1 and 2.
  matrices.GetDataLerp(&m, 0, 1, 0.5f, emptyMask, 0);
  EXPECT_NEAR(m.values[0][3][0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.values[1][1][1], 2.0f, 1e-6f);

  struct Bad {
    animator::FramesDataBase* track;
    animator::FrameBase* frame;
    const char* message;
  };
  // Index 2 is one past the last keyframe. The quaternion and matrix tracks each log a message of
  // their own, and the calls go through base pointers, so the override for the type is what
  // answers.
  const Bad bad[] = {{&rotations, &r, "GetDataLerp quat input error"},
                     {&matrices, &m, "GetDataLerp mat4 input error"}};
  for (const Bad& b : bad) {
    kelo::test::LogCapture log;
    b.track->GetDataLerp(b.frame, 0, 2, 0.5f, emptyMask, 0);
    EXPECT_TRUE(log.Has(b.message)) << log.text();
  }
}

TEST(AnimatorFramesData, AFrameOfAnotherTypeIsLeftAlone) {
  kelo::test::LogCapture log;
  FramesData<glm::vec3> track(std::vector<glm::vec3>{glm::vec3(5)}, 1, 0, 0, "t", true);
  Frame<glm::quat> rotations(0, 0, glm::quat(1, 0, 0, 0));
  animator::FramesDataBase* base = &track;
  base->GetData(&rotations, 0, emptyMask, 0);
  base->GetDataLerp(&rotations, 0, 0, 0.5f, emptyMask, 0);
  base->GetData(nullptr, 0, emptyMask, 0);
  EXPECT_EQ(rotations.values[0], glm::quat(1, 0, 0, 0));
  // A mismatched or null frame is skipped silently when passed through the base pointer, whereas a
  // bad keyframe index is logged.
  EXPECT_EQ(log.text(), "");

  Frame<glm::vec3> vectors(0, 0, glm::vec3(0));
  base->GetData(&vectors, 0, emptyMask, 0);
  EXPECT_EQ(vectors.values[0], glm::vec3(5));
}

TEST(AnimatorFramesData, Check) {
  FramesData<glm::vec3> t(std::vector<glm::vec3>(6), 2, 0, 2, "t", true);
  FramesData<glm::quat> r(std::vector<glm::quat>(6), 2, 0, 2, "r", true);
  FramesData<glm::vec3> fewer(std::vector<glm::vec3>(3), 1, 0, 2, "f", true);
  FramesData<glm::vec3> shifted(std::vector<glm::vec3>(6), 2, 1, 3, "s", true);
  FramesData<glm::vec3> longer(std::vector<glm::vec3>(8), 2, 0, 3, "l", true);
  struct Case {
    const animator::FramesDataBase* other;
    bool agree;
  };
  // Only r agrees, having the same 2 keyframes over units 0 to 2. Comparing t with itself is
  // refused, and so is null. The other tracks differ in keyframe count, in start or in length.
  const Case cases[] = {{&r, true}, {&t, false}, {&fewer, false}, {&shifted, false}, {&longer, false}, {nullptr, false}};
  for (const Case& c : cases) {
    // The message goes to standard output and not to the log, so it is captured here instead of
    // with LogCapture.
    testing::internal::CaptureStdout();
    EXPECT_EQ(t.Check(c.other), c.agree);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.agree ? "" : "ERROR!!!FramesData Check Failed\n");
  }
}

TEST(AnimatorFramesData, MatricesFromTrackKeyframes) {
  // Two keyframes over units 0 to 5.
  std::vector<glm::vec3> translations, scales;
  std::vector<glm::quat> rotations;
  for (int k = 0; k < 2; ++k)
    for (int u = 0; u < 6; ++u) {
      // Unit u of keyframe k lands at index 6 k + u, which is why the expectations for keyframe 1
      // read from 6 + u.
      translations.emplace_back(u, k, 1);
      rotations.push_back(glm::angleAxis(0.2f * u + k, glm::normalize(glm::vec3(1, 0, 1))));
      scales.emplace_back(1 + u, 2, 1 + k);
    }
  FramesData<glm::vec3> t(translations, 2, 0, 5, "t", true), s(scales, 2, 0, 5, "s", true);
  FramesData<glm::quat> r(rotations, 2, 0, 5, "r", true);

  // The targets begin at 0..2, so the conversion has to widen them to the tracks' 5. The
  // marker-like fill is replaced in all six elements because these forms take no mask.
  Frame<glm::mat4> forward(0, 2, glm::mat4(2.0f)), inverse(0, 2, glm::mat4(2.0f));
  ASSERT_TRUE(animator::TRS2Matrix(&forward, &t, &r, &s, 1, false));
  ASSERT_TRUE(animator::TRS2Matrix(&inverse, &t, &r, &s, 1, true));
  EXPECT_EQ(forward.endIndex, 5);
  ASSERT_EQ(forward.values.size(), 6u);
  for (int u = 0; u < 6; ++u) {
    EXPECT_EQ(forward.values[u], animator::compose(translations[6 + u], rotations[6 + u], scales[6 + u]));
    const glm::mat4 product = inverse.values[u] * forward.values[u];
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(product[c][row], c == row ? 1.0f : 0.0f, 1e-5f);
  }
  // Keyframe 0 overwrites the matrices of keyframe 1, and index 3 is now unit 3 without the offset
  // of 6.
  ASSERT_TRUE(animator::TR2Matrix(&forward, &t, &r, 0, false));
  EXPECT_EQ(forward.values[3], animator::compose(translations[3], rotations[3]));
  ASSERT_TRUE(animator::TR2Matrix(&inverse, &t, &r, 0, true));
  EXPECT_EQ(inverse.values[3], animator::compose_inverse(translations[3], rotations[3]));

  // A keyframe outside the tracks, tracks that disagree, and wrong types are refused.
  const Frame<glm::mat4> before = forward;
  // Keyframe 2 is one past the last of two, and -1 lies below the first.
  for (int keyframe : {2, -1}) {
    kelo::test::LogCapture log;
    EXPECT_FALSE(animator::TRS2Matrix(&forward, &t, &r, &s, keyframe, false));
    EXPECT_FALSE(animator::TR2Matrix(&forward, &t, &r, keyframe, false));
    EXPECT_TRUE(log.Has("keyframe " + std::to_string(keyframe) + " is outside the track's 2 keyframes"));
  }
  FramesData<glm::vec3> otherScale(std::vector<glm::vec3>(5), 1, 0, 4, "o", true);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(animator::TRS2Matrix(&forward, &t, &r, &otherScale, 0, false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!!FramesData Check Failed\n");
  // Covers the out-of-range keyframes as well as the mismatched scale track: all of these calls
  // must leave the earlier matrices in place.
  EXPECT_EQ(forward.values, before.values);

  animator::FrameBase* out = &forward;
  EXPECT_FALSE(animator::TRS2Matrix(out, &t, &t, &s, 0, false));
  EXPECT_FALSE(animator::TR2Matrix(out, &r, &r, 0, false));
  Frame<glm::vec3> notMatrices(0, 5, glm::vec3(0));
  // Casting one track to its base selects the form that checks types at run time, where a vec3
  // frame is refused as the matrix target.
  EXPECT_FALSE(animator::TR2Matrix(&notMatrices, static_cast<animator::FramesDataBase*>(&t), &r, 0, false));
  EXPECT_TRUE(animator::TRS2Matrix(out, static_cast<animator::FramesDataBase*>(&t), &r, &s, 0, false));
  EXPECT_FALSE(animator::TRS2Matrix(&forward, &t, &r, static_cast<FramesData<glm::vec3>*>(nullptr), 0, false));
}

TEST(AnimatorFramesData, Dumps) {
  // The dump shows counts and names but no keyframe values, so unset quaternions are enough: six
  // of them for 2 keyframes of 3 units.
  FramesData<glm::quat> track(std::vector<glm::quat>(6), 2, 1, 3, "spine", true);
  rapidjson::Document document;
  const rapidjson::Value dump = track.PrintSelf(document, animator::DetailLevel::Low);
  const rapidjson::Value& base = dump["FramesDataBase"];
  EXPECT_EQ(std::string(base["Base"]["uid"].GetString()), std::to_string(track.uid));
  EXPECT_EQ(std::string(base["type"].GetString()), "Quat");
  EXPECT_EQ(std::string(base["name"].GetString()), "spine");
  EXPECT_EQ(base["frameNum"].GetInt(), 2);
  EXPECT_EQ(base["unitNum"].GetInt(), 3);
  EXPECT_TRUE(base["internalLerp"].GetBool());
  EXPECT_EQ(dump["animData size"].GetInt(), 6);
  const char* order[] = {"Base", "type", "name", "frameNum", "startIndex", "endIndex", "unitNum", "internalLerp"};
  int i = 0;
  // RapidJSON keeps members in the order they were added, so a reordered dump fails here.
  for (const auto& member : base.GetObject()) EXPECT_STREQ(member.name.GetString(), order[i++]);

  const nlohmann::json json = track.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(json["animData size"], 6);
  // The uid is a number in this dump but a string in the RapidJSON one above.
  EXPECT_EQ(json["FramesDataBase"]["Base"]["uid"], track.uid);
  EXPECT_EQ(json["FramesDataBase"]["startIndex"], 1);
  EXPECT_EQ(json["FramesDataBase"]["endIndex"], 3);
}

}  // namespace
