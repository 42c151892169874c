// What the sanitizers are told of GCC's Objective-C runtime and GNUstep Base, for the Objective-C
// tests; each pattern names the runtime's or GNUstep's own function, never a module of ours.
//
// LeakSanitizer: the runtime keeps the tables it builds while it registers classes until the
// process ends, and GNUstep keeps what the first NSLog sets up. The runtime calls malloc itself,
// so its frame is found on any stack; NSLog's allocations are made deep inside GNUstep, which keeps
// no frame pointers, so the fast unwinder stops there and every object allocated through GNUstep
// would look alike: the tests that run with leak checks take whole stacks. GL tests run without
// leak checks (Mesa's), and must not take whole stacks: an allocation while Mesa's JIT registers
// its unwind tables deadlocks in the unwinder. They still get the suppressions, since ctest lists
// their tests by running them with leak checks on.
//
// ThreadSanitizer: while a class initialises, the runtime holds its lock and GNUstep takes its
// own, and elsewhere the other way round, all on one thread; every such cycle has the runtime's
// objc_mutex_lock on one side.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:objc_malloc\n"
         "leak:class_copyMethodList\n"
         "leak:NSLogv\n";
}

extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
  return "deadlock:objc_mutex_lock\n";
}

#ifdef KELO_LSAN_WHOLE_STACKS
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif
