/*
 * Drives a Retargeter and checks it through the trace of library calls it causes, the warnings it
 * logs and the number of live library handles. Some settings go to the library at once, while bone
 * map, collision and gesture configurations wait until UpdateConifig applies them; the final
 * mirror is kept and used by the next SetRotationAndMirror. A frame then runs as update, rotation
 * and mirror, Process, and reading the result. The trace is shared by all objects, so a test
 * clears it right before the calls it wants to see.
 */
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/type_ptr.hpp>

#include "modules/avt_components/rigging/rigging_retargeter.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"
#include "tests/modules/avt_components/rigging/rigging_trace.h"

namespace {

using Controller::RiggingRetargeterBuffer;
using Controller::Rigging::Retargeter;
using Controller::Rigging::Skeleton;
using kelo::test::Chars;
using kelo::test::LogCapture;
using kelo::test::ReadFixture;
using kelo::test::RiggingBuffer;
using kelo::test::RiggingCalls;

// Compared as a part of the log, so its wording has to match what the retargeter writes.
const std::string kNotInited = "retargeter hasn't been inited! Nothing happened.";

// Passes six of the seven buffers. The two-hands gestures are not among them; a test that needs
// them hands them over through SetTwoHandsGestureConfig.
void Init(Retargeter& r, const RiggingRetargeterBuffer& b) {
  r.InitFromBuffers(b.config, b.internal_bonemap, b.internal_retarget_config, b.default_target_retarget_config,
                    b.default_target_mirror_info, b.default_target_twist_info);
}

// Reduces the trace to names in call order, for checks where the order counts and the arguments,
// with handles that differ from run to run, do not.
std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const auto& c : kelo::test::ReadTrace()) names.push_back(c.name);
  return names;
}

// The library retargeter of the last initialisation, as the trace writes it.
std::string LastRetargeter() {
  std::string handle;
  // Initialisation ends by switching collision off, and that call has the retargeter's handle as
  // the text before its first comma. A later match replaces an earlier one, so the latest handle
  // wins; without a match the result is empty.
  for (const auto& c : kelo::test::ReadTrace())
    if (c.name == "VKAI_HumanRetargeterSetUseCollision") handle = c.args.substr(0, c.args.find(','));
  return handle;
}

