// A stop or a failure of one item's part takes back what that item put into the frame, and only
// that: the frame equals one of the same host that lists only the other items, with one line
// naming the item. Failing parts of the filter chain (past the shader check's weight, not
// compiling, filling the chain's room) beside an item whose part builds; a video filter that draws
// itself over the frame and then never returns, in chains of filters of every type; the makeup
// stopped at every look of its first frame beside the beauty, whose look it draws with.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/shader_trial_seam.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "support/example_package.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/frame/stops/stop_points.h"
#include "tests/core/frame/stops/stop_sweep.h"
#include "tests/core/frame/stops/take_back_items.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 36;

const auto kBothContexts = ::testing::Values(GLVariant::Compat33, GLVariant::Core33);
std::string ContextName(const ::testing::TestParamInfo<GLVariant>& info) { return VariantName(info.param); }

class TakeBack : public GLTestBase, public ::testing::WithParamInterface<GLVariant> {
 protected:
  TakeBack() : GLTestBase(GetParam()) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
    input_.assign(size_t(kW) * kH * 4, 100);
  }
  void TearDown() override {
    vkDestroyAllItems();
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }
  std::vector<uint8_t> Frame(Route route, const std::vector<int>& items) {
    return RenderOn(route, items, input_, kW, kH, ++frame_id_);
  }
  std::vector<uint8_t> input_;
  int frame_id_ = 0;
};

std::string Rgba(const std::vector<uint8_t>& frame) {
  return std::to_string(frame[0]) + " " + std::to_string(frame[1]) + " " + std::to_string(frame[2]) + " " +
         std::to_string(frame[3]);
}

// A part that builds, one that does not and how the failing part is inserted: each failing part
// beside B, before and after it.
struct FailingCase {
  const char* name;
  std::string failing;  // its script
  const char* line;     // what its one line says
};

using FailingParts = TakeBack;

