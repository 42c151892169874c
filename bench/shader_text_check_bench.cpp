// The shader check's own cost: every shader text of the examples (examples/items/**/*.glsl)
// measured once per iteration, whole (the reader, then glslang on a thread of its own) and by the
// reader alone (what charging a text costs); and texts as large as the bounds let through. A text
// measured before is answered from the kept measures, so the first reading's cost is taken on
// texts made new each iteration by a comment line of their own.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"
#include "tests/core/gl/shader_texts.h"
#include "utils/count_limits.h"

namespace {

using Text = kelo::test::ShaderFile;

const std::vector<Text>& ExampleShaders() {
  static const std::vector<Text> texts = kelo::test::ShaderFilesIn(KELO_EXAMPLES_DIR);
  return texts;
}

// text with a comment line that makes it one no measure was kept for.
std::string Unseen(const std::string& text, uint64_t n) { return text + "\n// " + std::to_string(n) + "\n"; }

// 0: each text read for the first time; 1: each read before.
void BM_ShaderCheckExampleShaders(benchmark::State& state) {
  const std::vector<Text>& texts = ExampleShaders();
  if (texts.empty()) {
    state.SkipWithError("no example shaders");
    return;
  }
  const bool first = state.range(0) == 0;
  std::vector<std::string> unseen(texts.size());
  size_t refused = 0;
  uint64_t n = 0;
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      for (size_t i = 0; i < texts.size(); ++i) unseen[i] = Unseen(texts[i].text, ++n);
      state.ResumeTiming();
    }
    for (size_t i = 0; i < texts.size(); ++i)
      refused += !kelo::MeasureShaderText(first ? unseen[i] : texts[i].text, texts[i].stage).refusal.empty();
  }
  if (refused) state.SkipWithError("an example's shader was refused");
  state.SetItemsProcessed(int64_t(state.iterations() * texts.size()));
  state.counters["shaders"] = double(texts.size());
}
BENCHMARK(BM_ShaderCheckExampleShaders)->ArgName("read_before")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ShaderTokensExampleShaders(benchmark::State& state) {
  const std::vector<Text>& texts = ExampleShaders();
  uint64_t tokens = 0;
  for (auto _ : state)
    for (const Text& t : texts) tokens += kelo::ShaderTextTokens(t.text, t.stage);
  benchmark::DoNotOptimize(tokens);
  state.SetItemsProcessed(int64_t(state.iterations() * texts.size()));
}
BENCHMARK(BM_ShaderTokensExampleShaders)->Unit(benchmark::kMillisecond);

// Texts at the bounds: the most statements the check lets through, and a few lines of macros that
// expand to as many tokens.
void BM_ShaderCheckLargestText(benchmark::State& state) {
  std::string text;
  if (state.range(0) == 0) {
    const auto statements = [](uint32_t n) {
      std::string t = "void main(){ float x = 1.0; ";
      for (uint32_t i = 0; i < n; ++i) t += "x = x * 1.5 + 0.5; ";
      return t + "gl_FragColor = vec4(x); }";
    };
    uint32_t n = kelo::kMaxShaderTokens / 10;
    text = statements(n);
    while (n > 0 && !kelo::MeasureShaderText(text, GL_FRAGMENT_SHADER).refusal.empty()) {
      n -= std::max<uint32_t>(1, n / 50);
      text = statements(n);
    }
  } else {
    text = "#define W0 x, x, x\n";
    for (int i = 1; i < 14; ++i) text += "#define W" + std::to_string(i) + " W" + std::to_string(i - 1) + ", W" + std::to_string(i - 1) + "\n";
    text += "void main(){ f(W12); }";
  }
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string unseen = Unseen(text, ++n);
    state.ResumeTiming();
    const kelo::ShaderTextMeasure m = kelo::MeasureShaderText(unseen, GL_FRAGMENT_SHADER);
    if (!m.refusal.empty()) {
      state.SkipWithError(m.refusal.c_str());
      break;
    }
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ShaderCheckLargestText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
