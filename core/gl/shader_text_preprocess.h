// One shader text's own preprocessing, by glslang's preprocessor, as a text of its own: its
// macros expanded where it uses them and forgotten at its end, its conditionals taken, its
// comments gone. What comes out holds no macro, conditional or comment; the directives that speak
// of the text after them (#version, #extension, #pragma, #line) stay, each on a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace kelo {

struct ShaderPreprocessing {
  bool ok = false;
  std::string text;
  // Why not, when it is not: the first error the preprocessor gave, "line N: what".
  std::string error;
};

// `joined` has its continued lines joined and its expansion bounded (core/gl/shader_text_reader.h);
// it is read as a text of GLSL `version` (of the core profile from 1.50), with `preamble` (lines
// of #define) before it.
ShaderPreprocessing PreprocessShaderText(std::string_view joined, int version, std::string_view preamble);

}  // namespace kelo
