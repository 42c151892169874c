// Objects of static storage duration are trivially destructible in the library: exit() runs the
// exit handlers on whichever thread calls it, while another thread may be inside a frame that
// still uses them. A thread_local of a host's thread is the one kind that keeps its destructor:
// it goes with its own thread (at exit, only the exiting thread's), never under another.
// KELO_THREAD_OWNED(declaration;) marks one so, where clang's -Wexit-time-destructors would
// otherwise refuse it.
#pragma once

#if defined(__clang__)
#define KELO_THREAD_OWNED(...) \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wexit-time-destructors\"") \
      __VA_ARGS__ _Pragma("clang diagnostic pop")
#else
#define KELO_THREAD_OWNED(...) __VA_ARGS__
#endif
