// A scene's light step and light upload per frame, Update then UpdateUniformBuffer, over K
// instances of M mesh objects, with an animation playing (the lights change every frame) or still
// lights, shadows on or off; against the least such a frame does: one 864-byte glBufferSubData
// and one copy of a set of scene lights. Plus heap allocations per warm frame (should be 0).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/light_uniform_buffers.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/bundles/bound_mesh_objects.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"
#include "utils/log.h"

namespace {

using Controller::MakeGLReleasable;

struct LitScene {
  LitScene(int instance_count, int objects, bool animated, bool shadows) {
    kelo::Log::m_log_modules &= ~uint64_t(LOG_MODULE_AVT);
    scene->enable_shadow = shadows;
    kelo::test::ClassifyHeads(*scene);
    for (int i = 0; i < instance_count; ++i) {
      auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
      for (int m = 0; m < objects; ++m)
        meshes.Add(*scene, *instance, m == 0 ? "head" : "body", {-10.0f, 0.0f, -10.0f, 10.0f, 20.0f + float(m), 10.0f});
      instances[i + 1] = instance;
    }
    kelo::test::LightBinWriter w;
    const auto clips = nlohmann::json::array(
        {w.Light("VK_ENV", 0, 60, 100), w.Light("key", 2, 60, 10), w.Light("fill", 0, 60), w.Light("rim", 0, 60)});
    auto item =
        animated ? kelo::test::PackageItem(
                       {{"light.bin", kelo::test::Text(w.Finish(kelo::test::LightBinWriter::Header(30, 60, clips)))}})
                 : kelo::test::PackageItem({{"light.json", R"({"L0_intensity": 1.0, "L0_type": 1.0,
                                                                       "L1_intensity": 0.5, "L2_intensity": 0.25})"}});
    system.AddLightBundle(std::make_shared<Controller::LightBundle>(item.get()));
    for (int i = 0; i < 5; ++i) Frame();
  }
  ~LitScene() {
    system.ReleaseGLResources();
    kelo::Log::m_log_modules |= uint64_t(LOG_MODULE_AVT);
  }
  void Frame() {
    system.Update(1.0 / 30.0);
    system.UpdateUniformBuffer(scene, instances);
  }

  std::shared_ptr<Controller::SceneParams> scene = MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  Controller::LightSystem system{MakeGLReleasable<Controller::SceneLights>()};
  Controller::LightSystem::InstanceMap instances;
  kelo::test::BoundMeshObjects meshes;
};

// Arguments: instances, mesh objects each, animated (0/1), shadows (0/1).
void BM_AvatarLightsFrame(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  LitScene lit(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0,
               state.range(3) != 0);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) lit.Frame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AvatarLightsFrame)
    ->ArgNames({"K", "M", "animated", "shadows"})
    ->Args({1, 4, 0, 0})
    ->Args({1, 4, 0, 1})
    ->Args({1, 4, 1, 0})
    ->Args({1, 4, 1, 1})
    ->Args({4, 16, 0, 1})
    ->Args({4, 16, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// Baseline: one upload of the buffer's size and one copy of a set of lights.
void BM_AvatarLightsBaseline(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  unsigned char image[Controller::kLightsUniformsSize] = {};
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  glBufferData(GL_UNIFORM_BUFFER, sizeof image, image, GL_STREAM_DRAW);
  auto from = MakeGLReleasable<Controller::SceneLights>();
  from->lights.resize(3);
  auto to = MakeGLReleasable<Controller::SceneLights>(*from);
  for (auto _ : state) {
    *to = *from;
    image[0] = static_cast<unsigned char>(to->lights.size());
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof image, image);
    benchmark::ClobberMemory();
  }
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
}
BENCHMARK(BM_AvatarLightsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
