/*
 * Checks how one clip's current values are blended into another's through Lerp, CopyFrom and
 * Additive. Small clips with a single vec3 pack cover the arithmetic, and bone pairs cover the
 * cases where translation, rotation and scale have to be combined as one transform. Each test sets
 * the current values of a source and a target, blends once or more, and reads the target's current
 * frame; the source is not expected to change. Rest values matter as well, since a track that the
 * source lacks falls back to them.
 */
#include <gtest/gtest.h>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/base/transform.h"
#include "clip_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::AnimationClip;
using animator::Frame;

const animator::MaskMap kNoMasks;

// A clip holding one vec3 Normal pack under key 9 at the given current value (rest (5, 5, 5)).
std::unique_ptr<AnimationClip> VectorClip(glm::vec3 current, uint32_t key = 9) {
  auto clip = std::make_unique<AnimationClip>(1, 30.0f, true, "v");
  // Indices 0 to 2 are inclusive, so the unit has three elements, all with the same value.
  auto unit = clip->AddFramesData(key, nullptr, std::make_shared<Frame<glm::vec3>>(0, 2, glm::vec3(5)),
                                  std::make_shared<Frame<glm::vec3>>(0, 2, current));
  // Attaching by index files no pack, so the clip adds it by hand to give the blend a pack to work
  // on.
  clip->framepacks.emplace(key, std::make_shared<animator::FramePackNormal>(1, unit, key));
  return clip;
}

glm::vec3 ValueOf(AnimationClip& clip, uint32_t key = 9) { return kelo::test::Current<glm::vec3>(clip, key).values[0]; }

// A weight very close to 0 or 1 is treated as exactly that. The comparison is exact: a plain lerp
// at 0.99995 would give 1.9999 in x instead of 2, and one at 0.00005 would give 0.0001 instead of
// 0.
TEST(AnimatorClipBlend, LerpByWeight) {
  struct Case {
    float weight;
    glm::vec3 expected;
  } cases[] = {{0.00005f, {0, 0, 0}}, {0.5f, {1, 2, 3}}, {0.99995f, {2, 4, 6}}, {1.0f, {2, 4, 6}}};
  auto source = VectorClip({2, 4, 6});
  for (Case const& c : cases) {
    auto target = VectorClip({0, 0, 0});
    target->Lerp(source.get(), c.weight, kNoMasks, false);
    EXPECT_EQ(ValueOf(*target), c.expected) << c.weight;
  }
}

TEST(AnimatorClipBlend, BelowTheWeightFloorOnlyPacksArrive) {
  auto pair = kelo::test::BonePair(kelo::test::ChainTree(2), kelo::test::BoneNames(2));
  AnimationClip source(4, 30.0f, true, "s");
  ASSERT_TRUE(source.AddFramesData(pair.get(), kelo::test::BoneTracks(4, 2)));
  // Progress 0.5 over four keyframes lands on keyframe 2, which moves bone 1 to (2, 1, 0), well
  // away from its rest position (1, 10, 0).
  source.UpdateAnim(0.5f, animator::BlendingType::Override, kNoMasks);

  AnimationClip working("w");
  working.Lerp(&source, 0.00005f, kNoMasks, false);
  ASSERT_EQ(working.framepacks.size(), 1u);
  ASSERT_EQ(working.frameunits.size(), 3u);
  auto const& unit = *working.frameunits.at(pair->index_translate);
  EXPECT_TRUE(unit.isFake);
  // The new unit shares the rest frame of the source; the pointers are equal, not just the values.
  EXPECT_EQ(unit.originFrame, source.frameunits.at(pair->index_translate)->originFrame);
  // At the source's rest values, not its sampled ones.
  EXPECT_EQ(kelo::test::Current<glm::vec3>(working, pair->index_translate).values[1], glm::vec3(1, 10, 0));
  EXPECT_TRUE(working.framepacks.begin()->second->isFake());

  // A second call adds nothing, and a warm copy reuses what is there.
  auto pack = working.framepacks.begin()->second;
  // The copy now brings the sampled values, (2, 1, 0) for bone 1, into the units that the weak
  // Lerp created.
  working.CopyFrom(&source, kNoMasks, false);
  EXPECT_EQ(working.framepacks.begin()->second, pack);
  EXPECT_EQ(kelo::test::Current<glm::vec3>(working, pair->index_translate).values[1], glm::vec3(2, 1, 0));
}

TEST(AnimatorClipBlend, MissingSourceTracksGoBackToRest) {
  // The source animates key 4 and the target key 9, so key 9 is missing from the source. With skip
  // set it keeps its value of 1, otherwise it returns to its rest value of 5. Key 4 arrives in the
  // target either way.
  auto source = VectorClip({2, 4, 6}, 4);
  for (bool skip : {false, true}) {
    auto target = VectorClip({1, 1, 1});
    target->CopyFrom(source.get(), kNoMasks, skip);
    EXPECT_EQ(ValueOf(*target), skip ? glm::vec3(1) : glm::vec3(5)) << skip;
    EXPECT_EQ(ValueOf(*target, 4), glm::vec3(2, 4, 6));
  }
  // A source unit without a current frame counts as missing.
  auto hollow = VectorClip({2, 4, 6});
  hollow->frameunits.at(9)->currentFrame.reset();
  auto target = VectorClip({1, 1, 1});
  target->Lerp(hollow.get(), 0.5f, kNoMasks, false);
  // Half way from the current 1 to the rest value 5.
  EXPECT_EQ(ValueOf(*target), glm::vec3(3));
}

// The weighted change in front of each bone's pose: the split of change x pose, as poses where the
// change's scale is uniform and to the bit through matrices where it shears (bone 1).
TEST(AnimatorClipBlend, AdditiveBonesAreTheSplitOfChangeTimesPose) {
  const int bones = 3;
  auto pair = kelo::test::BonePair(kelo::test::ChainTree(bones), kelo::test::BoneNames(bones));
  AnimationClip source("s"), target("t");
  ASSERT_TRUE(source.AddFramesData(pair.get()));
  ASSERT_TRUE(target.AddFramesData(pair.get()));
  // The last argument only lets the compiler deduce T. The result is a reference, so writes
  // through it go straight into the clip's current frame.
  auto values = [&]<typename T>(AnimationClip& clip, uint32_t index, T const&) -> std::vector<T>& {
    return kelo::test::Current<T>(clip, index).values;
  };
  auto& ct = values(source, pair->index_translate, glm::vec3());
  auto& cr = values(source, pair->index_rotate, glm::quat());
  auto& cs = values(source, pair->index_scale, glm::vec3());
  auto& tt = values(target, pair->index_translate, glm::vec3());
  auto& tr = values(target, pair->index_rotate, glm::quat());
  auto& ts = values(target, pair->index_scale, glm::vec3());
  for (size_t b = 0; b < size_t(bones); ++b) {
    ct[b] = glm::vec3(1, float(b), 2);
    cr[b] = glm::angleAxis(0.5f + 1.2f * float(b), glm::normalize(glm::vec3(float(b), 1, 1)));
    // Bones 0 and 2 get uniform scales of 2 and 4; bone 1 gets (1, 3, 1), which shears once it
    // meets a rotated pose.
    cs[b] = b == 1 ? glm::vec3(1, 3, 1) : glm::vec3(2.0f + float(b));
    tt[b] = glm::vec3(0, 1, -float(b));
    tr[b] = glm::angleAxis(2.0f * float(b), glm::vec3(0, 1, 0));
    ts[b] = glm::vec3(1, 2, 0.5f);
  }
  // tt, tr and ts refer to the target's live values, which Additive overwrites, so the starting
  // poses have to be copied first.
  const std::vector<glm::vec3> poseT = tt, poseS = ts;
  const std::vector<glm::quat> poseR = tr;
  const float weight = 0.7f;
  target.Additive(&source, weight, kNoMasks, false);
  for (size_t b = 0; b < size_t(bones); ++b) {
    SCOPED_TRACE(b);
    // The weight acts on each part before they are composed: translation is scaled, rotation turns
    // from identity, and scale moves from 1, so 3 at weight 0.7 becomes 2.1 + 0.3 = 2.4. Bone 1 is
    // compared exactly, so even a rearranged sum that rounds differently can fail the test.
    const glm::mat4 change =
        animator::compose(ct[b] * weight, animator::slerp_shortest(glm::quat(1, 0, 0, 0), cr[b], weight),
                          cs[b] * weight + glm::vec3(1.0f) * (1.0f - weight));
    const animator::TRS expected = animator::decompose(change * animator::compose(poseT[b], poseR[b], poseS[b]));
    if (b == 1) {
      EXPECT_EQ(tt[b], expected.translation);
      EXPECT_EQ(tr[b], expected.rotation);
      EXPECT_EQ(ts[b], expected.scale);
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(tt[b][c], expected.translation[c], 2e-5f);
      EXPECT_NEAR(ts[b][c], expected.scale[c], 2e-5f);
    }
    // The components are compared with their signs, so a result of -q would fail although it is
    // the same rotation.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(tr[b][c], expected.rotation[c], 2e-5f);
  }
}

