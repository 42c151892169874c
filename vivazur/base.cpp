// Version, log level, stage timers with their pool, frame-time profiling switches and the
// library-wide settings of the stand-in.
#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin.h"
#include "vivazur_base.h"
#include "utils/thread_owned.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both log-level setters write this one value; being atomic, it needs no lock.
std::atomic<int> g_log_level{2};

struct Timer {
  std::string name;
  int count = 0;
  double total_ms = 0, min_ms = 0, max_ms = 0;
};

// Timers by first use; names stay valid until the pool releases its memory.
struct Pool {
  // Guards timers and index together, because a position stored in index must exist in timers.
  std::mutex mutex;
  // A deque, because push_back leaves existing elements in place: a name pointer already handed
  // out survives the adding of new timers.
  std::deque<Timer> timers;
  std::unordered_map<std::string, size_t> index;

  void Add(const std::string& name, double ms) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = index.find(name);
    if (it == index.end()) {
      it = index.emplace(name, timers.size()).first;
      timers.push_back(Timer{name});
    }
    Timer& t = timers[it->second];
    // count is still the number before this measurement, so 0 makes the first value both minimum
    // and maximum. After 5 ms and 3 ms: min 3, max 5, total 8, count 2.
    t.min_ms = t.count ? std::min(t.min_ms, ms) : ms;
    t.max_ms = t.count ? std::max(t.max_ms, ms) : ms;
    t.total_ms += ms;
    ++t.count;
  }

  // Runs f on timer i under the lock, or returns fail for an index out of range. fail has the
  // result type of f, so both returns deduce the same type and callers can pass nullptr or 0.0f. f
  // must not call back into the pool, since the mutex is not recursive.
  template <typename F>
  auto With(int i, F f, decltype(f(std::declval<const Timer&>())) fail) {
    std::lock_guard<std::mutex> lock(mutex);
    if (i < 0 || size_t(i) >= timers.size()) return fail;
    return f(timers[size_t(i)]);
  }
};

// Never deleted, so a thread that stops a timer during process exit still finds the pool.
Pool& P() {
  static Pool* p = new Pool;
  return *p;
}

// Open timers of this thread; entries past t_depth are kept so their names reuse their storage.
KELO_THREAD_OWNED(thread_local std::vector<std::pair<std::string, Clock::time_point>> t_stack;)
thread_local size_t t_depth = 0;

void Start(const char* name) {
  if (!name) return;
  if (t_depth == t_stack.size()) t_stack.emplace_back();
  auto& entry = t_stack[t_depth++];
  entry.first.assign(name);
  // The clock is read last, which keeps the name copy out of the measured time.
  entry.second = Clock::now();
}

// Stops the innermost timer of that name; a stop without its start is ignored.
void Stop(const char* name) {
  if (!name) return;
  for (size_t i = t_depth; i-- > 0;) {
    if (t_stack[i].first != name) continue;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t_stack[i].second).count();
    P().Add(t_stack[i].first, ms);
    // Closes this timer and drops those opened inside it without recording them: after starts of
    // "load" and "parse", stopping "load" sets the depth back to 0 and "parse" leaves no
    // measurement.
    t_depth = i;
    return;
  }
}

}  // namespace

