#include "support/new_refusals.h"

#include <execinfo.h>
#include <pthread.h>

#include <new>

#include "support/alloc_counter.h"

namespace {

struct Plan {
  bool on = false;
  pthread_t thread{};
  uint64_t countdown = 0;
  uint64_t run = 0;
  uint64_t refused = 0;
};
Plan g_plan;

// The library's executable segment, and the C++ runtime's: an allocation the runtime makes for a
// caller (a string's growth) is the caller's.
struct Range {
  uintptr_t begin = 0, end = 0;
  bool Holds(const void* at) const {
    const auto a = reinterpret_cast<uintptr_t>(at);
    return a >= begin && a < end;
  }
};
Range g_library, g_runtime, g_self;

bool Find(const void* code, Range& range) { return kelo::bench::ExecutableRange(code, range.begin, range.end); }

// Whether the allocation being made comes from the library's code: the caller of the replaced
// operator new (past this program's own frames), or the caller of the runtime's code that makes it.
bool FromLibrary() {
  void* frames[8];
  const int n = backtrace(frames, 8);
  int i = 0;
  while (i < n && g_self.Holds(frames[i])) ++i;
  for (; i < n; ++i) {
    if (g_library.Holds(frames[i])) return true;
    if (!g_runtime.Holds(frames[i])) return false;
  }
  return false;
}

bool Refused() {
  if (!g_plan.on || !pthread_equal(pthread_self(), g_plan.thread)) return false;
  g_plan.on = false;  // what the look below allocates is not counted
  bool refuse = false;
  if (FromLibrary()) {
    refuse = --g_plan.countdown == 0;
    if (refuse) {
      ++g_plan.refused;
      if (--g_plan.run != 0) g_plan.countdown = 1;
    }
  }
  g_plan.on = g_plan.countdown != 0;
  return refuse;
}

}  // namespace

bool kelo::test::WatchLibraryCode(const void* library_function) {
  void* frames[2];
  backtrace(frames, 2);  // its first call loads the unwinder, which allocates
  return Find(library_function, g_library) && Find(reinterpret_cast<const void*>(&std::get_new_handler), g_runtime) &&
         Find(reinterpret_cast<const void*>(&Refused), g_self);
}

void kelo::test::PlanNewRefusals(uint64_t nth, uint64_t run) {
  kelo::bench::SetNewRefusal(nullptr);
  g_plan = Plan{nth != 0, pthread_self(), nth, run == 0 ? 1 : run, 0};
  if (g_plan.on) kelo::bench::SetNewRefusal(Refused);
}

uint64_t kelo::test::PlannedNewRefusals() { return g_plan.refused; }
