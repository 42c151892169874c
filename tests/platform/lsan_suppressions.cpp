// LeakSanitizer for the Objective-C tests: GCC's Objective-C runtime keeps the tables it builds
// while it registers classes until the process ends, and GNUstep Base keeps what the first NSLog
// sets up. They are told apart from our own allocations by the function that made them. The
// runtime calls malloc itself, so its frame is found on any stack; NSLog's allocations are made
// deep inside GNUstep, which keeps no frame pointers, so the fast unwinder stops there and every
// object allocated through GNUstep would look alike: the tests that run with leak checks take
// whole stacks. GL tests run without leak checks (Mesa's), and must not take whole stacks: an
// allocation while Mesa's JIT registers its unwind tables deadlocks in the unwinder.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:objc_malloc\n"
         "leak:class_copyMethodList\n"
         "leak:NSLogv\n";
}

#ifdef KELO_LSAN_WHOLE_STACKS
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif
