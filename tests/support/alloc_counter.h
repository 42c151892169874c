// Counts every C++ heap allocation of the process it is linked into, so benchmarks and tests can
// show that a warm path allocates nothing. Once told where the library and the AI stand-in are, it
// also counts the C allocations (malloc, calloc, realloc) that the library's own code makes, which
// is how the script engine built into it allocates, and the C++ allocations made with the stand-in
// on the call stack, which are the AI library's and not ours.
#pragma once

#include <dlfcn.h>

#include <cstdint>

namespace kelo::bench {
long CppAllocations();

// `library` and `stand_in` are any function of each shared object; false when one is not found.
bool WatchModules(const void* library, const void* stand_in);
// The same for a process that has loaded the library and the stand-in by their exports.
inline bool WatchLibraryAndStandIn() {
  return WatchModules(dlsym(RTLD_DEFAULT, "vkRenderItemsEx2"), dlsym(RTLD_DEFAULT, "VKAI_NewImageView"));
}
// The executable segment of the shared object whose code this is: false where none holds it.
bool ExecutableRange(const void* code, uintptr_t& begin, uintptr_t& end);
// Whether code lies in the library's executable code.
bool InLibrary(const void* code);
// Defined by support/malloc_counter.cpp, which replaces the C allocation functions: linked only
// where it is read, as a heap profiler cannot see through them.
long LibraryMallocs();
long StandInCppAllocations();
// Asked before each C++ allocation while set: true refuses it (std::bad_alloc). For tests of what
// refused memory does (support/new_refusals.h).
using NewRefusal = bool (*)();
void SetNewRefusal(NewRefusal refusal);
}
