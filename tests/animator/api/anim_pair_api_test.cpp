/*
 * Checks how animation pairs, which tie a bone tree, blend shape or camera to an animator
 * controller or clip mixer, are created, refused, played and deleted through the handle-based API.
 * The tests act through the API's numeric handles, then look behind them in the registries, in the
 * captured log or in the target's own values. An owner hands out its pairs as weak pointers, so a
 * test locks one to read it and checks for expiry to prove its removal. Uids come from one running
 * counter, so the exact uid sums hold only while nothing else draws from it in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_pack.h"
#include "animator/api/animator_registries.h"
#include "animator/base/uid.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/kelo_animator_api.h"
#include "tests/animator/api/bone_api_fixture.h"
#include "tests/core/log_capture.h"

namespace {

// The index, not the key order, places a bone in the pair's name map. Sorted by key the names
// would run head, hip, spine, but the first test expects hip, spine, head.
constexpr const char* kBoneMap = R"({"hip":{"index":0},"spine":{"index":1},"head":{"index":2}})";

using AnimPairApi = kelo::test::BoneTreeTest;

TEST_F(AnimPairApi, BonePairTracksFollowItsUidAndNameTheMappedBones) {
  const unsigned int controller = CreateAnimatorController();
  const unsigned int pair = CreateBoneAnimPair(controller, tree, kBoneMap);
  ASSERT_NE(pair, 0u);
  auto found = animator::animatorControllers().at(controller)->GetPairByUID(pair).lock();
  ASSERT_NE(found, nullptr);
  // The static_cast below has no runtime check, so the type has to be confirmed first, and by an
  // ASSERT that stops the test.
  ASSERT_EQ(found->type, animator::PairType::NodeTrees);
  auto const& bones = static_cast<animator::PairNodeTrees const&>(*found);
  // A bone pair draws four uids in a row: its own, then one for each track. If the pair is 10, its
  // tracks are 11, 12 and 13, and the next pair created is 14, which is what the check on the
  // second pair relies on.
  EXPECT_EQ(bones.index_translate, pair + 1);
  EXPECT_EQ(bones.index_rotate, pair + 2);
  EXPECT_EQ(bones.index_scale, pair + 3);
  EXPECT_EQ(bones.index_name_map, (std::vector<std::string>{"hip", "spine", "head"}));

  // An empty bone map is accepted and gives a pair without bone names, whereas a null map is
  // refused in the next test.
  const unsigned int second = CreateBoneAnimPair(controller, tree, "");
  EXPECT_EQ(second, pair + 4);
  auto empty = animator::animatorControllers().at(controller)->GetPairByUID(second).lock();
  EXPECT_TRUE(static_cast<animator::PairNodeTrees const&>(*empty).index_name_map.empty());

  // Any delete function removes a pair of any kind; an unknown pair is still a success.
  EXPECT_EQ(DeleteBlendShapeAnimPair(controller, pair), 1);
  EXPECT_TRUE(animator::animatorControllers().at(controller)->GetPairByUID(pair).expired());
  // The pair is already gone and the function is the one for cameras, yet the result is 1, so a
  // return of 1 does not prove that anything was removed.
  EXPECT_EQ(DeleteCameraAnimPair(controller, pair), 1);
  EXPECT_EQ(DeleteBoneAnimPair(controller, second), 1);
  EXPECT_TRUE(animator::animatorControllers().at(controller)->pairs.empty());
  DeleteAnimatorController(controller);
}

TEST_F(AnimPairApi, MissingOwnerOrTargetDrawsNoUid) {
  // The capture must exist before the table below, because the API calls run while the table is
  // being initialised, not in the loop that checks it.
  kelo::test::LogCapture log;
  const unsigned int controller = CreateAnimatorController();
  const unsigned int mixer = CreateClipMixer();
  const unsigned int missing = 987654u;
  // This draw marks the counter. Initialisers in braces run in order, so the refused calls all
  // fall between this draw and the next one, which must be exactly one higher.
  const uint32_t before = animator::UID::Generate();
  const struct {
    const char* line;
    unsigned int result;
  } calls[] = {
      {"(CreateBoneAnimPair) can not find bone uid=987654", CreateBoneAnimPair(controller, missing, kBoneMap)},
      {"(CreateBlendShapeAnimPair) can not find BlendShape uid=987654", CreateBlendShapeAnimPair(controller, missing)},
      {"(CreateCameraAnimPair) can not find Camera uid=987654", CreateCameraAnimPair(controller, missing)},
      {"(CreateBoneAnimPairClipMixer) can not find bone uid=987654", CreateBoneAnimPairClipMixer(mixer, missing, kBoneMap)},
      {"(CreateBlendShapeAnimPairClipMixer) can not find BlendShape uid=987654",
       CreateBlendShapeAnimPairClipMixer(mixer, missing)},
      {"(CreateCameraAnimPairClipMixer) can not find Camera uid=987654", CreateCameraAnimPairClipMixer(mixer, missing)},
      {"(CreateBoneAnimPair) can not find animatorController UID=987654", CreateBoneAnimPair(missing, tree, kBoneMap)},
      {"(CreateBlendShapeAnimPairClipMixer) can not find clipMixers UID=987654",
       CreateBlendShapeAnimPairClipMixer(missing, 1)},
      {"(DeleteBoneAnimPair) can not find animatorController UID=987654", unsigned(DeleteBoneAnimPair(missing, 1))},
      {"(DeleteCameraAnimPairClipMixer) can not find clipMixers UID=987654",
       unsigned(DeleteCameraAnimPairClipMixer(missing, 1))},
  };
  // The calls have already run here; the loop only compares their stored results and looks for
  // their log lines, with the expected line as the failure message.
  for (auto const& call : calls) {
    EXPECT_EQ(call.result, 0u) << call.line;
    EXPECT_TRUE(log.Has(call.line)) << call.line;
  }
  // No uid was drawn by the refused calls.
  EXPECT_EQ(animator::UID::Generate(), before + 1);
  // Owner and tree are both valid here, so the null map alone causes the refusal. It comes after
  // the uid check, so it is not covered by that count.
  EXPECT_EQ(CreateBoneAnimPair(controller, tree, nullptr), 0u);
  DeleteAnimatorController(controller);
  DeleteClipMixer(mixer);
}

// A mixer drives the chain and one weight from one unit; deleting the bone pair takes its tracks
// out of the unit and the working clips, so the bones keep whatever pose they are given while
// the weight still plays.
TEST_F(AnimPairApi, ADeletedMixerBonePairLeavesTheBonesAndTheOtherPairPlaying) {
  kelo::test::LogCapture log;
  const unsigned int mixer = CreateClipMixer();
  const unsigned int weights = CreateBlendShape(1);
  const unsigned int bones = CreateBoneAnimPairClipMixer(mixer, tree, kBoneMap);
  const unsigned int shapes = CreateBlendShapeAnimPairClipMixer(mixer, weights);
  ASSERT_NE(bones, 0u);
  ASSERT_NE(shapes, 0u);
  // Three bones with three floats each for translation and scale, and four each for rotation, give
  // the lengths 9, 12 and 9 passed below. Only the hip's y of 5 is distinctive; the rotations are
  // identity quaternions with w last.
  const float translate[9] = {0, 5, 0, 0, 1, 0, 0, 1, 0};
  const float rotate[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float scale[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const float weight[1] = {0.75f};
  ASSERT_NE(CreateClipMixUnit(mixer, "pose", 1, 30.0f, 1, 0, 0, bones, kBoneMap, 3, translate, 9, rotate, 12, scale, 9,
                              shapes, 0, 0, weight, 1),
            0u);
  // The buffer starts at -1, a value no step of this test expects, so a call that reports success
  // without writing cannot pass as a pose.
  auto hip = [&] {
    float at[3] = {-1, -1, -1};
    EXPECT_EQ(GetBoneLocalTranslation(tree, "hip", at), 1);
    return at[1];
  };
  auto shape = [&] {
    float w = -1;
    EXPECT_EQ(CopyBlendShapeToMemory(weights, &w, 1), 1);
    return w;
  };
  ASSERT_EQ(UpdateClipMixer(mixer, 1.0, 0, false, 0, false), 1);
  ASSERT_EQ(UpdateClipMixer(mixer, 1.1, 0, false, 0, false), 1);
  EXPECT_FLOAT_EQ(hip(), 5.0f);
  EXPECT_FLOAT_EQ(shape(), 0.75f);

  EXPECT_EQ(DeleteBoneAnimPairClipMixer(mixer, bones), 1);
  // This reference and the unit taken from it below stay usable only until DeleteClipMixer at the
  // end of the test.
  animator::ClipMixer& m = *animator::clipMixers().at(mixer);
  EXPECT_TRUE(m.GetPairByUID(bones).expired());
  EXPECT_FALSE(m.GetPairByUID(shapes).expired());
  // Counts the frame packs in a clip that belong to a pair, matched by the pair uid in each pack
  // and not by the map key.
  auto packsOf = [](animator::AnimationClip const& clip, unsigned int pair) {
    return std::count_if(clip.framepacks.begin(), clip.framepacks.end(),
                         [pair](auto const& entry) { return entry.second->pairUid == pair; });
  };
  // The locked pointer ends with this statement, so the reference depends on the mixer still
  // owning the unit.
  auto const& unit = *m.GetClipMixUnitByName("pose").lock();
  EXPECT_EQ(packsOf(*unit.animation, bones), 0);
  EXPECT_EQ(packsOf(*m.current_animation, bones), 0);
  EXPECT_GT(packsOf(*unit.animation, shapes), 0);

  // Both targets are moved off their played values before the next update. A leftover bone track
  // would put the hip back to 5, and the weight, reset to 0, can return to 0.75 only if its pair
  // is still played.
  const float rest[3] = {0, 1, 0};
  ASSERT_EQ(SetBoneLocalTranslation(tree, "hip", rest, 0), 1);
  ASSERT_EQ(ResetBlendShape(weights), 1);
  ASSERT_EQ(UpdateClipMixer(mixer, 1.2, 0, false, 0, false), 1);
  EXPECT_FLOAT_EQ(hip(), 1.0f);     // no longer driven
  EXPECT_FLOAT_EQ(shape(), 0.75f);  // still driven

  EXPECT_EQ(DeleteBoneAnimPairClipMixer(mixer, bones), 1);  // the mixer lacks it now: still 1
  // Must stay ahead of the next call, which logs this very text for an unknown mixer.
  EXPECT_FALSE(log.Has("can not find"));
  EXPECT_EQ(DeleteBoneAnimPairClipMixer(987654u, bones), 0);
  EXPECT_TRUE(log.Has("(DeleteBoneAnimPairClipMixer) can not find clipMixers UID=987654"));
  DeleteClipMixer(mixer);
  DeleteBlendShape(weights);
}

TEST_F(AnimPairApi, PairsKeepTheirTargetsAlive) {
  const unsigned int mixer = CreateClipMixer();
  const unsigned int weights = CreateBlendShape(2);
  const unsigned int pair = CreateBlendShapeAnimPairClipMixer(mixer, weights);
  ASSERT_NE(pair, 0u);
  // Holding the pair as a shared pointer keeps it readable after its deletion, so the final check
  // looks at the mixer's own map and not at whether the pair object is gone.
  auto held = std::static_pointer_cast<animator::PairBlendShape>(animator::clipMixers().at(mixer)->GetPairByUID(pair).lock());
  EXPECT_EQ(DeleteBlendShape(weights), 1);
  // The handle no longer resolves, but the pair's own pointer still reaches the shape with its two
  // weights.
  EXPECT_EQ(GetBlendShapeSize(weights), 0);
  ASSERT_NE(held->blendShape, nullptr);
  EXPECT_EQ(held->blendShape->bsCount, 2);
  EXPECT_EQ(DeleteBlendShapeAnimPairClipMixer(mixer, pair), 1);
  EXPECT_TRUE(animator::clipMixers().at(mixer)->pairs.empty());
  DeleteClipMixer(mixer);
}

}  // namespace
