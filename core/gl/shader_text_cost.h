// What makes the GL driver's compiler slow over a short shader text, apart from its length and
// depth, as measured on Mesa's llvmpipe (bench/shader_driver_cost_bench.cpp): loops within loops,
// whose analysis about doubles with each level whatever the loops' counts (12 levels 0.17 s, 16
// 1.7 s, 20 over 18 s); a read or write at a computed index into a variable of the shader's own,
// which the driver lowers to a test and a copy for every component the variable holds (one into a
// float[1024] 0.8 s, 32 into a float[256] 0.3 s, 1,024 into a float[1024] 8.8 s); and loops
// around either, which the driver unrolls up to 32 times, more readily still where the loop's
// counter indexes an array; and the built-in functions it expands into long polynomials and
// range reductions, a sine about 1 ms of compile a component, an atan(y, x) 2.4 ms, where a
// square root costs no more than an addition; and matrix operations, a product of two mat4 1.2 to
// 1.6 ms (of mat3 0.4 ms, of dmat4 9.3 ms), an inverse of a mat4 15 ms and 0.75 MB, and the
// arithmetic on a matrix's components, an operation a component where a vector's is one (a sum
// of two mat4 0.22 ms, 1,600 sums 4.0 s; a difference 0.4 ms), where a matrix times a vector
// costs no more than a node; and whole arrays and structures compared, which grows with the
// square of what they hold (two uniform float[256] 4.3 s, float[1024] 58 s and 180 MB), or
// copied; and the bit, packing and gather built-ins, a vec4's ldexp 4.3 ms (400 took 5.4 s), an
// ivec4's bitCount 2.2 ms; an integer's quotient or remainder, an ivec4's 16 ms (400 took 27 s
// and 190 MB); and reads of textures, whose filtering the driver compiles apart for each once a
// texture is bound, 8 to 10 ms a read, a cube texture's 8.7 ms (1,016 took 4.9 s and 120 MB with
// none bound). The check counts each node of a function, each computed-index access, each costly
// built-in call, matrix operation, comparison and copy and each texture read as often as the
// loops around it may be unrolled, calls inlined, and refuses a text past any of these bounds.
// glslang knows `determinant` and `inverse` from GLSL 1.50, the driver gives them from 1.20 and
// 1.40: texts of those versions are measured with them declared; the driver gives
// GL_ARB_gpu_shader5's built-ins to a text of any version that enables it, glslang from 4.00: such
// a text is measured again as a 4.00 one. The examples' shaders nest loops 1 deep and index at
// computed indices variables of at most 40 components, 850 in all; the library's and theirs make
// at most 1,963 nodes, cost 40 in costly built-ins and read textures 9 times. The worst text of
// each shape (and of their mixes) within these bounds takes the driver under 0.3 s and 30 MB on a
// loaded machine.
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
// Nodes of the largest function, calls inlined and loops unrolled: 3,276 statements `y = y * x +
// 1.0;` took the driver 0.2 to 0.7 s, the 1,752 within this bound 0.09 s.
inline constexpr uint64_t kMaxShaderInlinedNodes = 12288;
// The sum, over calls of the built-in functions the driver expands expensively, each weighted by
// what one component of it costs the driver's compile (core/gl/shader_text_tree.cpp) and counted
// for each component of its result, over matrix operations, each weighted by what it multiplies
// or the components it works on, and over comparisons and copies of whole arrays and structures,
// weighted by the square of their components and by their components, all as often as the loops
// around them repeat: 48 statements `y = sin(y * x) + cos(y);` reach it and take the driver 0.1
// s, 300 took 2.1 s; 54 `m = m * n;` of mat4 0.04 s, 200 took 0.26 s and 39 MB; 384 `m = m + n;`
// 0.14 s, 1,600 took 4.0 s; 6 inverses of a mat4 0.02 s, 200 took 3.0 s and 150 MB; a comparison
// of two float[39] 0.12 s; 19 ldexps of a vec4 0.12 s, 5 quotients of an ivec4 0.05 s, 10 reads
// of a cube texture 0.13 s with one bound.
inline constexpr uint64_t kMaxShaderBuiltinCost = 384;
// Reads of textures, each as often as the loops around it repeat, calls inlined: once a texture is
// bound the driver compiles the filtering of each read apart, 8 to 10 ms a read (1,109 reads in a
// chain took 18 s, 100 independent ones 1.2 s), where none bound costs a node. The examples'
// shaders read at most 9 times.
inline constexpr uint64_t kMaxShaderTextureReads = 36;

}  // namespace kelo
