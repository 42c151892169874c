// The avatar main loop's CPU time on a scene of 1, 4 and 16 drawn instances (each wearing one
// mesh bundle), against a loop that only walks the same instances. The scene render is not part
// of it (its own benchmark measures it); logging runs at warn level.
#include <benchmark/benchmark.h>

#include "bench/controller_session.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"

namespace {

using kelo::bench::ControllerSession;

// Adds instances until the scene has `count`, each dressed in its own mesh bundle.
bool Populate(int count) {
  auto& manager = Controller::ControllerManager::GetInstance();
  auto& scene = ControllerSession::scene();
  while (static_cast<int>(scene.instances.size()) < count)
    if (manager.CreateInstance(scene.handle) == 0) return false;
  for (const auto& [id, instance] : scene.instances) {
    int item = kelo::test::CreateItem(kelo::test::WithEmptyMesh(
        {{"builtin_info.json", "{\"name\": \"hair\"}"}, {"globals.json", "{\"name\": \"res\"}"}}));
    if (item <= 0 || vkBindItemsToInstance(static_cast<int>(id), &item, 1) != 1) return false;
  }
  return true;
}

void BM_AvatarMainLoop(benchmark::State& state) {
  ControllerSession session;
  if (!session.ok() || !Populate(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no controller or instances");
    return;
  }
  g_context.m_output_image_size = {1280, 720};
  auto& manager = Controller::ControllerManager::GetInstance();
  manager.MainLoop();  // warm: reference positions and draw calls settle
  for (auto _ : state) benchmark::DoNotOptimize(manager.MainLoop());
  g_context.m_output_image_size = {0, 0};
}
BENCHMARK(BM_AvatarMainLoop)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// Baseline: the same scene, each instance and mesh object only visited.
void BM_AvatarEmptyInstanceLoop(benchmark::State& state) {
  ControllerSession session;
  if (!session.ok() || !Populate(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no controller or instances");
    return;
  }
  auto& scene = ControllerSession::scene();
  for (auto _ : state) {
    int visible = 0;
    for (const auto& [id, instance] : scene.instances)
      for (const auto& object : instance->mesh_objects) visible += object->m_visible ? 1 : 0;
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_AvatarEmptyInstanceLoop)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
