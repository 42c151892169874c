// The first reading of a shader text, before any preprocessor expands it: as the driver's
// preprocessor reads it (continued lines joined, every macro expanded, in the code and in the
// #if, #elif and #line lines), far enough to bound what expanding it makes before anything makes
// it, and how deep its expressions and statements nest before anything folds their constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelo {

// The text with every backslash at a line's end removed with the line end: the driver's
// preprocessor joins continued lines before it reads anything else, in every GLSL version.
std::string JoinContinuedLines(std::string_view text);

struct ShaderTextReading {
  // Tokens once every macro is expanded, directive lines' included. Every branch of a conditional
  // is read, and a macro defined again under a conditional keeps all its bodies: which the driver
  // takes is not known here, so all count.
  uint64_t tokens = 0;
  // Levels of the deepest expression or statement: each bracket, operator, call, field, block,
  // control statement and `else` link within another counts one.
  uint32_t depth = 0;
  // The bound it passes, empty when it passes none; the reading stops at the first.
  std::string refusal;
};

// Reads text whose continued lines are joined.
ShaderTextReading ReadShaderText(std::string_view joined);

// The refusal of text that nests past the depth bound, whichever reading found it.
std::string ShaderDepthRefusal();

}  // namespace kelo
