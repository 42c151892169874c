// Version, log level and stage timers of the stand-in. Timers only keep their nesting depth:
// nothing in kelo reads their results.
#include <atomic>

#include "vivazur_base.h"

namespace {
std::atomic<int> g_log_level{2};
thread_local int t_timer_depth = 0;
}  // namespace

extern "C" {

const char* VKAI_Version(void) { return "vivazur-standin-1.0.0"; }

int VKAI_SetLogLevel(VKLOGLEVEL level) {
  g_log_level.store(level);
  return 1;
}

void VKAI_StackTimeProfileStart(const char* name) {
  if (name) ++t_timer_depth;
}

void VKAI_StackTimeProfileStop(const char* name) {
  if (name && t_timer_depth > 0) --t_timer_depth;
}

}  // extern "C"
