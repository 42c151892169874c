// Animations added to an animator by handle, from the fixture bundles as binding hands them on:
// their layers, states, triggers and tables, the checks on their clip data, and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using T = ANIMATION_LAYER_TYPE;
using H = Constants::HeadRotateAnimType;

// Each test runs on the fixture's own animator, adds clips through f.Add and then reads both sides
// of the result: the component's layers and maps through animator, and the library's states,
// parameters and layers through f.
class AnimatorClips : public ::testing::Test {
 protected:
  // Reads the library's own registry, so a test can take the count before adding and compare it
  // after removal. The lookup uses at, which throws if the controller is not registered.
  size_t Pairs() const { return animator::animatorControllers().at(f.animator.m_animator_uid)->pairs.size(); }
  test::FixtureAnimator f;
  // Refers into f, so it has to be declared after it: members are initialised in declaration
  // order.
  AnimatorComponent& animator = f.animator;
};

TEST_F(AnimatorClips, BodyClipBecomesATriggeredStateOfItsLayer) {
  const auto body = test::Bundle("body", 100);
  ASSERT_TRUE(f.Add(*body));
  const auto layer = animator.QueryAnimationLayer(T::Normal, 0);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->clips.count(100), 1u);
  EXPECT_EQ(layer->clips.at(100).paramName, "param_100");
  EXPECT_EQ(layer->clips.at(100).stateName, "state_100");
  // The skeleton hash kept on the layer is what later clips are compared with before they may join
  // it.
  EXPECT_EQ(layer->hashCode, body->bone_map.hashCode);
  EXPECT_TRUE(f.HasParam("param_100"));
  const auto state = f.State("Normal_0", "state_100");
  ASSERT_TRUE(state && state->animation);
  // The rate is the clip's own 29, not the layer default of 25, which stands in only for a rate of
  // zero.
  EXPECT_FLOAT_EQ(state->animation->fps, 29.0f);
  EXPECT_EQ(state->animation->frameNum, 2);
  EXPECT_TRUE(animator.m_bs_anim_ids.count(100));

  // A second animation of the skeleton joins the layer; its trigger starts the transition into it.
  const auto other = test::Bundle("body", 101);
  ASSERT_TRUE(f.Add(*other));
  // The layer fetched before the second add shows the new clip too, so the query hands out the
  // live layer and not a snapshot.
  EXPECT_EQ(layer->clips.size(), 2u);
  // Both frames run without a trigger, so no transition into 101 is under way and its progress
  // reads -1.
  f.Frame(1.0);
  f.Frame(1.1);
  EXPECT_FLOAT_EQ(animator.GetAnimationTransitionProgress(101, T::Normal), -1.0f);
  ASSERT_TRUE(animator.SetAnimationParam(101, T::Normal));
  // This frame picks up the trigger and the next comes 0.3 s later. With the Normal default of 1.5
  // s, that is about a fifth of the way into the transition.
  f.Frame(1.2);
  f.Frame(1.5);
  const float progress = animator.GetAnimationTransitionProgress(101, T::Normal);
  EXPECT_GT(progress, 0.0f);
  EXPECT_LT(progress, 1.0f);
}

TEST_F(AnimatorClips, SkeletonsShareLayersOnlyByHash) {
  const auto body = test::Bundle("body", 1);
  ASSERT_TRUE(f.Add(*body));
  ASSERT_TRUE(f.Add(*test::Bundle("body", 2)));
  // Another skeleton searching from the same id takes the next free one.
  const AnimData data = test::ClipData(*body);
  // The bones and the clip data are those of the layer that exists; the hash alone differs, by
  // one. That is enough to keep the clip out of layer 0 and put it in layer 1.
  ASSERT_TRUE(animator.AddAnimation(3, test::ClipStates(*test::Bundle("body", 3), data), data, data.bone_map_text,
                                    body->bone_map.hashCode + 1));
  EXPECT_EQ(animator.QueryAnimationLayer(T::Normal, 0)->clips.size(), 2u);
  ASSERT_TRUE(animator.QueryAnimationLayer(T::Normal, 1));
  EXPECT_EQ(animator.QueryAnimationLayer(T::Normal, 1)->clips.count(3), 1u);

  // A layer of a fixed id made for another skeleton refuses the state, after the ones before it.
  const auto gesture = test::Bundle("gesture", 4);
  // Takes layer 0 of the right hand with hash 7 before the gesture arrives, so the gesture's left
  // state succeeds and its right state is refused.
  ASSERT_TRUE(animator.AddAnimationLayer(T::GestureRight, 0, data.bone_map_text, 7, {}, 0.0f,
                                         Constants::BlendingType::Override, false));
  LogCapture log;
  EXPECT_FALSE(f.Add(*gesture));
  // The 0 in this line is the layer id and the 3 is GestureRight; the animation's handle is 4.
  EXPECT_TRUE(log.Has("AddAnimation: anim_id = 0 exist or hash_code is different from existing for layer_type = 3"));
  // The left hand keeps its clip although Add returned false: a failure part of the way through
  // does not undo the states already added.
  EXPECT_EQ(animator.QueryAnimationLayer(T::GestureLeft, 0)->clips.count(4), 1u);
  EXPECT_TRUE(animator.QueryAnimationLayer(T::GestureRight, 0)->clips.empty());
}

