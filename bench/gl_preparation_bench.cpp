// The avatar's programs prepared ahead: one vkIsGLPrepared call with work queued against a budget
// that lets it build one program (the garment's alpha-cut variant in the opaque queue), against
// the baseline of building that same variant's program directly, in the same run. Each
// iteration starts from no built program; both finish the GL work before the clock stops.
#include <benchmark/benchmark.h>

#include "bench_gl.h"
#include "controller_session.h"
#include "core/api/kelo_avatar_api.h"
#include "core/gl/gl_api.h"
#include "modules/avt_components/controller/gl_preparation.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "support/item_packages.h"
#include "support/prepared_avatar.h"

namespace {

using kelo::test::prepared_avatar::Controller;
using kelo::test::prepared_avatar::Data;
using kelo::test::prepared_avatar::Garment;
using kelo::test::prepared_avatar::GarmentVariants;

Controller::ControllerManager& Manager() { return Controller::ControllerManager::GetInstance(); }

// The prepared avatar's controller with its garment and data bundle bound to the scene.
class PreparedScene {
 public:
  PreparedScene() : level_(kelo::Log::Instance()->GetLogLevel()) {
    kelo::Log::Instance()->SetLogLevel(3);
    vkSetup(nullptr, 0, nullptr);
    controller_ = kelo::test::CreateItem(Controller());
    if (controller_ <= 0 || !Manager().m_current_scene) return;
    const int bundles[] = {kelo::test::CreateItem(Garment()), kelo::test::CreateItem(Data(GarmentVariants()))};
    const int scene = static_cast<int>(Manager().m_current_scene->handle);
    ok_ = vkBindItemsToScene(scene, bundles, 2) == 2;
    Manager().m_current_scene->enable_shadow = true;
    // Past the few microseconds before the first program, short of one program build.
    Manager().m_current_scene->prepare_gl_time_per_frame = 5e-5f;
  }
  ~PreparedScene() {
    g_context.DestroyAllItems();
    Manager().Destroy();
    g_context.DeletePendingGLObjects();
    kelo::Log::Instance()->SetLogLevel(level_);
  }
  bool ok() const { return ok_; }
  int* controller() { return &controller_; }
  // No program built, the scene's variants queued again.
  static void Requeue() {
    Manager().m_global_params->tech_map.clear();
    g_context.DeletePendingGLObjects();
    Manager().m_need_prepare_programs.clear();
    Manager().m_need_prepare_gl_resource = true;
    Manager().PrepareGLResource();
  }

 private:
  int level_;
  int controller_ = 0;
  bool ok_ = false;
};

void BM_GLPreparationOneCall(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) return state.SkipWithError("no GL context");
  PreparedScene scene;
  if (!scene.ok()) return state.SkipWithError("no prepared scene");
  PreparedScene::Requeue();
  vkIsGLPrepared(scene.controller(), 1);  // the instance's composition targets, made once
  for (auto _ : state) {
    state.PauseTiming();
    PreparedScene::Requeue();
    state.ResumeTiming();
    benchmark::DoNotOptimize(vkIsGLPrepared(scene.controller(), 1));
    glFinish();
  }
  state.counters["programs_per_call"] = static_cast<double>(Manager().m_global_params->tech_map.size());
}
BENCHMARK(BM_GLPreparationOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GLPreparationBaselineOneBuild(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) return state.SkipWithError("no GL context");
  PreparedScene scene;
  if (!scene.ok()) return state.SkipWithError("no prepared scene");
  PreparedScene::Requeue();
  const Controller::NeedPrepareGrogram record = Manager().m_need_prepare_programs.back();
  Controller::ControllerGlobalParams& globals = *Manager().m_global_params;
  for (auto _ : state) {
    state.PauseTiming();
    globals.tech_map.clear();
    g_context.DeletePendingGLObjects();
    state.ResumeTiming();
    benchmark::DoNotOptimize(globals.CreateGLTechnique(record.vertex_source, record.fragment_source, record.defines,
                                                       record.skeleton_capacity, record.material,
                                                       Controller::Constants::RENDERQUEUE_OPAQUE, false, ""));
    glFinish();
  }
}
BENCHMARK(BM_GLPreparationBaselineOneBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
