// Skin smoothing of a beauty item at 1280x720 with one stand-in face: the controller's
// whole-image entry, its per-face pipeline and the input image pass that draws their snippets,
// each frame finished on the GL side (glFinish), for the clear-blur (case 0, blur_type 0), the
// heavy (1, blur_type 1), the masked detail blur (2, blur_type 2 with blur_use_mask) and the
// surface blur (3, blur_type 3) variants, and spot removal on the face with clear blur (4). Its
// baseline is the plain copy pass of a 1280x720 image,
// BM_CopyPass_1280x720 of this executable: run both in one run (--benchmark_filter=
// 'BeautySkin|CopyPass_1280'). With LP_NUM_THREADS=0 the rasteriser shades on the calling thread,
// so the CPU column holds the whole frame: the figure to compare on a loaded machine. Counters: C++ allocations, programmes
// built and targets made or resized per warm frame (all should be 0), draws and framebuffer
// copies per frame. The package's shaders are the example beauty item's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <vivazur_test.h>

#include "support/alloc_counter.h"
#include "tests/modules/makeup/makeup_pipeline2_fixture.h"
#include "bench_gl.h"
#include "example_frame.h"
#include "gl_frame_recording.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/frame/pipeline_context.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_body.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/public_util.h"
#include "script/item_script.h"
#include "tests/modules/beautify/beauty_fixture_package.h"
#include "tests/modules/beautify/warp_face.h"
#include "support/zip_writer.h"

