// The avatar scene's frame at 1280x720 as the main loop renders it: the controller made as a host
// makes it, one instance with a mesh over half the frame, shadows on with 1, 2 or 3 shadow-casting
// lights, the camera image behind the avatar, each frame finished on the GL side. Compare with
// BM_AvatarPostProcessingCopy_1280x720 (avatar_post_process_bench.cpp), one full-frame copy pass,
// in the same run. Counters, from one
// warm frame: the fixed-function state calls made (enable/disable, depth, stencil, blend, colour
// mask, culling and polygon mode) and how many of them set what GL already had.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_gl.h"
#include "controller_session.h"
#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/shader_source_manager.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "tests/modules/avt_components/controller/half_frame_mesh.h"
#include "tests/support/gl_state_call_counter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class AvatarFrame {
 public:
  explicit AvatarFrame(int casting_lights) {
    auto& manager = Controller::ControllerManager::GetInstance();
    Controller::SceneParams& scene = session_.scene();
    scene.frame_width = scene.input_width = kWidth;
    scene.frame_height = scene.input_height = kHeight;
    scene.enable_shadow = true;
    scene.shadow_map_size = 1024;
    auto lights = Controller::MakeGLReleasable<Controller::SceneLights>();
    lights->lights.assign(3, Controller::Light{});
    for (int i = 0; i < 3; ++i) lights->lights[i].cast_shadow = i < casting_lights;
    scene.light_system.m_current_lights = lights;

    mesh_.DrawnByCurrentInstance(scene, manager);
    auto instance = scene.instance_current;
    // What the main loop does once the parts are bound: the draws stop refreshing their materials.
    instance->UpdateComponentState(manager.m_current_scene, manager.m_global_params);
    camera_ = kelo::bench::FrameTexture(kWidth, kHeight);
    g_context.m_texid_raw_input = camera_;
    manager.m_draw_camera_image = true;
    frame_ = g_context.CheckAndCreateRTT("avatar_scene_bench_frame", kWidth, kHeight, 2, 0, false, GL_RGBA8);
  }
  ~AvatarFrame() {
    auto& manager = Controller::ControllerManager::GetInstance();
    manager.m_render_instances.clear();
    manager.m_draw_camera_image = false;
    g_context.m_texid_raw_input = 0;
    glDeleteTextures(1, &camera_);
  }
  bool ok() const { return session_.ok() && frame_; }
  void Frame() {
    frame_->bind();
    glViewport(0, 0, kWidth, kHeight);
    GLBackend& backend = GLBackend::getInstance();
    backend.ClearTarget(static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearDepth | Kelo::kClearStencil),
                        0, 0, 0, 0, 1.0f, 0);
    Controller::ControllerManager::GetInstance().Render();
    glFinish();
  }

 private:
  kelo::bench::ControllerSession session_;
  kelo::test::HalfFrameMesh mesh_{"scene_bench", "vec4(0.0, 1.0, 0.0, 1.0)"};
  std::shared_ptr<GLRenderTarget> frame_;
  GLuint camera_ = 0;
};

void BM_AvatarSceneFrame_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  AvatarFrame frame(static_cast<int>(state.range(0)));
  if (!frame.ok()) {
    state.SkipWithError("no controller");
    return;
  }
  frame.Frame();
  frame.Frame();
  {
    using Counter = kelo::test::GLStateCallCounter;
    Counter counting;
    frame.Frame();
    state.counters["state_calls"] = Counter::calls;
    state.counters["redundant"] = Counter::redundant;
  }
  for (auto _ : state) frame.Frame();
}
BENCHMARK(BM_AvatarSceneFrame_1280x720)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
