// Building a mesh object for one more instance of a package (its own mesh copy, textures from the
// component's caches, flip-books and settings) against the deep copy of the package mesh it
// makes. A second object decodes no image: every decode would add a cache entry, and the
// "cache_entries_added" counter stays 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "support/item_packages.h"
#include "support/mesh_package_writer.h"
#include "utils/log.h"

namespace {

// Two timings over the same in-memory package: building one more mesh object, and copying the
// package mesh alone. The constructor writes eight draw calls, their materials and settings into
// an item, loads a component from it and builds one object before any timing, which leaves the
// component's texture cache filled. Each benchmark makes its own package outside the timed loop,
// so loading and decoding stay out of both results.
struct HeadPackage {
  HeadPackage() {
    kelo::Log::m_log_modules &= ~uint64_t(LOG_MODULE_AVT);
    std::vector<kelo::test::PkgDrawCall> calls;
    std::string materials = "{";
    kelo::test::PackageEntries files;
    for (int i = 0; i < 8; ++i) {
      kelo::test::PkgDrawCall call;
      call.name = "dc" + std::to_string(i);
      call.vert_count = 20 * 20;
      call.indices = kelo::test::GridIndices(20, 20);
      calls.push_back(call);
      // Eight draw calls share four texture names: dc1 and dc5 both use tex1.png. The image stored
      // for i = 5 replaces the one for i = 1, so the package ends with four images, those of i = 4
      // to 7.
      const std::string texture = "tex" + std::to_string(i % 4) + ".png";
      materials += (i ? "," : "") + ("\"" + call.name + "\": {\"tex_albedo\": \"" + texture +
                                     "\", \"uv_anim_frame_num\": 4, \"uv_anim_row\": 2, \"uv_anim_column\": 2}");
      files[texture] = kelo::test::SolidImage(256, 256, 0xFF000000u + static_cast<uint32_t>(i));
    }
    const kelo::test::Package mesh = kelo::test::WritePackage(kelo::test::MakeSpec(calls));
    files["avatar.json"] = mesh.HeaderText();
    files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
    files["materials.json"] = materials + "}";
    files["builtin_info.json"] = R"({"name": "avatar"})";
    files["globals.json"] = R"({"name": "head", "ar_mode_mask_type": 2, "hat_type": 1})";
    item = kelo::test::PackageItem(files);
    component = Controller::MakeGLReleasable<Controller::MeshComponent>(item.get());
    first = Controller::MakeGLReleasable<Controller::MeshComponentObject>(item.get(), component.get(), false);
  }
  ~HeadPackage() { kelo::Log::m_log_modules |= uint64_t(LOG_MODULE_AVT); }

  // Members are destroyed in reverse order, so the object goes before the component and the
  // component before the item, whose raw pointers were handed to the constructors.
  std::shared_ptr<CRawItem> item;
  std::shared_ptr<Controller::MeshComponent> component;
  std::shared_ptr<Controller::MeshComponentObject> first;  // decoded the images
};

void BM_MeshObjectConstruction(benchmark::State& state) {
  HeadPackage package;
  // Taken after the first object exists, so the difference at the end counts only entries added by
  // the timed loop.
  const size_t cached = package.component->m_big_textures->size();
  for (auto _ : state) {
    // The object goes out of scope in each iteration, so its release is part of the measured time.
    auto object = Controller::MakeGLReleasable<Controller::MeshComponentObject>(package.item.get(),
                                                                                package.component.get(), false);
    benchmark::DoNotOptimize(object->m_mesh.get());
  }
  state.counters["cache_entries_added"] = static_cast<double>(package.component->m_big_textures->size() - cached);
}
BENCHMARK(BM_MeshObjectConstruction);

void BM_MeshObjectBaselineDeepMeshCopy(benchmark::State& state) {
  HeadPackage package;
  for (auto _ : state) {
    auto mesh = std::make_shared<kelo::Mesh>(*package.component->m_mesh);
    benchmark::DoNotOptimize(mesh.get());
  }
}
BENCHMARK(BM_MeshObjectBaselineDeepMeshCopy);

}  // namespace