namespace {

using kelo::VKAITYPE_FACEPROCESSOR;
using kelo::VKAITYPE_FACEPROCESSOR_DELSPOT;

// The benchmark's cases: blur_type, blur_use_mask, spot removal.
struct Case {
  int blur_type;
  float blur_use_mask;
  bool spots;
};
constexpr Case kCases[] = {{0, 0.f, false}, {1, 0.f, false}, {2, 1.f, false}, {3, 0.f, false}, {0, 0.f, true}};

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::string kPassThrough = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";

double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

// The native controller the item's script keeps as "controller".
BeautificationController* ControllerOf(int item) {
  std::shared_ptr<DukValue> script = g_context.ScriptOf(g_context.ItemAt(item).get());
  if (!script) return nullptr;
  const DukValue object = kelo::ScriptGetValue(*script, "controller");
  duk_context* ctx = g_context.m_jscontext.get();
  object.push();
  void* native = duk_is_object(ctx, -1) ? dukglue::detail::get_own_pointer(ctx, -1, dukglue::detail::kObjPtr) : nullptr;
  duk_pop(ctx);
  return static_cast<BeautificationController*>(native);
}

// Points of a stand-in face across the frame's middle.
nlohmann::json GridFace() {
  nlohmann::json landmarks = nlohmann::json::array();
  for (int i = 0; i < 75; ++i) {
    landmarks.push_back(500 + 4 * (i % 40));
    landmarks.push_back(250 + 3 * (i % 50));
  }
  return landmarks;
}

// One tracked stand-in face with its spot-removal images, its result kept by the wrapper.
bool TrackOneFace(uint64_t aiType, const nlohmann::json& landmarks = GridFace(),
                  const nlohmann::json& extras = nlohmann::json::object()) {
  const nlohmann::json face = {{"rect", {480, 220, 320, 320}}, {"score", 0.9}, {"track_id", 1}, {"landmarks", landmarks}};
  // The face's spot-removal images, 256 x 256, and the matrix from the frame to them.
  auto spotImage = [](int value) {
    return nlohmann::json{{"width", 256}, {"height", 256}, {"channels", 4},
                          {"data", std::vector<int>(256 * 256 * 4, value)}};
  };
  const nlohmann::json spot = {{"input", spotImage(120)}, {"output", spotImage(140)}, {"matrix", {0.8, 0, -384, 0, 0.8, -176}}};
  nlohmann::json frameResults = {{"faces", {face}}, {"delspot", {spot}}};
  frameResults.update(extras);
  return kelo::test::RunStandInFrame(frameResults, aiType, kWidth, kHeight, 1) &&
         VkAIWrapper::Instance().IsTrackDataValid() == 1;
}

// What a warm frame must leave as it found it: every programme, and every target with its size.
using Objects = std::vector<std::tuple<uint32_t, uint32_t, int, int>>;
Objects GLObjects() {
  Objects objects;
  for (const auto& [key, t] : g_context.m_techniques) objects.emplace_back(t ? t->program : 0, 0, 0, 0);
  for (const auto& [key, rtt] : g_context.m_rtts) objects.emplace_back(rtt->getFBO(), rtt->getTex(), rtt->width, rtt->height);
  return objects;
}

// Two frames that build the programmes and targets, then the timed warm ones with their
// counters; failed counts the calls of the timed frames that did not succeed.
template <class Frame>
void MeasureWarmFrames(benchmark::State& state, Frame& frame, long& failed) {
  VKAITEST_SetTraceEnabled(0);
  frame();
  frame();
  const Objects objects = GLObjects();
  failed = 0;
  const kelo::PassCounts passes = kelo::FramePassCounts();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["draws"] = PerIteration(long(kelo::FramePassCounts().draws - passes.draws), state);
  state.counters["copies"] = PerIteration(long(kelo::FramePassCounts().copies - passes.copies), state);
  state.counters["gl_objects_changed"] = double(GLObjects() != objects);
  state.counters["failed_calls"] = double(failed);
  VKAITEST_SetTraceEnabled(1);
}

// The item, the frame's input texture, the library's GL objects and the stand-in face go.
void ReleaseBenchItem(int item, GLuint input) {
  vkDestroyItem(item);
  GLRenderTarget::CurRtt = nullptr;
  ResetImageFilterShader();
  g_context.DestroyAllItems();
  g_context.ReleaseGLResources();
  glDeleteTextures(1, &input);
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  g_context.m_frame_ai_type = 0;
}

void BM_BeautySkinSmoothing_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  std::shared_ptr<CVeraRUD::CZipFile> archive =
      kelo::test::WithWholeStandardUV(kelo::test::WithExampleShaders(kelo::test::BeautyPackage())).Archive();
  auto raw = std::make_shared<CRawItem>(archive);
  const int item = kelo::CreateItemLocked(raw, {});
  BeautificationController* controller = item > 0 ? ControllerOf(item) : nullptr;
  const Case& c = kCases[state.range(0)];
  const uint64_t aiType = uint64_t(VKAITYPE_FACEPROCESSOR) | (c.spots ? uint64_t(VKAITYPE_FACEPROCESSOR_DELSPOT) : 0);
  if (!controller || !TrackOneFace(aiType)) {
    state.SkipWithError("no beauty item or no face");
    return;
  }
  controller->params.blur_level = 3.f;
  controller->params.blur_type = c.blur_type;
  controller->params.blur_use_mask = c.blur_use_mask;
  controller->params.delspot_level = c.spots ? 0.5f : 0.f;
  controller->params.lower_quality = 0.f;  // full-size targets: the dearest case
  controller->params.face_shape_level = 0.f;  // smoothing alone: the face-shape warp is measured apart
  g_context.m_frame_ai_type = aiType;

