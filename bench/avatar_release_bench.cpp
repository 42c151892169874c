// The avatar GL-release sweep over 1,000 registered objects, against a bare walk of a std::set of
// the same objects calling the same virtual release.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include "modules/avt_components/instance/gl_releasable.h"

namespace {

constexpr int kObjects = 1000;

class Counted : public Controller::GLReleasable {
 public:
  void ReleaseGLResources() override { ++releases; }
  int releases = 0;
};

std::vector<std::shared_ptr<Counted>> MakeObjects() {
  std::vector<std::shared_ptr<Counted>> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(Controller::MakeGLReleasable<Counted>());
  return objects;
}

// The baseline's walk, out of line as the sweep is.
[[gnu::noinline]] void ReleaseEach(const std::set<Controller::GLReleasable*>& set) {
  for (Controller::GLReleasable* object : set) object->ReleaseGLResources();
}

void BM_AvatarReleaseSweep1000(benchmark::State& state) {
  const auto objects = MakeObjects();
  for (auto _ : state) Controller::GLReleasable::ReleaseAllGLResources();
  benchmark::DoNotOptimize(objects.front()->releases);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AvatarReleaseSweep1000);

void BM_AvatarReleaseBaselineSetWalk1000(benchmark::State& state) {
  const auto objects = MakeObjects();
  std::set<Controller::GLReleasable*> set;
  for (const auto& object : objects) set.insert(object.get());
  for (auto _ : state) {
    ReleaseEach(set);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(objects.front()->releases);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AvatarReleaseBaselineSetWalk1000);

}  // namespace