extern "C" {

const char* VKAI_Version(void) { return "vivazur-standin-1.0.0"; }

int VKAI_SetLogLevel(VKLOGLEVEL level) {
  vz::Trace("VKAI_SetLogLevel", level);
  g_log_level.store(level);
  return 1;
}

void VKAI_VLogSetLevel(int level) {
  vz::Trace("VKAI_VLogSetLevel", level);
  g_log_level.store(level);
}

// Shares the stack and the pool with the Root pair, so a timer started by one form can be stopped
// by the other.
void VKAI_StackTimeProfileStart(const char* name) {
  vz::Trace("VKAI_StackTimeProfileStart", name);
  Start(name);
}
void VKAI_StackTimeProfileStop(const char* name) {
  vz::Trace("VKAI_StackTimeProfileStop", name);
  Stop(name);
}
void VKAI_RootTimeProfileStart(const char* name) {
  vz::Trace("VKAI_RootTimeProfileStart", name);
  Start(name);
}
void VKAI_RootTimeProfileStop(const char* name) {
  vz::Trace("VKAI_RootTimeProfileStop", name);
  Stop(name);
}

int VKAI_TimerPoolGetNumTimers(void) {
  std::lock_guard<std::mutex> lock(P().mutex);
  return int(P().timers.size());
}
const char* VKAI_TimerPoolGetTimerName(int i) {
  return P().With(i, [](const Timer& t) { return t.name.c_str(); }, nullptr);
}
float VKAI_TimerPoolGetTimerAverage(int i) {
  // A timer that was reset has count 0, hence the test before dividing.
  return P().With(i, [](const Timer& t) { return float(t.count ? t.total_ms / t.count : 0.0); }, 0.0f);
}
int VKAI_TimerPoolGetTimerCount(int i) {
  return P().With(i, [](const Timer& t) { return t.count; }, 0);
}
float VKAI_TimerPoolGetTimerMin(int i) {
  return P().With(i, [](const Timer& t) { return float(t.min_ms); }, 0.0f);
}
float VKAI_TimerPoolGetTimerMax(int i) {
  return P().With(i, [](const Timer& t) { return float(t.max_ms); }, 0.0f);
}
void VKAI_TimerPoolResetAllTimers(void) {
  vz::Trace("VKAI_TimerPoolResetAllTimers");
  std::lock_guard<std::mutex> lock(P().mutex);
  // Keeps names and positions, so the entries of index still fit.
  for (Timer& t : P().timers) t = Timer{t.name};
}
void VKAI_TimerPoolReleaseMemory(void) {
  vz::Trace("VKAI_TimerPoolReleaseMemory");
  std::lock_guard<std::mutex> lock(P().mutex);
  // Cleared together, or index would hold positions past the end of the emptied deque.
  P().timers.clear();
  P().index.clear();
}

// The profiling switches hand their arguments to vz::Trace and answer 1 when these are acceptable;
// no setting is stored here.
int VKAI_FrameTimeProfileSetEnbale(bool enable) {
  vz::Trace("VKAI_FrameTimeProfileSetEnbale", enable);
  return 1;
}
int VKAI_FrameTimeProfileSetReportInterval(int interval) {
  vz::Trace("VKAI_FrameTimeProfileSetReportInterval", interval);
  return interval > 0 ? 1 : 0;
}
int VKAI_FrameTimeProfileSetReportDetail(bool detail) {
  vz::Trace("VKAI_FrameTimeProfileSetReportDetail", detail);
  return 1;
}
int VKAI_FrameTimeProfileSetAutoReportToConsole(bool enable) {
  vz::Trace("VKAI_FrameTimeProfileSetAutoReportToConsole", enable);
  return 1;
}
int VKAI_FrameTimeProfileSetAutoReportToFile(bool enable, const char* path) {
  vz::Trace("VKAI_FrameTimeProfileSetAutoReportToFile", enable, path);
  // Parsed as (!enable || path) ? 1 : 0, so a path is needed only when switching on.
  return !enable || path ? 1 : 0;
}
int VKAI_FrameTimeProfileSetAutoReportToServer(bool enable, const char* address, int port) {
  vz::Trace("VKAI_FrameTimeProfileSetAutoReportToServer", enable, address, port);
  // Switching on needs an address and a port from 1 to 65535; switching off ignores both.
  return !enable || (address && port > 0 && port < 65536) ? 1 : 0;
}
int VKAI_FrameTimeProfileRelaseMemory(void) {
  vz::Trace("VKAI_FrameTimeProfileRelaseMemory");
  return 1;
}

void VKAI_SetModelToCPU(void) { vz::Trace("VKAI_SetModelToCPU"); }
void VKAI_SetMachineType(VKAIMACHINETYPE type) { vz::Trace("VKAI_SetMachineType", type); }
void VKAI_SetSerializePath(const char* dir) { vz::Trace("VKAI_SetSerializePath", dir); }

}  // extern "C"
