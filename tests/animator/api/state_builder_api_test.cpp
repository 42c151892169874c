/*
 * Exercises the calls that build states, clip mix units and camera clips from separate float
 * arrays. A bundle of valid arguments is filled with floats equal to their own index, so a track
 * key shows which input position it was read from. Tests alter that bundle or call the API
 * directly, then check the clip's tracks, the entry transition or the mixer's current unit.
 * Refusals are checked by a 0 handle, a log line and, in the main refusal tests, the absence of
 * any new state or unit. The mixer fixture builds on the state fixture and the camera fixture on
 * the mixer one, with teardown in reverse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animator/clip_mixer/clip_mixer.h"
#include "tests/animator/api/state_builder_fixture.h"
#include "tests/core/log_capture.h"

namespace {

using kelo::test::Ramp;
using kelo::test::TrackNamed;
using kelo::test::TrackNames;

// Every argument of CreateState after the controller, with arrays sized for the call.
struct StateArgs {
  std::string layer = "base";
  std::string name = "Idle";
  int frameNum = 2;
  float fps = 30.0f;
  int isLoop = 1;
  int internalLerp = 1;
  unsigned int bonePair = 0;
  const char* boneMap = kelo::test::kChainMap;
  int boneNum = 3;
  // The default sizes are 2 * 3 * 3 = 18 floats for translate and scale, and 2 * 3 * 4 = 24 for
  // rotate.
  std::vector<float> translate, rotate, scale;
  unsigned int weightPair = 0;
  int start = 0;
  // The end is inclusive, so 0 to 2 means three weights a frame.
  int end = 2;
  std::vector<float> expression;
  // Null in place of an array.
  bool nullTranslate = false;

  // Sizes the arrays from the counts as they stand, so set frameNum, boneNum, start and end first.
  // A count changed afterwards leaves the arrays at their old size, which some tests rely on.
  void Fill() {
    translate = Ramp(size_t(frameNum) * boneNum * 3);
    rotate = Ramp(size_t(frameNum) * boneNum * 4);
    scale = Ramp(size_t(frameNum) * boneNum * 3);
    // The range is inclusive, hence the + 1: 2 frames of weights 0 to 2 take 2 * 3 = 6 floats.
    expression = Ramp(size_t(frameNum) * (end - start + 1));
  }
};

unsigned int Call(unsigned int controller, StateArgs const& a) {
  // Lengths come from the vectors even when translate is replaced by null. That call therefore
  // passes null with a length of 18, which tests the null check apart from the length check.
  return CreateState(controller, a.layer.c_str(), a.name.c_str(), a.frameNum, a.fps, a.isLoop, a.internalLerp,
                     a.bonePair, a.boneMap, a.boneNum, a.nullTranslate ? nullptr : a.translate.data(),
                     static_cast<int>(a.translate.size()), a.rotate.data(), static_cast<int>(a.rotate.size()),
                     a.scale.data(), static_cast<int>(a.scale.size()), a.weightPair, a.start, a.end,
                     a.expression.data(), static_cast<int>(a.expression.size()));
}

class StateBuilderApi : public kelo::test::StateBuilderTest {
 protected:
  // Returns arguments the builder accepts, with both pairs set and arrays already filled. Tests
  // then spoil or remove one part.
  StateArgs Both(std::string name = "Idle") {
    StateArgs a;
    a.name = std::move(name);
    a.bonePair = bones;
    a.weightPair = weightPair;
    a.Fill();
    return a;
  }
};

TEST_F(StateBuilderApi, NamesClipAndTracksAndGivesOnlyTheFirstStateTheEntryTransition) {
  kelo::test::LogCapture log;
  const unsigned int idle = Call(controller, Both("Idle"));
  ASSERT_NE(idle, 0u);
  auto state = StateOf("Idle");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->uid, idle);
  EXPECT_EQ(state->GetType(), animator::StateType::Normal);
  ASSERT_NE(state->animation, nullptr);
  EXPECT_EQ(state->animation->name, "Idle_clip");
  // The clip's length is the frame count divided by fps, 2 / 30 seconds.
  EXPECT_FLOAT_EQ(state->animation->animtime, 2.0f / 30.0f);
  EXPECT_TRUE(state->animation->isLoop);
  EXPECT_EQ(TrackNames(*state->animation),
            (std::vector<std::string>{"Idle_expression", "Idle_rotate", "Idle_scale", "Idle_translate"}));
  EXPECT_TRUE(log.Has("Add expression anim Idle"));
  EXPECT_TRUE(log.Has("Add bone anim Idle"));
  EXPECT_TRUE(log.Has("Add transition from entryState to Idle"));
  auto entry = Layer().GetEntryState().lock();
  ASSERT_EQ(entry->GetTransitionCount(), 1u);
  // Comparing the pointers shows that the transition leads to this very state object.
  EXPECT_EQ(entry->transitions[0]->targetState.lock(), state);
  EXPECT_FLOAT_EQ(entry->transitions[0]->exitTime, 0.75f);
  EXPECT_FLOAT_EQ(entry->transitions[0]->duration, 0.25f);

  // Without this the line logged for Idle would still be there, and the check that Walk logs none
  // would fail.
  log.Clear();
  EXPECT_NE(Call(controller, Both("Walk")), 0u);
  EXPECT_FALSE(log.Has("Add transition from entryState"));
  EXPECT_EQ(EntryTransitions(), 1u);

  // The same name again is refused and the layer keeps the first state.
  EXPECT_EQ(Call(controller, Both("Idle")), 0u);
  EXPECT_TRUE(log.Has("(AddState) DO NOT ADD SAME NAME STATE, NAME = Idle"));
  // The pointer is unchanged, so the refused call did not replace the first state.
  EXPECT_EQ(StateOf("Idle"), state);
}

TEST_F(StateBuilderApi, RefusedStateLeavesNoEntryTransitionBehind) {
  kelo::test::LogCapture log;
  // The name "Entry" is refused although the layer's list of states is empty. The transition must
  // not be made before the state is accepted, or it would be left with no state to lead to.
  EXPECT_EQ(Call(controller, Both("Entry")), 0u);
  EXPECT_EQ(EntryTransitions(), 0u);
  EXPECT_FALSE(log.Has("Add transition from entryState"));
  EXPECT_TRUE(Layer().states.empty());
  // The next accepted state gets it.
  const unsigned int idle = Call(controller, Both("Idle"));
  ASSERT_NE(idle, 0u);
  ASSERT_EQ(EntryTransitions(), 1u);
  EXPECT_EQ(Layer().GetEntryState().lock()->transitions[0]->targetState.lock()->uid, idle);
}

TEST_F(StateBuilderApi, TracksReadFrameMajorArrays) {
  // 2 bones over 3 frames: bone 1 of frame 2 is element 5, floats 15.. of translate, 20.. of rotate.
  const unsigned int twoBones = CreateBoneAnimPair(controller, tree, R"({"hip":{"index":0},"spine":{"index":1}})");
  StateArgs a;
  a.bonePair = twoBones;
  a.boneMap = R"({"hip":{"index":0},"spine":{"index":1}})";
  a.boneNum = 2;
  a.frameNum = 3;
  a.weightPair = weightPair;
  a.start = 10;
  a.end = 12;
  // Comes last because it reads the counts set above: 3 * 2 * 3 = 18, 3 * 2 * 4 = 24 and 3 * (12 -
  // 10 + 1) = 9.
  a.Fill();
  ASSERT_EQ(a.translate.size(), 18u);
  ASSERT_EQ(a.rotate.size(), 24u);
  ASSERT_EQ(a.expression.size(), 9u);
  ASSERT_NE(Call(controller, a), 0u);
  auto const& clip = *StateOf("Idle")->animation;
  auto* translate = TrackNamed<glm::vec3>(clip, "Idle_translate");
  auto* rotate = TrackNamed<glm::quat>(clip, "Idle_rotate");
  ASSERT_NE(translate, nullptr);
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(translate->endIndex, 1);
  // The key index is frame * boneNum + bone = 2 * 2 + 1 = 5. Its floats start at 5 * 3 = 15 and,
  // as the array is a ramp, hold 15, 16 and 17.
  EXPECT_EQ(translate->animData[2 * 2 + 1], glm::vec3(15, 16, 17));
  // The floats start at 5 * 4 = 20 in the order x, y, z, w, while the glm::quat constructor takes
  // w first; that is why 23 leads.
  EXPECT_EQ(rotate->animData[2 * 2 + 1], glm::quat(23, 20, 21, 22));  // w last in the array

  // Weights 10 to 12: blendshape 11 of frame 1 is float 4.
  auto* weightsTrack = TrackNamed<float>(clip, "Idle_expression");
  ASSERT_NE(weightsTrack, nullptr);
  EXPECT_EQ(weightsTrack->startIndex, 10);
  EXPECT_EQ(weightsTrack->endIndex, 12);
  // Weights are stored relative to startIndex, so weight 11 sits in column 1 and the float index
  // is 1 * 3 + 1 = 4.
  EXPECT_EQ(weightsTrack->animData[1 * 3 + (11 - 10)], 4.0f);
}

TEST_F(StateBuilderApi, RefusesWhatItCannotReadAndBuildsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each entry makes one change, or one related pair of changes, to valid arguments, so the
  // expected line can be tied to it. The map cases disagree with the pair, are empty or are null;
  // all three end in the same message.
  const struct {
    const char* what;
    std::function<void(StateArgs&)> change;
    const char* line;
  } cases[] = {
      {"translate one short", [](StateArgs& a) { a.translate.pop_back(); },
       "(CreateState) translate holds 17 floats but 18 are read"},
      {"rotate one short", [](StateArgs& a) { a.rotate.pop_back(); },
       "(CreateState) rotate holds 23 floats but 24 are read"},
      {"scale one short", [](StateArgs& a) { a.scale.pop_back(); },
       "(CreateState) scale holds 17 floats but 18 are read"},
      {"expression one short", [](StateArgs& a) { a.expression.pop_back(); },
       "(CreateState) expression holds 5 floats but 6 are read"},
      {"null translate", [](StateArgs& a) { a.nullTranslate = true; },
       "(CreateState) translate is null but 18 floats are read"},
      {"no frames", [](StateArgs& a) { a.frameNum = 0; }, "(CreateState) frameNum = 0 but at least 1 frame"},
      {"zero fps", [](StateArgs& a) { a.fps = 0.0f; }, "(CreateState) fps = 0 is not positive and finite"},
      {"NaN fps", [nan](StateArgs& a) { a.fps = nan; }, "(CreateState) fps = nan is not positive and finite"},
      {"infinite fps", [](StateArgs& a) { a.fps = std::numeric_limits<float>::infinity(); },
       "is not positive and finite"},
      {"last weight below the first", [](StateArgs& a) { a.start = 3; a.end = 2; },
       "(CreateState) _bsEndIndex = 2 is below _bsStartIndex = 3"},
      {"mismatching bone map", [](StateArgs& a) { a.boneMap = R"({"hip":{"index":1}})"; },
       "CheckIndexNameMap Failed!!! stop add state"},
      {"empty bone map", [](StateArgs& a) { a.boneMap = ""; }, "CheckIndexNameMap Failed!!! stop add state"},
      {"null bone map", [](StateArgs& a) { a.boneMap = nullptr; }, "CheckIndexNameMap Failed!!! stop add state"},
      {"no pair at all", [](StateArgs& a) { a.bonePair = 0; a.weightPair = 0; },
       "can not find bspair or bonespair, stop add state"},
      {"unknown layer", [](StateArgs& a) { a.layer = "none"; }, "(CreateState) can not find layer name=none"},
  };
  for (auto const& c : cases) {
    kelo::test::LogCapture log;
    // Arguments are built anew for each case, so one change does not carry over to the next. The
    // name can stay the same because a refused call adds no state.
    StateArgs a = Both();
    c.change(a);
    EXPECT_EQ(Call(controller, a), 0u) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what << "\n" << log.text();
    EXPECT_TRUE(Layer().states.empty()) << c.what;
    EXPECT_EQ(EntryTransitions(), 0u) << c.what;
  }
  // A handle that names a blendshape pair fails the bone-map check.
  kelo::test::LogCapture log;
  StateArgs a = Both();
  // The handle is a real one, but of the wrong kind for bones.
  a.bonePair = weightPair;
  EXPECT_EQ(Call(controller, a), 0u);
  EXPECT_TRUE(log.Has("CheckIndexNameMap Failed!!! stop add state"));
  // The arrays are null and the counts 0, yet the unknown controller is what gets reported, so
  // that lookup comes before the arrays are examined.
  EXPECT_EQ(CreateState(424242u, "base", "Idle", 1, 1.0f, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                        weightPair, 0, 0, nullptr, 0),
            0u);
  EXPECT_TRUE(log.Has("(CreateState) can not find animatorController UID=424242"));
}

TEST_F(StateBuilderApi, MissingPairsOrRangesLeaveTheirTracksOut) {
  kelo::test::LogCapture log;
  // Weights only: the bone map and bone arrays are not read.
  StateArgs weightsOnly = Both("Face");
  // A bone pair of 0 switches off everything about bones. The null map and the null, empty
  // translate would be refused if a pair were given.
  weightsOnly.bonePair = 0;
  weightsOnly.boneMap = nullptr;
  weightsOnly.translate.clear();
  weightsOnly.nullTranslate = true;
  ASSERT_NE(Call(controller, weightsOnly), 0u);
  EXPECT_EQ(TrackNames(*StateOf("Face")->animation), (std::vector<std::string>{"Face_expression"}));

  // Bones only: the expression array is not read.
  StateArgs bonesOnly = Both("Body");
  bonesOnly.weightPair = 0;
  // The weight range still asks for 6 floats, but with no weight pair an empty array is accepted.
  bonesOnly.expression.clear();
  ASSERT_NE(Call(controller, bonesOnly), 0u);
  EXPECT_EQ(TrackNames(*StateOf("Body")->animation),
            (std::vector<std::string>{"Body_rotate", "Body_scale", "Body_translate"}));

  // A pair whose range or bone count excludes its tracks still makes a state, with an empty clip.
  StateArgs empty = Both("Empty");
  empty.bonePair = 0;
  // The range -1 to 2 passes the order check, since the end is not below the start. It would need
  // 2 * 4 = 8 floats and the array holds 6, so success also shows that the array goes unchecked
  // when the start is negative.
  empty.start = -1;
  ASSERT_NE(Call(controller, empty), 0u);
  EXPECT_TRUE(StateOf("Empty")->animation->frameunits.empty());
  StateArgs noBones = Both("NoBones");
  noBones.weightPair = 0;
  // With no bones the map is not compared either: the same empty map is refused when there are 3
  // bones.
  noBones.boneNum = 0;
  noBones.boneMap = "";
  ASSERT_NE(Call(controller, noBones), 0u);
  EXPECT_TRUE(StateOf("NoBones")->animation->frameunits.empty());

  // A weight handle naming the bone pair: the clip refuses the track and the state is made.
  log.Clear();
  StateArgs crossed = Both("Crossed");
  crossed.weightPair = bones;
  crossed.bonePair = 0;
  ASSERT_NE(Call(controller, crossed), 0u);
  EXPECT_TRUE(log.Has("AddFramesDataWithPair(NodeTrees) Failed, FramesData error"));
  // This line is logged even though the clip turned the track down, so it does not prove that a
  // track exists.
  EXPECT_TRUE(log.Has("Add expression anim Crossed"));
  EXPECT_TRUE(StateOf("Crossed")->animation->frameunits.empty());
}

TEST_F(StateBuilderApi, ExternalLayerTakesNoState) {
  kelo::test::LogCapture log;
  // The layer is created from a weight pair and accepts no states. The refusal comes from adding
  // the state, after the arguments themselves were accepted.
  ASSERT_NE(CreateLayerExternal(controller, "live", 1.0f, 0, weightPair), 0u);
  StateArgs a = Both();
  a.layer = "live";
  EXPECT_EQ(Call(controller, a), 0u);
  EXPECT_TRUE(log.Has("(AddState) this Layer type is NOT StateMachine"));
  EXPECT_FALSE(log.Has("Add transition from entryState"));
}

// Mix units: the same arrays, the mixer's own pairs, and the first unit played at once.
class ClipMixUnitApi : public kelo::test::StateBuilderTest {
 protected:
  // The mixer needs pairs of its own, so a second pair is made for the same weights the
  // controller's pair uses.
  void SetUp() override {
    StateBuilderTest::SetUp();
    mixer = CreateClipMixer();
    mixerWeights = CreateBlendShapeAnimPairClipMixer(mixer, weights);
    ASSERT_NE(mixerWeights, 0u);
  }
  // The mixer goes first, while the weights its pair was made for have not yet been through the
  // base teardown.
  void TearDown() override {
    DeleteClipMixer(mixer);
    StateBuilderTest::TearDown();
  }
  // Builds a unit that drives weight 0 alone, with one key a frame, so the frame count is the
  // number of keys. At 4 fps, two keys make a clip of 0.5 seconds.
  unsigned int Unit(const char* name, unsigned int pair, std::vector<float> const& keys) {
    return CreateClipMixUnit(mixer, name, static_cast<int>(keys.size()), 4.0f, 1, 1, 0, 0, nullptr, 0, nullptr, 0,
                             nullptr, 0, nullptr, 0, pair, 0, 0, keys.data(), static_cast<int>(keys.size()));
  }
  // Looks the mixer up on each call, and at() throws if it is gone. Do not keep the reference past
  // DeleteClipMixer.
  animator::ClipMixer& Mixer() { return *animator::clipMixers().at(mixer); }

  unsigned int mixer = 0;
  unsigned int mixerWeights = 0;
};

TEST_F(ClipMixUnitApi, FirstUnitPlaysAtOnceAndLaterOnesWait) {
  kelo::test::LogCapture log;
  const unsigned int a = Unit("a", mixerWeights, {5, 6});
  ASSERT_NE(a, 0u);
  EXPECT_TRUE(log.Has("Set currentClipMixUnitUID " + std::to_string(a) + ", name a"));
  EXPECT_EQ(Mixer().currentClipMixUnitUID, a);
  auto unit = Mixer().GetClipMixUnitByName("a").lock();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->animation->name, "a_clip");
  EXPECT_EQ(TrackNames(*unit->animation), (std::vector<std::string>{"a_expression"}));
  EXPECT_EQ(UpdateClipMixer(mixer, 10.0, 0, false, 0, false), 1);
  // The start value of -1 is not one of the keys, so reading 5 shows that the weight was written.
  float w = -1.0f;
  EXPECT_EQ(CopyBlendShapeToMemory(weights, &w, 1), 1);
  EXPECT_EQ(w, 5.0f);

  log.Clear();
  const unsigned int b = Unit("b", mixerWeights, {7});
  ASSERT_NE(b, 0u);
  EXPECT_FALSE(log.Has("Set currentClipMixUnitUID"));
  EXPECT_EQ(Mixer().currentClipMixUnitUID, a);
  EXPECT_EQ(Unit("a", mixerWeights, {1}), 0u);
  EXPECT_TRUE(log.Has("(AddClipMixUnit) DO NOT ADD SAME NAME STATE, NAME = a"));

  // The controller's pair is not the mixer's; short arrays are refused as for states.
  EXPECT_EQ(Unit("c", weightPair, {1}), 0u);
  EXPECT_TRUE(log.Has("can not find bspair or bonespair, stop add state"));
  const float one = 1.0f;
  // Called directly because Unit takes the frame count from the keys and cannot express 2 frames
  // with 1 float.
  EXPECT_EQ(CreateClipMixUnit(mixer, "d", 2, 4.0f, 1, 1, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                              mixerWeights, 0, 0, &one, 1),
            0u);
  EXPECT_TRUE(log.Has("(CreateClipMixUnit) expression holds 1 floats but 2 are read"));
  EXPECT_EQ(Unit("e", 0, {1}), 0u);
  EXPECT_EQ(CreateClipMixUnit(777777u, "f", 1, 4.0f, 1, 1, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                              mixerWeights, 0, 0, &one, 1),
            0u);
  EXPECT_TRUE(log.Has("(CreateClipMixUnit) can not find clipMixers UID=777777"));
  // Just a and b were accepted; the refused calls left nothing behind.
  EXPECT_EQ(Mixer().clipMixUnits.size(), 2u);

  // Once the current unit is gone, the next unit plays.
  EXPECT_TRUE(DeleteClipMixUnit(mixer, "a"));
  // The unit b was already waiting, yet the newly created g becomes current.
  const unsigned int g = Unit("g", mixerWeights, {9});
  EXPECT_EQ(Mixer().currentClipMixUnitUID, g);
}

// Camera clips: four tracks per frame through a camera pair.
class CameraClipApi : public ClipMixUnitApi {
 protected:
  // One camera gets two pairs, one for the controller and one for the mixer, because neither
  // accepts the other's handle.
  void SetUp() override {
    ClipMixUnitApi::SetUp();
    const float init[] = {0, 0, 1, 0, 0, 0, 0, 1, 0, 60};
    camera = CreateCamera(init, 10);
    cameraPair = CreateCameraAnimPair(controller, camera);
    mixerCamera = CreateCameraAnimPairClipMixer(mixer, camera);
    ASSERT_NE(cameraPair, 0u);
    ASSERT_NE(mixerCamera, 0u);
  }
  // The camera is deleted after the mixer and the base fixture are torn down, so it outlasts the
  // pairs' users.
  void TearDown() override {
    ClipMixUnitApi::TearDown();
    DeleteCamera(camera);
  }
  unsigned int camera = 0;
  unsigned int cameraPair = 0;
  unsigned int mixerCamera = 0;
  // Two frames: position, look-at, up and fov.
  std::vector<float> position{0, 0, 5, 1, 0, 5}, lookat{0, 0, 0, 1, 0, 0}, up{0, 1, 0, 0, 1, 0}, fov{45, 50};
};

TEST_F(CameraClipApi, StateClipHoldsFourTracksFrameByFrame) {
  kelo::test::LogCapture log;
  // Longer arrays are read only as far as the frames go.
  std::vector<float> longer = position;
  longer.insert(longer.end(), {9, 9, 9});
  // The flags 7 and -1 check that a nonzero value other than 1 also counts as true, for looping
  // and for interpolation. Position is passed with 9 floats where 2 * 3 = 6 are read.
  const unsigned int cam = CreateState_Camera(controller, "base", "cam", 2, 30.0f, 7, -1, cameraPair, longer.data(),
                                              9, lookat.data(), 6, up.data(), 6, fov.data(), 2);
  ASSERT_NE(cam, 0u);
  EXPECT_TRUE(log.Has("Add camera anim cam"));
  EXPECT_TRUE(log.Has("Add transition from entryState to cam"));
  auto const& clip = *StateOf("cam")->animation;
  EXPECT_EQ(clip.name, "cam_clip");
  EXPECT_FLOAT_EQ(clip.animtime, 2.0f / 30.0f);
  EXPECT_TRUE(clip.isLoop);
  auto* p = TrackNamed<glm::vec3>(clip, "cam_camera_position");
  auto* l = TrackNamed<glm::vec3>(clip, "cam_lookat_position");
  auto* u = TrackNamed<glm::vec3>(clip, "cam_camera_up");
  auto* f = TrackNamed<float>(clip, "cam_camera_fov_orthsize");
  // Stops the test if a track is missing, before the pointers are followed below.
  ASSERT_TRUE(p && l && u && f);
  EXPECT_TRUE(p->internalLerp);
  // There are two keys and no (9, 9, 9), so the surplus floats did not become a third frame.
  EXPECT_EQ(p->animData, (std::vector<glm::vec3>{{0, 0, 5}, {1, 0, 5}}));
  EXPECT_EQ(l->animData, (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(u->animData, (std::vector<glm::vec3>{{0, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(f->animData, (std::vector<float>{45, 50}));
}

TEST_F(CameraClipApi, MixerUnitMovesTheCameraAndRefusalsBuildNothing) {
  kelo::test::LogCapture log;
  const unsigned int unit = CreateClipMixUnit_Camera(mixer, "cam", 2, 30.0f, 1, 1, 0, mixerCamera, position.data(), 6,
                                                     lookat.data(), 6, up.data(), 6, fov.data(), 2);
  ASSERT_NE(unit, 0u);
  EXPECT_EQ(Mixer().currentClipMixUnitUID, unit);
  EXPECT_EQ(UpdateClipMixer(mixer, 3.0, 0, false, 0, false), 1);
  float values[10] = {};
  EXPECT_EQ(CopyCameraToMemoryLookAt(camera, values, 10), 1);
  // Frame 0 of the arrays in the order position, look-at, up and fov. No separate play call is
  // needed because the first unit of a mixer becomes current.
  const float first[] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 45};
  EXPECT_TRUE(kelo::test::Near(values, first, 10));

  // The calls run while this array is being initialised, so all of them are done before the loop
  // starts and their lines share one capture. Short up passes 5 floats where 2 * 3 = 6 are read,
  // and null fov passes null with the correct length of 2.
  const struct {
    const char* what;
    unsigned int result;
    const char* line;
  } cases[] = {
      {"no pair", CreateState_Camera(controller, "base", "a", 2, 30.0f, 1, 1, 0, position.data(), 6, lookat.data(), 6,
                                     up.data(), 6, fov.data(), 2),
       "can not find camerapair, stop add state"},
      {"mixer pair on a controller",
       CreateState_Camera(controller, "base", "b", 2, 30.0f, 1, 1, mixerCamera, position.data(), 6, lookat.data(), 6,
                          up.data(), 6, fov.data(), 2),
       "can not find camerapair, stop add state"},
      {"short up", CreateState_Camera(controller, "base", "c", 2, 30.0f, 1, 1, cameraPair, position.data(), 6,
                                      lookat.data(), 6, up.data(), 5, fov.data(), 2),
       "(CreateState_Camera) cameraUp holds 5 floats but 6 are read"},
      {"null fov", CreateState_Camera(controller, "base", "d", 2, 30.0f, 1, 1, cameraPair, position.data(), 6,
                                      lookat.data(), 6, up.data(), 6, nullptr, 2),
       "(CreateState_Camera) cameraFovOrthsize is null but 2 floats are read"},
      {"no frames", CreateClipMixUnit_Camera(mixer, "e", 0, 30.0f, 1, 1, 0, mixerCamera, position.data(), 6,
                                             lookat.data(), 6, up.data(), 6, fov.data(), 2),
       "(CreateClipMixUnit_Camera) frameNum = 0"},
      {"unknown mixer", CreateClipMixUnit_Camera(55555u, "f", 2, 30.0f, 1, 1, 0, mixerCamera, position.data(), 6,
                                                 lookat.data(), 6, up.data(), 6, fov.data(), 2),
       "(CreateClipMixUnit_Camera) can not find clipMixers UID=55555"},
      {"unknown layer", CreateState_Camera(controller, "none", "g", 2, 30.0f, 1, 1, cameraPair, position.data(), 6,
                                           lookat.data(), 6, up.data(), 6, fov.data(), 2),
       "(CreateState_Camera) can not find layer name=none"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.result, 0u) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what;
  }
  EXPECT_TRUE(Layer().states.empty());
  // Just the unit made at the top is there. This has to be checked before the next call, which
  // adds another.
  EXPECT_EQ(Mixer().clipMixUnits.size(), 1u);

  // A pair of another kind: the clip refuses the tracks and the unit is still made.
  EXPECT_NE(CreateClipMixUnit_Camera(mixer, "h", 2, 30.0f, 1, 1, 0, mixerWeights, position.data(), 6, lookat.data(),
                                     6, up.data(), 6, fov.data(), 2),
            0u);
  EXPECT_TRUE(log.Has("AddFramesDataWithPair(BlendShape) Failed, FramesData error"));
}

}  // namespace
