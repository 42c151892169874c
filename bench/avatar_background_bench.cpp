// Scene backgrounds at 1280x720 drawn through the shared background renderer, as the scene render
// draws them, each frame finished on the GL side: one flat background against one copy pass, and
// N shape layers against N copy passes, in the same run (the copy passes of PostProcessing over
// the same target). Counters: C++ allocations, GL objects made and programs built per warm frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/background_renderer.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/scene/background_fixture.h"
#include "utils/log.h"

namespace {

using Controller::BackgroundComponent;
using Controller::ControllerManager;

// Each background case builds a BackgroundScene, which sets up the controller singleton and binds
// one bundle, then hands it to Measure, which owns the offscreen target, the warm-up, the timed
// loop and the counters. The copy case drives PostProcessor directly on a target of the same size.
// The benchmarks check for a GL context first, since building the scene or target already needs
// one. Scene state sits in ControllerManager and g_context, which outlive a benchmark, so a
// BackgroundScene has to be torn down before the next one is built.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Counts the GL objects made and the programs linked while alive.
struct GLObjectCounter {
  // The real entry points are saved before the hooks replace them, because the hooks forward
  // through these saved pointers. Two counters must not be alive at once: the second would save
  // the hooks as the real functions, and a call would then recurse without end.
  GLObjectCounter() {
    gen_buffers = glad_glGenBuffers;
    gen_arrays = glad_glGenVertexArrays;
    gen_textures = glad_glGenTextures;
    link = glad_glLinkProgram;
    // Adds the number of names requested, not the number of calls, so one call asking for 3
    // buffers counts as 3.
    glad_glGenBuffers = [](GLsizei n, GLuint* names) { objects += n, gen_buffers(n, names); };
    glad_glGenVertexArrays = [](GLsizei n, GLuint* names) { objects += n, gen_arrays(n, names); };
    glad_glGenTextures = [](GLsizei n, GLuint* names) { objects += n, gen_textures(n, names); };
    glad_glLinkProgram = [](GLuint program) { ++builds, link(program); };
    objects = builds = 0;
  }
  ~GLObjectCounter() {
    glad_glGenBuffers = gen_buffers;
    glad_glGenVertexArrays = gen_arrays;
    glad_glGenTextures = gen_textures;
    glad_glLinkProgram = link;
  }
  // Static because the hooks must be captureless lambdas to convert to plain function pointers, so
  // they have no object to reach.
  static inline long objects = 0, builds = 0;
  static inline PFNGLGENBUFFERSPROC gen_buffers = nullptr;
  static inline PFNGLGENVERTEXARRAYSPROC gen_arrays = nullptr;
  static inline PFNGLGENTEXTURESPROC gen_textures = nullptr;
  static inline PFNGLLINKPROGRAMPROC link = nullptr;
};

// A background of these files bound to the controller's scene, with the background renderer the
// scene render makes; undone after.
class BackgroundScene {
 public:
  // An early return leaves background_ null, which the benchmarks test through background(). The
  // destructor still runs in that case and restores the log level.
  BackgroundScene(const std::string& globals, const kelo::test::PackageEntries& files)
      : level_(kelo::Log::Instance()->GetLogLevel()) {
    kelo::Log::Instance()->SetLogLevel(6);
    vkSetup(nullptr, 0, nullptr);
    kelo::test::PackageEntries controller = kelo::test::BackgroundControllerShaders();
    // The script creates the controller, and the code below relies on the globals and current
    // scene that this leaves in the manager.
    controller["script.js"] = "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()";
    items_.push_back(kelo::test::CreateItem(controller));
    ControllerManager& manager = ControllerManager::GetInstance();
    if (!manager.m_global_params) return;
    auto& g = *manager.m_global_params;
    // Built from shader sources held in the globals, so this has to follow the creation of the
    // controller item.
    g.background_renderer = Controller::MakeGLReleasable<Controller::BackgroundRenderer>(
        g.background_vs, g.background_fs, g.background3d_vs, g.background3d_fs, g.background_animation_fs);
    scene_ = manager.m_current_scene;
    scene_->frame_width = scene_->input_width = kWidth;
    scene_->frame_height = scene_->input_height = kHeight;
    int bundle = kelo::test::CreateItem(kelo::test::BackgroundBundle(globals, files));
    // Recorded before the bind, so the destructor destroys the bundle even when binding fails.
    items_.push_back(bundle);
    if (vkBindItemsToScene(static_cast<int>(scene_->handle), &bundle, 1) != 1) return;
    // The cast gives null when the bound component is of another type, and the benchmark is then
    // skipped.
    background_ = std::dynamic_pointer_cast<BackgroundComponent>(scene_->sprite_components.at(bundle));
    kelo::Log::Instance()->SetLogLevel(3);
  }
  // Own references go first, so they do not keep the component or scene alive through the
  // teardown. GL deletion comes last, to include objects queued by the steps before it, and needs
  // the context still current.
  ~BackgroundScene() {
    background_.reset();
    scene_.reset();
    for (int item : items_)
      if (item > 0) vkDestroyItem(item);
    g_context.DestroyPendingItems();
    ControllerManager::GetInstance().Destroy();
    g_context.DeletePendingGLObjects();
    kelo::Log::Instance()->SetLogLevel(level_);
  }
  BackgroundComponent* background() const { return background_.get(); }

