// Runs a piece of a test on a thread of a given stack size, the stack a piece of work takes, and
// the memory a test process holds: for the tests of what the library does on the least stack it
// asks for, and of what it keeps.
#pragma once

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "script/script_recursion.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC's sanitizer runtime has the allocator statistics but ships no header for them.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelo::test {

#if defined(__SANITIZE_ADDRESS__)
// Unoptimised sanitizer frames are many times larger: one level of native recursion takes about
// 18 KiB, so a modest depth needs a stack the release build does not.
inline constexpr size_t kModestStack = 16 * kRenderThreadStack;
#elif defined(__SANITIZE_THREAD__)
// The sanitizer's state of each thread, near 800 KiB, lies at the top of its stack (its
// thread-local storage), and the native stack check keeps twice the release build's reserve
// (script/script_recursion.h).
inline constexpr size_t kModestStack = 8 * kRenderThreadStack;
#else
inline constexpr size_t kModestStack = kRenderThreadStack;
#endif

// Runs fn on a new thread with a stack of `stack` bytes and waits for it.
inline void OnThreadStack(size_t stack, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack), 0);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attr,
      [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&fn));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(created, 0);
  pthread_join(thread, nullptr);
}

namespace stack_detail {

constexpr unsigned char kPaint = 0xa5;

// Below its own frame, down to `low`: stack no frame has used yet. Neither sanitizer watches it.
__attribute__((noinline, no_sanitize("address", "thread"))) inline void Paint(uintptr_t low) {
  volatile unsigned char* const here = reinterpret_cast<unsigned char*>(__builtin_frame_address(0));
  for (volatile unsigned char* p = here - 4096; reinterpret_cast<uintptr_t>(p) >= low; --p) *p = kPaint;
}

// The lowest byte from `low` up that no longer holds the paint.
__attribute__((noinline, no_sanitize("address", "thread"))) inline uintptr_t Touched(uintptr_t low, uintptr_t high) {
  const volatile unsigned char* p = reinterpret_cast<const unsigned char*>(low);
  while (reinterpret_cast<uintptr_t>(p) < high && *p == kPaint) ++p;
  return reinterpret_cast<uintptr_t>(p);
}

}  // namespace stack_detail

// The bytes of stack fn takes below its caller, on a thread of `stack` bytes (measured by the
// stack it leaves changed).
inline size_t StackTakenBy(const std::function<void()>& fn, size_t stack = size_t(64) << 20) {
  size_t taken = 0;
  OnThreadStack(stack, [&] {
    pthread_attr_t attr;
    void* base = nullptr;
    size_t size = 0;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    const uintptr_t low = reinterpret_cast<uintptr_t>(base) + 8192;
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    stack_detail::Paint(low);
    fn();
    taken = here - stack_detail::Touched(low, here);
  });
  return taken;
}

// What the process has allocated now: resident memory once the C library gave back what it
// could, or under the address sanitizer (whose quarantine keeps freed memory resident) the bytes
// it has handed out.
inline uint64_t ProcessMemoryInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return uint64_t(__sanitizer_get_current_allocated_bytes());
#else
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace kelo::test
