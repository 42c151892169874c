// What makes the GL driver's compiler slow over a short shader text, apart from its length and
// depth, as measured on Mesa's llvmpipe (bench/shader_driver_cost_bench.cpp): loops within loops,
// whose analysis about doubles with each level whatever the loops' counts (12 levels 0.17 s, 16
// 1.7 s, 20 over 18 s); a read or write at a computed index into a variable of the shader's own,
// which the driver lowers to a test and a copy for every component the variable holds (one into a
// float[1024] 0.8 s, 32 into a float[256] 0.3 s, 1,024 into a float[1024] 8.8 s); and loops
// around either, which the driver unrolls up to 32 times, more readily still where the loop's
// counter indexes an array. The check counts each node of a function and each computed-index
// access as often as the loops around it may be unrolled, calls inlined, and refuses a text past
// any of these bounds. The examples' shaders nest loops 1 deep and index at computed indices
// variables of at most 40 components, 850 in all. The worst text of each shape (and of their
// mixes) within these bounds takes the driver under 0.4 s and 10 MB.
#pragma once

#include <cstdint>

namespace kelo {

// Loops within loops.
inline constexpr uint32_t kMaxShaderLoopNesting = 8;
// What one loop multiplies its body by: the count of a loop the check can count from constants,
// at least what the driver's analysis of one more level costs and at most its unrolling limit; a
// loop it cannot count may be one the driver can.
inline constexpr uint64_t kShaderLoopLeast = 2;
inline constexpr uint64_t kShaderUnrollLimit = 32;
// Components of a variable read or written at a computed index.
inline constexpr uint64_t kMaxShaderIndexedVariable = 256;
// The sum, over reads and writes at a computed index, each as often as the loops around it
// repeat, of the components the indexed variable holds.
inline constexpr uint64_t kMaxShaderIndexedComponents = 4096;

}  // namespace kelo