TEST_F(AnimatorClips, GestureFillsBothHandsAndLeavesNothingBehind) {
  const size_t pairs = Pairs();
  const auto gesture = test::Bundle("gesture", 300);
  ASSERT_TRUE(f.Add(*gesture));
  for (const auto& [type, name] :
       {std::pair{T::GestureLeft, "GestureLeft"}, std::pair{T::GestureRight, "GestureRight"}}) {
    SCOPED_TRACE(name);
    const auto layer = animator.QueryAnimationLayer(type, 0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->name, std::string(name) + "_0");
    EXPECT_EQ(layer->clips.at(300).paramName, std::string(name) + "_param_300");
    EXPECT_TRUE(f.State(std::string(name) + "_0", std::string(name) + "_state_300"));
  }
  // Both hands map the same key, 3, to the handle 300, so either map leads back to the one
  // animation.
  EXPECT_EQ(animator.m_gesture_anim_maps[0], (std::map<int32_t, int32_t>{{3, 300}}));
  EXPECT_EQ(animator.m_gesture_anim_maps[1], (std::map<int32_t, int32_t>{{3, 300}}));
  // One pair for each of the two layers the gesture made; the same two must be gone after the
  // removal.
  EXPECT_EQ(Pairs(), pairs + 2);

  // One call with the handle clears both hands, because the two states were added under the same
  // handle.
  EXPECT_TRUE(animator.RemoveAnimation(300));
  EXPECT_TRUE(animator.m_gesture_anim_maps[0].empty());
  EXPECT_TRUE(animator.m_gesture_anim_maps[1].empty());
  EXPECT_FALSE(animator.ExistAnimationLayer(T::GestureLeft));
  EXPECT_FALSE(animator.ExistAnimationLayer(T::GestureRight));
  EXPECT_FALSE(f.Layer("GestureLeft_0"));
  EXPECT_FALSE(f.HasParam("GestureRight_param_300"));
  EXPECT_EQ(Pairs(), pairs);
  // Nothing is left under the handle, so a second removal reports false.
  EXPECT_FALSE(animator.RemoveAnimation(300));
}

TEST_F(AnimatorClips, HeadRotationFilesItsAngleUnderItsLayerId) {
  ASSERT_TRUE(f.Add(*test::Bundle("head_rotation", 5)));
  ASSERT_TRUE(animator.QueryAnimationLayer(T::HeadRotation, 2));
  // The clip that went into layer 2 files its 40 degrees under YPositive, and removing it must
  // take the entry away as well.
  EXPECT_EQ(animator.m_head_rotate_angle_limits, (std::map<H, float>{{H::YPositive, 40.0f}}));
  EXPECT_TRUE(animator.RemoveAnimation(5));
  EXPECT_TRUE(animator.m_head_rotate_angle_limits.empty());

  ASSERT_TRUE(f.Add(*test::Bundle("head_rotation_default", 6)));
  // The entry exists with an angle of 0, which is not the same as the empty map that a removal
  // leaves.
  EXPECT_EQ(animator.m_head_rotate_angle_limits, (std::map<H, float>{{H::YPositive, 0.0f}}));
}

