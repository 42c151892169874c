#include "script/script_recursion.h"

#include <pthread.h>

#include <cstdint>

namespace {

// This thread's stack, read once per thread (for the process's first thread the C library reads
// it from /proc); empty where the thread library cannot tell, and the check is then left to the
// depth limits.
struct StackRange {
  uintptr_t low = 0;
  size_t size = 0;
};

const StackRange& ThisThreadsStack() {
  thread_local const StackRange range = [] {
    StackRange r;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return r;
    void* base = nullptr;
    if (pthread_attr_getstack(&attr, &base, &r.size) == 0) r.low = reinterpret_cast<uintptr_t>(base);
    pthread_attr_destroy(&attr);
    return r;
  }();
  return range;
}

}  // namespace

size_t kelo::StackLeft() {
  const StackRange& range = ThisThreadsStack();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (range.low == 0 || here <= range.low || here > range.low + range.size) return 0;
  return here - range.low;
}

extern "C" int kelo_native_stack_exhausted(void) {
  const size_t left = kelo::StackLeft();
  return left != 0 && left < kelo::kNativeStackReserve;
}