TEST_P(FailingParts, APartThatDoesNotBuildIsTakenOutAloneWithOneLineNamingItsItem) {
  const FailingCase cases[] = {
      {"past_the_checks_weight", HeavyChainPart().c_str(), "does not build"},
      {"not_compiling", kNotCompilingPart, "does not build"},
      {"not_compiling_warp", kNotCompilingWarpPart, "does not build"},
      {"not_compiling_non_replace", kNotCompilingNonReplacePart, "does not build"},
      {"filling_the_chains_room", RoomFillingPart().c_str(), "refused"},
  };
  const int b = CreateItem({{"script.js", kBlueZeroingPart}});
  ASSERT_GT(b, 0);
  // The bundle path draws no chain of its own: an item's RenderNonFace does (the pair sweep's).
  for (Route route : {Route::kItem, Route::kFull}) {
    const std::vector<uint8_t> alone = Frame(route, {b});
    ASSERT_EQ(Rgba(alone), "100 100 0 100") << RouteName(route);
    for (const FailingCase& c : cases) {
      const int a = CreateItem({{"script.js", c.failing}});
      ASSERT_GT(a, 0) << c.name;
      for (const std::vector<int>& list : {std::vector<int>{a, b}, std::vector<int>{b, a}}) {
        SCOPED_TRACE(std::string(c.name) + (list[0] == a ? ", first" : ", second") + ", " + RouteName(route));
        // Twice: the first frame builds, the next finds what was built.
        for (int frame = 0; frame < 2; ++frame) {
          LogCapture log(3);
          const std::vector<uint8_t> out = Frame(route, list);
          EXPECT_LE(MaxDifference(out, alone), 1) << Rgba(out) << "\n" << log.text();
          const std::string label = "item " + std::to_string(a) + " (" + c.name + ")";
          EXPECT_EQ(log.Count(label), 1u) << log.text();
          EXPECT_EQ(log.Count(c.line), 1u) << log.text();
          EXPECT_EQ(log.Count("\n"), 1u) << "one line\n" << log.text();
        }
      }
      vkDestroyItem(a);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, FailingParts, kBothContexts, ContextName);


// Every type of filter: in the pass of mask 1 (type 1) or of mask 14 (the others, none among them).
constexpr int kFilterTypes[] = {1, 2, 4, 8, 0};

using StoppedFilter = TakeBack;

// The frame of a chain with the green filter, stopped once it drew (or before it drew), is the
// frame of the same chain without it, on every path; said in one line.
TEST_P(StoppedFilter, AVideoFilterStoppedAfterItDrewLeavesTheChainWithoutIt) {
  size_t stopped_frames = 0;
  for (Route route : {Route::kItem, Route::kFull, Route::kBundle})
    for (int type : kFilterTypes)
      for (bool drew : {true, false}) {
        const int invert = CreateItem({{"script.js", Inverter(type)}});
        const int half = CreateItem({{"script.js", HalfTone(type)}});
        const int stopped = CreateItem({{"script.js", drew ? GreenThenStopped(type) : StoppedBeforeDrawing(type)}});
        ASSERT_GT(invert * half * stopped, 0);
        // Its first call, whole: what it draws with is built.
        Frame(route, {stopped});
        const std::vector<std::vector<int>> chains = {
            {invert, stopped, half}, {stopped, invert}, {half, stopped}, {invert, half, stopped}};
        for (const std::vector<int>& chain : chains) {
          std::vector<int> without;
          for (int item : chain)
            if (item != stopped) without.push_back(item);
          SCOPED_TRACE(std::string(RouteName(route)) + " path, type " + std::to_string(type) +
                       (drew ? ", stopped after it drew" : ", stopped before it drew") + ", chain of " +
                       std::to_string(chain.size()));
          const std::vector<uint8_t> expected = Frame(route, without);
          LogCapture log(3);
          // Its budget 50 ms, the others' the default: its loop ends there.
          PlanBudgetShortfall(1, ItemRealmId(g_context.ItemAt(stopped).get()), std::chrono::milliseconds(50));
          const std::vector<uint8_t> out = Frame(route, chain);
          PlanBudgetStop(0, 0);
          EXPECT_LE(MaxDifference(out, expected), 1) << Rgba(out) << " where " << Rgba(expected) << " is\n"
                                                     << log.text();
          // A filter the pass never reaches (after one of type 2, a final one before the last) is not
          // stopped; one it reaches is, in one line.
          const size_t stops = log.Count(kBudgetStopEnd);
          EXPECT_LE(stops, 1u) << log.text();
          // The bundle path says once a frame of each filter of type 1 that it draws nothing of it.
          EXPECT_EQ(log.Count("\n") - log.Count("the bundle path draws nothing of it"), stops) << "one line\n"
                                                                                               << log.text();
          stopped_frames += stops;
        }
        vkDestroyItem(invert);
        vkDestroyItem(half);
        vkDestroyItem(stopped);
      }
  // Of the 4 chains of each type, path and kind, the pass reaches it in all 4 of type 8 and of
  // type 1 (none on the bundle path, which runs no pass of mask 1), in the 1 of type 2 and of none
  // where it comes first, and in the 2 of type 4 where it is the last: 12 a path, 8 on the bundle's.
  EXPECT_EQ(stopped_frames, 2u * (12u + 12u + 8u)) << "frames with a stop";
}

INSTANTIATE_TEST_SUITE_P(Contexts, StoppedFilter, kBothContexts, ContextName);


constexpr int kFaceW = 256, kFaceH = 144;

class FacePair : public GLTestBase, public ::testing::WithParamInterface<GLVariant> {
 protected:
  FacePair() : GLTestBase(GetParam()) {}
  void SetUp() override {
    GLTestBase::SetUp();
    StartFaceFrames(kFaceW, kFaceH, input_);
  }
  void TearDown() override {
    EndFaceFrames();
    GLTestBase::TearDown();
  }
  std::vector<uint8_t> Frame(const std::vector<int>& items) {
    return RenderOn(Route::kItem, items, input_, kFaceW, kFaceH, ++frame_id_);
  }
  std::vector<uint8_t> input_;
  int frame_id_ = 0;
};

using MakeupStopped = FacePair;

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kLookStride = 12;  // and the last two
constexpr uint64_t kNextFrameStride = 1;
#else
constexpr uint64_t kLookStride = 1;
// The next frame after every few stops at a look, and after the last; after each stop at an ask.
constexpr uint64_t kNextFrameStride = 8;
#endif

// The makeup draws the frame's chain with the beauty's look in it (its skin smoothing, whitening
// and reddening) in its one callback of the frame. Stopped at each look its budget takes in its
// first frame (counted once), and with a millisecond left at each ask of the time left there, as
// in a fresh process (every build tried anew) beside a beauty that has drawn before: the frame is
// the beauty's alone where the stop falls before its callback ended, and what that callback drew
// (the pair's unstopped frame) where it falls after, in the library's work for it; never another.
// One line says the stop, and the next frame is the unstopped one.
TEST_P(MakeupStopped, TheBeautysLookStaysInTheFrameOfTheMakeupsStop) {
  const std::vector<unsigned char> makeup_package = StoredExamplePackage("makeup");
  // One beauty beside every makeup: its frames are all alike.
  const int beauty = CreateItem(StoredExamplePackage("beauty"));
  ASSERT_GT(beauty, 0);
  const std::vector<uint8_t> beauty_alone = Frame({beauty});
  ASSERT_GT(MaxDifference(beauty_alone, input_), 8) << "the beauty draws nothing";
  for (bool makeup_first : {false, true})
    for (BudgetPoints points : {BudgetPoints::kLooks, BudgetPoints::kTimeLeftAsked}) {
      const bool looks = points == BudgetPoints::kLooks;
      // Its first frame planned so: stopped at the nth point (0: counted), and the next frame.
      struct Run {
        std::vector<uint8_t> first, next;
        uint64_t points = 0;
        size_t stop_lines = 0, lines = 0;
        std::string log;
      };
      auto run = [&](uint64_t nth, bool next) {
        Run r;
        testing::ForgetShaderTrialVerdicts();
        const int makeup = CreateItem(makeup_package);
        EXPECT_GT(makeup, 0);
        const std::vector<int> list = makeup_first ? std::vector<int>{makeup, beauty} : std::vector<int>{beauty, makeup};
        const uint32_t realm = ItemRealmId(g_context.ItemAt(makeup).get());
        {
          LogCapture log(3);
          if (looks)
            PlanBudgetStop(nth, realm);
          else
            PlanBudgetShortfall(nth, realm, std::chrono::milliseconds(1), points);
          r.first = Frame(list);
          r.points = BudgetLooks();
          PlanBudgetStop(0, 0);
          r.stop_lines = log.Count(kBudgetStopEnd);
          r.lines = log.Count("\n");
          r.log = log.text();
        }
        if (next) r.next = Frame(list);
        vkDestroyItem(makeup);
        g_context.DestroyPendingItems();
        return r;
      };
      const Run unstopped = run(0, true);
      ASSERT_GT(MaxDifference(unstopped.first, beauty_alone), 8) << "the makeup draws nothing";
      EXPECT_LE(MaxDifference(unstopped.next, unstopped.first), 1) << "the pair's frames are not alike";
      ASSERT_GT(unstopped.points, 0u);
      size_t alone = 0, drawn = 0;
      for (const StopPoint& p : StopPoints(unstopped.points, kLookStride, looks ? kNextFrameStride : 1)) {
        const uint64_t n = p.n;
        SCOPED_TRACE(std::string(looks ? "stopped at look " : "a millisecond left at ask ") + std::to_string(n) + " of " +
                     std::to_string(unstopped.points) + ", the makeup listed " + (makeup_first ? "first" : "second"));
        const Run r = run(n, p.next_frame);
        if (!r.next.empty()) {
          EXPECT_LE(MaxDifference(r.next, unstopped.first), 1) << "the next frame";
        }
        if (r.stop_lines == 0) {
          // Past this run's last look, or time short where its work ended within it.
          EXPECT_LE(MaxDifference(r.first, unstopped.first), 1) << r.log;
          continue;
        }
        EXPECT_EQ(r.stop_lines, 1u) << r.log;
        EXPECT_EQ(r.lines, 1u) << "one line\n" << r.log;
        if (MaxDifference(r.first, unstopped.first) <= 1) {
          ++drawn;
        } else {
          EXPECT_LE(MaxDifference(r.first, beauty_alone), 1) << r.log;
          ++alone;
        }
        if (::testing::Test::HasFailure()) return;
      }
      // Its first frame's looks reach into its callback and past it: stops fall on both sides.
      if (looks) {
        EXPECT_GT(alone, 0u) << "the makeup was never stopped before its callback ended";
        EXPECT_GT(drawn, 0u) << "the makeup was never stopped after its callback ended";
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, MakeupStopped, kBothContexts, ContextName);

}  // namespace
}  // namespace kelo::test