TEST(RiggingRetargeter, WithoutConfigNothingIsInitialisedAndEveryOperationWarns) {
  RiggingRetargeterBuffer buffer = RiggingBuffer();
  // An empty config is enough to keep initialisation from making a retargeter, although the other
  // buffers are filled.
  buffer.config.clear();
  LogCapture log;
  Retargeter r;
  Init(r, buffer);
  // Initialisation's own switch-off of collision is the first refusal.
  EXPECT_EQ(kelo::test::Occurrences(log.text(), kNotInited), 1u);
  // Preset values, so that a getter which cleared or filled its output in the refused state would
  // be noticed below.
  std::vector<float> a = {1}, b = {2};
  std::shared_ptr<Skeleton> copy;
  // The operations are stored as closures, so that one loop can hold them all to the same demand.
  // Those with a return value check it inside: false for the update and -1 for the follow mode.
  const std::vector<std::function<void()>> operations = {
      [&] { r.SetTargetUseCollision(true); },
      [&] { r.SetRetargetMapping(Chars("{}")); },
      [&] { r.SetTargetFollowMode(1); },
      [&] { r.SetTargetFixModeTransScale(1, 2, 3); },
      [&] { r.SetTargetTwistInfo(Chars("{}")); },
      [&] { r.SetTargetUseEulerLimits(true); },
      [&] { r.SetTargetEulerLimitConfig(Chars("{}")); },
      [&] { r.SetUseTargetMotion(true); },
      [&] { r.SetTargetMotionUseMotionController(true); },
      [&] { r.SetTargetMotionStartFromOrigin(true); },
      [&] { r.SetUseTwoHandsGesture(true); },
      [&] { r.SetTargetBonemap("{}", 5); },
      [&] { r.ClearTargetBoneMap(); },
      [&] { r.SetTargetCollisionConfig(Chars("{}")); },
      [&] { r.SetTwoHandsGestureConfig(Chars("{}")); },
      [&] { EXPECT_FALSE(r.UpdateConifig()); },
      [&] { r.SetRotationAndMirror(1, 1, true, true); },
      [&] { r.Process(1, 0, {}, {0, 0}, {0, 0, 0, 0}); },
      [&] { r.GetResultTargetLocalTransformArray(a); },
      [&] { r.GetResultTargetLocalRT(a, b); },
      [&] { r.Reset(); },
      [&] { EXPECT_EQ(r.GetTargetFollowMode(), -1); },
      [&] { r.CheckValidTrackIds({1}); },
      [&] { r.CopyInternalSkeleton(copy); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    // Log and trace are cleared for each operation, so the counts below belong to it alone.
    log.Clear();
    VKAITEST_ClearTrace();
    operations[i]();
    // Exactly one warning: an operation that warned twice, or passed its refusal on to another one
    // that warns too, would fail here.
    EXPECT_EQ(kelo::test::Occurrences(log.text(), kNotInited), 1u);
    EXPECT_TRUE(RiggingCalls().empty());
  }
  EXPECT_EQ(a, std::vector<float>{1});
  EXPECT_EQ(b, std::vector<float>{2});
  EXPECT_FALSE(copy);
  // The bone map offered with hash 5 was refused as a whole, so its hash was not stored either.
  EXPECT_EQ(r.GetTargetBonemapHashCode(), 0u);
  // The final mirror is a stored setting: no call, no warning.
  log.Clear();
  r.SetTargetFinalMirror(1);
  EXPECT_EQ(log.text(), "");
}

TEST(RiggingRetargeter, InitialisationCreatesAndReplacesBothHandles) {
  const RiggingRetargeterBuffer b = RiggingBuffer();
  // Handles are counted against this starting value, since other objects may hold some already.
  const int live = VKAITEST_LiveHandleCount();
  {
    Retargeter r;
    VKAITEST_ClearTrace();
    Init(r, b);
    const auto first = RiggingCalls();
    ASSERT_EQ(first.size(), 3u);
    // The trace records the buffers by their sizes, in the order of the parameters, so two swapped
    // buffers of different size would show.
    EXPECT_EQ(first[0], "VKAI_NewHumanRetargeterFromBuffers(" + std::to_string(b.config.size()) + "," +
                            std::to_string(b.internal_bonemap.size()) + "," +
                            std::to_string(b.internal_retarget_config.size()) + "," +
                            std::to_string(b.default_target_retarget_config.size()) + "," +
                            std::to_string(b.default_target_mirror_info.size()) + "," +
                            std::to_string(b.default_target_twist_info.size()) + ")");
    EXPECT_EQ(first[1], "VKAI_NewHumanRetargeterResult()");
    EXPECT_EQ(first[2].substr(0, first[2].find('(')), "VKAI_HumanRetargeterSetUseCollision");
    // Compared from the first comma on, which leaves out the handle: the 0 is collision switched
    // off.
    EXPECT_EQ(first[2].substr(first[2].find(',')), ",0)");
    // One handle for the retargeter and one for its result.
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 2);
    // 0 is the mode after initialisation, as opposed to the -1 given while there is no retargeter.
    EXPECT_EQ(r.GetTargetFollowMode(), 0);

    // A second initialisation deletes the old retargeter and result before making new ones.
    const std::string old = LastRetargeter();
    VKAITEST_ClearTrace();
    Init(r, b);
    // The two pairs are replaced one after the other: the old result is deleted after the new
    // retargeter exists, not together with the old retargeter.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"VKAI_DeleteHumanRetargeter", "VKAI_NewHumanRetargeterFromBuffers",
                                               "VKAI_DeleteHumanRetargeterResult", "VKAI_NewHumanRetargeterResult",
                                               "VKAI_HumanRetargeterSetUseCollision"}));
    // The deletion's whole argument is the handle, so this proves that the old retargeter went and
    // not the new one.
    EXPECT_EQ(kelo::test::ReadTrace()[0].args, old);
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 2);

    // Release frees both handles and puts the object back into the refusing state. It can be
    // initialised again afterwards, as the bundle shows.
    r.Release();
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
    LogCapture log;
    EXPECT_FALSE(r.UpdateConifig());
    EXPECT_TRUE(log.Has(kNotInited));

    // From one bundle holding the six buffers.
    const std::string bundle = "{\"config\": " + ReadFixture("rigging/config.json") +
                               ", \"internal_bonemap\": " + ReadFixture("rigging/internal_bonemap_A.json") + "}";
    // Two entries, the config and the internal bone map, are enough here to get both handles.
    r.InitFromBundle(Chars(bundle));
    EXPECT_EQ(r.GetTargetFollowMode(), 0);
    EXPECT_EQ(VKAITEST_LiveHandleCount(), live + 2);
  }
  // The object was still initialised when its scope ended, so this checks that the destructor
  // frees both handles without a call of Release.
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
}