  const GLuint input = kelo::bench::FrameTexture(kWidth, kHeight);
  std::shared_ptr<GLRenderTarget> out =
      g_context.CheckAndCreateRTT("bench_beauty_out", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  g_context.g_image_w = kWidth;
  g_context.g_image_h = kHeight;
  const DukValue none = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({})");
  long failed = 0;
  auto frame = [&] {
    kelo::beautify::PublishRawInput(input, true);
    out->bind();  // the frame's working target, which spot removal writes back into
    controller->BeautifyImage();
    g_context.m_current_face = 0;
    failed += controller->FilterImage() != 1;
    out->bind();
    glViewport(0, 0, kWidth, kHeight);
    failed += RenderInputImage(kPassThrough, none, none, float(kWidth), float(kHeight), 0.f, -1, 0) != 1;
    ResetImageFilterShader();
    glFinish();
  };
  MeasureWarmFrames(state, frame, failed);
  out.reset();
  ReleaseBenchItem(item, input);
}
BENCHMARK(BM_BeautySkinSmoothing_1280x720)->ArgName("case")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The eight feature warps of one frontal face at 1280x720 (six masks at half size, six full-frame
// passes, no copy back), each call finished with glFinish; the CPU column is the time the call
// takes on the render thread. Baseline: BM_CopyPass_1280x720 in the same run
// (--benchmark_filter='FaceWarp|CopyPass_1280').
void BM_BeautyFaceWarp_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  auto raw = std::make_shared<CRawItem>(kelo::test::BeautyPackage().Archive());
  const int item = kelo::CreateItemLocked(raw, {});
  BeautificationController* controller = item > 0 ? ControllerOf(item) : nullptr;
  if (!controller || !TrackOneFace(uint64_t(VKAITYPE_FACEPROCESSOR), kelo::test::FrontalFace())) {
    state.SkipWithError("no beauty item or no face");
    return;
  }
  BeautificationController::BeautificationParam& p = controller->params;
  p.intensity_mouth_mode3 = 1.f;
  p.eye_enlarging_mode3 = 0.5f;
  p.intensity_brow_space = 1.f;
  p.intensity_brow_height = 1.f;
  p.intensity_eye_height = 1.f;
  p.intensity_lip_thick = 0.f;
  p.intensity_brow_thick = 1.f;
  p.intensity_eye_lid = 1.f;
  std::shared_ptr<GLRenderTarget> out =
      g_context.CheckAndCreateRTT("bench_warp_out", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  g_context.g_image_w = kWidth;
  g_context.g_image_h = kHeight;
  g_context.m_current_face = 0;
  long failed = 0;
  auto frame = [&] {
    out->bind();
    failed += controller->FaceWarp() != 1 || controller->beauty_warp.rtt_counter != 6;
    glFinish();
  };
  MeasureWarmFrames(state, frame, failed);
  out.reset();
  vkDestroyItem(item);
  GLRenderTarget::CurRtt = nullptr;
  g_context.DestroyAllItems();
  g_context.ReleaseGLResources();
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
}
BENCHMARK(BM_BeautyFaceWarp_1280x720)->Unit(benchmark::kMillisecond);

// The whole frame of the beauty example as a host renders it: vkRenderItemsEx of the face
// photograph's top band at 1280x720 through examples/items/beauty, with the photograph's stand-in
// face sealed and loaded as kelo-render loads it. Baseline: upload, copy pass and read-back of the
// same bytes, BM_RenderBaselineCopy/with_io:1 in the same run
// (--benchmark_filter='BeautyFullFrame|RenderBaselineCopy/with_io:1'). Needs the photograph
// (scripts/photo.sh fetch).
// The beauty example's frame made and rendered twice (building its targets and programmes), or
// the benchmark skipped with the reason.
bool MakeWarmBeautyFrame(benchmark::State& state, kelo::bench::ExampleFrame& frame) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return false;
  }
  std::string error;
  if (!kelo::bench::MakeExampleFrame("beauty", kWidth, kHeight, frame, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  frame.Render();
  frame.Render();
  return true;
}

void BM_BeautyFullFrame_1280x720(benchmark::State& state) {
  kelo::bench::ExampleFrame frame;
  if (!MakeWarmBeautyFrame(state, frame)) return;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(frame.Render());
  state.counters["allocs_per_frame"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  kelo::bench::EndExampleFrame(frame);
}
BENCHMARK(BM_BeautyFullFrame_1280x720)->Unit(benchmark::kMillisecond);

// The same frame's GL work replayed pass by pass (each finished before the next), printed with
// the samples each pass passed in the library's frame and in the replay, and their times.
void BM_BeautyFullFramePasses(benchmark::State& state) {
  kelo::bench::ExampleFrame frame;
  if (!MakeWarmBeautyFrame(state, frame)) return;
  kelo::bench::FrameRecording recording;
  recording.Record([&] { frame.Render(); });
  std::vector<kelo::bench::FrameRecording::Pass> passes;
  for (auto _ : state) passes = recording.MeterPasses(int(state.range(0)));
  kelo::bench::PrintPasses("beauty example frame, replayed pass by pass", passes);
  double ms = 0;
  for (const auto& p : passes) ms += p.ms;
  state.counters["passes_ms"] = ms;
  state.counters["frame_samples"] = double(recording.frame_samples());
  state.counters["unrecorded_calls"] = double(recording.unrecorded());
  kelo::bench::EndExampleFrame(frame);
}
BENCHMARK(BM_BeautyFullFramePasses)->Arg(2)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Shaders of the second-stage passes for the benchmarks below: separable 9-tap Gaussians, the
// four-level merge, the removal and whitening snippets and the skin-mask passes, written to the
// algorithms the passes are made for.
const char kQuadVS[] = "void main(){ vUV = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
const char kCopyFS[] = "void main(){ gl_FragColor = texture2D(tex, vUV); }";
const char kGaussVS[] =
    "void main(){ vec2 o = vec2(widthOffset, heightOffset); vUV = P_quad;"
    " textureShift_1 = vec4(vUV - o, vUV + o); textureShift_2 = vec4(vUV - 2.0 * o, vUV + 2.0 * o);"
    " textureShift_3 = vec4(vUV - 3.0 * o, vUV + 3.0 * o); textureShift_4 = vec4(vUV - 4.0 * o, vUV + 4.0 * o);"
    " gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
const char kGaussFS[] =
    "void main(){ vec4 s = texture2D(tex, vUV) * 0.2270270;"
    " s += (texture2D(tex, textureShift_1.xy) + texture2D(tex, textureShift_1.zw)) * 0.1945946;"
    " s += (texture2D(tex, textureShift_2.xy) + texture2D(tex, textureShift_2.zw)) * 0.1216216;"
    " s += (texture2D(tex, textureShift_3.xy) + texture2D(tex, textureShift_3.zw)) * 0.0540541;"
    " s += (texture2D(tex, textureShift_4.xy) + texture2D(tex, textureShift_4.zw)) * 0.0162162;"
    " gl_FragColor = s; }";
const char kGaussV2VS[] =
    "void main(){ vec2 o = vec2(widthOffset, heightOffset) * (1.0 + type) * max(rate, 0.5); vUV = P_quad;"
    " textureShift_1 = vec4(vUV - o, vUV + o); textureShift_3 = vec4(vUV - 2.0 * o, vUV + 2.0 * o);"
    " textureShift_4 = vec4(vUV - 3.0 * o, vUV + 3.0 * o); textureShift_5 = vec4(vUV - 4.0 * o, vUV + 4.0 * o);"
    " textureShift_6 = vec4(vUV - 5.0 * o, vUV + 5.0 * o); gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
const char kGaussV2FS[] =
    "void main(){ vec4 c = texture2D(tex, vUV); vec4 s = c * 0.2;"
    " s += (texture2D(tex, textureShift_1.xy) + texture2D(tex, textureShift_1.zw)) * 0.16;"
    " s += (texture2D(tex, textureShift_3.xy) + texture2D(tex, textureShift_3.zw)) * 0.12;"
    " s += (texture2D(tex, textureShift_4.xy) + texture2D(tex, textureShift_4.zw)) * 0.08;"
    " s += (texture2D(tex, textureShift_5.xy) + texture2D(tex, textureShift_5.zw)) * 0.03;"
    " s += (texture2D(tex, textureShift_6.xy) + texture2D(tex, textureShift_6.zw)) * 0.01;"
    " float m = max(texture2D(tex_mask, vUV).r, 0.25); gl_FragColor = mix(c, s, m); }";
const char kCombineFS[] =
    "void main(){ vec4 a = texture2D(tex_inputScaled, vUV), b = texture2D(tex_inputScaledBlur, vUV);"
    " vec4 c = texture2D(tex_inputScaledBlurMore, vUV), d = texture2D(tex_inputScaledSlight, vUV);"
    " gl_FragColor = a * 0.4 + b * 0.3 + c * 0.2 + d * 0.1; }";
const char kPouchFS[] =
    "vec4 shader_main(vec2 st, vec4 C){ vec4 s = texture2D(tex_inputScaled, st);"
    " vec4 b = texture2D(tex_inputScaledBlur, st); vec4 high = C - s;"
    " float k = clamp(intensity_pouch + intensity_fold, 0.0, 1.0);"
    " return vec4(mix(C.rgb, b.rgb + high.rgb * 0.5, k * 0.6), C.a); }";
const char kPouchV2FS[] =
    "vec4 shader_main(vec2 st, vec4 C){ vec4 b = texture2D(tex_inputCombineBlur, st);"
    " vec4 m = texture2D(tex_fold_pouchmask, st); vec4 acc = C * 0.5;"
    " for (int i = 0; i < 4; ++i) acc += texture2D(tex_inputCombineBlur, st + vec2(arrfloat4_sampleDirs[i].xy)"
    " * coreSize) * 0.125;"
    " float k = clamp(m.r * intensity_pouch_v2 + m.g * intensity_fold_v2, 0.0, 1.0)"
    " * remove_pouch_nasolabial_offset_degree * 0.25;"
    " float w = step(0.0, remove_pouch_nasolabial_pitch + remove_pouch_nasolabial_left_or_right +"
    " remove_pouch_nasolabial_faceprocessor + remove_pouch_nasolabial_point73.x + remove_pouch_nasolabial_point74.x);"
    " return vec4(mix(C.rgb, mix(acc.rgb, b.rgb, 0.5), k * w), C.a); }";
const char kThreeDVS[] =
    "varying vec2 vUV;\nvoid main(){ vUV = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
const char kThreeDFS[] =
    "varying vec2 vUV;\nvoid main(){ vec4 s = texture2D(tex_origin, vUV) * arrfloat_weight[0];"
    " for (int i = 1; i < 6; ++i) { vec2 d = float(i) * r / 5.0 * sampleDirs.xy;"
    " s += (texture2D(tex_origin, vUV + d) + texture2D(tex_origin, vUV - d)) * arrfloat_weight[i]; }"
    " gl_FragColor = s; }";
// The video whitening's skin-mask passes and its lookup-table pass over the skin mask.
const char kImageVS[] =
    "varying vec2 texc;\nvoid main(){ texc = Pquad; gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0); }";
const char kErodeFS[] =
    "varying vec2 texc;\nvoid main(){ float v = texture2D(tex_origin, texc).r;"
    " for (int i = 0; i < 8; ++i) v = min(v, texture2D(tex_origin, texc + arrfloat4_sampleDirs[i / 2].xy * offset"
    " * coreSize).r);"
    " gl_FragColor = vec4(v, v, v, 1.0) + 0.0 * type; }";
const char kSkinGaussFS[] =
    "varying vec2 texc;\nvoid main(){ vec4 s = texture2D(tex_origin, texc) * arrfloat_weight[0];"
    " for (int i = 1; i < 6; ++i) { vec2 d = float(i) * r / 5.0 * sampleDirs.xy;"
    " s += (texture2D(tex_origin, texc + d) + texture2D(tex_origin, texc - d)) * arrfloat_weight[i]; }"
    " gl_FragColor = s + 0.0 * vec4(offset, type, 0.0); }";
const char kChooseFS[] =
    "varying vec2 texc;\nvoid main(){ vec4 p = model_matrix * vec4(texc * out_wh, 0.0, 1.0);"
    " vec2 uv = clamp(p.xy / in_wh, 0.0, 1.0); float a = texture2D(tex_skin, texc).r;"
    " float b = texture2D(tex_skin_blur, uv).r; float g = 0.0 * (flip_x + flip_y + width + height + width_rot +"
    " height_rot + cosAngle + sinAngle); gl_FragColor = vec4(vec3(a * b + g), 1.0); }";
const char kDiffFS[] =
    "varying vec2 texc;\nvoid main(){ gl_FragColor = abs(texture2D(tex_mask, texc) - texture2D(tex_last_mask, texc)); }";
const char kSmoothFS[] =
    "varying vec2 texc;\nvoid main(){ float d = clamp(texture2D(tex_diff, texc).r * 4.0, 0.0, 1.0);"
    " gl_FragColor = mix(texture2D(tex_last_mask, texc), texture2D(tex_mask, texc), d); }";
const char kWhitenOnlyFS[] =
    "varying vec2 texc;\nvoid main(){ vec4 c = texture2D(tex_origin, texc); float b = c.b * 63.0;"
    " vec2 q1 = vec2(mod(floor(b), 8.0), floor(floor(b) / 8.0)); vec2 q2 = vec2(mod(ceil(b), 8.0), floor(ceil(b) / 8.0));"
    " vec2 t = 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * c.rg;"
    " vec4 l = mix(texture2D(tex_filter_s_color_shader_whitten, q1 * 0.125 + t),"
    " texture2D(tex_filter_s_color_shader_whitten, q2 * 0.125 + t), fract(b));"
    " float k = color_level_s_color_shader_whitten * color_scale_s_color_shader_whitten * texture2D(tex_skin, texc).r;"
    " gl_FragColor = vec4(mix(c.rgb, l.rgb, k), c.a) + 0.0 * (stripHeight_s_color_shader_whitten +"
    " filterIdx_s_color_shader_whitten); }";

// The beauty item with these shaders in its controller, one stand-in face (and a 256 x 256 skin
// mask), the frame's working target bound; then the timed frames.
struct SecondStageBench {
  int item = 0;
  BeautificationController* controller = nullptr;
  GLuint input = 0;
  std::shared_ptr<GLRenderTarget> out;

  bool SetUp(benchmark::State& state, uint64_t aiType) {
    if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
      state.SkipWithError("no GL context or no set-up");
      return false;
    }
    auto raw = std::make_shared<CRawItem>(kelo::test::BeautyPackage().Archive());
    item = kelo::CreateItemLocked(raw, {});
    controller = item > 0 ? ControllerOf(item) : nullptr;
    std::vector<float> skin(256 * 256);
    for (size_t i = 0; i < skin.size(); ++i) skin[i] = float((i * 7) % 256) / 255.f;
    const nlohmann::json extras = {{"skin", {{"width", 256}, {"height", 256}, {"data", skin}}},
                                   {"skin_matrix", {0.2, 0, 0, 0, 0.35, 0}}};
    if (!controller || !TrackOneFace(aiType, kelo::test::FrontalFace(), extras)) {
      state.SkipWithError("no beauty item or no face");
      return false;
    }
    for (const auto& [key, text] :
         {std::pair{"k_scale_vs", kQuadVS}, {"k_scale_fs", kCopyFS}, {"k_gauss_vs", kGaussVS}, {"k_gauss_fs", kGaussFS},
          {"k_gauss_v2_vs", kGaussV2VS}, {"k_gauss_v2_fs", kGaussV2FS}, {"k_combine_fs", kCombineFS},
          {"s_pouch", kPouchFS}, {"s_pouch_v2", kPouchV2FS}, {"s_image_vs", kImageVS}, {"s_image_fs", kChooseFS},
          {"s_image_gaussian_vs_shader", kImageVS}, {"s_image_gaussian_fs_shader", kSkinGaussFS},
          {"s_image_global_erode_dilate_fs_shader", kErodeFS}, {"s_image_diff_fs_shader", kDiffFS},
          {"s_image_smooth_fs_shader", kSmoothFS}, {"s_color_custom_shader_only", kWhitenOnlyFS}})
      controller->shader_sources[key] = text;
    g_context.m_frame_ai_type = aiType;
    g_context.g_image_w = kWidth;
    g_context.g_image_h = kHeight;
    g_context.m_current_face = 0;
    input = kelo::bench::FrameTexture(kWidth, kHeight);
    out = g_context.CheckAndCreateRTT("bench_second_stage_out", kWidth, kHeight, 0, 0, false, GL_RGBA8);
    return true;
  }
  void TearDown() {
    out.reset();
    ReleaseBenchItem(item, input);
  }
};

// FilterImage2 with eye-bag and fold removal on one frontal face at 1280x720, version 1 (case 0)
// or 2 (case 1), and the face stage's second input pass that draws its snippet, finished with
// glFinish. Baseline: BM_CopyPass_1280x720 in the same run
// (--benchmark_filter='SecondStage|ThreeDMask|CopyPass_1280').
void BM_BeautySecondStageFilterImage2_1280x720(benchmark::State& state) {
  SecondStageBench b;
  if (!b.SetUp(state, uint64_t(VKAITYPE_FACEPROCESSOR))) return;
  BeautificationController::BeautificationParam& p = b.controller->params;
  (state.range(0) == 0 ? p.remove_pouch_strength : p.remove_pouch_strength_v2) = 0.6f;
  (state.range(0) == 0 ? p.remove_nasolabial_folds_strength : p.remove_nasolabial_folds_strength_v2) = 0.4f;
  b.controller->fold_pouch_mask_tex = b.input;
  const DukValue none = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({})");
  long failed = 0;
  auto frame = [&] {
    kelo::beautify::PublishRawInput(b.input, true);
    b.out->bind();
    glViewport(0, 0, kWidth, kHeight);
    failed += b.controller->FilterImage2() != 1 || !g_context.m_filter_image2_rendered;
    failed += RenderInputImage(kPassThrough, none, none, float(kWidth), float(kHeight), 0.f, -1, 1) != 1;
    g_context.m_filter_image2_rendered = false;
    ResetImageFilterShader();
    glFinish();
  };
  MeasureWarmFrames(state, frame, failed);
  b.TearDown();
}
BENCHMARK(BM_BeautySecondStageFilterImage2_1280x720)->ArgName("version")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The whole-frame whitening under a 256 x 256 AI skin mask (blurred, then smoothed against the
// kept mask in detect mode 1), one lookup-table pass and the copy back, at 1280x720.
void BM_BeautySecondStageVideoFilters_1280x720(benchmark::State& state) {
  SecondStageBench b;
  if (!b.SetUp(state, uint64_t(VKAITYPE_FACEPROCESSOR) | uint64_t(kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT))) return;
  b.controller->params.use_new_whiten = 0.f;
  b.controller->params.color_level = 0.5f;
  g_context.m_face_detect_mode = 1;
  long failed = 0;
  auto frame = [&] {
    b.out->bind();
    glViewport(0, 0, kWidth, kHeight);
    b.controller->whiten_done = false;
    failed += b.controller->VideoFilters() != 1 || g_context.QueryRtt("rtt_white_video") == nullptr;
    glFinish();
  };
  MeasureWarmFrames(state, frame, failed);
  g_context.m_texid_skin_mask_last = 0;
  b.TearDown();
}
BENCHMARK(BM_BeautySecondStageVideoFilters_1280x720)->Unit(benchmark::kMillisecond);

// The 3D look's mask blurred over the face box at the working size (1280x720 by 0.390625), its
// result target reused, the intermediate made again each call.
void BM_BeautyPrepareThreeDMask_1280x720(benchmark::State& state) {
  SecondStageBench b;
  if (!b.SetUp(state, uint64_t(VKAITYPE_FACEPROCESSOR))) return;
  std::vector<float> box = {0.3f, 0.25f, 0.7f, 0.25f, 0.7f, 0.8f, 0.3f, 0.8f};
  const std::string vs = kThreeDVS, fs = kThreeDFS;
  long failed = 0;
  auto frame = [&] {
    b.out->bind();
    failed += BeautifyImage::PrepareThreeDMask(kWidth, kHeight, vs, fs, int(b.input), 300.f, box, 0.390625f) == 0;
    glFinish();
  };
  MeasureWarmFrames(state, frame, failed);
  b.TearDown();
}
BENCHMARK(BM_BeautyPrepareThreeDMask_1280x720)->Unit(benchmark::kMillisecond);

// Body slimming at 1280x720: the bound target's frame redrawn through the 65 x 65 warp grid with a waist-pinching
// warp and copied back over the bound target. Baseline: BM_CopyPass_1280x720 in the same run
// (--benchmark_filter='BodyBeautify|CopyPass_1280').
void BM_BeautyRunBodyBeautify_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  g_context.g_image_w = kWidth;
  g_context.g_image_h = kHeight;
  std::shared_ptr<GLRenderTarget> out =
      g_context.CheckAndCreateRTT("bench_body_out", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  const DukValue uniforms = dukglue_peval<DukValue>(
      g_context.m_jscontext.get(),
      "({HeadTop:[640,100],RArmTop:[500,250],LArmTop:[780,250],RLegTop:[560,420],LLegTop:[720,420],"
      "RLegMid:[560,560],LLegMid:[720,560],RLegBot:[560,700],LLegBot:[720,700],frame:[1280,720],"
      "deviceOrien:0,Debug:0,rotenable:0,waist:0.08})");
  const std::string warp =
      "vec2 shader_main(vec2 st){float d = st.x - 0.5; float k = exp(-pow((st.y - 0.5) * 4.0, 2.0));"
      "return vec2(st.x + d * waist * k, st.y);}";
  long failed = 0;
  auto frame = [&] {
    out->bind();
    glViewport(0, 0, kWidth, kHeight);
    beautify_body::BeautifyBody::RunBodyBeautify("bench_body", warp, uniforms);
    const auto t = g_context.m_techniques.find("#body_beautify:bench_body");
    failed += t == g_context.m_techniques.end() || !t->second || t->second->program == 0;
    glFinish();
  };
  MeasureWarmFrames(state, frame, failed);
  out.reset();
}
BENCHMARK(BM_BeautyRunBodyBeautify_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
