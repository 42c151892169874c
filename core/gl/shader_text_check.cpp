#include "core/gl/shader_text_check.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/gl/shader_text_reader.h"
#include "core/gl/shader_text_tree.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {
namespace {

// The bounds on what glslang built, in the order they are tried.
std::string TreeRefusal(const ShaderTextMeasure& m) {
  if (m.depth > kMaxShaderExpressionDepth) return ShaderDepthRefusal();
  if (m.inlined > kMaxShaderTokens)
    return fmt::format("its functions inlined make more than {} nodes", kMaxShaderTokens);
  if (m.variables > kMaxShaderVariableComponents)
    return fmt::format("its arrays and structures hold more than {} components", kMaxShaderVariableComponents);
  if (m.uniforms > kMaxShaderUniformComponents)
    return fmt::format("its uniform arrays and blocks hold more than {} components", kMaxShaderUniformComponents);
  return {};
}

}  // namespace

ShaderTextMeasure MeasureShaderText(std::string_view text, uint32_t stage) {
  ShaderTextMeasure m;
  m.bytes = text.size();
  if (text.size() > kMaxShaderTextBytes) {
    m.refusal = fmt::format("the text is {} bytes, at most {} are allowed", text.size(), kMaxShaderTextBytes);
    return m;
  }
  const std::string joined = JoinContinuedLines(text);
  ShaderTextReading reading = ReadShaderText(joined);
  m.tokens = reading.tokens;
  m.depth = reading.depth;
  if (!reading.refusal.empty()) {
    m.refusal = std::move(reading.refusal);
    return m;
  }
  const ShaderTree tree = MeasureShaderTree(joined, stage);
  if (!tree.ran) {
    m.refusal = "the GLSL front end could not be run";
    return m;
  }
  m.read = tree.read;
  m.depth = std::max(m.depth, tree.depth);
  m.inlined = tree.inlined;
  m.variables = tree.variables;
  m.uniforms = tree.uniforms;
  m.refusal = TreeRefusal(m);
  return m;
}

uint64_t ShaderTextTokens(std::string_view text) {
  if (text.size() > kMaxShaderTextBytes) return 0;
  return ReadShaderText(JoinContinuedLines(text)).tokens;
}

ShaderTextMeasure NeedShaderText(const char* call, std::string_view text, uint32_t stage) {
  ShaderTextMeasure m = MeasureShaderText(text, stage);
  if (!m.refusal.empty()) throw ShaderTextError(fmt::format("{}: the shader text is refused: {}", call, m.refusal));
  return m;
}

bool ShaderTextAllowed(const char* who, std::string_view text, uint32_t stage) {
  const ShaderTextMeasure m = MeasureShaderText(text, stage);
  if (m.refusal.empty()) return true;
  KLOGE(LOG_MODULE_PIPE, "{}: the shader text is refused: {}; nothing compiled", who, m.refusal);
  return false;
}

uint64_t CompiledShaderBytes(uint64_t tokens) { return kCompiledShaderBytes + tokens * kCompiledShaderBytesPerToken; }
uint64_t LinkedProgramBytes(uint64_t tokens) { return kLinkedProgramBytes + tokens * kLinkedProgramBytesPerToken; }

}  // namespace kelo