TEST(RiggingRetargeter, ImmediateSettersPassStraightThrough) {
  Retargeter r;
  Init(r, RiggingBuffer());
  // A setter call with the one library call it must cause.
  struct Row {
    std::function<void()> call;
    std::string expected;  // after the retargeter's handle
  };
  // Texts are recorded by length: {"map":{}} has 10 characters, [] has 2 and [1] has 3. A list of
  // ids is written as p and its count, and booleans as 0 or 1.
  const std::vector<Row> rows = {
      {[&] { r.SetTargetUseCollision(true); }, "VKAI_HumanRetargeterSetUseCollision,1"},
      {[&] { r.SetRetargetMapping(Chars("{\"map\":{}}")); }, "VKAI_HumanRetargeterSetRetargetConfig,10"},
      {[&] { r.SetTargetFollowMode(2); }, "VKAI_HumanRetargeterSetFollowMode,2"},
      {[&] { r.SetTargetFixModeTransScale(0.5f, 1, 2); }, "VKAI_HumanRetargeterSetFixModeTransScale,0.5,1,2"},
      {[&] { r.SetTargetTwistInfo(Chars("[]")); }, "VKAI_HumanRetargeterSetTwistInfo,2"},
      {[&] { r.SetTargetUseEulerLimits(true); }, "VKAI_HumanRetargeterSetUseEulerLimits,1"},
      {[&] { r.SetTargetEulerLimitConfig(Chars("[1]")); }, "VKAI_HumanRetargeterSetEulerLimitConfig,3"},
      {[&] { r.SetUseTargetMotion(true); }, "VKAI_HumanRetargeterSetUseTargetMotion,1"},
      {[&] { r.SetTargetMotionUseMotionController(false); },
       "VKAI_HumanRetargeterSetTargetMotionUseMotionController,0"},
      {[&] { r.SetTargetMotionStartFromOrigin(true); }, "VKAI_HumanRetargeterSetTargetMotionStartFromOrigin,1"},
      {[&] { r.SetUseTwoHandsGesture(true); }, "VKAI_HumanRetargeterSetUseTwoHandsGesture,1"},
      {[&] { r.CheckValidTrackIds({4, 5}); }, "VKAI_HumanRetargeterCheckValidTrackIds,p,2"},
  };
  for (const Row& row : rows) {
    VKAITEST_ClearTrace();
    row.call();
    const auto trace = kelo::test::ReadTrace();
    // Exactly one call, without UpdateConifig: these settings take effect at once. The ASSERT also
    // guards the access to trace[0].
    ASSERT_EQ(trace.size(), 1u) << row.expected;
    const std::string& args = trace[0].args;
    // Joins the name and the arguments from the first comma on, which drops the handle:
    // SetFollowMode(handle,2) becomes SetFollowMode,2.
    EXPECT_EQ(trace[0].name + args.substr(args.find(',')), row.expected);
  }
  VKAITEST_ClearTrace();
  r.SetTargetFollowMode(2);
  EXPECT_EQ(r.GetTargetFollowMode(), 2);
}

TEST(RiggingRetargeter, RejectedPendingInputChangesNothing) {
  Retargeter r;
  Init(r, RiggingBuffer());
  const std::string bonemap = ReadFixture("rigging/avatar_bonemap.json");
  // Four inputs that must not become pending: a bone map with hash 0, an empty bone map, and two
  // empty configurations. The update then finds nothing to do and returns false.
  r.SetTargetBonemap(bonemap, 0);
  r.SetTargetBonemap("", 7);
  r.SetTargetCollisionConfig({});
  r.SetTwoHandsGestureConfig({});
  EXPECT_FALSE(r.UpdateConifig());

  // Accepted with the hash that came with the empty text above. Had that refusal stored the 7,
  // this call would be taken for a repetition and the update would return false.
  r.SetTargetBonemap(bonemap, 7);
  EXPECT_TRUE(r.UpdateConifig());
  r.SetTargetBonemap(bonemap, 7);  // the hash already stored
  EXPECT_FALSE(r.UpdateConifig());

  // The bone map with hash 8 is still waiting when it is cleared. Clearing has to drop the pending
  // work too, or the update below would send a map that is gone.
  r.SetTargetBonemap(bonemap, 8);
  r.ClearTargetBoneMap();
  EXPECT_EQ(r.GetTargetBonemapHashCode(), 0u);
  EXPECT_TRUE(r.GetTargetBonemapData().empty());
  EXPECT_FALSE(r.UpdateConifig());
}

