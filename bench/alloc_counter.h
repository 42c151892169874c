// Counts every C++ heap allocation of the benchmark process, so benchmarks can show that a
// warm path allocates nothing.
#pragma once

namespace kelo::bench {
long CppAllocations();
}
