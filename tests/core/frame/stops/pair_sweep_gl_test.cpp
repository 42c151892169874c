// Pairs of items in one frame, one stopped in its first frame or failing: every example and test
// filter stopped beside every other, both orders, on the item, full and bundle paths and both
// contexts, at every look its budget takes in that frame and at every ask of the time left there
// (counted once in an unstopped run of the pair; every few looks under the sanitizers, the first
// look of every other stage of its work among them); and each failing part of the filter chain (past the
// shader check's weight, not compiling, filling the chain's room) beside every example. The
// verdict comes from frames of the same host without the stop: a stopped frame is the frame whose
// item was stopped as the stage of its work the stop fell in began (each outermost callback or
// read of it, each draw of the filter chain it pays for: nothing of that stage or after it), or as
// the next began, for what the stage kept once its work was done; the frame stopped as its first
// stage begins is the frame that lists only the other item; the next frame is an unstopped run's
// (drawn after every few stops, each stage's first among them, and after every stop at an ask);
// one line names the stopped item. A failing part's frames are the other item's alone, with one
// line naming the failing item. The stopped item is made fresh for each run; the other is made
// once for the case where its frames are all alike, so that a run makes and draws no more than
// the stop needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/shader_trial_seam.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/global/passes/stopped_part.h"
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

constexpr int kW = 256, kH = 144;

constexpr Route kRoutes[] = {Route::kItem, Route::kFull, Route::kBundle};

// An example by its package, or a test item by its script.
struct Member {
  const char* name;
  std::string script;  // empty: the example of that name
  // Its frames follow the machine's clock (the crate falls by the time between frames): no run
  // repeats another's, so only the lines of a stop beside it are looked at.
  bool clocked = false;
  // Its scene's entities are drawn by the library after its callbacks from what its script set,
  // which a stop leaves as it stood (the README's rule): stopped inside a callback, its sprites may
  // stand where the stopped script had put them, so its stopped frame is looked at by its lines.
  bool drawn_from_its_script = false;
  // Its frames move on from frame to frame (the tint plays by its frame count): only a fresh one's
  // first frame is the same in every run.
  bool moves_on = false;
  // On the bundle path, which calls no OnUpdate to start its count of parts again, each frame's
  // part is a text of its own, whose program its GL storage keeps: only a fresh one's frames are
  // the same in every run there.
  bool new_text_each_bundle_frame = false;
};

const std::vector<Member>& Members() {
  static const std::vector<Member>& members = *new std::vector<Member>{
      {"beauty", ""},          {"makeup", ""},        {"face_edit", ""},
      {"invert", ""},          {"color_filter", ""},  {"animated_tint", "", false, false, true},
      {"physics_drop", "", true},
      {"sprite_scene", "", false, true},
      {"chain_parts", kChainParts, false, false, false, true},
      {"inserts_then_works", WorkingFilter("inserts_then_works", false)},
      {"works_then_inserts", WorkingFilter("works_then_inserts", true)},
  };
  return members;
}

const std::vector<Member>& FailingMembers() {
  static const std::vector<Member>& members = *new std::vector<Member>{
      {"past_the_checks_weight", HeavyChainPart()},
      {"not_compiling", kNotCompilingPart},
      {"filling_the_chains_room", RoomFillingPart()},
  };
  return members;
}

constexpr size_t kChainPartsMember = 8;  // the examples before it

// One case: a member stopped (or failing) beside another, in an order, on a path.
struct PairCase {
  size_t stopped;  // into Members(), or FailingMembers() when failing
  size_t other;    // into Members()
  bool failing;
  bool stopped_first;
  Route route;
};

std::vector<PairCase> Cases() {
  std::vector<PairCase> cases;
  for (Route route : kRoutes)
    for (bool first : {true, false}) {
      for (size_t s = 0; s < Members().size(); ++s)
        for (size_t o = 0; o < Members().size(); ++o)
          if (s != o) cases.push_back({s, o, false, first, route});
      // The bundle path runs no item without a RenderNonFace pass or a video filter, as the failing
      // items are: it says so in a line of its own, and draws nothing of them.
      if (route == Route::kBundle) continue;
      for (size_t f = 0; f < FailingMembers().size(); ++f)
        for (size_t o = 0; o <= kChainPartsMember; ++o) cases.push_back({f, o, true, first, route});
    }
  return cases;
}

// Each context's cases in this many tests, side by side under ctest: 15 to 35 seconds of one core
// each in the release tree, as long in the sanitizer tree.
constexpr int kShards = 48;
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer tree stops at every few looks and asks, the first look of every other stage among
// them, and draws the frame after each of those stops.
constexpr uint64_t kStride = 96;
constexpr uint64_t kNextFrameStride = 1;
constexpr size_t kStageStride = 2;
#else
// The release tree stops at every look and ask, and draws the frame after the stop at every few
// looks, the first look of each stage and the last among them, and at every ask.
constexpr uint64_t kStride = 1;
constexpr uint64_t kNextFrameStride = 8;
constexpr size_t kStageStride = 1;
#endif

// What a run plans for the stopped member's first frame: nothing (its looks, asks and stages
// counted), a stop at its nth look at its budget, a millisecond left at its nth ask of the time
// left, or a stop as its nth stage begins.
enum class Planned { kNothing, kAsksCounted, kLook, kAsk, kStage };
struct Plan {
  Planned what = Planned::kNothing;
  uint64_t n = 0;
};

std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t count = 0, first = a.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 1 && count++ == 0) first = i;
  if (first == a.size()) return {};
  const size_t p = first / 4 * 4;
  return "first at pixel " + std::to_string(p / 4) + ": " + std::to_string(a[p]) + " " + std::to_string(a[p + 1]) + " " +
         std::to_string(a[p + 2]) + " " + std::to_string(a[p + 3]) + " against " + std::to_string(b[p]) + " " +
         std::to_string(b[p + 1]) + " " + std::to_string(b[p + 2]) + " " + std::to_string(b[p + 3]) + ", " +
         std::to_string(count) + " channels differ; at the middle " + std::to_string(a[(72 * 256 + 200) * 4]) + " against " +
         std::to_string(b[(72 * 256 + 200) * 4]) + ", at the left " + std::to_string(a[(72 * 256 + 50) * 4]) +
         " against " + std::to_string(b[(72 * 256 + 50) * 4]);
}

