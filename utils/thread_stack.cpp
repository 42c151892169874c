/*
 * Asks the thread library for the calling thread's lowest stack address and size once, then
 * answers from a thread_local copy.
 */
#include "utils/thread_stack.h"

#include <pthread.h>

namespace kelo {

const ThreadStack& ThisThreadsStack() {
  thread_local const ThreadStack stack = [] {
    ThreadStack s;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return s;
    void* base = nullptr;
    if (pthread_attr_getstack(&attr, &base, &s.size) == 0) s.low = reinterpret_cast<uintptr_t>(base);
    pthread_attr_destroy(&attr);
    return s;
  }();
  return stack;
}

}  // namespace kelo
