// Counts every C++ heap allocation of the process it is linked into, so benchmarks and tests can
// show that a warm path allocates nothing.
#pragma once

namespace kelo::bench {
long CppAllocations();
}
