// A scene's item preparation per frame, 8 avatars of 30 items under 20 registered patterns: with
// nothing dirty, and with one avatar dirty (10 expression patterns and 10 plain names, as hat and
// data-bundle rules give them; and 20 expressions). Baseline: as many std::string compares as one
// avatar's evaluation makes matches (30 x 20), in the same run. Also the frame's per-item and
// per-draw-call queries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "binary_skeleton.h"  // MeasuredFrames
#include "modules/avt_components/behaviour/avatar_system.h"
#include "utils/log.h"

namespace {

constexpr int kAvatars = 8, kItems = 30, kRules = 10, kDrawcalls = 4;

struct TestEngine : Kelo::FEngine {};

std::string ItemName(int i) { return (i % 2 ? "B" : "cloth_") + std::to_string(i); }
std::string DrawcallName(int d) { return "drawcall_" + std::to_string(d); }

struct Scene {
  // Each rule: an expression hide pattern and a condition, a plain name or another expression.
  explicit Scene(bool expression_conditions) {
    kelo::Log::Instance()->SetLogLevel(6);
    std::vector<std::string> drawcalls;
    for (int d = 0; d < kDrawcalls; ++d) drawcalls.push_back(DrawcallName(d));
    for (int a = 0; a < kAvatars; ++a) {
      instances.push_back(sys.FCreate(Kelo::Entity(uint32_t(a + 1))));
      for (int i = 0; i < kItems; ++i) sys.AddItem(instances.back(), uint32_t(i + 1), ItemName(i), drawcalls);
    }
    nlohmann::json config;
    for (int r = 0; r < kRules; ++r) {
      const std::string condition = expression_conditions ? "cloth_" + std::to_string(r) + "[0-9]*" : ItemName(2 * r);
      config["mesh"]["B" + std::to_string(r) + "[0-9]+"] = condition;
    }
    sys.AddConfig(config);
    sys.Prepare();
  }
  TestEngine engine;
  Controller::FAvatarSystem sys{engine};
  std::vector<Controller::FAvatarSystem::ComponentInstance> instances;
};

void BM_AvatarItemsPrepareNothingDirty(benchmark::State& state) {
  Scene scene(false);
  kelo::bench::MeasuredFrames(state, [&] { scene.sys.Prepare(); });
}
BENCHMARK(BM_AvatarItemsPrepareNothingDirty);

void PrepareOneDirty(benchmark::State& state, bool expression_conditions) {
  Scene scene(expression_conditions);
  kelo::bench::MeasuredFrames(state, [&] {
    scene.sys.FGetData(scene.instances[3]).dirty = true;
    scene.sys.Prepare();
  });
}
void BM_AvatarItemsPrepareOneDirty(benchmark::State& state) { PrepareOneDirty(state, false); }
void BM_AvatarItemsPrepareOneDirtyAllExpressions(benchmark::State& state) { PrepareOneDirty(state, true); }
BENCHMARK(BM_AvatarItemsPrepareOneDirty);
BENCHMARK(BM_AvatarItemsPrepareOneDirtyAllExpressions);

// Out of line, so instruction counts per call can be read from a profile as Prepare's are.
[[gnu::noinline]] int CompareAll(const std::vector<std::string>& patterns, const std::vector<std::string>& names) {
  int equal = 0;
  for (const std::string& p : patterns)
    for (const std::string& n : names) equal += p == n;
  return equal;
}

// Baseline: 30 item names against 20 pattern texts of the same kind, compared as strings.
void BM_StringComparesOfOneEvaluation(benchmark::State& state) {
  std::vector<std::string> names, patterns;
  for (int i = 0; i < kItems; ++i) names.push_back(ItemName(i));
  for (int r = 0; r < kRules; ++r) {
    patterns.push_back("B" + std::to_string(r) + "[0-9]+");
    patterns.push_back(ItemName(2 * r));
  }
  kelo::bench::MeasuredFrames(state, [&] { benchmark::DoNotOptimize(CompareAll(patterns, names)); });
}
BENCHMARK(BM_StringComparesOfOneEvaluation);

// One frame's questions of mesh rendering for one avatar: every item and each of its draw calls.
void BM_AvatarItemsFrameQueries(benchmark::State& state) {
  Scene scene(false);
  std::vector<std::string> drawcalls;
  for (int d = 0; d < kDrawcalls; ++d) drawcalls.push_back(DrawcallName(d));
  const auto instance = scene.instances[0];
  kelo::bench::MeasuredFrames(state, [&] {
    int shown = 0;
    for (uint32_t h = 1; h <= kItems; ++h) {
      if (!scene.sys.IsItemEnabled(instance, h)) continue;
      for (const std::string& d : drawcalls) shown += scene.sys.IsDrawcallEnabled(instance, h, d);
    }
    benchmark::DoNotOptimize(shown);
  });
}
BENCHMARK(BM_AvatarItemsFrameQueries);

}  // namespace
