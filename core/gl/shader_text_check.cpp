#include "core/gl/shader_text_check.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "core/gl/shader_text_cost.h"
#include "core/gl/shader_text_reader.h"
#include "core/gl/shader_text_tree.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo {
namespace {

// The bounds on what glslang built, in the order they are tried.
std::string TreeRefusal(const ShaderTextMeasure& m) {
  if (m.depth > kMaxShaderExpressionDepth) return ShaderDepthRefusal();
  if (m.loops > kMaxShaderLoopNesting)
    return fmt::format("its loops nest more than {} deep", kMaxShaderLoopNesting);
  if (m.inlined > kMaxShaderInlinedNodes)
    return fmt::format("its functions inlined and loops unrolled make more than {} nodes", kMaxShaderInlinedNodes);
  if (m.variables > kMaxShaderVariableComponents)
    return fmt::format("its arrays and structures hold more than {} components", kMaxShaderVariableComponents);
  if (m.uniforms > kMaxShaderUniformComponents)
    return fmt::format("its uniform arrays and blocks hold more than {} components", kMaxShaderUniformComponents);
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
// shaders again and again, and a measure is the text's alone, the same for every item. The digest
// is a cryptographic one, so no text can pass for another one that was measured.
class Measured {
 public:
  using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

  static Digest Of(std::string_view text, uint32_t stage) {
    Digest digest;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&stage), sizeof stage);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
  }

  bool Find(const Digest& digest, ShaderTextMeasure& out) {
    const std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      if (e.used && e.digest == digest) {
        out = e.measure;
        return true;
      }
    }
    return false;
  }

  void Keep(const Digest& digest, const ShaderTextMeasure& measure) {
    const std::lock_guard lock(mutex_);
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e = {true, digest, measure};
  }

 private:
  // Enough for the shaders of several large items; the oldest goes first.
  static constexpr size_t kEntries = 1024;
  struct Entry {
    bool used = false;
    Digest digest{};
    ShaderTextMeasure measure;
  };
  std::mutex mutex_;
  std::array<Entry, kEntries> entries_{};
  size_t next_ = 0;
};

Measured& MeasuredTexts() {
  static Measured measured;
  return measured;
}

ShaderTextMeasure ReadAndParse(std::string_view text, uint32_t stage) {
  ShaderTextMeasure m;
  m.bytes = text.size();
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
  if (text.size() > kMaxShaderTextBytes) {
    ShaderTextMeasure m;
    m.bytes = text.size();
    m.refusal = fmt::format("the text is {} bytes, at most {} are allowed", text.size(), kMaxShaderTextBytes);
    return m;
  }
  const Measured::Digest digest = Measured::Of(text, stage);
  ShaderTextMeasure m;
  if (MeasuredTexts().Find(digest, m)) return m;
  m = ReadAndParse(text, stage);
  MeasuredTexts().Keep(digest, m);
  return m;
}

uint64_t ShaderTextTokens(std::string_view text, uint32_t stage) {
  if (text.size() > kMaxShaderTextBytes) return 0;
  ShaderTextMeasure m;
  if (MeasuredTexts().Find(Measured::Of(text, stage), m)) return m.tokens;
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
