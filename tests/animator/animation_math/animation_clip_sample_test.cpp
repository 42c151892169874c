/*
 * Checks how UpdateAnim turns a progress value into a keyframe position and fills the current
 * frames from it. Override play samples the tracks as they are, while Additive play goes on to
 * express the result relative to keyframe 0, by subtraction for plain vectors and by an inverse
 * transform for bones. Looping clips wrap and blend the last keyframe toward the first; other
 * clips stop at the last keyframe, where units marked fake are put back at rest. The additive
 * reference frame is built on first use and kept for later calls, and masked elements are left
 * alone throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/base/transform.h"
#include "clip_test_support.h"

namespace {

using animator::AnimationClip;
using animator::BlendingType;
using animator::Frame;
using animator::FrameUnit;

const animator::MaskMap kNoMasks;

// A clip of the given keyframes over one float unit (key 1) whose keyframe k holds value(k), and
// a fake unit (key 2) whose current value 5 differs from its rest value -1.
struct FloatClip {
  // The track covers the single element 0, so its keyframe count equals the number of keys. No
  // pack is filed, which means that override sampling has to work from the units alone.
  FloatClip(int frames, bool loop, float (*value)(int)) : clip(frames, 30.0f, loop, "c") {
    std::vector<float> keys;
    for (int k = 0; k < frames; ++k) keys.push_back(value(k));
    clip.AddFramesData(1, kelo::test::FloatTrack(keys, 0, 0), std::make_shared<Frame<float>>(0, 0, 0.0f),
                       std::make_shared<Frame<float>>(0, 0, 0.0f));
    auto fake = clip.AddFramesData(2, nullptr, std::make_shared<Frame<float>>(0, 0, -1.0f),
                                   std::make_shared<Frame<float>>(0, 0, 5.0f));
    // The unit has no track, so its value moves from 5 to -1 only when the clip puts fake units
    // back at rest. That makes it the probe for a held end.
    fake->isFake = true;
  }
  float Value() { return kelo::test::Current<float>(clip, 1).values[0]; }
  float Fake() { return kelo::test::Current<float>(clip, 2).values[0]; }
  AnimationClip clip;
};

// With keyframe k holding 10k, a sampled value is ten times the frame position, except on the
// stretch from the last keyframe back to the first.
float Tens(int k) { return 10.0f * float(k); }
float Index(int k) { return float(k); }

// The frame position is progress times the keyframe count. For a loop, 7/8 * 4 = 3.5 lies half way
// from keyframe 3 (30) to keyframe 0 (0) and gives 15, and 2.375 counts as 0.375. Without a loop
// the position stops at 3. Progress 0.75 reaches exactly 3 and is still sampled, while 7/8 goes
// past it and counts as held. NaN is played as progress 0.
TEST(AnimatorClipSampling, FourKeyframes) {
  struct Case {
    bool loop;
    float progress;
    float frameProgress;
    float value;
    bool held;  // fake units back at their rest values
  } cases[] = {
      {true, 3.0f / 8, 1.5f, 15.0f, false},  {true, 7.0f / 8, 3.5f, 15.0f, false},  // key 3 toward key 0
      {true, 1.0f, 0.0f, 0.0f, false},       {true, 2.375f, 1.5f, 15.0f, false},
      {false, 0.75f, 3.0f, 30.0f, false},    {false, 7.0f / 8, 3.0f, 30.0f, true},
      {false, 0.9999f, 3.0f, 30.0f, true},   {false, 1.5f, 3.0f, 30.0f, true},
      {false, 0.25f, 1.0f, 10.0f, false},   {true, NAN, 0.0f, 0.0f, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " progress " << c.progress);
    // A new clip for each case, so that the fake unit starts at 5 again.
    FloatClip f(4, c.loop, Tens);
    f.clip.UpdateAnim(c.progress, BlendingType::Override, kNoMasks);
    EXPECT_FLOAT_EQ(f.clip.frameProgress, c.frameProgress);
    EXPECT_NEAR(f.Value(), c.value, 1e-4f);
    EXPECT_EQ(f.Fake(), c.held ? -1.0f : 5.0f);
  }
}

TEST(AnimatorClipSampling, EmptyClipChangesNothing) {
  // With no keyframes UpdateAnim must leave before it writes anything, so even the frameProgress
  // set by hand below survives.
  FloatClip f(0, true, Tens);
  f.clip.frameProgress = 0.5f;
  f.clip.UpdateAnim(0.3f, BlendingType::Additive, kNoMasks);
  EXPECT_EQ(f.clip.frameProgress, 0.5f);
  EXPECT_EQ(f.Value(), 0.0f);
}

// The end is held when progress times count exceeds the last keyframe in float. For 9993 keyframes
// the product is about 9992.0005 and rounds up to the next float above 9992, so it is held. For
// 9994 it is about 9993.0004, and with floats there roughly 0.001 apart it rounds to 9993 exactly,
// so the last keyframe is sampled. The value is the same on both paths; the fake unit tells them
// apart.
TEST(AnimatorClipSampling, HeldEndAtTheLastProgressDependsOnLengthInFloat) {
  FloatClip held(9993, false, Index);
  held.clip.UpdateAnim(0.9999f, BlendingType::Override, kNoMasks);
  EXPECT_EQ(held.Fake(), -1.0f);
  EXPECT_EQ(held.Value(), 9992.0f);

  FloatClip sampled(9994, false, Index);
  sampled.clip.UpdateAnim(0.9999f, BlendingType::Override, kNoMasks);
  EXPECT_EQ(sampled.Fake(), 5.0f);
  EXPECT_EQ(sampled.Value(), 9993.0f);
}

TEST(AnimatorClipSampling, MaskedIndicesKeepTheirValues) {
  AnimationClip clip(2, 30.0f, true, "c");
  // Six keys over elements 0 to 2 make two keyframes, {1, 2, 3} and {4, 5, 6}.
  clip.AddFramesData(1, kelo::test::FloatTrack({1, 2, 3, 4, 5, 6}, 0, 2), std::make_shared<Frame<float>>(0, 2, 0.0f),
                     std::make_shared<Frame<float>>(0, 2, -1.0f));
  animator::MaskMap masks;
  // Element 1 is masked and keeps its -1. Element 2 lies past the end of the list and is sampled
  // as usual.
  masks[1] = animator::Mask{{0, 1}, 1};
  clip.UpdateAnim(0.0f, BlendingType::Override, masks);
  EXPECT_EQ(kelo::test::Current<float>(clip, 1).values, (std::vector<float>{1, -1, 3}));
}

TEST(AnimatorClipAdditive, VectorsBecomeChangesFromKeyframeZero) {
  AnimationClip clip(2, 30.0f, true, "c");
  auto track = std::make_shared<animator::FramesData<glm::vec3>>(std::vector<glm::vec3>{{1, 2, 3}, {2, 2, 2}}, 2, 0, 0,
                                                                 "v", true);
  auto unit = clip.AddFramesData(7, track, std::make_shared<Frame<glm::vec3>>(0, 0, glm::vec3(0)),
                                 std::make_shared<Frame<glm::vec3>>(0, 0, glm::vec3(0)));
  // Additive play makes values relative pack by pack, so this unit needs one, unlike the override
  // tests above.
  clip.framepacks.emplace(7, std::make_shared<animator::FramePackNormal>(1, unit, 7));
  clip.UpdateAnim(0.5f, BlendingType::Additive, kNoMasks);
  // Progress 0.5 of two keyframes is keyframe 1: (2, 2, 2) - (1, 2, 3) = (1, 0, -1).
  EXPECT_EQ(kelo::test::Current<glm::vec3>(clip, 7).values[0], glm::vec3(1, 0, -1));
  // The reference is built once and kept.
  auto reference = unit->referenceFrame;
  clip.UpdateAnim(0.0f, BlendingType::Additive, kNoMasks);
  EXPECT_EQ(unit->referenceFrame, reference);
  EXPECT_EQ(kelo::test::Current<glm::vec3>(clip, 7).values[0], glm::vec3(0));
}

TEST(AnimatorClipAdditive, BoneScaleIsRelativeToKeyframeZero) {
  // The only bone is also the last of the chain, so its rest scale is (1, 1, 2). Measured from
  // rest, the sampled scale of 2 would give (2, 2, 1); measured from keyframe 0 it gives 1 on all
  // axes.
  auto pair = kelo::test::BonePair(kelo::test::ChainTree(1), {"b0"});
  std::vector<std::shared_ptr<animator::FramesDataBase>> tracks = {
      std::make_shared<animator::FramesData<glm::vec3>>(std::vector<glm::vec3>{{0, 0, 0}, {3, 0, 0}}, 2, 0, 0, "t", true),
      std::make_shared<animator::FramesData<glm::quat>>(
          std::vector<glm::quat>{glm::quat(1, 0, 0, 0), kelo::test::TurnZ(90)}, 2, 0, 0, "r", true),
      std::make_shared<animator::FramesData<glm::vec3>>(std::vector<glm::vec3>{glm::vec3(2), glm::vec3(2)}, 2, 0, 0, "s",
                                                        true)};
  AnimationClip clip(2, 30.0f, true, "c");
  ASSERT_TRUE(clip.AddFramesData(pair.get(), tracks));
  clip.UpdateAnim(0.5f, BlendingType::Additive, kNoMasks);
  const glm::vec3 s = kelo::test::Current<glm::vec3>(clip, pair->index_scale).values[0];
  const glm::vec3 t = kelo::test::Current<glm::vec3>(clip, pair->index_translate).values[0];
  EXPECT_NEAR(glm::length(s - glm::vec3(1)), 0.0f, 1e-5f);
  // The scale of 2 cancels against its inverse before the translation is applied, so the bone's
  // move of 3 is not halved.
  EXPECT_NEAR(glm::length(t - glm::vec3(3, 0, 0)), 0.0f, 1e-5f);

  clip.UpdateAnim(0.0f, BlendingType::Additive, kNoMasks);
  const glm::quat r = kelo::test::Current<glm::quat>(clip, pair->index_rotate).values[0];
  // At keyframe 0 the change is the identity, whose quaternion may come out with either sign.
  EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(kelo::test::Current<glm::vec3>(clip, pair->index_translate).values[0]), 0.0f, 1e-5f);
}

// Four bones over two keyframes: uniform scales (0, 3), a keyframe 0 whose scale shears (1) and a
// sampled scale that does (2). Sampled half way in additive and in override play, the additive
// values are the split of (sampled pose) x (keyframe-0 pose)^-1 in every case, and to the bit
// where a scale is not uniform.
TEST(AnimatorClipAdditive, BonesAreTheSplitOfTheirPoseTimesTheInverseKeyframeZero) {
  const int units = 4;
  auto pair = kelo::test::BonePair(kelo::test::ChainTree(units), kelo::test::BoneNames(units));
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
  // Keyframes form the outer loop, as the tracks expect: the value of element u at keyframe k sits
  // at k * units + u.
  for (int k = 0; k < 2; ++k) {
    for (int u = 0; u < units; ++u) {
      t.emplace_back(float(u), 1.0f + float(k), -0.5f * float(k));
      r.push_back(glm::angleAxis(0.3f + 1.1f * float(k) + 0.4f * float(u), glm::normalize(glm::vec3(1, float(u), 2))));
      const glm::vec3 uniform(1.5f + float(k));
      // Bone 1 is uneven only in keyframe 0 and bone 2 only in keyframe 1, so one shears through
      // the inverse and the other through the sampled pose.
      s.push_back(u == 1 && k == 0 ? glm::vec3(1, 2, 1) : u == 2 && k == 1 ? glm::vec3(2, 1, 3) : uniform);
    }
  }
  // Builds new track objects on each call, so the two clips share none.
  auto tracks = [&] {
    return std::vector<std::shared_ptr<animator::FramesDataBase>>{
        std::make_shared<animator::FramesData<glm::vec3>>(t, 2, 0, units - 1, "t", true),
        std::make_shared<animator::FramesData<glm::quat>>(r, 2, 0, units - 1, "r", true),
        std::make_shared<animator::FramesData<glm::vec3>>(s, 2, 0, units - 1, "s", true)};
  };
  AnimationClip additive(2, 30.0f, true, "additive"), sampled(2, 30.0f, true, "sampled");
  ASSERT_TRUE(additive.AddFramesData(pair.get(), tracks()));
  ASSERT_TRUE(sampled.AddFramesData(pair.get(), tracks()));
  for (int round = 0; round < 2; ++round) {  // the second runs on the reference the first built
    // Progress 0.25 of two keyframes is position 0.5, half way between them. Both clips sample the
    // same spot, so the override clip supplies the pose from which the expected change is worked
    // out.
    additive.UpdateAnim(0.25f, BlendingType::Additive, kNoMasks);
    sampled.UpdateAnim(0.25f, BlendingType::Override, kNoMasks);
    for (size_t u = 0; u < size_t(units); ++u) {
      SCOPED_TRACE(u);
      auto value = [&]<typename T>(AnimationClip& clip, uint32_t index, T const&) {
        return kelo::test::Current<T>(clip, index).values[u];
      };
      const glm::mat4 pose = animator::compose(value(sampled, pair->index_translate, glm::vec3()),
                                               value(sampled, pair->index_rotate, glm::quat()),
                                               value(sampled, pair->index_scale, glm::vec3()));
      // The first units entries of t, r and s are keyframe 0, so index u picks that bone's
      // reference pose. The inverse stands on the right, which makes the result the change that
      // leads from the reference to the sampled pose.
      const animator::TRS expected = animator::decompose(pose * animator::compose_inverse(t[u], r[u], s[u]));
      const glm::vec3 gotT = value(additive, pair->index_translate, glm::vec3());
      const glm::quat gotR = value(additive, pair->index_rotate, glm::quat());
      const glm::vec3 gotS = value(additive, pair->index_scale, glm::vec3());
      // The bones with an uneven scale must match the matrix result exactly; the uniform ones may
      // differ by rounding.
      if (u == 1 || u == 2) {
        EXPECT_EQ(gotT, expected.translation);
        EXPECT_EQ(gotR, expected.rotation);
        EXPECT_EQ(gotS, expected.scale);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(gotT[c], expected.translation[c], 2e-5f);
        EXPECT_NEAR(gotS[c], expected.scale[c], 2e-5f);
      }
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(gotR[c], expected.rotation[c], 2e-5f);
    }
  }

  // A masked bone is neither sampled nor made relative.
  animator::MaskMap masks;
  // Only the translate index is masked, and only for bone 3. This is enough to keep its
  // translation out of both the sampling and the relative step.
  masks[pair->index_translate] = animator::Mask{{0, 0, 0, 1}, 1};
  auto& translations = kelo::test::Current<glm::vec3>(additive, pair->index_translate).values;
  translations[3] = glm::vec3(9, 9, 9);
  additive.UpdateAnim(0.25f, BlendingType::Additive, masks);
  EXPECT_EQ(translations[3], glm::vec3(9, 9, 9));
}

}  // namespace
