// Shader text from a script or a package is read here before the GL driver's compiler sees it, as
// the driver's preprocessor and parser would read it, far enough to bound what the compiler does
// with it: its length, how deep its expressions nest and chain (the compiler recurses once per
// level, so a deep one overflows a thread's stack), and how many tokens it makes once its macros are
// expanded and its functions inlined (the compiler's time and memory grow with those). The bounds
// are in utils/count_limits.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelo {

struct ShaderTextMeasure {
  uint64_t bytes = 0;
  // Levels of the deepest expression or statement: each bracket, operator, call and control
  // statement within another counts one; macro expansions nest as deep at most.
  uint32_t depth = 0;
  // Tokens after macro expansion, or the tokens of its largest function with every function it
  // calls inlined, whichever is more.
  uint64_t tokens = 0;
  // Which bound it passes; empty when it passes none. The reading stops at the first.
  std::string refusal;
};

// Reads text as far as its bounds allow.
ShaderTextMeasure MeasureShaderText(std::string_view text);

class ShaderTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For text a script hands a library function: the measure of text, or a ShaderTextError
// "<call>: <refusal>" when it passes a bound.
ShaderTextMeasure NeedShaderText(const char* call, std::string_view text);

// For the library's own builds, which hand the driver text from scripts, packages and the library:
// false, with one log line naming `who` and the bound, when text passes a bound.
bool ShaderTextAllowed(const char* who, std::string_view text);

// The GL storage charged for a shader compiled from text of this many tokens, and for a program
// linked from shaders of this many tokens in all.
uint64_t CompiledShaderBytes(uint64_t tokens);
uint64_t LinkedProgramBytes(uint64_t tokens);

}  // namespace kelo
