// The C allocation functions of the process, replaced to count those the library makes itself
// (see alloc_counter.h). Linked only into tests that read LibraryMallocs: a heap profiler cannot
// see through them.
#include <atomic>
#include <cstddef>

#include "support/alloc_counter.h"

// glibc's own entry points, which the replaced functions forward to.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<long> g_library_mallocs{0};

void CountMallocFrom(const void* caller) {
  if (kelo::bench::InLibrary(caller)) g_library_mallocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

long kelo::bench::LibraryMallocs() { return g_library_mallocs.load(std::memory_order_relaxed); }

extern "C" {
void* malloc(size_t size) noexcept {
  CountMallocFrom(__builtin_return_address(0));
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) noexcept {
  CountMallocFrom(__builtin_return_address(0));
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) noexcept {
  CountMallocFrom(__builtin_return_address(0));
  return __libc_realloc(p, size);
}
}