TEST(RiggingRetargeter, UpdateConifigAppliesPendingConfigurationInOrder) {
  const RiggingRetargeterBuffer b = RiggingBuffer();
  Retargeter r;
  Init(r, b);
  // A collision configuration without a bone map only resets.
  r.SetTargetCollisionConfig(Chars("{\"default\": []}"));
  VKAITEST_ClearTrace();
  // The update counts as done and returns true, although it brought no more than the two resets.
  EXPECT_TRUE(r.UpdateConifig());
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"VKAI_ResetHumanRetargeter", "VKAI_ResetHumanRetargeterResult"}));

  const std::string bonemap = ReadFixture("rigging/avatar_bonemap.json");
  r.SetTargetBonemap(bonemap, 42);
  r.SetTwoHandsGestureConfig(b.default_target_twohands_gestures);
  VKAITEST_ClearTrace();
  EXPECT_TRUE(r.UpdateConifig());
  const auto trace = kelo::test::ReadTrace();
  // The resets come first, the bone map before the gestures and the collision configuration, and
  // collision is switched on just before its configuration is sent.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{
                             "VKAI_ResetHumanRetargeter", "VKAI_ResetHumanRetargeterResult",
                             "VKAI_HumanRetargeterSetTargetBonemap", "VKAI_HumanRetargeterSetTwoHandsGestureConfig",
                             "VKAI_HumanRetargeterSetUseCollision", "VKAI_HumanRetargeterSetCollisionConfig"}));
  ASSERT_EQ(trace.size(), 6u);
  // A reset has the handle as its sole argument, so it serves as the prefix for the calls that
  // follow.
  const std::string handle = trace[0].args;
  EXPECT_EQ(trace[2].args, handle + ",0," + std::to_string(bonemap.size()));
  EXPECT_EQ(trace[3].args, handle + "," + std::to_string(b.default_target_twohands_gestures.size()));
  EXPECT_EQ(trace[4].args, handle + ",1");
  // 15 is the length of {"default": []}, the text given before the first update. It was held back
  // then, not lost.
  EXPECT_EQ(trace[5].args, handle + ",15");
  EXPECT_EQ(r.GetTargetBonemapHashCode(), 42u);

  VKAITEST_ClearTrace();
  // The applied configurations are no longer pending, so a second update returns false and makes
  // no call.
  EXPECT_FALSE(r.UpdateConifig());
  EXPECT_TRUE(CallNames().empty());
}

TEST(RiggingRetargeter, RotationAndMirrorCombineHostAndHumanSettings) {
  Retargeter r;
  Init(r, RiggingBuffer());
  // The first five fields are the input, rotation and mirror the values that must reach the
  // library.
  struct Row {
    int mode, human;
    bool mirror_x, mirror_y;
    int final_mirror;
    int rotation, mirror;
  };
  // The rotation is human minus mode in quarter turns, modulo 4: mode 2 and human 1 give -1, so 3.
  // Mode 5 with human -1, both out of range, gives 0. Mirror 0 flips x, 1 y, 2 both and 3 none,
  // and the final mirror toggles the flips: y with final 2 leaves x, so 0, and x with final 0
  // cancels to 3.
  const Row rows[] = {
      {1, 0, false, false, 3, 3, 3}, {0, 1, true, false, 0, 1, 3},  {3, 3, false, false, 2, 0, 2},
      {5, -1, true, true, 3, 0, 2},  {2, 0, false, true, 1, 2, 3},  {0, 2, true, false, 3, 2, 0},
      {2, 1, false, false, 0, 3, 0}, {3, 0, false, true, 2, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << "," << row.human << "," << row.mirror_x << "," << row.mirror_y
                                    << " final " << row.final_mirror);
    // Has to come before SetRotationAndMirror, which combines the stored value with its own
    // arguments; by itself it sends nothing.
    r.SetTargetFinalMirror(row.final_mirror);
    VKAITEST_ClearTrace();
    r.SetRotationAndMirror(row.mode, row.human, row.mirror_x, row.mirror_y);
    const auto trace = kelo::test::ReadTrace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].name, "VKAI_HumanRetargeterSetCCWRot");
    EXPECT_EQ(trace[0].args.substr(trace[0].args.find(',') + 1), std::to_string(row.rotation));
    EXPECT_EQ(trace[1].name, "VKAI_HumanRetargeterSetMirrorType");
    EXPECT_EQ(trace[1].args.substr(trace[1].args.find(',') + 1), std::to_string(row.mirror));
  }
}

