// A scene's sprite passes at 1280x720: 8 nine-slice layers bound through the controller, 2 of them
// stencil masks, 3 clipped to the masks and 3 plain, drawn in the order of the scene render (mask
// pass, then the visible layers under ApplyStencil or the pass's own stencil state), each frame
// finished on the GL side. Compare with the copy passes of avatar_post_process_bench.cpp in the
// same run. Counters: C++ allocations per warm frame and the GL state cache's pushes in one warm
// frame by record (depth-stencil, blend, raster).
#include <benchmark/benchmark.h>

#include <array>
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
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/scene/sprite_bundle_fixture.h"
#include "utils/log.h"

namespace {

using Controller::ControllerManager;
using Controller::SpriteComponent;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 8;
constexpr int kMasks = 2;
constexpr int kClipped = 3;

// Counts the GL calls each cache push makes once: the stencil switch (depth-stencil), the colour
// mask (blend) and the polygon mode (raster).
struct PushCounter {
  PushCounter() {
    enable = glad_glEnable;
    disable = glad_glDisable;
    colour_mask = glad_glColorMask;
    polygon_mode = glad_glPolygonMode;
    glad_glEnable = [](GLenum cap) {
      depth_stencil += cap == GL_STENCIL_TEST;
      enable(cap);
    };
    glad_glDisable = [](GLenum cap) {
      depth_stencil += cap == GL_STENCIL_TEST;
      disable(cap);
    };
    glad_glColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
      ++blend;
      colour_mask(r, g, b, a);
    };
    glad_glPolygonMode = [](GLenum face, GLenum mode) {
      ++raster;
      polygon_mode(face, mode);
    };
    depth_stencil = blend = raster = 0;
  }
  ~PushCounter() {
    glad_glEnable = enable;
    glad_glDisable = disable;
    glad_glColorMask = colour_mask;
    glad_glPolygonMode = polygon_mode;
  }
  static inline int depth_stencil = 0, blend = 0, raster = 0;
  static inline PFNGLENABLEPROC enable = nullptr;
  static inline PFNGLDISABLEPROC disable = nullptr;
  static inline PFNGLCOLORMASKPROC colour_mask = nullptr;
  static inline PFNGLPOLYGONMODEPROC polygon_mode = nullptr;
};

// A colour texture with a depth-stencil renderbuffer, as the avatar frame draws into.
struct StencilFrame {
  StencilFrame() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth_stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~StencilFrame() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth_stencil);
    glDeleteTextures(1, &colour);
  }
  GLuint colour = 0, depth_stencil = 0, fbo = 0;
  bool complete = false;
};

// The controller with its nine-slice renderer and a scene of kLayers bound layers, undone after.
class SpriteScene {
 public:
  SpriteScene() : level_(kelo::Log::Instance()->GetLogLevel()) {
    // The controller bundle here holds only the nine-slice shaders: the others' absence is not news.
    kelo::Log::Instance()->SetLogLevel(6);
    resolution_ = g_context.m_output_resolution;
    g_context.m_output_resolution = {kWidth, kHeight};
    vkSetup(nullptr, 0, nullptr);
    kelo::test::PackageEntries controller = kelo::test::Sprite9ControllerShaders();
    controller["script.js"] = "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()";
    items_.push_back(kelo::test::CreateItem(controller));
    ControllerManager& manager = ControllerManager::GetInstance();
    if (!manager.m_global_params) return;
    auto& global = *manager.m_global_params;
    global.sprite9_renderer =
        Controller::MakeGLReleasable<Controller::Sprite9Renderer>(global.sprite9_vs, global.sprite9_fs);
    scene_ = manager.m_current_scene;
    for (int i = 0; i < kLayers; ++i) {
      int bundle = kelo::test::CreateItem(kelo::test::Sprite9Bundle(kelo::test::kLiveGlobals, false));
      items_.push_back(bundle);
      if (vkBindItemsToScene(static_cast<int>(scene_->handle), &bundle, 1) != 1) return;
      // Masks over the left half, the others tiled over the frame.
      const float x = 0.25f * static_cast<float>(i % 4), y = 0.5f * static_cast<float>(i / 4 % 2);
      scene_->SetSprite9AllParams(bundle, 20, 20, 10, 10, 0.25f, 0.5f, i < kMasks ? 0.0f : x, i < kMasks ? 0.0f : y, 0);
      if (i < kMasks) scene_->SetSpriteUsage(bundle, 1);
      else if (i < kMasks + kClipped) scene_->SetSpriteUsage(bundle, 2);
    }
    ok_ = scene_->sprite_components.size() == kLayers;
    kelo::Log::Instance()->SetLogLevel(3);
  }
  ~SpriteScene() {
    scene_.reset();
    for (int item : items_)
      if (item > 0) vkDestroyItem(item);
    g_context.DestroyPendingItems();
    ControllerManager::GetInstance().Destroy();
    g_context.DeletePendingGLObjects();
    g_context.m_output_resolution = resolution_;
    kelo::Log::Instance()->SetLogLevel(level_);
  }
  bool ok() const { return ok_; }

  // One frame of the sprite passes into the bound frame.
  void Frame() {
    GLBackend& backend = GLBackend::getInstance();
    backend.ClearTarget(static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearStencil), 0, 0, 0, 1, 1, 0);
    auto* renderer = ControllerManager::GetInstance().m_global_params->sprite9_renderer.get();
    const double dt = 1.0 / 30;
    for (const auto& [handle, layer] : scene_->sprite_components)
      if (layer->m_mask) layer->RenderThisMask(scene_.get(), renderer, dt);
    for (const auto& [handle, layer] : scene_->sprite_components) {
      if (layer->m_mask) continue;
      if (layer->m_scissor_target) {
        SpriteComponent::ApplyStencil();
      } else if (!(backend.depthStencilState == kPlain)) {
        backend.depthStencilState = kPlain;
        backend.SetDepthStencilStateSlow();
      }
      layer->Render(scene_.get(), renderer, dt);
    }
  }

 private:
  static constexpr DepthStencilState kPlain = [] {
    DepthStencilState s;
    s.depthTestEnable = 0;
    s.depthWriteEnable = 0;
    return s;
  }();

  int level_;
  std::array<int, 2> resolution_{};
  std::vector<int> items_;
  std::shared_ptr<Controller::SceneParams> scene_;
  bool ok_ = false;
};

void BM_AvatarNineSliceLayers8WithMasks_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  StencilFrame frame;
  SpriteScene scene;
  if (!frame.complete || !scene.ok()) {
    state.SkipWithError("no sprite scene");
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);
  glViewport(0, 0, kWidth, kHeight);
  GLBackend::getInstance().InitState();
  // Geometry, programs and textures are made in the first frames.
  for (int i = 0; i < 2; ++i) scene.Frame();
  glFinish();

  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    scene.Frame();
    glFinish();
  }
  const long allocations = kelo::bench::CppAllocations() - before;
  {
    PushCounter pushes;
    scene.Frame();
    state.counters["ds_pushes"] = PushCounter::depth_stencil;
    state.counters["blend_pushes"] = PushCounter::blend;
    state.counters["raster_pushes"] = PushCounter::raster;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_AvatarNineSliceLayers8WithMasks_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
