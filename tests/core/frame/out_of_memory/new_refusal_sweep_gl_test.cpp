// Each allocation the library's own C++ code makes for an item's work refused in turn
// (refusal_sweep.h), as when the C++ heap is out of memory: std::bad_alloc never crosses the C
// API or ends the process, and the host goes on.
#include "core/api/kelo_render_api.h"
#include "support/new_refusals.h"
#include "tests/core/frame/out_of_memory/refusal_sweep.h"

namespace kelo::test {
namespace {

class NewRefuser : public Refuser {
 public:
  void Plan(uint64_t nth, uint64_t run, uint32_t) override { PlanNewRefusals(nth, run); }
  void Stop() override { PlanNewRefusals(0); }
  uint64_t Refused() const override { return PlannedNewRefusals(); }
};

using NewRefusals = RefusalSweep;

TEST_P(NewRefusals, EveryRefusedAllocationEndsItsCallAndLeavesNothing) {
  ASSERT_TRUE(WatchLibraryCode(reinterpret_cast<const void*>(&vkRenderItemsEx2)));
  NewRefuser refuser;
  Sweep(refuser);
}

// The C++ heap serves every item alike: its allocations are refused whoever they are for.
INSTANTIATE_TEST_SUITE_P(Calls, NewRefusals, ::testing::ValuesIn(SweepCases(1, false)), SweepCaseName);

}  // namespace
}  // namespace kelo::test
