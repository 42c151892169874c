// Each request an item's work makes of the script heap refused in turn (refusal_sweep.h), as at a
// limit: the item's own requests (an item at its memory limit), and every request of the call.
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "tests/core/frame/out_of_memory/refusal_sweep.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

class ScriptHeapRefuser : public Refuser {
 public:
  void Plan(uint64_t nth, uint64_t run, uint32_t realm) override { Memory().PlanRefusals(nth, run, realm); }
  void Stop() override { Memory().PlanRefusals(0); }
  uint64_t Refused() const override { return Memory().PlannedRefusals(); }

 private:
  static ScriptMemory& Memory() { return HeapStateOf(g_context.m_jscontext.get())->memory(); }
};

using ScriptHeapRefusals = RefusalSweep;

TEST_P(ScriptHeapRefusals, EveryRefusedRequestEndsItsCallAndLeavesNothing) {
  ScriptHeapRefuser refuser;
  Sweep(refuser);
}

// A creation asks for thousands of blocks (a realm's built-ins, the library's globals): its sweeps
// are shared out four ways.
INSTANTIATE_TEST_SUITE_P(Calls, ScriptHeapRefusals, ::testing::ValuesIn(SweepCases(4, true)), SweepCaseName);

}  // namespace
}  // namespace kelo::test
