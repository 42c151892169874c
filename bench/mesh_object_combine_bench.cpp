// The main loop's draw-call step of a mesh object of 20 draw calls (four combine groups of three
// shown members): combining, the lazy update and the material-related state, against a deep copy
// of the object's mesh in the same run. A frame with nothing pending is measured too, with the
// heap allocations it makes (none expected).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/alloc_counter.h"
#include "support/item_packages.h"
#include "support/mesh_package_writer.h"
#include "utils/log.h"

namespace {

// Measures one frame step of a mesh object in two states, with a combine requested and with
// nothing left to do, and a plain copy of its mesh for scale. The fixture builds a package, a
// scene with one instance, a component and an object, then registers the item with the scene's
// avatar system. Both frame benchmarks go through the same Frame call and differ only in whether
// the combine flag is raised before it.
constexpr int kDrawcalls = 20;
constexpr uint32_t kHandle = 41;

struct CombinedBody {
  CombinedBody() {
    kelo::Log::m_log_modules &= ~uint64_t(LOG_MODULE_AVT | LOG_MODULE_KELO);
    std::vector<kelo::test::PkgDrawCall> calls;
    std::vector<std::string> names;
    std::string groups = "{";
    for (int i = 0; i < kDrawcalls; ++i) {
      kelo::test::PkgDrawCall call;
      call.name = "dc" + std::to_string(i);
      call.vert_count = 20 * 20;
      call.indices = kelo::test::GridIndices(20, 20);
      calls.push_back(call);
      names.push_back(call.name);
    }
    // Group g takes three consecutive draw calls from 3 * g: g1 holds dc3, dc4 and dc5. The four
    // groups cover dc0 to dc11, and dc12 to dc19 belong to none.
    for (int g = 0; g < 4; ++g)
      groups += std::string(g ? "," : "") + "\"g" + std::to_string(g) + "\": [\"dc" + std::to_string(3 * g) +
                "\", \"dc" + std::to_string(3 * g + 1) + "\", \"dc" + std::to_string(3 * g + 2) + "\"]";
    const kelo::test::Package mesh = kelo::test::WritePackage(kelo::test::MakeSpec(calls));
    kelo::test::PackageEntries files;
    files["avatar.json"] = mesh.HeaderText();
    files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
    files["builtin_info.json"] = R"({"name": "cloth"})";
    // Of the two closing braces, the first ends the groups object opened above and the second ends
    // the whole document.
    files["globals.json"] = R"({"drawcall_combine_groups": )" + groups + "}}";
    item = kelo::test::PackageItem(files);
    controller_item = std::make_unique<CRawItem>(kelo::test::ArchiveOf({}));
    globals = Controller::MakeGLReleasable<Controller::ControllerGlobalParams>(controller_item.get());
    scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
    instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
    component = Controller::MakeGLReleasable<Controller::MeshComponent>(item.get());
    // Must equal the handle given to AddItem below, since the component and the scene's entry for
    // it are created separately.
    component->m_uuid = kHandle;
    object = Controller::MakeGLReleasable<Controller::MeshComponentObject>(item.get(), component.get(), false);
    auto& items = scene->avatar_system;
    // The instance has to exist by now, because its entity selects where the item is added. All 20
    // names are passed, so no group has a member left out of the item.
    items.AddItem(items.FGetInstance(instance->entity), kHandle, "cloth_1", names);
    items.Prepare();
  }
  ~CombinedBody() { kelo::Log::m_log_modules |= uint64_t(LOG_MODULE_AVT | LOG_MODULE_KELO); }
  void Frame() { object->UpdateDrawcallsOfFrame(instance.get(), scene, globals); }

  std::shared_ptr<CRawItem> item;
  std::unique_ptr<CRawItem> controller_item;
  std::shared_ptr<Controller::ControllerGlobalParams> globals;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Controller::Instance> instance;
  std::shared_ptr<Controller::MeshComponent> component;
  std::shared_ptr<Controller::MeshComponentObject> object;
};

void BM_MeshObjectCombineAndLazyUpdate(benchmark::State& state) {
  CombinedBody body;
  for (auto _ : state) {
    // Raised again in every iteration; otherwise the later ones would time a frame with nothing
    // pending.
    body.object->m_need_combine = true;
    body.Frame();
    benchmark::DoNotOptimize(body.object->m_draw_mesh.get());
  }
  state.counters["drawn_drawcalls"] = static_cast<double>(body.object->m_draw_mesh->primitives.size());
}
BENCHMARK(BM_MeshObjectCombineAndLazyUpdate);

void BM_MeshObjectCombineBaselineDeepMeshCopy(benchmark::State& state) {
  CombinedBody body;
  for (auto _ : state) {
    // Copies the object's own full mesh, not the draw mesh that a frame produces; no frame has run
    // on this fixture.
    auto mesh = std::make_shared<kelo::Mesh>(*body.object->m_mesh);
    benchmark::DoNotOptimize(mesh.get());
  }
}
BENCHMARK(BM_MeshObjectCombineBaselineDeepMeshCopy);

void BM_MeshObjectFrameWithNothingPending(benchmark::State& state) {
  CombinedBody body;
  // Carries out the work left pending by construction, before the allocation count is read.
  body.Frame();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    body.Frame();
    benchmark::DoNotOptimize(body.object->m_draw_mesh.get());
  }
  // A total over all iterations, not a per-frame figure, so even one allocation in each frame
  // would show as a number that grows with the run.
  state.counters["allocations"] = static_cast<double>(kelo::bench::CppAllocations() - before);
}
BENCHMARK(BM_MeshObjectFrameWithNothingPending);

}  // namespace