TEST(RiggingRetargeter, PointsTurnAndMirror) {
  struct Row {
    int rotation, mirror;
    glm::vec3 out;
  };
  // A quarter turn is counterclockwise about z, (x, y) to (-y, x), so rotation 1 takes (1, 2) to
  // (-2, 1). The unknown rotation 9 leaves the point as it is. z does not change in any row.
  const Row rotations[] = {{1, 3, {-2, 1, 3}}, {2, 3, {-1, -2, 3}}, {3, 3, {2, -1, 3}}, {0, 3, {1, 2, 3}},
                           {9, 3, {1, 2, 3}},  {0, 0, {-1, 2, 3}},  {0, 1, {1, -2, 3}}, {0, 2, {-1, -2, 3}}};
  for (const Row& row : rotations) {
    glm::vec3 p(1, 2, 3);
    Retargeter::RotatePoint(row.rotation, p);
    Retargeter::MirrorPoint(row.mirror, p);
    EXPECT_EQ(p, row.out) << row.rotation << " " << row.mirror;
  }
  glm::vec3 zero(0, 0, 0);
  Retargeter::MirrorPoint(0, zero);
  // Mirroring negates, so a zero becomes -0. An equality test could not tell, as -0 equals 0; the
  // sign bit does.
  EXPECT_TRUE(std::signbit(zero.x));

  // The last rotation and mirror sent: one quarter turn, mirror y.
  Retargeter r;
  Init(r, RiggingBuffer());
  // Turn first, then mirror: (1, 2, 3) becomes (-2, 1, 3) and then (-2, -1, 3). The other order
  // would give (2, 1, 3), so this point tells the two apart.
  r.SetRotationAndMirror(0, 1, false, true);
  glm::vec3 p(1, 2, 3);
  r.ProcessRotationAndMirror(p);
  EXPECT_EQ(p, glm::vec3(-2, -1, 3));
}

// The internal skeleton's rest pose as a mocap RTS array, with one bone's global rotation set.
std::vector<float> InternalPose(const std::string& bone, const glm::quat& rotation) {
  Skeleton internal;
  internal.InitFromBonemap(kelo::test::FixtureBytes("rigging/internal_bonemap_A.json"));
  std::vector<float> rts;
  internal.GetMocapRTS(rts);
  for (int i = 0; i < internal.GetBoneCount(); ++i) {
    // A name that matches no bone leaves the rest pose unchanged, without an error.
    if (internal.GetBoneName(i) != bone) continue;
    // A bone takes eight floats, so bone i starts at i * 8. The first four are its rotation as x,
    // y, z, w, while glm's constructor takes w first.
    float* rec = &rts[size_t(i) * 8];
    rec[0] = rotation.x, rec[1] = rotation.y, rec[2] = rotation.z, rec[3] = rotation.w;
  }
  return rts;
}

