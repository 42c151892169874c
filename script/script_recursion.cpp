/*
 * Measures the stack left below the current frame, for the engine's exhaustion check.
 */
#include "script/script_recursion.h"

#include <cstdint>

#include "utils/thread_stack.h"

size_t kelo::StackLeft() {
  const ThreadStack& range = ThisThreadsStack();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (range.low == 0 || here <= range.low || here > range.low + range.size) return 0;
  return here - range.low;
}

extern "C" int kelo_native_stack_exhausted(void) {
  const size_t left = kelo::StackLeft();
  // Zero, an unknown range, must not stop scripts; only the depth limits apply then.
  return left != 0 && left < kelo::kNativeStackReserve;
}
