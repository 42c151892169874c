// Version line and compatibility defines in front of assembled GLSL, so that one shader
// text compiles on GL 2.1, 3.3 compatibility and 3.3 core contexts.
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

enum class GLSLLayout { Legacy, GL3 };

// What a text without a #version line gets in front, for this stage on the current
// context (read from the capability flags).
std::string ShaderPrelude(uint32_t stage, GLSLLayout layout);

// A text with a #version line has that line moved to its very front; any other text gets
// ShaderPrelude in front (its declarations after the text's leading #extension lines).
std::string ApplyShaderPrelude(const std::string& text, uint32_t stage, GLSLLayout layout);

// Define lines put in front of a text go after its leading #version line when it has one.
std::string InsertAfterVersionLine(const std::string& text, const std::string& lines);

}  // namespace kelo
