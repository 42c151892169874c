/*
 * Measures shader text against fixed bounds and refuses what passes one. MeasureShaderText tests
 * the length, looks for a kept measure by digest, and otherwise runs ReadAndParse, which calls the
 * library's reader first and glslang second and keeps the result. The outcome travels as the
 * measure's refusal text, empty when the text passes; NeedShaderText turns it into an exception,
 * ShaderTextAllowed into a log line and false.
 */
#include "core/gl/shader_text_check.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/gl/digest_table.h"
#include "core/gl/shader_text_cost.h"
#include "core/gl/shader_text_reader.h"
#include "core/gl/shader_text_tree.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {
namespace {

// The bounds on what glslang built, in the order they are tried.
std::string TreeRefusal(const ShaderTextMeasure& m) {
  // A value equal to its bound passes, and the first bound exceeded gives the message: loops 8
  // deep are accepted, 9 refused.
  if (m.depth > kMaxShaderExpressionDepth) return ShaderDepthRefusal();
  if (m.loops > kMaxShaderLoopNesting)
    return fmt::format("its loops nest more than {} deep", kMaxShaderLoopNesting);
  if (m.inlined > kMaxShaderInlinedNodes)
    return fmt::format("its functions inlined and loops unrolled make more than {} nodes", kMaxShaderInlinedNodes);
  if (m.variables > kMaxShaderVariableComponents)
    return fmt::format("its arrays and structures hold more than {} components", kMaxShaderVariableComponents);
  if (m.uniforms > kMaxShaderUniformComponents)
    return fmt::format("its uniform arrays and blocks hold more than {} components", kMaxShaderUniformComponents);
  // This bounds one variable, the next test the sum over accesses. A 256-component variable
  // indexed 16 times makes 4,096 and passes both; a 17th access makes 4,352 and fails the sum.
  if (m.indexed_variable > kMaxShaderIndexedVariable)
    return fmt::format("it indexes a variable of more than {} components at a computed index", kMaxShaderIndexedVariable);
  if (m.indexed > kMaxShaderIndexedComponents)
    return fmt::format("its accesses at computed indices, loops unrolled, reach more than {} components",
                       kMaxShaderIndexedComponents);
  if (m.builtins > kMaxShaderBuiltinCost)
    return fmt::format("its calls of costly built-in functions, weighted and loops unrolled, cost more than {}",
                       kMaxShaderBuiltinCost);
  if (m.reads > kMaxShaderTextureReads)
    return fmt::format("its texture reads, loops unrolled, are more than {}", kMaxShaderTextureReads);
  return {};
}

// The measures of texts read before, by a digest of text and stage: a creation builds the same
// shaders again and again, and a measure is the text's alone, the same for every item. Enough for
// the shaders of several large items.
using Measured = DigestTable<ShaderTextMeasure, 1024>;

Digest DigestOf(std::string_view text, uint32_t stage) {
  Digest digest;
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  // The stage goes into the digest ahead of the text, so the same text used for two stages has two
  // measures. Its fixed size keeps it from running into the text.
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&stage), sizeof stage);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

Measured& MeasuredTexts() {
  // The table is never deleted, so it can still be used while other static objects are destroyed
  // at exit.
  static auto& measured = *new Measured();
  return measured;
}

ShaderTextMeasure ReadAndParse(std::string_view text, uint32_t stage) {
  ShaderTextMeasure m;
  m.bytes = text.size();
  const std::string joined = JoinContinuedLines(text);
  ShaderTextReading reading = ReadShaderText(joined);
  m.tokens = reading.tokens;
  m.depth = reading.depth;
  // glslang must not see text the reader refused, since the reader is what bounds macro expansion.
  // The tree's measures then stay 0 and `read` stays false.
  if (!reading.refusal.empty()) {
    m.refusal = std::move(reading.refusal);
    return m;
  }
  const ShaderTree tree = MeasureShaderTree(joined, stage);
  // Only a front end that did not run refuses here. One that ran but found errors leaves `read`
  // false, and the bounds are applied to what it did read.
  if (!tree.ran) {
    m.refusal = "the GLSL front end could not be run";
    return m;
  }
  m.read = tree.read;
  // The reader's depth is kept when larger, because constant folding can make glslang's tree
  // shallower than the text.
  m.depth = std::max(m.depth, tree.depth);
  m.inlined = tree.inlined;
  m.loops = tree.loops;
  m.indexed_variable = tree.indexed_variable;
  m.indexed = tree.indexed;
  m.builtins = tree.builtins;
  m.reads = tree.reads;
  m.variables = tree.variables;
  m.uniforms = tree.uniforms;
  m.refusal = TreeRefusal(m);
  return m;
}

}  // namespace

ShaderTextMeasure MeasureShaderText(std::string_view text, uint32_t stage) {
  // Tested before the digest, so overlong text is neither hashed nor kept.
  if (text.size() > kMaxShaderTextBytes) {
    ShaderTextMeasure m;
    m.bytes = text.size();
    m.refusal = fmt::format("the text is {} bytes, at most {} are allowed", text.size(), kMaxShaderTextBytes);
    return m;
  }
  const Digest digest = DigestOf(text, stage);
  if (std::optional<ShaderTextMeasure> kept = MeasuredTexts().Find(digest)) return *kept;
  ShaderTextMeasure m = ReadAndParse(text, stage);
  // Refused measures are handed to the table as well as passing ones.
  MeasuredTexts().Keep(digest, m);
  return m;
}

uint64_t ShaderTextTokens(std::string_view text, uint32_t stage) {
  if (text.size() > kMaxShaderTextBytes) return 0;
  if (std::optional<ShaderTextMeasure> kept = MeasuredTexts().Find(DigestOf(text, stage))) return kept->tokens;
  // The result is not kept: it lacks the tree's measures, and MeasureShaderText would later take
  // it for a full one.
  return ReadShaderText(JoinContinuedLines(text)).tokens;
}

ShaderTextMeasure NeedShaderText(const char* call, std::string_view text, uint32_t stage) {
  ShaderTextMeasure m = MeasureShaderText(text, stage);
  if (!m.refusal.empty()) throw ShaderTextError(fmt::format("{}: the shader text is refused: {}", call, m.refusal));
  return m;
}

void NeedShaderTextLength(const char* call, std::string_view text) {
  // Stage 0 is never used as a stage: at this length MeasureShaderText returns its refusal before
  // looking at it, so this call always throws.
  if (text.size() > kMaxShaderTextBytes) NeedShaderText(call, text, 0);
}

bool ShaderTextAllowed(const char* who, std::string_view text, uint32_t stage) {
  const ShaderTextMeasure m = MeasureShaderText(text, stage);
  if (m.refusal.empty()) return true;
  KLOGE(LOG_MODULE_PIPE, "{}: the shader text is refused: {}; nothing compiled", who, m.refusal);
  return false;
}

// Each charge is a fixed part plus a part per token, so 0 tokens still cost the fixed part. A
// program linked from shaders of 300 and 500 tokens is charged for 800.
uint64_t CompiledShaderBytes(uint64_t tokens) { return kCompiledShaderBytes + tokens * kCompiledShaderBytesPerToken; }
uint64_t LinkedProgramBytes(uint64_t tokens) { return kLinkedProgramBytes + tokens * kLinkedProgramBytesPerToken; }

}  // namespace kelo
