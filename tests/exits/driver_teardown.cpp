#include "tests/exits/driver_teardown.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace kelo::test {
namespace {

using Handler = void (*)(void*);
using Register = int (*)(Handler, void*, void*);

// Fixed tables: they are used before the host's own initialisers run, and while exit handlers
// are registered from any thread.
struct Registration {
  Handler handler;
  void* argument;
  void* module;
};
constexpr int kMaxKept = 4096, kMaxModules = 256;
Registration g_kept[kMaxKept];
int g_kept_count = 0;
bool g_keeping = false;  // before main, on its one thread
ElfW(Addr) g_started[kMaxModules];
std::atomic<int> g_started_count{0};
std::atomic<bool> g_keep_driver_out{false};
std::atomic<bool> g_exiting{false}, g_held{false};

Register Next() {
  static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_atexit"));
  return next;
}

int Record(dl_phdr_info* info, size_t, void* count) {
  int& n = *static_cast<int*>(count);
  if (n < kMaxModules) g_started[n++] = info->dlpi_addr;
  return 0;
}

// Whether the module holding `address` was loaded after the host started.
bool LoadedLater(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return false;
  const int n = g_started_count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    if (g_started[i] == map->l_addr) return false;
  return true;
}

// Bounded only against a hang: a frame ends well within it on any tree.
constexpr auto kFrameEnds = std::chrono::seconds(120);

void WaitForTheFrame(void*) {
  g_exiting.store(true, std::memory_order_release);
  const auto until = std::chrono::steady_clock::now() + kFrameEnds;
  while (!g_held.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) _exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void KeepExitHandlersForMain() { g_keeping = true; }

void KeepTheGLStackFromTheFrame() {
  int n = 0;
  dl_iterate_phdr(Record, &n);
  g_started_count.store(n, std::memory_order_release);
  g_keeping = false;
  Next()(WaitForTheFrame, nullptr, nullptr);
  for (int i = 0; i < g_kept_count; ++i) Next()(g_kept[i].handler, g_kept[i].argument, g_kept[i].module);
  g_keep_driver_out.store(true, std::memory_order_release);
}

void HoldIfExiting() {
  if (!g_exiting.load(std::memory_order_acquire)) return;
  g_held.store(true, std::memory_order_release);
  for (;;) pause();
}

}  // namespace kelo::test

// Every module's exit handlers and static destructors are registered here (atexit calls it):
// exported from the host, it stands in for the C library's, which it calls for all but the
// driver's, in their order.
extern "C" [[gnu::visibility("default")]] int __cxa_atexit(void (*handler)(void*), void* argument, void* module) {
  using namespace kelo::test;
  if (g_keeping && g_kept_count < kMaxKept) {
    g_kept[g_kept_count++] = {handler, argument, module};
    return 0;
  }
  if (g_keep_driver_out.load(std::memory_order_acquire) && module && LoadedLater(module)) return 0;
  return Next()(handler, argument, module);
}
