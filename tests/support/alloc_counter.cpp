// The replaced operator new pairs malloc with free; GCC cannot see that across inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "support/alloc_counter.h"

#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// These atomics are constant-initialized, so operator new can use them even when a static
// constructor allocates before main. Relaxed order is enough for plain tallies that publish no
// other data.
std::atomic<long> g_cpp_allocs{0};
std::atomic<kelo::bench::NewRefusal> g_new_refusal{nullptr};
std::atomic<long> g_stand_in_allocs{0};

// The executable range of a shared object; empty until WatchModules finds it.
struct Range {
  // Half-open range; with both ends 0 no address satisfies a < end, so Holds is false until a
  // range is stored.
  std::atomic<uintptr_t> begin{0}, end{0};
  bool Holds(const void* at) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(at);
    return a >= begin.load(std::memory_order_relaxed) && a < end.load(std::memory_order_relaxed);
  }
};
Range g_library, g_stand_in;

// The stand-in's allocations reach operator new through its own frames, often by way of the
// standard library's out-of-line string code, so a few frames up are looked at.
void CountIfStandIn() {
  if (g_stand_in.end.load(std::memory_order_relaxed) == 0) return;
  constexpr int kDepth = 8;
  void* frames[kDepth];
  const int n = backtrace(frames, kDepth);
  for (int i = 1; i < n; ++i)
    if (g_stand_in.Holds(frames[i])) {
      g_stand_in_allocs.fetch_add(1, std::memory_order_relaxed);
      return;
    }
}

struct Search {
  uintptr_t code, begin = 0, end = 0;
};

// Callback for dl_iterate_phdr: returning 1 ends the iteration, 0 moves on to the next object.
int FindExecutableSegment(dl_phdr_info* info, size_t, void* data) {
  Search& s = *static_cast<Search*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    // Segment addresses are relative to the load base: base 0x7000, p_vaddr 0x1000 and p_memsz
    // 0x500 give [0x8000, 0x8500).
    const uintptr_t begin = info->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
    if (s.code >= begin && s.code < end) {
      s.begin = begin;
      s.end = end;
      return 1;
    }
  }
  return 0;
}
}  // namespace

long kelo::bench::CppAllocations() { return g_cpp_allocs.load(std::memory_order_relaxed); }
bool kelo::bench::InLibrary(const void* code) { return g_library.Holds(code); }
long kelo::bench::StandInCppAllocations() { return g_stand_in_allocs.load(std::memory_order_relaxed); }

bool kelo::bench::ExecutableRange(const void* code, uintptr_t& begin, uintptr_t& end) {
  Search s{reinterpret_cast<uintptr_t>(code)};
  dl_iterate_phdr(FindExecutableSegment, &s);
  begin = s.begin;
  end = s.end;
  // With no match both outputs are overwritten with 0, and end tells the failure.
  return s.end != 0;
}

namespace {
bool Watch(Range& range, const void* code) {
  uintptr_t begin = 0, end = 0;
  const bool found = kelo::bench::ExecutableRange(code, begin, end);
  range.begin.store(begin);
  range.end.store(end);
  return found;
}
}  // namespace

bool kelo::bench::WatchModules(const void* library, const void* stand_in) {
  void* frames[2];
  backtrace(frames, 2);  // its first call loads the unwinder, which allocates
  const bool found = Watch(g_library, library);
  return Watch(g_stand_in, stand_in) && found;
}

// A null refusal turns refusing off.
void kelo::bench::SetNewRefusal(NewRefusal refusal) { g_new_refusal.store(refusal); }

void* operator new(std::size_t size) {
  // Refused requests throw before the count, so they are not tallied. The hook runs inside
  // operator new: allocating with new there would re-enter it.
  if (const auto refusal = g_new_refusal.load(std::memory_order_relaxed); refusal && refusal()) throw std::bad_alloc();
  g_cpp_allocs.fetch_add(1, std::memory_order_relaxed);
  CountIfStandIn();
  // malloc(0) may return null, which would pass for exhausted memory, so zero asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwarding applies the refusal and counts an array once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
