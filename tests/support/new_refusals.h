// For tests of what the library does when the C++ heap refuses it: once planned, the nth
// allocation the library's own code asks for on the planning thread, and the run - 1 after it,
// throw std::bad_alloc (through support/alloc_counter.cpp's operator new, which it links).
#pragma once

#include <cstdint>

namespace kelo::test {

// Finds the library's code (any function of it); false when it is not found.
bool WatchLibraryCode(const void* library_function);
// Counting the library's allocations on this thread from now on (nth 0: none refused; one no
// run reaches only counts).
void PlanNewRefusals(uint64_t nth, uint64_t run = 1);
// Allocations refused since the plan was made.
uint64_t PlannedNewRefusals();

}  // namespace kelo::test
