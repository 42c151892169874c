// Each example item stopped at every point of its creation and first two frames (stop_sweep.h),
// the points where its budget is looked at: by its budget found spent there, as when its time
// runs out on a slow or busy machine (in its script, between its callbacks, or inside a native
// working for it), and by its next request for memory refused there, as at its memory limit (of
// the script heap, in its script or in the library's work for it, or for a native made for it);
// time run short where the library weighs a build against what is left; and its first frame
// stopped by the clock.
#include "core/kelo_context.h"
#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "tests/core/frame/stops/stop_sweep.h"

namespace kelo::test {
namespace {

class BudgetStopper : public Stopper {
 public:
  void Plan(uint64_t nth, uint32_t realm) override { PlanBudgetStop(nth, realm); }
  void Stop() override { PlanBudgetStop(0, 0); }
  bool Made() const override { return PlannedBudgetStopMade(); }
  uint64_t Points() const override { return BudgetLooks(); }
  const char* Line() const override { return kBudgetStopEnd; }
};

// At the same points: the realm's next request for memory after the look is refused.
class RequestRefuser : public Stopper {
 public:
  void Plan(uint64_t nth, uint32_t realm) override { PlanBudgetStop(nth, realm, &RefuseNext); }
  void Stop() override {
    PlanBudgetStop(0, 0);
    Memory().PlanRefusals(0);
  }
  bool Made() const override { return PlannedBudgetStopMade(); }
  uint64_t Points() const override { return BudgetLooks(); }

 private:
  static ScriptMemory& Memory() { return HeapStateOf(g_context.m_jscontext.get())->memory(); }
  static void RefuseNext(uint32_t realm) { Memory().PlanRefusals(1, 1, realm); }
};

// At the same library's asks for what is left of the budget (where it weighs a build against
// the time left: the trial's admission of a build, of a kept verdict, of a draw in a new state):
// only a millisecond is left there, so the build is refused for want of time, and the stop
// comes once that millisecond is gone, unless the item's work ends first.
class ShortOfTime : public Stopper {
 public:
  void Plan(uint64_t nth, uint32_t realm) override {
    PlanBudgetShortfall(nth, realm, std::chrono::milliseconds(1), BudgetPoints::kTimeLeftAsked);
  }
  void Stop() override { PlanBudgetStop(0, 0); }
  bool Made() const override { return PlannedBudgetStopMade(); }
  uint64_t Points() const override { return BudgetLooks(); }
  const char* Line() const override { return kBudgetStopEnd; }
  bool AlwaysStops() const override { return false; }
};

using Stops = StopSweep;

TEST_P(Stops, AStopAnywhereLeavesTheItemTheOtherItemAndTheFrameWhole) {
  BudgetStopper budget;
  RequestRefuser refuser;
  ShortOfTime short_of_time;
  switch (GetParam().stop) {
    case Stop::kBudget: Sweep(budget); break;
    case Stop::kRefusedRequest: Sweep(refuser); break;
    case Stop::kShortOfTime: Sweep(short_of_time); break;
    case Stop::kClock: ClockSweep(budget); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, Stops, ::testing::ValuesIn(StopCases()), StopCaseName);

}  // namespace
}  // namespace kelo::test