TEST_F(AnimatorClips, LastAnimationOfALayerTakesItAway) {
  const size_t pairs = Pairs();
  ASSERT_TRUE(f.Add(*test::Bundle("body", 1)));
  ASSERT_TRUE(f.Add(*test::Bundle("body", 2)));
  EXPECT_TRUE(animator.RemoveAnimation(1));
  const auto layer = animator.QueryAnimationLayer(T::Normal, 0);
  ASSERT_TRUE(layer);
  // The layer outlives its first clip because handle 2 still uses it; only the parameter, the
  // state and the blendshape id of handle 1 go.
  EXPECT_EQ(layer->clips.count(2), 1u);
  EXPECT_FALSE(f.HasParam("param_1"));
  EXPECT_FALSE(f.State("Normal_0", "state_1"));
  EXPECT_TRUE(f.State("Normal_0", "state_2"));
  EXPECT_TRUE(animator.m_bs_anim_ids.count(2));
  EXPECT_FALSE(animator.m_bs_anim_ids.count(1));

  // With no clip left, the layer goes from the component and from the library, and the pair count
  // returns to its starting value.
  EXPECT_TRUE(animator.RemoveAnimation(2));
  EXPECT_FALSE(animator.ExistAnimationLayer(T::Normal));
  EXPECT_FALSE(f.Layer("Normal_0"));
  EXPECT_EQ(Pairs(), pairs);
  EXPECT_TRUE(animator.m_bs_anim_ids.empty());
}

// Which tracks a state gets from what the data holds; the library says which it added.
TEST_F(AnimatorClips, StateTakesTheTracksTheDataHolds) {
  // Each case edits the clip data and says which of the two tracks should survive. The bone track
  // needs all of its arrays in full length, while the expression track is judged apart from it.
  struct Case {
    const char* name;
    void (*edit)(AnimData&);
    bool bones, weights;
  };
  const Case cases[] = {
      {"all arrays", [](AnimData&) {}, true, true},
      {"no expression file", [](AnimData& d) { d.anim_expression = nullptr; }, true, false},
      {"no weights a frame", [](AnimData& d) { d.bs_num = 0; }, true, false},
      {"one bone file missing", [](AnimData& d) { d.anim_rotate = nullptr; }, false, true},
      {"a bone file one float short", [](AnimData& d) { d.anim_scale->pop_back(); }, false, true},
      {"more frames than the files hold", [](AnimData& d) { d.frame_num = 3; }, false, false},
  };
  int handle = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FixtureAnimator fresh;
    // The bundle is made anew for each case, since an edit such as pop_back writes through the
    // data's pointer and could otherwise show in the next case.
    const auto body = test::Bundle("body", ++handle);
    AnimData data = test::ClipData(*body);
    c.edit(data);
    LogCapture log;
    // One usable track is enough for the animation to be added; it fails only when both are
    // missing, as with 3 frames asked of files that hold 2.
    EXPECT_EQ(fresh.Add(*body, data), c.bones || c.weights);
    const std::string state = "state_" + std::to_string(handle);
    EXPECT_EQ(log.Has("Add bone anim " + state), c.bones);
    EXPECT_EQ(log.Has("Add expression anim " + state), c.weights);
  }
}

TEST_F(AnimatorClips, DefaultsOfTheLayerTypeFillZeroRateAndLoop) {
  const auto gesture = test::Bundle("gesture", 7);
  AnimData data = test::ClipData(*gesture);
  // Zero counts as not given for both fields, so a clip cannot ask for a single run with isLoop =
  // 0; PlayAnimation with false does that.
  data.fps = 0;
  data.isLoop = 0;
  ASSERT_TRUE(f.Add(*gesture, data));
  const auto state = f.State("GestureLeft_0", "GestureLeft_state_7");
  ASSERT_TRUE(state);
  EXPECT_FLOAT_EQ(state->animation->fps, 25.0f);
  EXPECT_TRUE(state->animation->isLoop);
}

