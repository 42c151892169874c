// Skin smoothing of a beauty item at 1280x720 with one stand-in face: the controller's
// whole-image entry, its per-face pipeline and the input image pass that draws their snippets,
// each frame finished on the GL side (glFinish), for the clear-blur (case 0, blur_type 0), the
// heavy (1, blur_type 1), the masked detail blur (2, blur_type 2 with blur_use_mask) and the
// surface blur (3, blur_type 3) variants, and spot removal on the face with clear blur (4). Its
// baseline is the plain copy pass of a 1280x720 image,
// BM_CopyPass_1280x720 of this executable: run both in one run (--benchmark_filter=
// 'BeautySkin|CopyPass_1280') with LP_NUM_THREADS=8. Counters: C++ allocations, programmes
// built and targets made or resized per warm frame (all should be 0).
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <vivazur_test.h>

#include "support/alloc_counter.h"
#include "bench_gl.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/frame/pipeline_context.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/beautify/beautification_controller.h"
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
#include "tools/kelo_render/scenario.h"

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
bool TrackOneFace(uint64_t aiType, const nlohmann::json& landmarks = GridFace()) {
  const nlohmann::json face = {{"rect", {480, 220, 320, 320}}, {"score", 0.9}, {"track_id", 1}, {"landmarks", landmarks}};
  // The face's spot-removal images, 256 x 256, and the matrix from the frame to them.
  auto spotImage = [](int value) {
    return nlohmann::json{{"width", 256}, {"height", 256}, {"channels", 4},
                          {"data", std::vector<int>(256 * 256 * 4, value)}};
  };
  const nlohmann::json spot = {{"input", spotImage(120)}, {"output", spotImage(140)}, {"matrix", {0.8, 0, -384, 0, 0.8, -176}}};
  const std::string text =
      nlohmann::json{{"kind", "face"}, {"frames", {{{"faces", {face}}, {"delspot", {spot}}}}}}.dump();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  VkAIWrapper& w = VkAIWrapper::Instance();
  w.AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  if (!w.AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes)) return false;
  w.SetMaxFace(1);
  std::vector<uint8_t> image(8 * 4 * 4, 0);
  PipelineContext frame{};
  frame.ai_type = aiType;
  frame.pixel_format = 1;
  frame.width = 8;
  frame.height = 4;
  frame.plane0 = image.data();
  frame.stride0 = 8 * 4;
  w.FrameContext().ai_type = frame.ai_type;
  w.FrameContext().input_width = kWidth;
  w.FrameContext().input_height = kHeight;
  return w.AIOnDemandInference(&frame) != nullptr && w.IsTrackDataValid() == 1;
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
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["gl_objects_changed"] = double(GLObjects() != objects);
  state.counters["failed_calls"] = double(failed);
  VKAITEST_SetTraceEnabled(1);
}

void BM_BeautySkinSmoothing_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  std::shared_ptr<CVeraRUD::CZipFile> archive = kelo::test::WithWholeStandardUV(kelo::test::BeautyPackage()).Archive();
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
  vkDestroyItem(item);
  GLRenderTarget::CurRtt = nullptr;
  ResetImageFilterShader();
  g_context.DestroyAllItems();
  g_context.ReleaseGLResources();
  glDeleteTextures(1, &input);
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  g_context.m_frame_ai_type = 0;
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
std::vector<uint8_t> PhotographBand(std::string& error) {
  const std::string path = std::string(KELO_SOURCE_DIR) + "/.cache/photo/astronaut.png";
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> photo(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
  constexpr int kBandW = 512, kBandH = 288;
  if (!photo || w < kBandW || h < kBandH) {
    error = "no photograph at " + path + ": run scripts/photo.sh fetch";
    return {};
  }
  // The band scaled up bilinearly, texel centres on texel centres.
  std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float sx = std::clamp((x + 0.5f) * kBandW / kWidth - 0.5f, 0.f, kBandW - 1.f);
      const float sy = std::clamp((y + 0.5f) * kBandH / kHeight - 0.5f, 0.f, kBandH - 1.f);
      const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, kBandW - 1), y1 = std::min(y0 + 1, kBandH - 1);
      const float fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int px, int py) { return float(photo.get()[(size_t(py) * w + px) * 4 + c]); };
        const float v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        frame[(size_t(y) * kWidth + x) * 4 + c] = uint8_t(std::lround(v));
      }
    }
  return frame;
}

void BM_BeautyFullFrame_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  std::string error;
  std::vector<uint8_t> in = PhotographBand(error), out(in.size());
  std::string scenario;
  ScenarioPoints points;
  if (in.empty() || !MapScenario(std::string(KELO_SOURCE_DIR) + "/examples/scenarios/astronaut_face.json", kWidth,
                                 kHeight, scenario, points, error) ||
      !LoadScenarioAsHost(scenario, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  kelo::test::ZipWriter zip;
  const std::filesystem::path root = std::filesystem::path(KELO_EXAMPLES_DIR) / "beauty";
  for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
    if (!file.is_regular_file()) continue;
    std::ifstream bytes(file.path(), std::ios::binary);
    zip.Add(std::filesystem::relative(file.path(), root).generic_string(),
            std::string(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>()));
  }
  std::vector<unsigned char> package = zip.Finish();
  int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (item <= 0) {
    state.SkipWithError("the beauty example was refused");
    return;
  }
  int id = 0;
  auto frame = [&] {
    benchmark::DoNotOptimize(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(),
                                             kWidth, kHeight, id++, &item, 1));
  };
  frame();  // builds the targets and programmes
  frame();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  vkDestroyItem(item);
  frame();  // carries the destruction out
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
}
BENCHMARK(BM_BeautyFullFrame_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
