// The avatar frame's bloom, depth of field and flower particles at 1280x720, each frame finished
// on the GL side, with the test fixtures' shaders of those passes. Compare with the copy pass of
// avatar_post_process_bench.cpp in the same run: bloom against one copy, depth of field against
// five, the flower particles against one. Counters per warm frame: C++ allocations, draws, and
// whether any program or render target was made or changed (should be 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_gl.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_shader.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/post_process_bloom.h"
#include "modules/avt_components/scene/post_process_dof.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/alloc_counter.h"
#include "support/item_packages.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "tests/modules/avt_components/scene/avatar_pass_shaders.h"
#include "utils/log.h"

namespace {

using Controller::MakeGLReleasable;
using Controller::SceneParams;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A 1280x720 RGBA8 frame with a depth texture, wrapped as the frame renderer finds its target.
struct Frame {
  Frame() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kWidth, kHeight, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.reset(GLRenderTargetFactory::CopyOutterRTT(static_cast<int>(fbo), kWidth, kHeight,
                                                      static_cast<int>(colour)));
    scene_image = kelo::bench::FrameTexture(kWidth, kHeight);
  }
  ~Frame() {
    target.reset();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &depth);
    glDeleteTextures(1, &scene_image);
  }
  GLuint colour = 0, depth = 0, fbo = 0, scene_image = 0;
  bool complete = false;
  std::unique_ptr<GLRenderTarget> target;
};

// What a warm frame must leave as it found it: the screen-pass programs and every named target.
using Objects = std::vector<std::tuple<uint32_t, uint32_t, int, int>>;
Objects GLObjects(const Controller::PostProcessor* passes) {
  Objects objects;
  if (passes)
    for (const auto& [key, p] : passes->m_programs) objects.emplace_back(p ? p->program : 0, 0, 0, 0);
  for (const auto& [key, rtt] : g_context.m_rtts)
    objects.emplace_back(rtt->getFBO(), rtt->getTex(), rtt->width, rtt->height);
  return objects;
}

double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

// Two frames that build the programs and targets, then the timed warm ones with their counters.
template <class Body>
void MeasureWarmFrames(benchmark::State& state, const Controller::PostProcessor* passes, Body&& body) {
  body();
  body();
  glFinish();
  const Objects objects = GLObjects(passes);
  const uint64_t draws = kelo::FramePassCounts().draws;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    body();
    glFinish();
  }
  state.counters["allocs_per_frame"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["draws"] = PerIteration(long(kelo::FramePassCounts().draws - draws), state);
  state.counters["gl_objects_changed"] = double(GLObjects(passes) != objects);
}

struct ScreenPassSetup {
  ScreenPassSetup() : level(kelo::Log::Instance()->GetLogLevel()) {
    // The fixture bundle holds only the pass shaders: the missing files are not news.
    kelo::Log::Instance()->SetLogLevel(6);
    global = kelo::test::GlobalData(kelo::test::ScreenPassShaders());
    scene = MakeGLReleasable<SceneParams>(nullptr, -1);
  }
  ~ScreenPassSetup() {
    global->post_processor->Destroy();
    g_context.m_rtts.clear();
    g_context.DeletePendingGLObjects();
    kelo::Log::Instance()->SetLogLevel(level);
  }
  int level;
  std::shared_ptr<Controller::ControllerGlobalParams> global;
  std::shared_ptr<SceneParams> scene;
};

void BM_AvatarBloom_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  Frame frame;
  ScreenPassSetup setup;
  MeasureWarmFrames(state, setup.global->post_processor.get(), [&] {
    Controller::BloomPassParam param{frame.target.get(), setup.global, setup.scene, &g_context, frame.scene_image};
    Controller::PostProcessBloom pass(param);
    benchmark::DoNotOptimize(pass.UseBloom());
  });
}
BENCHMARK(BM_AvatarBloom_1280x720)->Unit(benchmark::kMillisecond);

void BM_AvatarDepthOfField_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  Frame frame;
  ScreenPassSetup setup;
  MeasureWarmFrames(state, setup.global->post_processor.get(), [&] {
    Controller::DOFPassParam param{frame.target.get(), setup.global,       setup.scene,
                                   &g_context,         frame.scene_image, frame.depth};
    Controller::PostProcessDOF pass(param);
    pass.UseDOF();
  });
}
BENCHMARK(BM_AvatarDepthOfField_1280x720)->Unit(benchmark::kMillisecond);

// 500 flower particles of the fixture shaders, all emitted at the frame's centre region, drawn
// into the frame through the controller's scene.
void BM_AvatarFlowerParticles_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  Frame frame;
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(6);
  vkSetup(nullptr, 0, nullptr);
  kelo::test::PackageEntries files = kelo::test::ParticleShaders();
  files["script.js"] = "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()";
  files["sharetextures.json"] = R"({"white": "white.png"})";
  files["white.png"] = kelo::test::SolidImage(2, 2, 0xFFFFFFFF);
  const int controller = kelo::test::CreateItem(files);
  Controller::ControllerManager& manager = Controller::ControllerManager::GetInstance();
  const int bundle = kelo::test::CreateItem({{"builtin_info.json", R"({"name": "flower_particle"})"}});
  // The emission box over the frame's middle, quads of a few pixels.
  if (auto object = g_context.ScriptOf(g_context.ItemAt(bundle).get())) {
    duk_context* ctx = g_context.m_jscontext.get();
    object->push();
    for (const auto& [key, value] : {std::pair{"min_x", -0.5}, {"max_x", 0.5}, {"min_y", -0.5}, {"max_y", 0.5},
                                     {"flower_min_size", 0.005}, {"flower_max_size", 0.01}}) {
      duk_push_number(ctx, value);
      duk_put_prop_string(ctx, -2, key);
    }
    duk_pop(ctx);
  }
  std::shared_ptr<SceneParams> scene = manager.m_current_scene;
  if (controller < 1 || bundle < 1 || !scene || vkBindItemsToScene(static_cast<int>(scene->handle), &bundle, 1) != 1 ||
      !frame.complete) {
    state.SkipWithError("no flower scene");
  } else {
    std::shared_ptr<Controller::FlowerParticle> flower = scene->flower_particle;
    glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);
    glViewport(0, 0, kWidth, kHeight);
    MeasureWarmFrames(state, nullptr, [&] { flower->RenderNonFace(scene); });
    state.counters["live_particles"] = static_cast<double>(flower->m_live_particles.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  scene.reset();
  g_context.DestroyAllItems();
  manager.Destroy();
  g_context.DeletePendingGLObjects();
  kelo::Log::Instance()->SetLogLevel(level);
}
BENCHMARK(BM_AvatarFlowerParticles_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
