/*
 * Checks Skeleton from both sides: the values it hands back, and the VKAI calls it makes on the
 * way. A test builds skeletons from bonemap text or a bone info array, runs operations, then
 * compares the library's call trace, the captured log or the output arguments with what is
 * expected. The trace is shared state that grows until VKAITEST_ClearTrace, so a test clears it
 * just before the calls it wants to compare. Handle lifetime is checked through the library's
 * live-handle queries and the traced delete calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "modules/avt_components/rigging/rigging_skeleton.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"
#include "tests/modules/avt_components/rigging/rigging_trace.h"

namespace {

using Controller::Rigging::Skeleton;
using Controller::Rigging::SkeletonBoneInfoArray;
using kelo::test::Chars;
using kelo::test::LogCapture;
using kelo::test::RiggingCalls;

// The whole sentence is matched, so counting its occurrences tells one warning per operation from
// two.
const std::string kNotInited = "human_skeleton hasn't been inited! Nothing happened.";

// Two bones: "arm" under "body".
const std::string kBonemap =
    R"({"body": {"index": 0, "parentname": "", "localpos": [0, 1, 0]},
        "arm": {"index": 1, "parentname": "body", "localpos": [2, 0, 0], "localrot": [0, 0, 0.6, 0.8]}})";

// Building also goes through the library, so tests that compare traces clear them after calling
// this.
std::shared_ptr<Skeleton> TwoBones() {
  auto s = std::make_shared<Skeleton>();
  s->InitFromBonemap(Chars(kBonemap));
  return s;
}

TEST(RiggingSkeleton, WithoutHandleEveryOperationWarnsOnceAndCallsNothing) {
  Skeleton none;
  Skeleton other;
  // These values are sentinels: the checks after the loop expect them unchanged, which shows that
  // a refused getter leaves its outputs alone.
  glm::vec3 t(7), d(7);
  glm::quat q(0.5f, 0.5f, 0.5f, 0.5f);
  std::vector<float> floats = {1, 2};
  std::vector<char> bytes = {'x'};
  const std::vector<std::function<void()>> operations = {
      [&] { none.SetRetargetConfig(bytes); },
      [&] { none.SetCollidConfig(bytes); },
      [&] { none.SolveArmCollision(); },
      [&] { none.SetBoneLocalTR("arm", t, q); },
      [&] { none.GetBoneLocalTR("arm", t, q); },
      [&] { none.SetLocalTRS(floats); },
      [&] { none.SetLocalTransform(floats); },
      [&] { none.GetLocalTransform(floats); },
      [&] { none.GetGlobalTransform(floats); },
      [&] { none.SetMocapRTS(floats); },
      [&] { none.GetMocapRTS(floats); },
      [&] { none.AdjustBindPoseAs(other); },
      [&] { none.RetargetFrom(other, false); },
      [&] { none.GetCurFootToBindFootDert(d); },
      [&] { none.TranslateRoot(t); },
      [&] { none.UpdateGlobalPose(); },
      [&] { none.ResetToBindPose(); },
      [&] { none.GetBonemap(bytes); },
      [&] { none.SaveBonemap("/nonexistent-dir/bonemap.json"); },
      [&] { EXPECT_EQ(none.GetBoneCount(), 0); },
      [&] { EXPECT_EQ(none.GetBoneName(0), ""); },
  };
  // Each operation gets its own log and an empty trace, so a double warning or a stray call is
  // pinned to the index in SCOPED_TRACE.
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    LogCapture log;
    VKAITEST_ClearTrace();
    operations[i]();
    EXPECT_EQ(kelo::test::Occurrences(log.text(), kNotInited), 1u) << log.text();
    // For AdjustBindPoseAs and RetargetFrom the source is uninitialised too. Getting only the
    // other message shows that the target is tested first and the call stops there.
    EXPECT_FALSE(log.Has("source_skeleton is invalid!"));
    EXPECT_TRUE(RiggingCalls().empty());
  }
  EXPECT_EQ(t, glm::vec3(7));
  EXPECT_EQ(d, glm::vec3(7));
  EXPECT_EQ(q, glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(floats, (std::vector<float>{1, 2}));
  EXPECT_EQ(bytes, std::vector<char>{'x'});
}

// The mirror case: the target has a handle and the source has none, so each of the two calls logs
// the source message and neither reaches the library.
TEST(RiggingSkeleton, UninitialisedSourceIsRefusedAfterTheTargetTest) {
  auto target = TwoBones();
  Skeleton source;
  LogCapture log;
  VKAITEST_ClearTrace();
  target->RetargetFrom(source, false);
  target->AdjustBindPoseAs(source);
  EXPECT_EQ(kelo::test::Occurrences(log.text(), "source_skeleton is invalid!"), 2u);
  EXPECT_FALSE(log.Has(kNotInited));
  EXPECT_TRUE(RiggingCalls().empty());
}

TEST(RiggingSkeleton, OperationsPassTheirArgumentsInOrder) {
  auto s = TwoBones();
  auto src = TwoBones();
  // Handle ids differ between runs, so the trace is rewritten with these names. Both skeletons
  // must keep their handles while the rows run, or the names would no longer match.
  const kelo::test::HandleNames names = {{s->Get(), "this"}, {src->Get(), "source"}};
  struct Row {
    std::function<void()> call;
    std::vector<std::string> expected;
  };
  std::vector<float> out;
  std::vector<char> bytes;
  glm::vec3 d(0);
  // Retarget takes the source handle first, while AdjustBindPose takes the target first. Sizes are
  // float or byte counts: two bones give 2 x 16 = 32 matrix floats or 2 x 8 = 16 TRS floats, and
  // "{}" is 2 bytes. SetLocalTransform is the row that makes two calls, since it refreshes the
  // global pose after writing. glm::quat takes w first but the record stores it last, so (0.8, 0,
  // 0, 0.6) is traced as 0 0 0.6 0.8.
  const std::vector<Row> rows = {
      {[&] { s->SolveArmCollision(); }, {"VKAI_HumanSkeletonSolveArmCollision(this,50,0)"}},
      {[&] { s->RetargetFrom(*src, false); }, {"VKAI_HumanSkeletonRetarget(source,this,0)"}},
      {[&] { s->RetargetFrom(*src, true); }, {"VKAI_HumanSkeletonRetarget(source,this,1)"}},
      {[&] { s->AdjustBindPoseAs(*src); }, {"VKAI_HumanSkeletonAdjustBindPose(this,source)"}},
      {[&] { s->TranslateRoot({1, 2, 3}); }, {"VKAI_HumanSkeletonTranslateRoot(this,1,2,3)"}},
      {[&] { s->SetLocalTransform(std::vector<float>(32, 0.0f)); },
       {"VKAI_HumanSkeletonSetLocalTransform(this,p,32)", "VKAI_HumanSkeletonUpdateGlobalPose(this)"}},
      {[&] { s->SetLocalTRS(std::vector<float>(16, 1.0f)); }, {"VKAI_HumanSkeletonSetLocalTRS(this,p,16)"}},
      {[&] { s->SetMocapRTS(std::vector<float>(16, 1.0f)); }, {"VKAI_HumanSkeletonSetMocapRTS(this,p,16)"}},
      {[&] { s->SetRetargetConfig(Chars("{}")); }, {"VKAI_HumanSkeletonSetRetargetConfig(this,2)"}},
      {[&] { s->SetCollidConfig(Chars("{\"a\":1}")); }, {"VKAI_HumanSkeletonSetCollidConfig(this,7)"}},
      {[&] { s->SetBoneLocalTR("arm", {1, 2, 3}, glm::quat(0.8f, 0, 0, 0.6f)); },
       {"VKAI_HumanSkeletonSetBoneTRS(0,this,arm,[1 2 3 0 0 0.6 0.8 1])"}},
      {[&] { s->GetCurFootToBindFootDert(d); }, {"VKAI_HumanSkeletonGetCurFootToBindFootDert(this,p,p,p)"}},
      {[&] { s->ResetToBindPose(); }, {"VKAI_HumanSkeletonResetToBind(this)"}},
      {[&] { s->GetGlobalTransform(out); }, {"VKAI_HumanSkeletonGetGlobalTransform(this,p)"}},
      {[&] { s->GetBonemap(bytes); }, {"VKAI_HumanSkeletonGetBonemap(this,p)"}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Drops the calls of the two initialisations and of the previous row.
    VKAITEST_ClearTrace();
    rows[i].call();
    EXPECT_EQ(RiggingCalls(names), rows[i].expected);
  }
}

TEST(RiggingSkeleton, BoneTRSRecordsPackAndUnpack) {
  auto s = TwoBones();
  s->SetBoneLocalTR("arm", {1, 2, 3}, glm::quat(0.8f, 0, 0, 0.6f));
  // Scale 1 goes as the eighth float, whatever the bone's scale was.
  const float* raw = VKAI_HumanSkeletonGetBoneTRS(0, s->Get(), "arm", 3);
  ASSERT_NE(raw, nullptr);
  // The record is translation, then rotation as x, y, z, w, then one scale.
  EXPECT_EQ(std::vector<float>(raw, raw + 8), (std::vector<float>{1, 2, 3, 0, 0, 0.6f, 0.8f, 1}));

  struct Row {
    glm::quat stored, read;
  };
  // Reading normalises the stored rotation: length 2 shrinks to the identity, and (0, 3, 0, 4) of
  // length 5 becomes (0, 0.6, 0, 0.8). A zero rotation has no direction to keep, so it reads as
  // the identity.
  for (const Row& row : {Row{glm::quat(2, 0, 0, 0), glm::quat(1, 0, 0, 0)},
                         Row{glm::quat(0, 0, 0, 0), glm::quat(1, 0, 0, 0)},
                         Row{glm::quat(0, 3, 0, 4), glm::quat(0, 0.6f, 0, 0.8f)}}) {
    const float record[8] = {4, 5, 6, row.stored.x, row.stored.y, row.stored.z, row.stored.w, 1};
    // Written straight through the library, so that rotations of other lengths reach the getter as
    // they are.
    ASSERT_EQ(VKAI_HumanSkeletonSetBoneTRS(0, s->Get(), "arm", 3, record), 1);
    glm::vec3 t(0);
    // Starts at zero, a distance of 1 from any expected rotation, so a getter that wrote nothing
    // would fail.
    glm::quat q(0, 0, 0, 0);
    s->GetBoneLocalTR("arm", t, q);
    EXPECT_EQ(t, glm::vec3(4, 5, 6));
    EXPECT_NEAR(glm::distance(glm::vec4(q.x, q.y, q.z, q.w), glm::vec4(row.read.x, row.read.y, row.read.z, row.read.w)),
                0.0f, 1e-6f);
  }

  // A bone the skeleton lacks: the library returns no record, and the outputs stay.
  LogCapture log;
  glm::vec3 t(9);
  glm::quat q(0.5f, 0.5f, 0.5f, 0.5f);
  s->GetBoneLocalTR("tail", t, q);
  EXPECT_EQ(t, glm::vec3(9));
  EXPECT_EQ(q, glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(log.Has("GetBoneLocalTR: the skeleton has no bone tail! Nothing happened."));
}

TEST(RiggingSkeleton, BoneInfoArrayBuildsASkeletonAndChecksSizes) {
  {
    // The inner scope destroys the skeleton and the array before the delete calls are counted
    // below.
    SkeletonBoneInfoArray info;
    VKAITEST_ClearTrace();
    // The child goes in before its parent, with index 1. The names read back further down follow
    // the index and not the order of adding.
    info.AddBone(1, "arm", "body", {0, 0, 0, 1}, {2, 0, 0}, {1, 1, 1});
    info.AddBone(0, "body", "", {0, 0, 0.6f, 0.8f}, {0, 1, 0}, {2, 2, 2});
    LogCapture log;
    // Three rotation values here and two translation values on the next line: each call logs and
    // adds nothing, so the trace holds two bones.
    info.AddBone(2, "leg", "body", {0, 0, 1}, {0, -1, 0}, {1, 1, 1});
    info.AddBone(2, "leg", "body", {0, 0, 0, 1}, {0, -1}, {1, 1, 1});
    EXPECT_EQ(kelo::test::Occurrences(log.text(), "needs 4 rotation, 3 translation and 3 scale values"), 2u) << log.text();
    EXPECT_EQ(RiggingCalls({{info.Get(), "info"}}),
              (std::vector<std::string>{
                  "VKAI_HumanSkeletonBoneInfoArrayAdd(info,1,arm,body,[0 0 0 1],[2 0 0],[1 1 1])",
                  "VKAI_HumanSkeletonBoneInfoArrayAdd(info,0,body,,[0 0 0.6 0.8],[0 1 0],[2 2 2])"}));
    Skeleton s;
    s.InitFromBoneInfoArray(info);
    ASSERT_NE(s.Get(), nullptr);
    EXPECT_EQ(s.GetBoneCount(), 2);
    EXPECT_EQ(s.GetBoneName(0), "body");
    EXPECT_EQ(s.GetBoneName(1), "arm");
    EXPECT_EQ(s.GetBoneName(2), "");
    const float* body = VKAI_HumanSkeletonGetBoneTRS(0, s.Get(), "body", 4);
    ASSERT_NE(body, nullptr);
    // The scale of 2 comes through as the eighth float, unlike SetBoneLocalTR, which writes 1.
    EXPECT_EQ(std::vector<float>(body, body + 8), (std::vector<float>{0, 1, 0, 0, 0, 0.6f, 0.8f, 2}));
  }
  // The skeleton does not take over the array it was built from: each object deletes its own
  // handle once.
  EXPECT_EQ(kelo::test::CountCalls("VKAI_DeleteHumanSkeletonBoneInfoArray"), 1);
  EXPECT_EQ(kelo::test::CountCalls("VKAI_DeleteHumanSkeleton"), 1);
}

TEST(RiggingSkeleton, InitReplacesTheHandleAndKeepsItOnNull) {
  const int live = VKAITEST_LiveHandleCount();
  {
    Skeleton s;
    s.InitFromBonemap(Chars(kBonemap));
    VKAI_HumanSkeleton* first = s.Get();
    ASSERT_NE(first, nullptr);
    s.InitFromBonemap(Chars(kBonemap));
    // A second init frees the handle it replaces, so raw pointers from Get() do not outlive it.
    EXPECT_FALSE(VKAITEST_IsLive(first));
    VKAI_HumanSkeleton* second = s.Get();

    LogCapture log;
    s.InitFromPtr(nullptr);
    EXPECT_TRUE(log.Has("skl_ptr can't be nullptr!"));
    s.InitFromPtr(second);  // its own handle: kept, not deleted
    EXPECT_EQ(s.Get(), second);
    EXPECT_TRUE(VKAITEST_IsLive(second));

    // A bonemap the library refuses leaves the skeleton uninitialised.
    s.InitFromBonemap(Chars("not a bonemap"));
    // Unlike InitFromPtr(nullptr), which keeps the current handle, a refused bonemap gives up the
    // old one as well.
    EXPECT_EQ(s.Get(), nullptr);
    EXPECT_FALSE(VKAITEST_IsLive(second));
  }
  EXPECT_EQ(VKAITEST_LiveHandleCount(), live);
}

TEST(RiggingSkeleton, OutputVectorsAreReplacedByWhatTheLibraryReports) {
  auto s = TwoBones();
  std::vector<float> rts(3, 9.0f);
  s->GetMocapRTS(rts);
  // The three old floats are gone, not appended to: two bones of eight floats. Rotation comes
  // first in this layout, so the arm's record starts at 8 and its translation at 12.
  ASSERT_EQ(rts.size(), 16u);
  // The rest pose, global: the arm's translation is the body's plus its own.
  EXPECT_EQ(std::vector<float>(rts.begin() + 12, rts.begin() + 15), (std::vector<float>{2, 1, 0}));
  std::vector<float> local, global;
  s->GetLocalTransform(local);
  s->GetGlobalTransform(global);
  EXPECT_EQ(local.size(), 32u);
  // The arm's matrix starts at float 16 and its translation at element 12 of that, hence 28; x is
  // the body's 0 plus the arm's 2.
  EXPECT_EQ(global[28], 2.0f);

  // A skeleton of no bones reports 0 floats: the outputs empty.
  SkeletonBoneInfoArray none;
  Skeleton empty;
  empty.InitFromBoneInfoArray(none);
  ASSERT_NE(empty.Get(), nullptr);
  // rts still holds the 16 floats read above, so an empty result shows that it was cleared.
  empty.GetMocapRTS(rts);
  EXPECT_TRUE(rts.empty());
}

TEST(RiggingSkeleton, BonemapRoundTripsAndSaves) {
  auto s = TwoBones();
  std::vector<char> bonemap;
  s->GetBonemap(bonemap);
  Skeleton copy;
  copy.InitFromBonemap(bonemap);
  ASSERT_EQ(copy.GetBoneCount(), 2);
  EXPECT_EQ(copy.GetBoneName(1), "arm");

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelo_rigging_skeleton_test";
  // Clears leftovers of an earlier run, since the next check needs the directory to be absent.
  std::filesystem::remove_all(dir);
  LogCapture log;
  const std::string missing = (dir / "no" / "bonemap.json").string();
  s->SaveBonemap(missing);
  EXPECT_TRUE(log.Has("Open " + missing + " failed!"));
  // Saving does not create parent directories; the caller must.
  EXPECT_FALSE(std::filesystem::exists(dir));

  std::filesystem::create_directories(dir);
  const std::string path = (dir / "bonemap.json").string();
  s->SaveBonemap(path);
  std::ifstream in(path, std::ios::binary);
  // The file holds the bytes of GetBonemap exactly, hence the binary read.
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bonemap);
  std::filesystem::remove_all(dir);
}

}  // namespace