// Data that cannot make a clip never reaches the library; a state it refuses takes back its
// parameter and the layer made for it.
TEST_F(AnimatorClips, BadClipDataGivesNoAnimation) {
  const auto body = test::Bundle("body", 20);
  struct Case {
    const char* name;
    void (*edit)(AnimData&);
    const char* line;
  };
  // A negative rate is refused, unlike a rate of zero, which takes the default.
  const Case cases[] = {
      {"no frames", [](AnimData& d) { d.frame_num = 0; }, "AddAnimation: animation(handle = 20) has frame_num = 0"},
      {"a negative rate", [](AnimData& d) { d.fps = -5; }, "has frame_num = 2, fps = -5"},
      {"every array short",
       [](AnimData& d) {
         // The arrays stay as they are, but the higher counts make both tracks ask for more floats
         // than there are. Neither track is added, so the state is refused after its layer and
         // parameter were made.
         d.cluster_num = 4;
         d.bs_num = 4;
       },
       "AddAnimation: no state state_20 for animation(handle = 20) in layer Normal_0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimData data = test::ClipData(*body);
    c.edit(data);
    LogCapture log;
    EXPECT_FALSE(f.Add(*body, data));
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    // The same animator serves all the cases, so anything a failed add left behind would also show
    // in the cases after it.
    EXPECT_FALSE(animator.ExistAnimationLayer(T::Normal));
    EXPECT_FALSE(f.Layer("Normal_0"));
    EXPECT_FALSE(f.HasParam("param_20"));
    EXPECT_TRUE(animator.m_bs_anim_ids.empty());
  }
  // The short files of a fixture bundle.
  EXPECT_FALSE(f.Add(*test::Bundle("short", 21)));
  EXPECT_FALSE(animator.ExistAnimationLayer(T::Normal));
  EXPECT_FALSE(f.HasParam("param_21"));
}

TEST_F(AnimatorClips, AddingAHandleAgainKeepsTheFirstOne) {
  const auto body = test::Bundle("body", 30);
  ASSERT_TRUE(f.Add(*body));
  EXPECT_FALSE(f.Add(*body));
  // The refused second add must not clean up by name, or it would take away the parameter and
  // state that belong to the first.
  EXPECT_TRUE(f.HasParam("param_30"));
  EXPECT_TRUE(f.State("Normal_0", "state_30"));
  EXPECT_TRUE(animator.SetAnimationParam(30, T::Normal));
}

TEST_F(AnimatorClips, EmptyStateListChangesNothing) {
  const auto other = test::Bundle("body", 40);
  // This type yields no layer states here. Adding it still returns true, so success alone does not
  // mean that a clip exists.
  other->anim_type = static_cast<Constants::AnimationType>(2);
  EXPECT_TRUE(f.Add(*other));
  for (size_t t = 0; t < kAnimationLayerTypeCount; ++t) EXPECT_TRUE(animator.m_animation_layers[t].empty());
  EXPECT_FALSE(f.HasParam("param_40"));
}

TEST_F(AnimatorClips, PlayTriggerAndProgressByHandle) {
  // Paused first, so that a play that fails can be seen to leave the pause as it was.
  animator.PauseAnimator();
  EXPECT_FALSE(animator.PlayAnimation(50, T::Normal, true));
  EXPECT_TRUE(animator.m_paused);
  EXPECT_FALSE(animator.SetAnimationParam(50, T::Normal));
  // A handle without a clip reads 0 for both kinds of progress, while a clip whose transition is
  // not running reads -1.
  EXPECT_FLOAT_EQ(animator.GetAnimationProgress(50, T::Normal), 0.0f);
  EXPECT_FLOAT_EQ(animator.GetAnimationTransitionProgress(50, T::Normal), 0.0f);

  ASSERT_TRUE(f.Add(*test::Bundle("body", 50)));
  EXPECT_FALSE(animator.PlayAnimation(50, T::GestureLeft, true));  // not a layer of that type
  EXPECT_TRUE(animator.m_paused);
  // Its trigger starts the transition into its state (from itself, here), which runs its 1.5 s.
  EXPECT_TRUE(animator.PlayAnimation(50, T::Normal, false));
  EXPECT_FALSE(animator.m_paused);
  EXPECT_FALSE(f.State("Normal_0", "state_50")->animation->isLoop);
  // The transition starts at 3.0, so at 3.8 it is 0.8 s into 1.5 s, a little over half. At 5.5 it
  // has ended and the progress reads -1 again.
  f.Frame(3.0);
  f.Frame(3.8);
  const float transition = animator.GetAnimationTransitionProgress(50, T::Normal);
  EXPECT_GT(transition, 0.0f);
  EXPECT_LT(transition, 1.0f);
  f.Frame(5.5);
  EXPECT_FLOAT_EQ(animator.GetAnimationTransitionProgress(50, T::Normal), -1.0f);
  EXPECT_GT(animator.GetAnimationProgress(50, T::Normal), 0.0f);
}

}  // namespace
}  // namespace Controller