  // Dereferences background_ unchecked, so callers test background() first. The time step is a
  // fixed 1/30, whatever the real frame time.
  void Frame() {
    background_->Render(scene_.get(), ControllerManager::GetInstance().m_global_params->background_renderer.get(),
                        1.0 / 30);
  }

 private:
  int level_;
  std::vector<int> items_;
  std::shared_ptr<Controller::SceneParams> scene_;
  std::shared_ptr<BackgroundComponent> background_;
};

struct Target {
  Target() : target(std::make_shared<Controller::RenderTarget>()) { target->create(kWidth, kHeight); }
  ~Target() { target->release(); }
  // Binding a framebuffer leaves the viewport unchanged, so it is set here as well.
  void Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_fbo);
    glViewport(0, 0, kWidth, kHeight);
  }
  std::shared_ptr<Controller::RenderTarget> target;
};

void Measure(benchmark::State& state, BackgroundScene& scene) {
  Target target;
  target.Bind();
  BlendState blend;
  blend.targets[0].blendEnable = 1;
  GLBackend::getInstance().InitState();
  Controller::PushBlendState(blend);
  // Programs, textures and buffers are made in the first frames.
  for (int i = 0; i < 2; ++i) scene.Frame();
  // Drains the warm-up work, which would otherwise be charged to the first timed frame.
  glFinish();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    scene.Frame();
    // Without this the loop would mostly time the queueing of commands, not their execution.
    glFinish();
  }
  // Falls back to 1 so that a run with no iterations does not divide by zero; 300 allocations over
  // 100 frames report 3.
  const double frames = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["allocs_per_frame"] = static_cast<double>(kelo::bench::CppAllocations() - before) / frames;
  {
    // The hooks are in place for one extra frame outside the timed loop, so they add nothing to
    // the measured time. The closing brace puts the real entry points back.
    GLObjectCounter counter;
    scene.Frame();
    glFinish();
    state.counters["gl_objects_warm_frame"] = static_cast<double>(GLObjectCounter::objects);
    state.counters["builds_warm_frame"] = static_cast<double>(GLObjectCounter::builds);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void BM_AvatarBackgroundFlat_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  BackgroundScene scene(R"({"tex_bg": "bg.png"})", {{"bg.png", kelo::test::SolidImage(kWidth, kHeight, 0xFF4080C0u)}});
  if (!scene.background()) {
    state.SkipWithError("no background");
    return;
  }
  Measure(state, scene);
}
BENCHMARK(BM_AvatarBackgroundFlat_1280x720)->Unit(benchmark::kMillisecond);

// N circle layers, each over the whole frame's quad.
void BM_AvatarBackgroundLayers_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::string layers;
  // Builds a comma-separated list: an argument of 4 gives four objects and three commas. Start and
  // end centres and radii are equal, so the layers do not move or grow as time advances.
  for (int i = 0; i < state.range(0); ++i)
    layers += std::string(i ? "," : "") +
              R"({"shape": "circle", "col_start": [0.2, 0.6, 0.4], "center_start": [0.5, 0.5], "center_end": [0.5, 0.5],
                  "radius_start": 2000, "radius_end": 2000})";
  BackgroundScene scene("", {{"materials.json", "{\"animation\": [" + layers + "]}"}});
  if (!scene.background()) {
    state.SkipWithError("no background");
    return;
  }
  Measure(state, scene);
}
// The same arguments as the copy benchmark, so the rows pair up by N.
BENCHMARK(BM_AvatarBackgroundLayers_1280x720)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Baseline: N copy passes of a 1280x720 texture over the same size of target.
void BM_AvatarBackgroundCopyPasses_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  Target target;
  Controller::PostProcessor passes;
  const GLuint source = kelo::bench::FrameTexture(kWidth, kHeight);
  // The vertex shader maps clip space to texture space: position -1 gives uv 0 and position 1
  // gives uv 1.
  passes.CreateShader("copy",
                      "attribute vec2 position;\nvarying vec2 uv;\n"
                      "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n",
                      "uniform sampler2D tex_src;\nvarying vec2 uv;\n"
                      "void main() { gl_FragColor = texture2D(tex_src, uv); }\n");
  Controller::PostProcessor::Uniforms uniforms;
  // The texture name travels as a float, which holds integers exactly up to 16777216.
  uniforms["tex_src"] = {static_cast<float>(source)};
  // One untimed pass first, so first-use costs stay out of the loop.
  passes.PostProcessing("copy", target.target, uniforms, false);
  glFinish();
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) passes.PostProcessing("copy", target.target, uniforms, false);
    glFinish();
  }
  passes.Destroy();
  glDeleteTextures(1, &source);
}
BENCHMARK(BM_AvatarBackgroundCopyPasses_1280x720)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
