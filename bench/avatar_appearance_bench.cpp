// An instance's head-texture composition at 1024x1024 with 1, 3, 6 and 9 face-detail layers
// (256x256 each, the test fixtures' three-slot mix shader), each finished on the GL side, against
// one 1024x1024 copy pass in the same run; and the colour-transfer search of a new pair against
// the look-up of a stored one (compare both with the 1280x720 copy pass of
// avatar_post_process_bench.cpp). Counters: passes per composition.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_gl.h"
#include "controller_session.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/color_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "script/duk_value.h"
#include "tests/modules/avt_components/instance/composition_shaders.h"

namespace {

constexpr int kHead = 1024;
constexpr int kLayer = 256;

// Puts a head texture and the given number of layers on the scene's current instance. It reads the
// scene from the session, so a ControllerSession must be alive before it is built and until it is
// destroyed.
struct Composition {
  explicit Composition(int layers) {
    Controller::SceneParams& scene = kelo::bench::ControllerSession::scene();
    instance = scene.instance_current;
    global = Controller::ControllerManager::GetInstance().m_global_params;
    // Written to the controller's shared parameters and not put back by the destructor.
    global->vertex_texture_composition = kelo::test::kCompositionVertex;
    global->frag_texture_composition = kelo::test::kMixThree;
    for (const char* blank : {"white", "black", "zero_alpha"})
      scene.share_textures[blank] = std::make_shared<GLTexture>(blank, static_cast<int>(kelo::bench::FrameTexture(2, 2)));
    Controller::Instance::State& s = *instance->state;
    s.head_base_texture = std::make_shared<GLTexture>("base", static_cast<int>(kelo::bench::FrameTexture(kHead, kHead)));
    for (int i = 0; i < layers; ++i) {
      DukValue description = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({UUID: 1, name: 'face_detail'})");
      auto layer = Controller::MakeGLReleasable<Controller::FaceDetailComponent>(description, false);
      layer->m_textures["tex_color"] =
          std::make_shared<GLTexture>("layer", static_cast<int>(kelo::bench::FrameTexture(kLayer, kLayer)));
      layer->m_params["size_x"] = {static_cast<float>(kLayer)};
      layer->m_params["size_y"] = {static_cast<float>(kLayer)};
      // Each layer starts 64 further along than the last, so neighbours overlap. With nine layers
      // the last offset is 512, and 512 + 256 = 768 stays below the head's 1024.
      layer->m_params["offset_x"] = {static_cast<float>(64 * i)};
      // Called once the texture and parameters are set and before the instance gets the layer.
      layer->Update();
      instance->face_detail_components.push_back(layer);
    }
    Compose();  // targets, material and program made once
  }
  // The instance is shared with the scene and outlives this object, so the layers and the head
  // texture are taken off by hand; otherwise they would stay on it.
  ~Composition() {
    instance->face_detail_components.clear();
    instance->state->ReleaseGLResources();
    instance->state->head_base_texture.reset();
  }
  void Compose() {
    // Nothing else changes between iterations, so the flag is raised by hand to ask for a new
    // composition each time.
    instance->state->composition_dirty = true;
    instance->CompositeMainTexture(Controller::ControllerManager::GetInstance().m_current_scene, global);
    // GL calls may return before the work is done; waiting here puts the drawing itself into the
    // measured time.
    glFinish();
  }
  std::shared_ptr<Controller::Instance> instance;
  std::shared_ptr<Controller::ControllerGlobalParams> global;
};

void BM_AvatarHeadComposition(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  // Declared before the composition, so it is destroyed after it and the scene is still there for
  // the clean-up.
  kelo::bench::ControllerSession session;
  if (!session.ok()) {
    state.SkipWithError("no controller");
    return;
  }
  Composition composition(static_cast<int>(state.range(0)));
  // Read after the constructor's own composition, so that one is not counted. The difference is
  // divided by the iterations: 300 draws over 100 iterations would give 3.
  const uint64_t before = kelo::FramePassCounts().draws;
  for (auto _ : state) composition.Compose();
  state.counters["passes"] = static_cast<double>(kelo::FramePassCounts().draws - before) /
                             static_cast<double>(state.iterations());
}
BENCHMARK(BM_AvatarHeadComposition)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// Baseline: one copy of a 1024x1024 texture into a target of that size.
void BM_AvatarCompositionCopy_1024(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  // Maps clip-space positions from -1..1 to texture coordinates 0..1: -1 gives 0 and 1 gives 1.
  static const char* const kVertex =
      "attribute vec2 position;\nvarying vec2 uv;\n"
      "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
  static const char* const kFragment =
      "uniform sampler2D tex_src;\nvarying vec2 uv;\nvoid main() { gl_FragColor = texture2D(tex_src, uv); }\n";
  Controller::PostProcessor passes;
  auto target = std::make_shared<Controller::RenderTarget>();
  target->create(kHead, kHead);
  const GLuint source = kelo::bench::FrameTexture(kHead, kHead);
  passes.CreateShader("copy", kVertex, kFragment);
  Controller::PostProcessor::Uniforms uniforms;
  // The texture name travels as a float, which holds whole numbers exactly up to 2^24.
  uniforms["tex_src"] = {static_cast<float>(source)};
  // One pass is drawn and finished before timing, which keeps first-use costs out of the loop. The
  // glFinish in the loop matches the one in Compose(), so the two timings can be compared.
  passes.PostProcessing("copy", target, uniforms, false);
  glFinish();
  for (auto _ : state) {
    passes.PostProcessing("copy", target, uniforms, false);
    glFinish();
  }
  // GL objects are released here, while the context is still current.
  passes.Destroy();
  target->release();
  glDeleteTextures(1, &source);
}
BENCHMARK(BM_AvatarCompositionCopy_1024)->Unit(benchmark::kMillisecond);

// The first request for a pair: the whole grid search.
void BM_AvatarColourSearch(benchmark::State& state) {
  // Calls the search directly instead of going through GetHueSaturationParam, so no iteration can
  // be answered from a stored record. DoNotOptimize keeps the unused result from being optimised
  // away.
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Controller::ColorManager::SearchHueSaturation({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f}));
}
BENCHMARK(BM_AvatarColourSearch)->Unit(benchmark::kMillisecond);

// Every later request: the table scan, here over a thousand other records first.
void BM_AvatarColourLookup(benchmark::State& state) {
  // The logger is shared by the whole process, so its level is saved here and restored at the end.
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(3);
  Controller::ColorManager& manager = Controller::ColorManager::Inst();
  std::vector<Controller::HueSaturationRecord> others(1000);
  // The second component is 1000 while the requested source has 120 there, so none of these can
  // match: record 180 is {180, 1000, 0} against {180, 120, 90}.
  for (size_t i = 0; i < others.size(); ++i) others[i].source = {static_cast<uint32_t>(i), 1000, 0};
  manager.AppendHusSaturationRecords(others);
  // Makes the one slow request before timing starts, so the loop measures look-ups only. The
  // manager is a singleton, so its records remain after this function returns.
  manager.GetHueSaturationParam({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f});
  for (auto _ : state)
    benchmark::DoNotOptimize(manager.GetHueSaturationParam({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f}));
  kelo::Log::Instance()->SetLogLevel(level);
}
BENCHMARK(BM_AvatarColourLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
