// The stack of the thread that calls: what the library's recursion limits and its refusal of a
// thread too small for it read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelo {

// The least stack a thread that calls the library needs (the README says so): every exported
// call on a thread of a smaller stack is refused.
inline constexpr size_t kRenderThreadStack = 256 * 1024;

struct ThreadStack {
  uintptr_t low = 0;
  size_t size = 0;
};

// This thread's stack, read once per thread (for the process's first thread the C library reads
// it from /proc); empty where the thread library cannot tell (a thread running on a stack of its
// own making).
const ThreadStack& ThisThreadsStack();

}  // namespace kelo
