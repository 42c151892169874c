// Handle registry, call trace, delays and the test-only interface.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <unordered_map>

#include "standin.h"
#include "vivazur_test.h"

namespace vz {
namespace {

struct Entry {
  std::string name;
  std::string args;
  uint64_t thread;
};

// The trace keeps the latest calls only: a test that records for a long run cannot grow it without end.
constexpr size_t kTraceCapacity = 65536;

struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, std::pair<Kind, int>> live;
  int next_id = 1;
  std::deque<Entry> trace;
};

Registry& R() {
  static Registry* r = new Registry;  // outlives every static destructor that may still call in
  return *r;
}

std::atomic<int> g_delay_us{0};
std::atomic<bool> g_trace_on{false};  // a host that never asks for the trace pays nothing for it
std::atomic<int> g_overlaps{0};

uint64_t ThisThread() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

void CopyText(const std::string& s, char* out, int capacity) {
  if (!out || capacity <= 0) return;
  size_t n = std::min(s.size(), size_t(capacity - 1));
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

}  // namespace

void Register(const void* handle, Kind kind) {
  std::lock_guard<std::mutex> lock(R().mutex);
  R().live[handle] = {kind, R().next_id++};
}

void Unregister(const void* handle) {
  std::lock_guard<std::mutex> lock(R().mutex);
  R().live.erase(handle);
}

bool IsLive(const void* handle, Kind kind) {
  if (!handle) return false;
  std::lock_guard<std::mutex> lock(R().mutex);
  auto it = R().live.find(handle);
  return it != R().live.end() && it->second.first == kind;
}

int HandleId(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> lock(R().mutex);
  auto it = R().live.find(handle);
  return it == R().live.end() ? 0 : it->second.second;
}

int LiveCount() {
  std::lock_guard<std::mutex> lock(R().mutex);
  return int(R().live.size());
}

void Record(const char* name, std::string args) {
  if (!g_trace_on.load(std::memory_order_relaxed)) return;
  Entry e{name, std::move(args), ThisThread()};
  std::lock_guard<std::mutex> lock(R().mutex);
  if (R().trace.size() >= kTraceCapacity) R().trace.pop_front();
  R().trace.push_back(std::move(e));
}

bool TraceEnabled() { return g_trace_on.load(std::memory_order_relaxed); }

int ProcessDelayUs() { return g_delay_us.load(); }
void CountOverlap() { g_overlaps.fetch_add(1); }

void SleepProcessDelay() {
  int us = g_delay_us.load();
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

int64_t ReadTag(const VKAI_ImageView* view) {
  if (!view || !view->planes[0] || view->width <= 0 || view->height <= 0) return -1;
  if (int64_t(view->strides[0]) * view->height < 4) return -1;
  const uint8_t* p = view->planes[0];
  return int64_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace vz

extern "C" {

void VKAITEST_ClearTrace(void) {
  std::lock_guard<std::mutex> lock(vz::R().mutex);
  vz::R().trace.clear();
}

void VKAITEST_SetTraceEnabled(int on) { vz::g_trace_on.store(on != 0); }

int VKAITEST_TraceCapacity(void) { return int(vz::kTraceCapacity); }

int VKAITEST_TraceCount(void) {
  std::lock_guard<std::mutex> lock(vz::R().mutex);
  return int(vz::R().trace.size());
}

int VKAITEST_TraceGet(int index, char* name, int name_capacity, char* args, int args_capacity,
                      uint64_t* thread) {
  std::lock_guard<std::mutex> lock(vz::R().mutex);
  auto& t = vz::R().trace;
  if (index < 0 || size_t(index) >= t.size()) return 0;
  vz::CopyText(t[size_t(index)].name, name, name_capacity);
  vz::CopyText(t[size_t(index)].args, args, args_capacity);
  if (thread) *thread = t[size_t(index)].thread;
  return 1;
}

uint64_t VKAITEST_CurrentThread(void) { return vz::ThisThread(); }
int VKAITEST_HandleId(const void* handle) { return vz::HandleId(handle); }
int VKAITEST_IsLive(const void* handle) { return vz::HandleId(handle) != 0; }
int VKAITEST_LiveHandleCount(void) { return vz::LiveCount(); }
void VKAITEST_SetProcessDelayUs(int microseconds) { vz::g_delay_us.store(std::max(0, microseconds)); }
int VKAITEST_OverlapCount(void) { return vz::g_overlaps.load(); }

}  // extern "C"
