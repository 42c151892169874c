// The image-filter chain and the blur-difference smoothing at 1280x720, each call finished on the
// GL side (glFinish). The input image pass with 1, 4 and 8 colour snippets inserted that frame runs
// against as many screen-quad passes of the same snippets and against the empty-chain input pass
// (a copy); the blur-difference pair (five passes at 360x202 and a full-size merge, with Gaussian,
// difference and merge shaders of its algorithm) runs against a plain copy pass. Counters:
// programmes and GL objects made and C++ allocations per warm call (the inserts' own are apart).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vivazur_test.h>

#include "support/alloc_counter.h"
#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/input_image_pass.h"
#include "script/dukglue/public_util.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::string kPassThrough = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";
// A colour-grading step of the kind the beauty filters insert: gain, lift and a saturation mix.
const std::string kSnippet =
    "vec4 shader_main(vec2 st, vec4 C){vec3 c = C.rgb * gain + lift;"
    "float l = dot(c, vec3(0.299, 0.587, 0.114));return vec4(mix(vec3(l), c, amount), C.a);}\n";
const std::string kQuadPass =
    "void main(){vec4 C = texture2D(tex, st);vec3 c = C.rgb * gain + lift;"
    "float l = dot(c, vec3(0.299, 0.587, 0.114));gl_FragColor = vec4(mix(vec3(l), c, amount), C.a);}";

// The stand-in AI library records every call it gets (the stage timers too); that record is no
// cost of the passes.
struct NoCallTrace {
  NoCallTrace() { VKAITEST_SetTraceEnabled(0); }
  ~NoCallTrace() { VKAITEST_SetTraceEnabled(1); }
};

double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

// The frame's raw input on the script global, as the frame driver publishes it.
void PublishInput(GLuint input) {
  dukglue_peval<void>(g_context.m_jscontext.get(),
                      ("var Vantelisk = typeof Vantelisk == 'object' ? Vantelisk : {};"
                       " Vantelisk.m_is_bgra = 0; Vantelisk.m_texid_raw_input_is_external = 0;"
                       " Vantelisk.m_texid_raw_input = " +
                       std::to_string(input) + ";")
                          .c_str());
}

// Every GL name the context's caches hold: a warm call that makes or remakes an object changes it.
std::vector<uint32_t> GLObjects() {
  std::vector<uint32_t> names;
  for (const auto& [key, t] : g_context.m_techniques) names.push_back(t ? t->program : 0);
  for (const auto& [key, rtt] : g_context.m_rtts) {
    names.push_back(rtt->getFBO());
    names.push_back(rtt->getTex());
  }
  for (const auto& [key, vbo] : g_context.m_vbos) names.push_back(vbo);
  names.push_back(GLBuffer::g_small_vbo);
  return names;
}

long Changed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
  long changed = before.size() > after.size() ? long(before.size() - after.size()) : long(after.size() - before.size());
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) changed += before[i] != after[i];
  return changed;
}

void Release(GLuint input) {
  GLRenderTarget::CurRtt = nullptr;
  ResetImageFilterShader();
  g_context.ReleaseGLResources();
  glDeleteTextures(1, &input);
}

