// A host feeding a background layer's live image at 1920x1080 every frame: vkUpdateBackgroundTexture
// and the upload at the layer's next draw, against a memcpy into a buffer plus glTexSubImage2D of
// it, in the same run, each frame finished on the GL side. Counter: C++ allocations per warm frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_gl.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/scene/background_fixture.h"
#include "utils/log.h"

namespace {

using Controller::ControllerManager;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 1920 * 1080 * 4 = 8,294,400 bytes, one RGBA frame.
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;

std::vector<uint8_t> HostFrame() {
  std::vector<uint8_t> pixels(kBytes);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  return pixels;
}

// before must be read after the warm-up frames, so that only the timed loop is counted: 1200
// allocations over 400 iterations report 3. Zero iterations count as 1 to avoid dividing by zero.
void CountAllocations(benchmark::State& state, long before) {
  const double frames = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["allocs_per_frame"] = static_cast<double>(kelo::bench::CppAllocations() - before) / frames;
}

void BM_AvatarLiveTextureUpdate_1920x1080(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int level = kelo::Log::Instance()->GetLogLevel();
  kelo::Log::Instance()->SetLogLevel(6);
  vkSetup(nullptr, 0, nullptr);
  const int controller = kelo::test::CreateItem(
      {{"script.js", "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()"}});
  ControllerManager& manager = ControllerManager::GetInstance();
  int bundle = kelo::test::CreateItem(kelo::test::BackgroundBundle("", {}));
  // The controller script has to run before this, as the current scene is read from the manager. 0
  // stands for no scene.
  const int scene = manager.m_current_scene ? static_cast<int>(manager.m_current_scene->handle) : 0;
  if (vkBindItemsToScene(scene, &bundle, 1) != 1) {
    // No return here: the teardown below must still run for the items already made and the log
    // level.
    state.SkipWithError("the background was not bound");
  } else {
    // Layers are keyed by the bundle's item handle, and at() throws if there is none. This
    // reference ends with the block, before the teardown, so it does not keep the layer alive
    // through it.
    std::shared_ptr<Controller::SpriteComponent> layer = manager.m_current_scene->sprite_components.at(bundle);
    const std::vector<uint8_t> host = HostFrame();
    void* pixels = const_cast<uint8_t*>(host.data());
    const auto frame = [&] {
      vkUpdateBackgroundTexture(scene, bundle, pixels, kWidth, kHeight);
      // Without this call a frame would hand over pixels but never reach the upload, as nothing is
      // drawn here.
      layer->GetLiveTex()->GetTexture(0, false);  // what the layer's draw does first
      glFinish();
    };
    // The texture is made in the first frame, the buffer settled in the second.
    for (int i = 0; i < 3; ++i) frame();
    const long before = kelo::bench::CppAllocations();
    for (auto _ : state) frame();
    CountAllocations(state, before);
  }
  // Order matters: the items are destroyed and the pending ones flushed while the manager still
  // exists, and GL deletions come last to include what the earlier steps released.
  vkDestroyItem(bundle);
  vkDestroyItem(controller);
  g_context.DestroyPendingItems();
  manager.Destroy();
  g_context.DeletePendingGLObjects();
  kelo::Log::Instance()->SetLogLevel(level);
}
// Wall time is used because waiting in glFinish need not show up as CPU time.
BENCHMARK(BM_AvatarLiveTextureUpdate_1920x1080)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemcpyTexSubImage_1920x1080(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::vector<uint8_t> host = HostFrame();
  std::vector<uint8_t> copy(kBytes);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Storage is allocated once with no data, so each timed frame only replaces its contents.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const auto frame = [&] {
    // The copy stands for taking over the host's pixels, so both benchmarks move the same number
    // of bytes.
    std::memcpy(copy.data(), host.data(), kBytes);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, copy.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  };
  for (int i = 0; i < 3; ++i) frame();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  CountAllocations(state, before);
  // 4 is GL's initial value; pixel store state belongs to the context and would otherwise carry
  // over to whatever uses it next.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glDeleteTextures(1, &texture);
}
BENCHMARK(BM_MemcpyTexSubImage_1920x1080)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
