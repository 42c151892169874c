// Runs a piece of a test on a thread of a given stack size, and the memory a test process holds:
// for the tests of what the library does on the least stack it asks for, and of what it keeps.
#pragma once

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// GCC's sanitizer runtime has the allocator statistics but ships no header for them.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelo::test {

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