TEST(RiggingRetargeter, TrackedBodyRetargetsOntoTheAvatarBonemap) {
  // A human of the stand-in's scenario whose left arm turns a quarter about z.
  const glm::quat quarter_z(0.70710678f, 0, 0, 0.70710678f);
  // One frame with one human of track id 7. The turn has 0.7071 as both w and z, the half-angle
  // cosine and sine of 90 degrees.
  const nlohmann::json scenario = {
      {"kind", "human"},
      {"frames", {{{"humans", {{{"track_id", 7}, {"global_rts", InternalPose("LeftArm", quarter_z)}}}}}}}};
  const std::vector<uint8_t> bundle = kelo::test::Bytes(scenario);
  VKAI_HumanProcessor* human = VKAI_NewHumanProcessorFromBundleWithConfig(bundle.data(), int(bundle.size()), 0, 0);
  ASSERT_NE(human, nullptr);
  VKAI_HumanProcessorResult* result = VKAI_NewHumanProcessorResult();
  kelo::test::TaggedImage image;
  VKAI_ImageView* view = VKAI_NewImageView();
  VKAI_ImageViewInit(view, 3, image.width, image.height, 0, image.pixels.data(), image.width * 4, nullptr, 0,
                     nullptr, 0);
  ASSERT_EQ(VKAI_HumanProcessorProcess2Result(human, view, result), 1);
  int count = 0;
  const float* rts = VKAI_HumanProcessorGetDetectionGlobalRTSFromResult(result, 0, &count);
  // Copied into a vector of its own, as the pointer refers to data obtained from the result, and
  // Process takes the pose as a vector.
  const std::vector<float> tracked(rts, rts + count);
  const int track = VKAI_HumanProcessorGetTrackIdFromResult(result, 0);

  const RiggingRetargeterBuffer b = RiggingBuffer();
  Retargeter r;
  Init(r, b);
  r.SetTargetBonemap(ReadFixture("rigging/avatar_bonemap.json"), 1234);
  r.SetTwoHandsGestureConfig(b.default_target_twohands_gestures);
  r.SetTargetCollisionConfig(Chars("{\"default\": {}}"));
  // The preset 5 must vanish: once initialised, a getter without data empties its output, whereas
  // an uninitialised retargeter leaves it alone.
  std::vector<float> out = {5};
  r.GetResultTargetLocalTransformArray(out);
  EXPECT_TRUE(out.empty());  // nothing processed yet: the library reports 0 floats

  // The body driver's frame: pending configuration, rotation and mirror, the body, the result.
  ASSERT_TRUE(r.UpdateConifig());
  r.SetRotationAndMirror(0, 0, false, false);
  VKAITEST_ClearTrace();
  r.Process(1, track, tracked, {0, 0}, {0, 0, 0, 0});
  r.GetResultTargetLocalTransformArray(out);
  r.CheckValidTrackIds({track});
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"VKAI_HumanRetargeterProcess2Result",
                                                   "VKAI_HumanRetargeterGetTargetTransformArrayFromResult",
                                                   "VKAI_HumanRetargeterCheckValidTrackIds"}));
  const std::string process = kelo::test::ReadTrace()[0].args;
  // The body goes in as 24 bones of 8 floats, 192 in all, with track id 7. Pointers are written as
  // p, each followed by its length, so 2 and 4 belong to the two short lists.
  EXPECT_NE(process.find(",1,7,p," + std::to_string(24 * 8) + ",p,2,p,4,"), std::string::npos) << process;

  // One matrix per avatar bone, in the avatar's bone order: upperarm_l (bone 6) plays the left arm.
  ASSERT_EQ(out.size(), 12u * 16u);
  // Bone 6 starts at float 96. The matrix is stored by columns, so arm[0] and arm[1] are the
  // turned x and y axes and arm[3] the translation: x now points along y, and y along negative x.
  const glm::mat4 arm = glm::make_mat4(&out[6 * 16]);
  EXPECT_NEAR(glm::distance(glm::vec3(arm[0]), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(glm::vec3(arm[1]), glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(glm::vec3(arm[3]), glm::vec3(0.17f, 0.2f, 0)), 0.0f, 1e-6f);
  // Unmapped and unturned bones keep their rest pose.
  EXPECT_EQ(glm::make_mat4(&out[0]), glm::mat4(1));
  EXPECT_NEAR(glm::distance(glm::make_mat4(&out[8 * 16])[0], glm::vec4(1, 0, 0, 0)), 0.0f, 1e-6f);

  std::vector<float> rotations, translations;
  r.GetResultTargetLocalRT(rotations, translations);
  ASSERT_EQ(rotations.size(), 12u * 4u);
  ASSERT_EQ(translations.size(), 12u * 3u);
  // Four floats a bone in the order x, y, z, w, so index 26 is the z of bone 6. The rotation and
  // translation agree with the matrix read above.
  EXPECT_NEAR(rotations[6 * 4 + 2], quarter_z.z, 1e-5f);
  EXPECT_FLOAT_EQ(translations[6 * 3], 0.17f);

  std::shared_ptr<Skeleton> copy;
  r.CopyInternalSkeleton(copy);
  ASSERT_TRUE(copy && copy->Get());
  // The copy is the internal skeleton with its 24 bones, not the avatar's 12.
  EXPECT_EQ(copy->GetBoneCount(), 24);

  // A body of another size gives no result.
  r.Process(1, track, std::vector<float>(8, 0.0f), {0, 0}, {0, 0, 0, 0});
  r.GetResultTargetLocalTransformArray(out);
  EXPECT_TRUE(out.empty());

  // These handles were made by the test itself, so it deletes them; the retargeter frees its own
  // when it goes out of scope.
  VKAI_DeleteImageView(view);
  VKAI_DeleteHumanProcessorResult(result);
  VKAI_DeleteHumanProcessor(human);
}

}  // namespace
