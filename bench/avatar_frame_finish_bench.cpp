// The end of the avatar frame at 1280x720 with the example controller's shaders: the HDR chain
// (tone map over the avatar, linear copy of the camera image behind it; bloom and depth of field
// off) and the cartoon bloom (seventeen passes, the composite over the avatar). Each iteration
// runs the finish of one frame already drawn, finished on the GL side. Compare with
// BM_AvatarPostProcessingCopy_1280x720 (avatar_post_process_bench.cpp), one full-frame copy
// pass, in the same run. Counters from the warm iterations: heap allocations and GL objects made
// per frame (both should be 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "controller_session.h"
#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/controller/frame_finish_shaders.h"
#include "tests/modules/avt_components/controller/half_frame_mesh.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// GL objects made while counting: textures, framebuffers, renderbuffers, buffers and programs.
struct ObjectCreations {
  ObjectCreations() {
    textures = glad_glGenTextures;
    framebuffers = glad_glGenFramebuffers;
    programs = glad_glCreateProgram;
    glad_glGenTextures = [](GLsizei n, GLuint* names) {
      made += n;
      textures(n, names);
    };
    glad_glGenFramebuffers = [](GLsizei n, GLuint* names) {
      made += n;
      framebuffers(n, names);
    };
    glad_glCreateProgram = []() -> GLuint {
      ++made;
      return programs();
    };
    made = 0;
  }
  ~ObjectCreations() {
    glad_glGenTextures = textures;
    glad_glGenFramebuffers = framebuffers;
    glad_glCreateProgram = programs;
  }
  static inline long made = 0;
  static inline PFNGLGENTEXTURESPROC textures = nullptr;
  static inline PFNGLGENFRAMEBUFFERSPROC framebuffers = nullptr;
  static inline PFNGLCREATEPROGRAMPROC programs = nullptr;
};

enum FinishKind { kHdrChain, kCartoonBloom };

// One instance with a mesh over half the frame and the camera image behind it, drawn once; the
// finish then runs on what that frame handed over.
class FinishedFrame {
 public:
  explicit FinishedFrame(FinishKind finish) : mesh_("frame_finish_bench", "vec4(0.2, 0.9, 0.4, 1.0)") {
    auto& manager = Controller::ControllerManager::GetInstance();
    if (!session_.ok()) return;
    if (!kelo::test::UseExampleFinishShaders(*manager.m_global_params)) return;

    Controller::SceneParams& scene = session_.scene();
    scene.frame_width = scene.input_width = kWidth;
    scene.frame_height = scene.input_height = kHeight;
    scene.enable_hdr = finish == kHdrChain;
    scene.enable_cartoon_bloom = finish == kCartoonBloom;
    mesh_.DrawnByCurrentInstance(scene, manager);
    camera_ = kelo::bench::FrameTexture(kWidth, kHeight);
    g_context.m_texid_raw_input = camera_;
    manager.m_draw_camera_image = true;
    frame_ = g_context.CheckAndCreateRTT("avatar_finish_bench_frame", kWidth, kHeight, 2, 0, false, GL_RGBA8);
    if (!frame_) return;
    frame_->bind();
    glViewport(0, 0, kWidth, kHeight);
    GLBackend::getInstance().ClearTarget(
        static_cast<Kelo::ClearBufferMask>(Kelo::kClearColor | Kelo::kClearDepth | Kelo::kClearStencil), 0, 0, 0, 0,
        1.0f, 0);
    ok_ = manager.Render();
    glFinish();
  }
  ~FinishedFrame() {
    auto& manager = Controller::ControllerManager::GetInstance();
    manager.m_render_instances.clear();
    manager.m_draw_camera_image = false;
    g_context.m_texid_raw_input = 0;
    glDeleteTextures(1, &camera_);
  }
  bool ok() const { return ok_; }
  void Run() {
    Controller::ControllerManager::GetInstance().FinishFrame();
    glFinish();
  }

 private:
  kelo::bench::ControllerSession session_;
  kelo::test::HalfFrameMesh mesh_;
  std::shared_ptr<GLRenderTarget> frame_;
  GLuint camera_ = 0;
  bool ok_ = false;
};

void BM_AvatarFrameFinish_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  FinishedFrame frame(static_cast<FinishKind>(state.range(0)));
  if (!frame.ok()) {
    state.SkipWithError("no controller or frame");
    return;
  }
  frame.Run();
  const long allocations = kelo::bench::CppAllocations();
  long made = 0;
  {
    ObjectCreations counting;
    for (auto _ : state) frame.Run();
    made = ObjectCreations::made;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(kelo::bench::CppAllocations() - allocations) / iterations;
  state.counters["gl_objects_per_frame"] = static_cast<double>(made) / iterations;
  state.SetLabel(state.range(0) == kHdrChain ? "hdr chain" : "cartoon bloom");
}
BENCHMARK(BM_AvatarFrameFinish_1280x720)->Arg(kHdrChain)->Arg(kCartoonBloom)->Unit(benchmark::kMillisecond);

}  // namespace
