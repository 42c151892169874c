/*
 * Takes a BVH input processor along its whole path: an internal skeleton first, then a BVH header
 * that builds the source skeleton, then a mapping that ties the two, then motion frames whose
 * retargeted pose is read back. The local fixture struct does the first step and enables the
 * processor, and several tests add the header and mapping of a small two-bone arm. Results are
 * judged by the processor's public fields, the captured log and the trace of skeleton library
 * calls, where handles are shown as readable names. The trace accumulates, so it is cleared right
 * before the calls a test compares. A new header drops the earlier mapping, so the order header,
 * mapping, frame has to be kept every time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "modules/avt_components/rigging/bvh_input_processor.h"
#include "modules/avt_components/rigging/bvh_parser/bvh_parser.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"
#include "tests/modules/avt_components/rigging/rigging_trace.h"

namespace {

using Controller::Rigging::BVHInputProcessor;
using Controller::Rigging::Skeleton;
using kelo::test::Chars;
using kelo::test::FixtureBytes;
using kelo::test::LogCapture;
using kelo::test::RiggingCalls;

// A root of six channels, a child of three rotations and the child's End Site.
const std::string kArm =
    "HIERARCHY\nROOT Root\n{\n OFFSET 1 2 3\n CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
    "Yrotation\n JOINT Fore\n {\n  OFFSET 0 -5 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n  End Site\n  {\n"
    "   OFFSET 0 -1 0\n  }\n }\n}\n";
const std::string kArmMapping = R"({"map": {"Root": "Hips", "Fore": "LeftArm"}})";

// These texts are matched against the log literally, so their spelling has to follow the
// processor's own messages exactly.
const std::string kNotEnabled = "RiggingBVHInputProcesor hasn't been enabled!";
const std::string kNotReady = "BVHInputProcesor::Process source_skeleton/internal_skeleton hasn't been inited!";
// The 9 is the channel count of kArm, six for Root plus three for Fore, so this text fits frames
// fed to that header and no header of another size.
const std::string kWrongSize = "BVHInputProcesor::Process motion_frame' size must be 9, return the previous pose as default!";

struct Processor : BVHInputProcessor {
  Processor() {
    // The internal skeleton has to exist before any header is set, because SetSourceSkeleton
    // refuses without one.
    SetInternalSkeleton(FixtureBytes("rigging/internal_bonemap_A.json"),
                        FixtureBytes("rigging/internal_retarget_config.json"));
    enabled = true;
  }
  // Header and mapping as the avatar C API sets them.
  void Configure(const std::string& header, const std::string& mapping) {
    EXPECT_TRUE(SetSourceSkeleton(Chars(header)));
    EXPECT_TRUE(SetSourceRetargetMapping(Chars(mapping)));
  }
  std::vector<float> Results() {
    std::vector<float> out;
    GetResults(out);
    return out;
  }
  // The source pose record of a bone as the skeleton received it.
  std::vector<float> SourceRecord(const std::string& bone) {
    // A record is eight floats: translation in 0 to 2, rotation as an x, y, z, w quaternion in 3
    // to 6, and a scale in 7. A null result becomes an empty vector, so a missing bone shows up as
    // a size mismatch in ExpectRecord and not as a null read.
    const float* p = VKAI_HumanSkeletonGetBoneTRS(0, source_skeleton->Get(), bone.data(), int(bone.size()));
    return p ? std::vector<float>(p, p + 8) : std::vector<float>{};
  }
  // Dereferences both skeletons, so a header must have been accepted first. Call it again after
  // each new header, since that replaces the source skeleton and with it the handle.
  kelo::test::HandleNames Names() const {
    return {{source_skeleton->Get(), "source"}, {internal_skeleton->Get(), "internal"}};
  }
};

// Joins the channel values in joint order, Root's six and then Fore's three, which is the layout a
// kArm frame must have.
std::vector<float> Frame(std::vector<float> root, std::vector<float> fore) {
  root.insert(root.end(), fore.begin(), fore.end());
  return root;
}

void ExpectRecord(const std::vector<float>& expected, const std::vector<float>& actual) {
  // The size check returns from this helper before the loop could index past the shorter vector;
  // the calling test still goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "float " << i;
}

TEST(BVHInputProcessor, RefusesUntilSetUp) {
  // Uses the plain base class, as the fixture struct would already have set an internal skeleton
  // and enabled the processor.
  BVHInputProcessor p;
  LogCapture log;
  EXPECT_FALSE(p.SetSourceSkeleton(Chars(kArm)));
  EXPECT_TRUE(log.Has("SetSourceSkeleton: before call this api, you must call SetInternalSkeleton first!"));
  // The missing internal skeleton is noticed before the header text is parsed at all.
  EXPECT_FALSE(log.Has("Parsing hierarchy"));
  EXPECT_FALSE(p.SetSourceRetargetMapping(Chars(kArmMapping)));
  EXPECT_TRUE(log.Has("SetSourceRetargetMapping: before call this api"));
  EXPECT_FALSE(p.source_skeleton);

  // Starts with stale values to show that GetResults empties the vector when no pose exists yet,
  // instead of leaving it alone.
  std::vector<float> out = {1, 2, 3};
  p.GetResults(out);
  EXPECT_TRUE(out.empty());
  p.FeedMotionFrame(std::vector<float>(9, 0.0f));
  EXPECT_TRUE(log.Has(kNotEnabled));
  // The enabled flag is checked before the skeletons: the same frame was refused above as not
  // enabled and is now refused as not ready.
  p.enabled = true;
  p.FeedMotionFrame(std::vector<float>(9, 0.0f));
  EXPECT_TRUE(log.Has(kNotReady));

  // A header without a mapping, and a new header after one: frames wait for the mapping.
  Processor q;
  ASSERT_TRUE(q.SetSourceSkeleton(Chars(kArm)));
  // The log still holds the not-ready line caused by p, which would satisfy the next check by
  // itself.
  log.Clear();
  q.FeedMotionFrame(std::vector<float>(9, 0.0f));
  EXPECT_TRUE(log.Has(kNotReady));
  ASSERT_TRUE(q.SetSourceRetargetMapping(Chars(kArmMapping)));
  q.FeedMotionFrame(std::vector<float>(9, 0.0f));
  // The internal skeleton has 24 bones of eight floats each, so a pose is 192 floats.
  EXPECT_EQ(q.Results().size(), 24u * 8u);
  // Even the same header again builds a source skeleton that has no mapping yet, so the ready flag
  // falls back to false.
  ASSERT_TRUE(q.SetSourceSkeleton(Chars(kArm)));
  EXPECT_FALSE(q.source_mapping_ready);
  log.Clear();
  q.FeedMotionFrame(std::vector<float>(9, 0.0f));
  EXPECT_TRUE(log.Has(kNotReady));
  EXPECT_EQ(q.Results().size(), 24u * 8u);  // the last pose stays

  // Disabling only refuses frames.
  q.SetSourceRetargetMapping(Chars(kArmMapping));
  q.enabled = false;
  log.Clear();
  q.FeedMotionFrame(std::vector<float>(9, 0.0f));
  EXPECT_TRUE(log.Has(kNotEnabled));
  EXPECT_EQ(q.Results().size(), 24u * 8u);
}

TEST(BVHInputProcessor, HeaderBuildsOneBonePerChannelJoint) {
  Processor p;
  VKAITEST_ClearTrace();
  ASSERT_TRUE(p.SetSourceSkeleton(Chars(kArm)));
  EXPECT_EQ(p.frame_size, 9);
  // Three joints are parsed, but the End Site has no channels and so gets no bone, which leaves
  // two.
  EXPECT_EQ(p.bvh.joints().size(), 3u);
  ASSERT_TRUE(p.source_skeleton && p.source_skeleton->Get());
  EXPECT_EQ(p.source_skeleton->GetBoneCount(), 2);
  EXPECT_EQ(p.source_skeleton->GetBoneName(1), "Fore");
  EXPECT_FALSE(p.source_mapping_ready);
  const auto calls = RiggingCalls();
  // The entries at 1 and 2 are indexed below, so a shorter trace has to stop the test here.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_NE(calls[1].find(",0,Root,,[0 0 0 1],[1 2 3],[1 1 1])"), std::string::npos) << calls[1];
  EXPECT_NE(calls[2].find(",1,Fore,Root,[0 0 0 1],[0 -5 0],[1 1 1])"), std::string::npos) << calls[2];

  // The mapping goes to the source skeleton, whose bind pose then follows the internal one.
  VKAITEST_ClearTrace();
  ASSERT_TRUE(p.SetSourceRetargetMapping(Chars(kArmMapping)));
  // The mapping must reach the source skeleton before its bind pose is adjusted, and the trace
  // pins that order.
  EXPECT_EQ(RiggingCalls(p.Names()),
            (std::vector<std::string>{"VKAI_HumanSkeletonSetRetargetConfig(source," +
                                          std::to_string(kArmMapping.size()) + ")",
                                      "VKAI_HumanSkeletonAdjustBindPose(source,internal)"}));
  EXPECT_TRUE(p.source_mapping_ready);
}

TEST(BVHInputProcessor, FrameBecomesTheSourcePoseAndIsRetargeted) {
  Processor p;
  p.Configure(kArm, kArmMapping);
  VKAITEST_ClearTrace();
  p.FeedMotionFrame(Frame({10, 20, 30, 0, 0, 0}, {90, 0, 0}));
  // The 16 is two bones of eight floats. The local pose has to be set and the global pose updated
  // before retargeting, and the mocap values are read last, from the internal skeleton.
  EXPECT_EQ(RiggingCalls(p.Names()),
            (std::vector<std::string>{"VKAI_HumanSkeletonSetLocalTRS(source,p,16)",
                                      "VKAI_HumanSkeletonUpdateGlobalPose(source)",
                                      "VKAI_HumanSkeletonRetarget(source,internal,0)",
                                      "VKAI_HumanSkeletonGetMocapRTS(internal,p)"}));
  // Position channels replace the offset; rotation-only joints keep theirs.
  ExpectRecord({10, 20, 30, 0, 0, 0, 1, 1}, p.SourceRecord("Root"));
  // A turn of 90 degrees about Z is the quaternion (0, 0, sin 45, cos 45), and both of those
  // values are 0.7071.
  const float h = 0.70710678f;
  ExpectRecord({0, -5, 0, 0, 0, h, h, 1}, p.SourceRecord("Fore"));

  // Rotations compose in channel order, the first outermost.
  p.FeedMotionFrame(Frame({0, 0, 0, 90, 90, 0}, {0, 0, 0}));
  ExpectRecord({0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1}, p.SourceRecord("Root"));

  // The internal bone of the mapped role now holds the source rotation; the results hold its pose.
  const float* arm = VKAI_HumanSkeletonGetBoneTRS(0, p.internal_skeleton->Get(), "Hips", 4);
  ASSERT_NE(arm, nullptr);
  ExpectRecord({0.5f, 0.5f, 0.5f, 0.5f}, std::vector<float>(arm + 3, arm + 7));
  std::vector<float> expected;
  p.internal_skeleton->GetMocapRTS(expected);
  // Deliberately longer than a pose and filled with -1, so that leftover elements would make the
  // comparison fail.
  std::vector<float> out(500, -1.0f);
  p.GetResults(out);
  EXPECT_EQ(out, expected);
}

TEST(BVHInputProcessor, UnusableFrameRetargetsTheCurrentSourcePose) {
  Processor p;
  p.Configure(kArm, kArmMapping);
  p.FeedMotionFrame(Frame({0, 0, 0, 30, 0, 0}, {0, 0, 0}));
  const std::vector<float> first = p.Results();

  // The source skeleton's pose moves without a frame: an unusable frame retargets that pose.
  std::vector<float> moved = {0, 0, 0, 0, 0, 0.6f, 0.8f, 1, 0, -5, 0, 0, 0, 0, 1, 1};
  p.source_skeleton->SetLocalTRS(moved);
  p.source_skeleton->UpdateGlobalPose();
  // The order matters to the check below: the first three have a wrong count (8, 10 and 0 where 9
  // is needed), and the last two have the right count but hold a NaN or an infinity.
  const std::vector<std::vector<float>> unusable = {
      std::vector<float>(8, 0.0f), std::vector<float>(10, 0.0f), {},
      Frame({0, 0, 0, std::nanf(""), 0, 0}, {0, 0, 0}), Frame({0, 0, 0, 0, 0, 0}, {INFINITY, 0, 0})};
  for (size_t i = 0; i < unusable.size(); ++i) {
    SCOPED_TRACE(i);
    LogCapture log;
    VKAITEST_ClearTrace();
    p.FeedMotionFrame(unusable[i]);
    EXPECT_TRUE(log.Has(i < 3 ? kWrongSize
                              : "BVHInputProcesor::Process motion_frame holds a value that isn't finite, return "
                                "the previous pose as default!"))
        << log.text();
    // Neither SetLocalTRS nor UpdateGlobalPose appears, so the frame's values never reach the
    // source skeleton.
    EXPECT_EQ(RiggingCalls(p.Names()), (std::vector<std::string>{"VKAI_HumanSkeletonRetarget(source,internal,0)",
                                                                  "VKAI_HumanSkeletonGetMocapRTS(internal,p)"}));
    std::vector<float> pose = p.SourceRecord("Root");
    const std::vector<float> fore = p.SourceRecord("Fore");
    pose.insert(pose.end(), fore.begin(), fore.end());
    ExpectRecord(moved, pose);
    const std::vector<float> now = p.Results();
    ASSERT_EQ(now.size(), first.size());
    // The first pose came from a Root turn of 30 degrees, while 0.6 and 0.8 in moved are a turn of
    // about 73.7 degrees. The results differ because the current source pose is retargeted again,
    // not because a stored result is returned.
    EXPECT_NE(now, first);
  }
}

TEST(BVHInputProcessor, RefusedHeaderKeepsTheWorkingOne) {
  Processor p;
  p.Configure(kArm, kArmMapping);
  // Kept as a plain address for comparison; the processor goes on owning the skeleton.
  Skeleton* source = p.source_skeleton.get();
  const std::vector<std::string> refused = {
      "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 1 Xrot }",
      // Parses, but a joint with channels under one without names a parent that has no bone.
      "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 JOINT b { OFFSET 0 1 0 CHANNELS 1 Xrotation } }",
  };
  for (const std::string& header : refused) {
    LogCapture log;
    EXPECT_FALSE(p.SetSourceSkeleton(Chars(header)));
    EXPECT_TRUE(log.Has("Nothing happened!")) << log.text();
    // The second header parses to two joints and one channel. Had its parse result been stored
    // before the bones were built, these fields would now read 1 and 2 instead of 9 and 3.
    EXPECT_EQ(p.frame_size, 9);
    EXPECT_EQ(p.bvh.joints().size(), 3u);
    EXPECT_EQ(p.source_skeleton.get(), source);
    EXPECT_TRUE(p.source_mapping_ready);
  }
  LogCapture log;
  // Works without sending the mapping again, since the refused headers left the ready flag set.
  p.FeedMotionFrame(Frame({1, 2, 3, 0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(log.Has(kNotReady));
  ExpectRecord({1, 2, 3, 0, 0, 0, 1, 1}, p.SourceRecord("Root"));
}

TEST(BVHInputProcessor, HeaderWithoutChannelsTakesEmptyFrames) {
  Processor p;
  p.Configure("HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 End Site { OFFSET 0 1 0 } }", "{}");
  EXPECT_EQ(p.frame_size, 0);
  EXPECT_EQ(p.source_skeleton->GetBoneCount(), 0);
  VKAITEST_ClearTrace();
  // An empty frame has the required count of zero, so it is applied as a normal frame and
  // SetLocalTRS is still called, with no data.
  p.FeedMotionFrame({});
  EXPECT_EQ(RiggingCalls(p.Names())[0], "VKAI_HumanSkeletonSetLocalTRS(source,0,0)");
}

TEST(BVHInputProcessor, InternalSkeletonFromBonemapOrAdopted) {
  BVHInputProcessor p;
  VKAITEST_ClearTrace();
  p.SetInternalSkeleton(FixtureBytes("rigging/internal_bonemap_A.json"), Chars(R"({"map": {}})"));
  const auto calls = RiggingCalls({{p.internal_skeleton->Get(), "internal"}});
  ASSERT_EQ(calls.size(), 2u);
  // Just the function name is compared here, without its arguments.
  EXPECT_EQ(calls[0].substr(0, calls[0].find('(')), "VKAI_NewHumanSkeletonFromBonemap");
  EXPECT_EQ(calls[1], "VKAI_HumanSkeletonSetRetargetConfig(internal,11)");
  EXPECT_EQ(p.internal_skeleton->GetBoneCount(), 24);

  auto own = std::make_shared<Skeleton>();
  p.SetInternalSkeleton(own);
  // This overload keeps the caller's own object, so both pointers share one skeleton and no copy
  // is made.
  EXPECT_EQ(p.internal_skeleton, own);
}

TEST(BVHInputProcessor, BodyFixtureDrivesTheInternalSkeleton) {
  Processor p;
  p.Configure(kelo::test::ReadFixture("bvh/body.bvh"), kelo::test::ReadFixture("bvh/body_mapping.json"));
  EXPECT_EQ(p.frame_size, 75);
  // The two numbers fit a root of six channels and 23 joints of three: 6 + 69 = 75.
  EXPECT_EQ(p.source_skeleton->GetBoneCount(), 24);
  std::vector<float> previous;
  for (uint32_t f = 0; f < p.bvh.num_frames(); ++f) {
    std::vector<float> frame;
    // The frame is rebuilt by joining the joints' values in parse order. Indexing by f needs an
    // entry per frame from every joint, including an empty one where a joint has no channels.
    for (const auto& joint : p.bvh.joints()) {
      const auto& values = joint->channel_data()[f];
      frame.insert(frame.end(), values.begin(), values.end());
    }
    p.FeedMotionFrame(frame);
    const std::vector<float> results = p.Results();
    ASSERT_EQ(results.size(), 24u * 8u);
    // The first frame is compared with an empty vector; each later one must change the pose.
    EXPECT_NE(results, previous) << "frame " << f;
    previous = results;
  }
  // The internal hips hold the BVH root's last rotation (the same bone through the mapping).
  const float* hips = VKAI_HumanSkeletonGetBoneTRS(0, p.internal_skeleton->Get(), "Hips", 4);
  const std::vector<float> root = p.SourceRecord("hip");
  ASSERT_NE(hips, nullptr);
  ExpectRecord(std::vector<float>(root.begin() + 3, root.begin() + 7), std::vector<float>(hips + 3, hips + 7));
}

// One thread reads while another feeds. The reader may see no pose yet or a complete one of 192
// floats, but no size in between; the values themselves are not compared.
TEST(BVHInputProcessor, ResultsAreReadWhileFramesArrive) {
  Processor p;
  p.Configure(kArm, kArmMapping);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    std::vector<float> out;
    while (!done) {
      p.GetResults(out);
      if (!out.empty() && out.size() != 24u * 8u) ++torn;
    }
  });
  for (int i = 0; i < 300; ++i) p.FeedMotionFrame(Frame({0, 0, 0, float(i), 0, 0}, {0, float(i), 0}));
  // Has to come before the join, because the reader loops until it sees the flag.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