::testing::AssertionResult Near(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const int d = MaxDifference(a, b);
  if (d <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "they differ by up to " << d;
}

::testing::AssertionResult NearOneOf(const std::vector<uint8_t>& a, const std::vector<std::vector<uint8_t>>& some) {
  int nearest = 256;
  for (const auto& b : some) nearest = std::min(nearest, MaxDifference(a, b));
  if (nearest <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "it differs from each by up to " << nearest;
}


struct Shard {
  GLVariant variant;
  int shard;
};

class PairSweep : public GLTestBase, public ::testing::WithParamInterface<Shard> {
 protected:
  PairSweep() : GLTestBase(GetParam().variant) {}
  void SetUp() override {
    GLTestBase::SetUp();
    StartFaceFrames(kW, kH, input_);
    if (HasFatalFailure()) return;
    for (const Member& m : Members()) packages_[m.name] = Package(m);
    for (const Member& m : FailingMembers()) packages_[m.name] = Package(m);
  }
  void TearDown() override {
    testing::PlanStageStop(0, 0);
    EndFaceFrames();
    GLTestBase::TearDown();
  }

  static std::vector<unsigned char> Package(const Member& m) {
    return m.script.empty() ? StoredExamplePackage(m.name) : PlainPackage({{"script.js", m.script}});
  }

  std::vector<uint8_t> Frame(Route route, const std::vector<int>& items) {
    return RenderOn(route, items, input_, kW, kH, ++frame_id_);
  }

  // A run of a fresh stopped member (the programs' builds tried before, so that every run has the
  // same looks) beside the other, the case's kept one where it has one, else fresh too: frames 1
  // to `frames`, the stopped member's first one planned as `plan` says, its stages counted.
  struct Run {
    std::vector<std::vector<uint8_t>> frames;
    uint64_t points = 0;  // its looks, or its asks, in its first frame
    uint64_t stages = 0, stopped_at = 0;
    std::vector<testing::StageLooks> stages_looked;
    size_t stop_lines = 0;
    size_t lines_naming_it = 0;  // the lines of its first frame that name the stopped item
    std::string log;
  };
  Run RunPair(const PairCase& c, bool with_stopped, Plan plan, int frames) {
    Run run;
    const Member& s = c.failing ? FailingMembers()[c.stopped] : Members()[c.stopped];
    const Member& o = Members()[c.other];
    const int other = kept_ ? kept_ : CreateItem(packages_[o.name]);
    const int stopped = with_stopped ? CreateItem(packages_[s.name]) : 0;
    EXPECT_GT(other, 0);
    std::vector<int> list = {other};
    if (with_stopped) {
      EXPECT_GT(stopped, 0);
      list.insert(c.stopped_first ? list.begin() : list.end(), stopped);
    }
    const uint32_t realm = with_stopped ? ItemRealmId(g_context.ItemAt(stopped).get()) : 0;
    for (int frame = 1; frame <= frames; ++frame) {
      LogCapture log(3);
      if (frame == 1 && realm) {
        testing::PlanStageStop(realm, plan.what == Planned::kStage ? plan.n : 0);
        switch (plan.what) {
          case Planned::kLook: PlanBudgetStop(plan.n, realm); break;
          case Planned::kAsksCounted:
          case Planned::kAsk:
            PlanBudgetShortfall(plan.what == Planned::kAsk ? plan.n : 0, realm, std::chrono::milliseconds(1),
                                BudgetPoints::kTimeLeftAsked);
            break;
          default: PlanBudgetStop(0, realm);
        }
      }
      run.frames.push_back(Frame(c.route, list));
      if (frame == 1 && realm) {
        run.points = BudgetLooks();
        PlanBudgetStop(0, 0);
        run.stages = testing::StagesBegun();
        run.stopped_at = testing::StageOfStop();
        for (uint64_t k = 1; k <= run.stages; ++k) run.stages_looked.push_back(testing::LooksOfStage(k));
        testing::PlanStageStop(0, 0);
        run.stop_lines = log.Count(kBudgetStopEnd);
        const std::string label = "item " + std::to_string(stopped);
        run.lines_naming_it = log.Count(label + ":") + log.Count(label + " (");
      }
      run.log += log.text();
    }
    if (other != kept_) vkDestroyItem(other);
    if (stopped) vkDestroyItem(stopped);
    g_context.DestroyPendingItems();
    return run;
  }

  void StoppedCase(const PairCase& c);
  // One stopped run against the frames of the host without the stop.
  struct Frames;
  void Judge(const Run& run, Frames& frames, const char* at);
  // The other member's frame alone on the case's path, the same in every run: the kept one's, or
  // a fresh one's first.
  std::vector<uint8_t> Alone(const PairCase& c) {
    if (kept_) {
      const std::vector<uint8_t> once = Frame(c.route, {kept_}), again = Frame(c.route, {kept_});
      EXPECT_TRUE(Near(once, again)) << "the other's frame alone is not the same twice";
      return once;
    }
    const std::pair<size_t, Route> key{c.other, c.route};
    auto found = alone_.find(key);
    if (found != alone_.end()) return found->second;
    PairCase alone = c;
    alone.failing = false;
    const Run once = RunPair(alone, false, {}, 1), again = RunPair(alone, false, {}, 1);
    if (!Members()[c.other].clocked) {
      EXPECT_TRUE(Near(once.frames[0], again.frames[0])) << "the other's frame alone is not the same twice";
    }
    return alone_.emplace(key, once.frames[0]).first->second;
  }
  std::map<std::pair<size_t, Route>, std::vector<uint8_t>> alone_;
  // A stopped case's other member, made once for the case where its frames are all alike (it never
  // follows the clock or moves on), so that each run makes only the stopped one; 0 where each run
  // makes it fresh.
  int kept_ = 0;
  size_t runs_ = 0, stopped_runs_ = 0;  // the runs planned at a look or an ask, and those stopped
  void FailingCase(const PairCase& c);

  std::vector<uint8_t> input_;
  std::map<std::string, std::vector<unsigned char>> packages_;
  int frame_id_ = 0;
};

// What the host draws without the stop: the pair unstopped, the other member alone, and the pair
// stopped as each stage of the stopped member begins.
struct PairSweep::Frames {
  PairSweep& sweep;
  const PairCase& c;
  const Run& unstopped;
  const std::vector<uint8_t> other_alone;
  bool steady;
  std::map<uint64_t, std::vector<uint8_t>> at_stage;
  const std::vector<uint8_t>& StoppedAtStage(uint64_t k) {
    auto found = at_stage.find(k);
    if (found == at_stage.end())
      found = at_stage.emplace(k, sweep.RunPair(c, true, {Planned::kStage, k}, 1).frames[0]).first;
    return found->second;
  }
};

void PairSweep::Judge(const Run& run, Frames& frames, const char* at) {
  const bool steady = frames.steady;
  ++runs_;
  if (run.stop_lines != 0) ++stopped_runs_;
  // Not stopped (past the last look of this run, or time short where nothing was refused and the
  // item's work ended within it), or stopped after its last stage (in the library's work for it
  // that ends the frame): nothing of it was left undone, and at most its stop's line says so.
  if (run.stopped_at == 0) {
    EXPECT_LE(run.stop_lines, 1u) << at << "\n" << run.log;
    EXPECT_EQ(run.lines_naming_it, run.stop_lines) << at << "\n" << run.log;
    if (steady) {
      EXPECT_TRUE(Near(run.frames[0], frames.unstopped.frames[0])) << at << ": no stage stopped, not the unstopped frame\n"
                                                                   << run.log;
    }
  } else {
    const bool chain = run.stopped_at <= run.stages_looked.size() && run.stages_looked[run.stopped_at - 1].chain_draw;
    EXPECT_EQ(run.stop_lines, 1u) << at << ": one line for the stop\n" << run.log;
    EXPECT_EQ(run.lines_naming_it, 1u) << at << ": no other line of the item in the frame of its stop\n" << run.log;
    // The frame without the stopped item; or, for what its callbacks kept once done, what the stop
    // leaves of its stage undone, or whole where its work was done: the frame stopped as that
    // stage began, or as the next one did.
    if (steady && !Members()[frames.c.stopped].drawn_from_its_script && !Near(run.frames[0], frames.other_alone) &&
        !Near(run.frames[0], frames.StoppedAtStage(run.stopped_at + 1))) {
      const std::vector<uint8_t>& begun = frames.StoppedAtStage(run.stopped_at);
      EXPECT_TRUE(Near(run.frames[0], begun))
          << at << ", in stage " << run.stopped_at << " of " << run.stages << (chain ? ", a draw of the chain" : ", a callback")
          << ": the stopped frame against the other's alone: " << MaxDifference(run.frames[0], frames.other_alone)
          << ", the frame stopped as that stage began against it: " << MaxDifference(begun, frames.other_alone) << "\n"
          << run.log << FirstDifference(run.frames[0], frames.other_alone)
          << "; unstopped: " << FirstDifference(frames.unstopped.frames[0], frames.other_alone);
    }
  }
  if (steady && run.frames.size() > 1) {
    EXPECT_TRUE(NearOneOf(run.frames[1], frames.unstopped.frames)) << at << ": the next frame is not an unstopped run's\n"
                                                                    << run.log;
  }
}

// The first look of each stage of the unstopped run (every kStageStride-th stage), where a stop
// takes that stage's part and all after it.
std::vector<uint64_t> StageFirsts(const std::vector<testing::StageLooks>& stages) {
  std::vector<uint64_t> firsts;
  for (size_t i = 0; i < stages.size(); i += kStageStride)
    if (stages[i].ended > stages[i].begun) firsts.push_back(stages[i].begun + 1);
  return firsts;
}

void PairSweep::StoppedCase(const PairCase& c) {
  const Member& o = Members()[c.other];
  struct Kept {
    int& item;
    ~Kept() {
      if (item) vkDestroyItem(item);
      g_context.DestroyPendingItems();
      item = 0;
    }
  } kept{kept_};
  if (!o.clocked && !o.moves_on && !(o.new_text_each_bundle_frame && c.route == Route::kBundle)) {
    kept_ = CreateItem(packages_[o.name]);
    ASSERT_GT(kept_, 0);
  }
  // The pair once as it comes (its builds tried), then counted: its asks of the time left, and
  // its looks and stages with the frames after.
  RunPair(c, true, {}, 1);
  const Run asks = RunPair(c, true, {Planned::kAsksCounted, 0}, 1);
  const Run unstopped = RunPair(c, true, {}, 3);
  EXPECT_GT(unstopped.points, 0u) << "its first frame looks at its budget nowhere";
  const bool steady = !Members()[c.stopped].clocked && !Members()[c.other].clocked;
  Frames frames{*this, c, unstopped, Alone(c), steady, {}};
  if (steady) {
    EXPECT_TRUE(Near(frames.StoppedAtStage(1), frames.other_alone))
        << "stopped as its first stage begins: not the other's alone";
  }
  for (const StopPoint& p : StopPoints(unstopped.points, kStride, kNextFrameStride, StageFirsts(unstopped.stages_looked))) {
    const std::string at = "stopped at look " + std::to_string(p.n) + " of " + std::to_string(unstopped.points);
    Judge(RunPair(c, true, {Planned::kLook, p.n}, p.next_frame ? 2 : 1), frames, at.c_str());
    if (HasFailure()) return;
  }
  for (const StopPoint& p : StopPoints(asks.points, kStride, 1)) {
    const std::string at = "a millisecond left at ask " + std::to_string(p.n) + " of " + std::to_string(asks.points);
    Judge(RunPair(c, true, {Planned::kAsk, p.n}, 2), frames, at.c_str());
    if (HasFailure()) return;
  }
}

void PairSweep::FailingCase(const PairCase& c) {
  const Run alone = RunPair(c, false, {}, 2);
  const Run run = RunPair(c, true, {}, 2);
  const std::string name = FailingMembers()[c.stopped].name;
  for (int frame = 0; frame < 2 && !Members()[c.other].clocked; ++frame) {
    EXPECT_TRUE(Near(run.frames[size_t(frame)], alone.frames[size_t(frame)])) << "frame " << frame + 1 << "\n" << run.log;
  }
  // One line a frame names the failing item, and no other line is there.
  EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n') - std::count(alone.log.begin(), alone.log.end(), '\n'), 2)
      << run.log;
  const size_t named = [&] {
    size_t n = 0;
    for (size_t at = run.log.find("(" + name + ")"); at != std::string::npos; at = run.log.find("(" + name + ")", at + 1))
      ++n;
    return n;
  }();
  EXPECT_EQ(named, 2u) << run.log;
}

TEST_P(PairSweep, AStopOrAFailureOfOneItemsPartTakesBackThatItemsPartAlone) {
  const std::vector<PairCase> cases = Cases();
  const auto start = std::chrono::steady_clock::now();
  for (size_t n = size_t(GetParam().shard); n < cases.size(); n += kShards) {
    const PairCase& c = cases[n];
    const Member& s = c.failing ? FailingMembers()[c.stopped] : Members()[c.stopped];
    SCOPED_TRACE("case " + std::to_string(n) + ": " + std::string(c.failing ? "failing " : "stopped ") + s.name +
                 (c.stopped_first ? " before " : " after ") + Members()[c.other].name + " on the " + RouteName(c.route) +
                 " path");
    if (c.failing)
      FailingCase(c);
    else
      StoppedCase(c);
    if (HasFailure()) return;
  }
  // A planned look stops the item wherever it falls; an ask may find its work done first.
  if (runs_ > 0) {
    EXPECT_GT(stopped_runs_, 0u) << stopped_runs_ << " of " << runs_ << " runs stopped";
  }
  RecordProperty("stopped_runs", std::to_string(stopped_runs_) + " of " + std::to_string(runs_));
  std::printf("%zu of %zu runs stopped in %.1f s\n", stopped_runs_, runs_,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

std::vector<Shard> Shards() {
  std::vector<Shard> shards;
  for (GLVariant v : {GLVariant::Compat33, GLVariant::Core33})
    for (int s = 0; s < kShards; ++s) shards.push_back({v, s});
  return shards;
}

INSTANTIATE_TEST_SUITE_P(Shards, PairSweep, ::testing::ValuesIn(Shards()), [](const auto& info) {
  return std::string(VariantName(info.param.variant)) + "_" + std::to_string(info.param.shard);
});

}  // namespace
}  // namespace kelo::test