TEST(AnimatorClipBlend, AdditiveMovesABoneByTheWeightedChange) {
  auto pair = kelo::test::BonePair(kelo::test::ChainTree(2), kelo::test::BoneNames(2));
  AnimationClip source("s");
  AnimationClip target("t");
  ASSERT_TRUE(source.AddFramesData(pair.get()));
  ASSERT_TRUE(target.AddFramesData(pair.get()));
  kelo::test::Current<glm::vec3>(source, pair->index_translate).values[0] = glm::vec3(1, 0, 0);
  target.Additive(&source, 0.5f, kNoMasks, false);
  auto const& t = kelo::test::Current<glm::vec3>(target, pair->index_translate).values;
  EXPECT_NEAR(glm::length(t[0] - glm::vec3(0.5f, 0, 0)), 0.0f, 1e-6f);
  // The absolute value accepts both q and -q, which are the same rotation.
  EXPECT_NEAR(std::abs(kelo::test::Current<glm::quat>(target, pair->index_rotate).values[0].w), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(kelo::test::Current<glm::vec3>(target, pair->index_scale).values[0] - glm::vec3(1)), 0.0f, 1e-6f);

  auto sourceWeights = VectorClip({2, 4, 6});
  auto weights = VectorClip({1, 1, 1});
  weights->Additive(sourceWeights.get(), 0.5f, kNoMasks, false);
  // Outside bone packs the weighted source is simply added: 1 + 0.5 * (2, 4, 6) = (2, 3, 4).
  // Weight 0 then adds nothing.
  EXPECT_EQ(ValueOf(*weights), glm::vec3(2, 3, 4));
  weights->Additive(sourceWeights.get(), 0.0f, kNoMasks, false);
  EXPECT_EQ(ValueOf(*weights), glm::vec3(2, 3, 4));
}

TEST(AnimatorClipBlend, MaskedElementsStay) {
  auto source = VectorClip({2, 4, 6});
  auto target = VectorClip({0, 0, 0});
  animator::MaskMap masks;
  // The list flags element 0 alone. Elements past its end are not masked, so element 1 is still
  // blended.
  masks[9] = animator::Mask{{1}, 1};
  target->Lerp(source.get(), 0.5f, masks, false);
  auto const& values = kelo::test::Current<glm::vec3>(*target, 9).values;
  EXPECT_EQ(values[0], glm::vec3(0));
  EXPECT_EQ(values[1], glm::vec3(1, 2, 3));
}

}  // namespace