// The input image pass with n renamed colour snippets inserted in the frame; n = 0 is the plain
// copy of the input through the pass.
void BM_InputPassColourSnippets(benchmark::State& state) {
  const int n = int(state.range(0));
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const GLuint input = kelo::bench::FrameTexture(kWidth, kHeight);
  PublishInput(input);
  std::shared_ptr<GLRenderTarget> out = g_context.CheckAndCreateRTT("bench_chain_out", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  out->bind();
  glViewport(0, 0, kWidth, kHeight);
  const DukValue none = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({})");
  const BeautifyImage::FloatUniformMap uniforms = {
      {"gain", {1.02f, 0.98f, 1.01f}}, {"lift", {0.01f, 0.0f, -0.01f}}, {"amount", {1.1f}}};
  // The inserts take their source and uniforms by value: the caller's copies are counted apart.
  long argumentAllocs = 0, insertAllocs = 0, passAllocs = 0, failed = 0;
  auto frame = [&] {
    for (int i = 0; i < n; ++i) {
      const long a = kelo::bench::CppAllocations();
      std::string source = kSnippet;
      BeautifyImage::FloatUniformMap values = uniforms;
      const long b = kelo::bench::CppAllocations();
      BeautifyImage::InsertImageFilterV2("color", std::move(source), std::move(values), 0);
      argumentAllocs += b - a;
      insertAllocs += kelo::bench::CppAllocations() - b;
    }
    const long c = kelo::bench::CppAllocations();
    failed += RenderInputImage(kPassThrough, none, none, float(kWidth), float(kHeight), 0.f, -1, 0) != 1;
    glFinish();
    passAllocs += kelo::bench::CppAllocations() - c;
  };
  NoCallTrace noTrace;
  frame();  // builds the programme
  const std::vector<uint32_t> objects = GLObjects();
  argumentAllocs = insertAllocs = passAllocs = failed = 0;
  for (auto _ : state) frame();
  state.counters["pass_allocs_per_call"] = PerIteration(passAllocs, state);
  state.counters["insert_allocs_per_call"] = PerIteration(insertAllocs, state);
  state.counters["argument_allocs_per_call"] = PerIteration(argumentAllocs, state);
  state.counters["gl_objects_made"] = double(Changed(objects, GLObjects()));
  state.counters["failed_calls"] = double(failed);
  out.reset();
  Release(input);
}
BENCHMARK(BM_InputPassColourSnippets)->ArgName("snippets")->Arg(0)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The same snippets as n separate screen-quad passes, ping-ponging between two frame targets.
void BM_ScreenQuadPasses(benchmark::State& state) {
  const int n = int(state.range(0));
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const GLuint input = kelo::bench::FrameTexture(kWidth, kHeight);
  std::shared_ptr<GLRenderTarget> targets[2] = {
      g_context.CheckAndCreateRTT("bench_quad_a", kWidth, kHeight, 0, 0, false, GL_RGBA8),
      g_context.CheckAndCreateRTT("bench_quad_b", kWidth, kHeight, 0, 0, false, GL_RGBA8)};
  GLTechnique technique;
  technique.SetFragmentShader(kQuadPass);
  static const std::string kTex = "tex", kGain = "gain", kLift = "lift", kAmount = "amount";
  auto frame = [&] {
    uint32_t source = input;
    for (int i = 0; i < n; ++i) {
      GLRenderTarget& target = *targets[i % 2];
      target.bind();
      glViewport(0, 0, kWidth, kHeight);
      technique.SetTexture2D(kTex, source);
      technique.SetUniform(kGain, glm::vec3(1.02f, 0.98f, 1.01f));
      technique.SetUniform(kLift, glm::vec3(0.01f, 0.0f, -0.01f));
      technique.SetUniform(kAmount, 1.1f);
      benchmark::DoNotOptimize(technique.DrawScreenQuad(true));
      source = target.getTex();
    }
    glFinish();
  };
  frame();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  for (auto& t : targets) t.reset();
  Release(input);
}
BENCHMARK(BM_ScreenQuadPasses)->ArgName("passes")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Blur-difference smoothing with shaders of its algorithm: a 9-tap Gaussian along one axis per
// pass (texel steps from the sets), the difference src - mean + 0.5, and a merge that adds the
// twice-blurred difference back to the mean and mixes it with the input.
const std::string kBlurVS =
    "void main(){st = P_quad;textureShift_1 = vec4(st - texel_step, st + texel_step);"
    "textureShift_2 = vec4(st - 2.0 * texel_step, st + 2.0 * texel_step);"
    "textureShift_3 = vec4(st - 3.0 * texel_step, st + 3.0 * texel_step);"
    "textureShift_4 = vec4(st - 4.0 * texel_step, st + 4.0 * texel_step);"
    "gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);}";
const std::string kBlurFS =
    "void main(){vec4 sum = texture2D(tex_src, st) * 0.2270270;"
    "sum += (texture2D(tex_src, textureShift_1.xy) + texture2D(tex_src, textureShift_1.zw)) * 0.1945946;"
    "sum += (texture2D(tex_src, textureShift_2.xy) + texture2D(tex_src, textureShift_2.zw)) * 0.1216216;"
    "sum += (texture2D(tex_src, textureShift_3.xy) + texture2D(tex_src, textureShift_3.zw)) * 0.0540541;"
    "sum += (texture2D(tex_src, textureShift_4.xy) + texture2D(tex_src, textureShift_4.zw)) * 0.0162162;"
    "gl_FragColor = sum;}";
const std::string kQuadVS = "void main(){st = P_quad;gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);}";
const std::string kDiffFS =
    "void main(){vec4 s = texture2D(tex_src, st);vec4 m = texture2D(tex_mean, st);"
    "gl_FragColor = vec4(clamp(s.rgb - m.rgb + 0.5, 0.0, 1.0), 1.0);}";
const std::string kMergeFS =
    "void main(){vec4 s = texture2D(tex_src, st);vec3 m = texture2D(tex_mean, st).rgb;"
    "vec3 d = texture2D(tex_diff, st).rgb - 0.5;vec3 smooth_ = clamp(m + d * detail, 0.0, 1.0);"
    "float skin = smoothstep(0.2, 0.6, s.r - s.b);"
    "gl_FragColor = vec4(mix(s.rgb, smooth_, strength * skin), s.a);}";

void BM_BlurDifference_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const GLuint input = kelo::bench::FrameTexture(kWidth, kHeight);
  PublishInput(input);
  const int ws = 360, hs = int(kHeight * (360.0 / kWidth));
  const float sx = 1.f / float(ws), sy = 1.f / float(hs);
  const std::vector<std::string> generate = {kBlurVS, kBlurFS, kQuadVS, kDiffFS};
  const std::vector<std::string> merge = {kQuadVS, kMergeFS};
  const std::vector<BeautifyImage::FloatUniformMap> sets = {
      {{"texel_step", {sx, 0.f}}}, {{"texel_step", {0.f, sy}}}, {}, {{"texel_step", {sx, 0.f}}},
      {{"texel_step", {0.f, sy}}}};
  const std::vector<BeautifyImage::FloatUniformMap> mergeSets = {{{"detail", {0.3f}}, {"strength", {0.8f}}}};
  auto call = [&] {
    BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(kWidth, kHeight, generate, sets);
    BeautifyImage::BeautifyPreprocessMYV2MergeBlurWithDiff(kWidth, kHeight, merge, mergeSets);
    glFinish();
  };
  NoCallTrace noTrace;
  call();
  const uint32_t published = g_context.m_texid_beautified;
  const std::vector<uint32_t> objects = GLObjects();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) call();
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["gl_objects_made"] = double(Changed(objects, GLObjects()));
  state.counters["published"] = published != 0 && published == g_context.m_texid_beautified ? 1.0 : 0.0;
  Release(input);
}
BENCHMARK(BM_BlurDifference_1280x720)->Unit(benchmark::kMillisecond);

// Baseline: the input drawn once through a pass-through screen quad into a frame-size target.
void BM_BeautifyCopyPass_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const GLuint input = kelo::bench::FrameTexture(kWidth, kHeight);
  std::shared_ptr<GLRenderTarget> copy = g_context.CheckAndCreateRTT("bench_beauty_copy", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  GLTechnique technique;
  technique.SetFragmentShader("void main(){gl_FragColor = texture2D(tex, st);}");
  copy->bind();
  glViewport(0, 0, kWidth, kHeight);
  static const std::string kTex = "tex";
  auto call = [&] {
    technique.SetTexture2D(kTex, input);
    benchmark::DoNotOptimize(technique.DrawScreenQuad(true));
    glFinish();
  };
  call();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) call();
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  copy.reset();
  Release(input);
}
BENCHMARK(BM_BeautifyCopyPass_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
