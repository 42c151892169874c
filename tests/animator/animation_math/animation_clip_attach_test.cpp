/*
 * Checks how an AnimationClip takes on a pair's tracks and lets go of them. The tests build a
 * chain of bones and matching tracks with the support helpers, attach them through AddFramesData,
 * then read the two maps of the clip: frameunits, with one unit per animated index, and
 * framepacks, which groups units that belong together. A bone pair gives three units under a
 * single pack filed by its translate index. Refusals are checked from two sides, the log line and
 * the state the clip is left in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "clip_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::AnimationClip;
using kelo::test::BonePair;
using kelo::test::BoneTracks;
using kelo::test::ChainTree;

// The duration is keyframes over rate, so 30 at 30 fps last 1 second. A zero, negative or
// non-finite rate must give exactly 0, and the EXPECT_EQ would also fail on a NaN that leaked
// through the division.
TEST(AnimatorClip, DurationIsZeroWithoutAUsableRate) {
  EXPECT_FLOAT_EQ(AnimationClip(30, 30.0f, false, "c").animtime, 1.0f);
  for (float fps : {0.0f, -5.0f, NAN, INFINITY}) {
    AnimationClip clip(30, fps, true, "c");
    EXPECT_EQ(clip.animtime, 0.0f) << fps;
  }
  // A clip made from a name alone starts with no keyframes but a rate of 1, so it has a usable
  // rate from the start.
  AnimationClip working("w");
  EXPECT_EQ(working.frameNum, 0);
  EXPECT_EQ(working.fps, 1.0f);
  EXPECT_TRUE(working.isEmpty());
}

TEST(AnimatorClip, BonePairAttachesAtItsRestPose) {
  auto tree = ChainTree(3);
  // Positions differ from the tree's order, and one name is no bone of the tree.
  auto pair = BonePair(tree, {"b2", "nobody", "b0"});
  AnimationClip clip(4, 30.0f, true, "c");
  ASSERT_TRUE(clip.AddFramesData(pair.get(), BoneTracks(4, 3)));
  EXPECT_EQ(clip.frameunits.size(), 3u);
  ASSERT_EQ(clip.framepacks.size(), 1u);
  // The translate index stands for the whole bone pack; the rotate and scale units get no pack
  // entry of their own.
  EXPECT_EQ(clip.framepacks.begin()->first, pair->index_translate);
  EXPECT_EQ(clip.framepacks.begin()->second->pairUid, pair->uid);

  auto& t = *animator::AsFrame<glm::vec3>(clip.frameunits.at(pair->index_translate)->originFrame.get());
  auto& s = *animator::AsFrame<glm::vec3>(clip.frameunits.at(pair->index_scale)->originFrame.get());
  // Elements follow the order of the pair's names. Element 0 is b2, whose rest position is (2, 20,
  // 0), element 1 has no bone and falls back to zero translation and unit scale, and element 2 is
  // b0 at the origin.
  EXPECT_EQ(t.values, (std::vector<glm::vec3>{{2, 20, 0}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(s.values, (std::vector<glm::vec3>{{1, 1, 2}, {1, 1, 1}, {1, 1, 1}}));
  EXPECT_EQ(kelo::test::Current<glm::vec3>(clip, pair->index_translate).values, t.values);
  // Equal values but separate frames: sampling writes the current frame, and a shared one would
  // overwrite the rest pose.
  EXPECT_NE(clip.frameunits.at(pair->index_translate)->currentFrame, clip.frameunits.at(pair->index_translate)->originFrame);
}

TEST(AnimatorClip, RefusedAttachesLeaveTheClipUnchanged) {
  auto pair = BonePair(ChainTree(3), kelo::test::BoneNames(3));
  auto tracks = BoneTracks(4, 3);
  auto rotateFirst = tracks;
  // The copied vector shares its track objects with the first one, so swapping pointers here
  // leaves tracks in its proper order.
  std::swap(rotateFirst[0], rotateFirst[1]);
  // Three keyframes against a clip of four.
  auto shortCount = BoneTracks(3, 3);
  auto shifted = tracks;
  // Eight values make 4 keyframes of 2 elements, indices 1 to 2. The type, keyframe count and data
  // are consistent, so the start index of 1 against 0 in the other two tracks is what gets it
  // refused.
  shifted[2] = std::make_shared<animator::FramesData<glm::vec3>>(std::vector<glm::vec3>(8, glm::vec3(1)), 4, 1, 2, "s", true);
  auto holed = tracks;
  holed[1] = nullptr;
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<animator::FramesDataBase>> tracks;
    const char* line;
  } cases[] = {
      {"rotate first", rotateFirst, "AddFramesDataWithPair(NodeTrees) Failed, FramesData error"},
      {"keyframe count", shortCount, "AddFramesDataWithPair(NodeTrees) Failed, FramesData error"},
      {"two tracks", {tracks[0], tracks[1]}, "AddFramesDataWithPair(NodeTrees) Failed, FramesData error"},
      {"null track", holed, "AddFramesDataWithPair(NodeTrees) Failed, FramesData error"},
      {"start indices", shifted,
       "AddFramesDataWithPair(NodeTrees) Failed, startIndex mismatch data[0](0),data[1](0),data[2](1)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh clip per case, so that nothing an earlier refusal left behind can affect the next
    // one.
    AnimationClip clip(4, 30.0f, true, "c");
    kelo::test::LogCapture log;
    EXPECT_FALSE(clip.AddFramesData(pair.get(), c.tracks));
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    EXPECT_TRUE(clip.isEmpty());
    EXPECT_TRUE(clip.framepacks.empty());
  }
  AnimationClip clip(4, 30.0f, true, "c");
  kelo::test::LogCapture log;
  // The tracks are valid here, which pins the refusal on the null pair and its own log message.
  EXPECT_FALSE(clip.AddFramesData(nullptr, tracks));
  EXPECT_TRUE(log.Has("AddFramesDataWithPair Failed, PairType Error"));
}

TEST(AnimatorClip, RepeatAttachIsRefusedAndNothingIsHalfAttached) {
  auto pair = BonePair(ChainTree(3), kelo::test::BoneNames(3));
  AnimationClip clip(4, 30.0f, true, "c");
  ASSERT_TRUE(clip.AddFramesData(pair.get(), BoneTracks(4, 3)));
  // Keeps the unit itself, so the later comparison proves that it was not swapped for an equal
  // one.
  auto before = clip.frameunits.at(pair->index_translate);
  {
    kelo::test::LogCapture log;
    EXPECT_FALSE(clip.AddFramesData(pair.get(), BoneTracks(4, 3)));
    EXPECT_TRUE(log.Has("AddFramesDataWithPair(NodeTrees) Failed, frameData already has data(index=" +
                        std::to_string(pair->index_translate) + ") GetTranslateIndex"));
  }
  EXPECT_EQ(clip.frameunits.size(), 3u);
  EXPECT_EQ(clip.frameunits.at(pair->index_translate), before);

  // Only the rotate index taken: the translate unit of the failed call is taken back.
  AnimationClip other(4, 30.0f, true, "o");
  // Attaching by index files a unit but no pack, which is why framepacks is still expected to be
  // empty below.
  other.AddFramesData(pair->index_rotate, nullptr, nullptr, std::make_shared<animator::Frame<glm::quat>>(0, 2, glm::quat(1, 0, 0, 0)));
  kelo::test::LogCapture log;
  EXPECT_FALSE(other.AddFramesData(pair.get(), BoneTracks(4, 3)));
  EXPECT_TRUE(log.Has("GetRotateIndex"));
  EXPECT_EQ(other.frameunits.size(), 1u);
  EXPECT_FALSE(other.frameunits.contains(pair->index_translate));
  EXPECT_TRUE(other.framepacks.empty());
  // With the blocking rotate unit gone, the same pair attaches. A translate unit left over from
  // the failed call would have been reported as a duplicate instead.
  other.frameunits.clear();
  EXPECT_TRUE(other.isEmpty());
  EXPECT_TRUE(other.AddFramesData(pair.get(), BoneTracks(4, 3)));
}

TEST(AnimatorClip, RemovingByKeyOrPair) {
  auto pair = BonePair(ChainTree(2), kelo::test::BoneNames(2));
  auto camera = std::make_shared<animator::PairCamera>(std::make_shared<animator::Camera>(nullptr, 0));
  AnimationClip clip(1, 30.0f, true, "c");
  ASSERT_TRUE(clip.AddFramesData(pair.get(), BoneTracks(1, 2)));
  ASSERT_TRUE(clip.AddFramesData(camera.get()));
  // One pack for the bones and one for each of the four camera tracks, over 3 + 4 = 7 units.
  EXPECT_EQ(clip.framepacks.size(), 5u);

  // The rotate index is no pack key, so this removes nothing and all 7 units stay.
  clip.RemoveFramesData(pair->index_rotate);
  EXPECT_EQ(clip.frameunits.size(), 7u);
  // A camera track has its own pack under its own index, so here the unit and the pack both go,
  // leaving 6 units and 4 packs.
  clip.RemoveFramesData(camera->index_camera_up);
  EXPECT_EQ(clip.frameunits.size(), 6u);
  EXPECT_FALSE(clip.framepacks.contains(camera->index_camera_up));
  // Removing by pair takes the three bone units and their one pack: 6 - 3 = 3 units and 4 - 1 = 3
  // packs. A second removal finds nothing and must change nothing.
  clip.RemoveFramesData(pair.get());
  EXPECT_EQ(clip.frameunits.size(), 3u);
  EXPECT_EQ(clip.framepacks.size(), 3u);
  clip.RemoveFramesData(pair.get());
  EXPECT_EQ(clip.framepacks.size(), 3u);
  clip.Clear();
  EXPECT_TRUE(clip.isEmpty());
  EXPECT_TRUE(clip.AddFramesData(pair.get(), BoneTracks(1, 2)));
}

TEST(AnimatorClip, ExternalTracksHoldTheRestValues) {
  auto pair = BonePair(ChainTree(3), {"b1", "nobody", "b2"});
  AnimationClip clip("external");
  // With no tracks given, the clip makes its own: one keyframe per track, filled from the rest
  // values of the pair.
  ASSERT_TRUE(clip.AddFramesData(pair.get()));
  auto const& unit = *clip.frameunits.at(pair->index_translate);
  EXPECT_EQ(unit.frameData->name, "boneAnim_translate_external");
  EXPECT_EQ(unit.frameData->frameNum, 1);
  // The cast is unchecked and relies on the translate track holding vec3 values. Element 1 names
  // no bone and gets zeros.
  EXPECT_EQ(static_cast<animator::FramesData<glm::vec3>&>(*unit.frameData).animData,
            (std::vector<glm::vec3>{{1, 10, 0}, {0, 0, 0}, {2, 20, 0}}));
  EXPECT_EQ(clip.frameunits.at(pair->index_rotate)->frameData->name, "boneAnim_rotate_external");
  EXPECT_EQ(kelo::test::Current<glm::vec3>(clip, pair->index_scale).values,
            (std::vector<glm::vec3>{{1, 1, 1}, {1, 1, 1}, {1, 1, 2}}));
  // The current frame is the feeders' own: writing it leaves the origin and the track.
  kelo::test::Current<glm::vec3>(clip, pair->index_translate).values[0] = glm::vec3(7);
  EXPECT_EQ(animator::AsFrame<glm::vec3>(unit.originFrame.get())->values[0], glm::vec3(1, 10, 0));

  kelo::test::LogCapture log;
  EXPECT_FALSE(clip.AddFramesData(pair.get()));
  EXPECT_TRUE(log.Has("frameData already has data(index=" + std::to_string(pair->index_translate) + ") GetTranslateIndex"));

  // The first three floats come back as the camera position and the last one as element 0 of
  // fov_orthsize. Both frames have a second element, which is zero.
  const float rest[] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 45};
  auto camera = std::make_shared<animator::PairCamera>(std::make_shared<animator::Camera>(rest, 10));
  ASSERT_TRUE(clip.AddFramesData(camera.get()));
  auto& position = kelo::test::Current<glm::vec3>(clip, camera->index_camera_position);
  EXPECT_EQ(position.values, (std::vector<glm::vec3>{{0, 0, 5}, {0, 0, 0}}));
  EXPECT_EQ(kelo::test::Current<float>(clip, camera->index_camera_fov_orthsize).values, (std::vector<float>{45, 0}));
  EXPECT_EQ(clip.frameunits.at(camera->index_camera_up)->frameData->name, "camera_up_Anim_external");

  auto weights = std::make_shared<animator::PairBlendShape>(std::make_shared<animator::BlendShape>(3));
  ASSERT_TRUE(clip.AddFramesData(weights.get()));
  EXPECT_EQ(kelo::test::Current<float>(clip, weights->index_blendshape).values, std::vector<float>(3, 0.0f));
}

TEST(AnimatorClip, PairsWithoutElementsGetNoExternalTracks) {
  // The tree has two bones but the name list is empty, so the number of elements follows the names
  // and not the tree.
  auto unnamed = BonePair(ChainTree(2), {});
  auto none = std::make_shared<animator::PairBlendShape>(std::make_shared<animator::BlendShape>(0));
  // The casts give both pointers the one type that the braced list needs.
  for (animator::Pair* pair : {static_cast<animator::Pair*>(unnamed.get()), static_cast<animator::Pair*>(none.get())}) {
    AnimationClip clip("external");
    kelo::test::LogCapture log;
    EXPECT_FALSE(clip.AddFramesData(pair));
    EXPECT_TRUE(log.Has("pair has no elements"));
    EXPECT_TRUE(clip.isEmpty());
  }
}

}  // namespace
