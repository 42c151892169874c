#include "script/script_recursion.h"

#include <pthread.h>

#include <cstdint>

namespace {

// The lowest address of this thread's stack, read once per thread; 0 where the thread library
// cannot tell, and the check is then left to the depth limits.
struct StackFloor {
  uintptr_t low = 0;
  bool known = false;
};
thread_local StackFloor t_floor;

uintptr_t StackLow() {
  if (!t_floor.known) {
    t_floor.known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* base = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &base, &size) == 0) t_floor.low = reinterpret_cast<uintptr_t>(base);
      pthread_attr_destroy(&attr);
    }
  }
  return t_floor.low;
}

}  // namespace

extern "C" int kelo_native_stack_exhausted(void) {
  const uintptr_t low = StackLow();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return low != 0 && here - low < kelo::kNativeStackReserve;
}
