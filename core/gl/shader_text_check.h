// Shader text from a script or a package is read here before the GL driver's compiler sees it, as
// the driver reads it, far enough to bound what the compiler does with it: its length, how deep
// its expressions and statements nest (the compiler recurses once per level, so a deep one
// overflows a thread's stack), how many tokens it makes once its macros are expanded and its
// functions inlined, what its arrays and structures hold (the compiler's time and memory grow
// with those), and how its loops nest, what it indexes at computed indices and which costly
// built-in functions it calls, which make the driver slow over a short text
// (core/gl/shader_text_cost.h). The text is read twice: first by a reader of the library's own
// that joins continued lines and bounds what expanding its macros makes before anything makes it
// (core/gl/shader_text_reader.h), then by glslang, the reference GLSL front end, whose tree the
// other bounds are applied to (core/gl/shader_text_tree.h). The bounds are in
// utils/count_limits.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelo {

struct ShaderTextMeasure {
  uint64_t bytes = 0;
  // Levels of the deepest expression or statement, by the reader (before constants fold) or in
  // glslang's tree, whichever is deeper.
  uint32_t depth = 0;
  // Tokens after macro expansion, directive lines' included.
  uint64_t tokens = 0;
  // Nodes of the largest function with every function it calls inlined and its loops unrolled.
  uint64_t inlined = 0;
  // What makes the driver slow over a short text (core/gl/shader_text_cost.h): loops within
  // loops, the largest variable read or written at a computed index, and such accesses' components
  // summed, loops unrolled.
  uint32_t loops = 0;
  uint64_t indexed_variable = 0;
  uint64_t indexed = 0;
  // Calls of the built-in functions the driver expands expensively, matrix operations and
  // comparisons and copies of whole arrays and structures, weighted, summed as above.
  uint64_t builtins = 0;
  // Reads of textures, summed as above.
  uint64_t reads = 0;
  // Components the text's own arrays and structures hold, and its uniform ones and blocks.
  uint64_t variables = 0;
  uint64_t uniforms = 0;
  // glslang read the whole text without an error. When it did not, what it read is measured and
  // the verdict is the driver's: texts of a dialect or an extension it does not know still compile.
  bool read = false;
  // Which bound it passes; empty when it passes none.
  std::string refusal;
};

// Reads text of a stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) as far as its bounds allow.
ShaderTextMeasure MeasureShaderText(std::string_view text, uint32_t stage);

// Tokens of text of a stage after macro expansion, by the first reading alone (or its measure
// when it was measured before): for what the driver keeps of text already checked.
uint64_t ShaderTextTokens(std::string_view text, uint32_t stage);

class ShaderTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For text a script hands a library function: the measure of text, or a ShaderTextError
// "<call>: <refusal>" when it passes a bound.
ShaderTextMeasure NeedShaderText(const char* call, std::string_view text, uint32_t stage);

// The same for text a library function keeps for a later build, where it is checked whole: refused
// now only by its length, before any copy of it is kept.
void NeedShaderTextLength(const char* call, std::string_view text);

// For the library's own builds, which hand the driver text from scripts, packages and the library:
// false, with one log line naming `who` and the bound, when text passes a bound.
bool ShaderTextAllowed(const char* who, std::string_view text, uint32_t stage);

// The GL storage charged for a shader compiled from text of this many tokens, and for a program
// linked from shaders of this many tokens in all.
uint64_t CompiledShaderBytes(uint64_t tokens);
uint64_t LinkedProgramBytes(uint64_t tokens);

}  // namespace kelo
