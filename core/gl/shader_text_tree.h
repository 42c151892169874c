// What glslang, the reference GLSL front end, builds of a shader text: how deep its tree goes
// (every `else if` link nests one level) and its variables' structures nest, its largest function
// once every call in it is inlined and every loop in it unrolled as the driver may, what its
// arrays and structures hold, how deep its loops nest, what it reads and writes at computed
// indices, which costly built-in functions and matrix operations it calls, which whole arrays
// and structures it compares or copies and how often it reads textures (core/gl/shader_text_cost.h). Text it cannot read to its
// end is measured as far as it read, and again with the matrix built-ins the driver gives its
// version declared, or as a 4.00 text where it enables an extension whose built-ins glslang gives
// only from 4.00; whether the text compiles is the driver's to say.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelo {

struct ShaderTree {
  bool ran = false;   // glslang could be run at all
  bool read = false;  // it read the whole text without an error
  // Levels of its tree, or of structures within structures its variables hold, whichever more.
  uint32_t depth = 0;
  // Nodes of the largest function with every function it calls inlined, each node as many times
  // as the loops around it are unrolled (ShaderLoopRepeats).
  uint64_t inlined = 0;
  // Loops within loops, the outermost one counted.
  uint32_t loops = 0;
  // Of the variables it reads or writes at a computed index (not uniforms, which the driver
  // indexes in place), the most components one holds; and the largest function's sum, over such
  // reads and writes inlined and unrolled as above, of the components of what each indexes.
  uint64_t indexed_variable = 0;
  uint64_t indexed = 0;
  // The largest function's sum, inlined and unrolled as above, over calls of the built-in
  // functions the driver expands expensively, of each one's weight times the components it gives,
  // over matrix operations of each one's weight by what it multiplies or works on, and over
  // comparisons and copies of whole arrays and structures, by what they hold.
  uint64_t builtins = 0;
  // The largest function's reads of textures, inlined and unrolled as above.
  uint64_t reads = 0;
  // Components (floats, ints, samplers, every element and member) its arrays and structures hold:
  // its own (globals, locals, parameters, results, inputs and outputs) and those the host gives
  // (uniforms and buffer blocks). Other variables are a few components each, bounded by the tokens
  // that declare them.
  uint64_t variables = 0;
  uint64_t uniforms = 0;
};

// `joined` has its continued lines joined (JoinContinuedLines) and its expansion bounded
// (ReadShaderText): glslang has no bound of its own on what its preprocessor makes. `stage` is
// GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. glslang runs on the caller's thread where enough of its
// stack is left, else on a thread of its own with a stack for the deepest tree such text gives, so
// the caller's stack may be small.
ShaderTree MeasureShaderTree(std::string_view joined, uint32_t stage);

}  // namespace kelo
