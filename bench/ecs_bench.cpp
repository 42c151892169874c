// Entity-component costs: ids, transforms in a hierarchy, 2-D collisions, curves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <random>
#include <vector>

#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/entity_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"

namespace {

using kelo::Entity;
// Measures the component managers in isolation, each benchmark building the managers it needs. The
// transform benchmarks share BuildHierarchy() over 100,000 entities: one times the building, one
// moves the chain roots of a standing hierarchy, one times the removal. The collision and curve
// benchmarks skip the entity manager, number their entities by hand from 1, and give each a
// transform and an active game-object state before registering it. Most results are reported as
// time per entity so that they can be compared across sizes.
constexpr size_t kEntities = 100000;
constexpr size_t kDepth = 10;

// 10,000 chains of ten: each record's parent is the one made just before it in its chain.
void BuildHierarchy(kelo::TransformManagerImpl& tm, const std::vector<Entity>& ids) {
  // Each record sits one unit along x from its parent, so the tenth in a chain ends at world x =
  // 10.
  const glm::mat4 step = glm::translate(glm::mat4(1.0f), {1.0f, 0.0f, 0.0f});
  for (size_t k = 0; k < ids.size(); ++k) {
    // Every tenth record starts a chain under the null instance: k = 20 is a root and k = 21 hangs
    // from ids[20]. The parent has to be created first, because its instance is looked up here.
    const auto parent = (k % kDepth == 0) ? kelo::TransformManager::Instance() : tm.getInstance(ids[k - 1]);
    tm.create(ids[k], parent, step);
  }
}

void BM_CreateEntitiesWithTransforms(benchmark::State& state) {
  for (auto _ : state) {
    // Constructing the managers and the id array is kept out of the measurement, and so is tearing
    // them down after the loop body.
    state.PauseTiming();
    auto entities = std::make_unique<kelo::EntityManagerImpl>();
    auto tm = std::make_unique<kelo::TransformManagerImpl>();
    std::vector<Entity> ids(kEntities);
    state.ResumeTiming();
    entities->create(ids.size(), ids.data());
    BuildHierarchy(*tm, ids);
    benchmark::DoNotOptimize(tm->getComponentCount());
    state.PauseTiming();
    tm.reset();
    entities.reset();
    state.ResumeTiming();
  }
  // kIsRate with kInvert gives elapsed time over entities handled: 10 iterations in 0.5 s are
  // 1,000,000 entities, or 500 ns each.
  state.counters["ns/entity"] =
      benchmark::Counter(double(kEntities) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateEntitiesWithTransforms)->Unit(benchmark::kMillisecond);

void BM_UpdateWorldTransforms10Deep(benchmark::State& state) {
  kelo::EntityManagerImpl entities;
  kelo::TransformManagerImpl tm;
  std::vector<Entity> ids(kEntities);
  entities.create(ids.size(), ids.data());
  BuildHierarchy(tm, ids);
  float x = 0.0f;
  for (auto _ : state) {
    // x changes on each pass, so an update never writes the matrix that is already there.
    x += 1.0f;
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), {x, 0.0f, 0.0f});
    // The loop sets the 10,000 chain roots, while the counter divides by all 100,000 entities, so
    // the figure spreads the cost of a root over its whole chain.
    for (size_t k = 0; k < ids.size(); k += kDepth) tm.setTransform(tm.getInstance(ids[k]), root);
    benchmark::ClobberMemory();
  }
  state.counters["ns/entity"] =
      benchmark::Counter(double(kEntities) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateWorldTransforms10Deep)->Unit(benchmark::kMillisecond);

void BM_DestroyEntitiesWithTransforms(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto entities = std::make_unique<kelo::EntityManagerImpl>();
    auto tm = std::make_unique<kelo::TransformManagerImpl>();
    std::vector<Entity> ids(kEntities);
    entities->create(ids.size(), ids.data());
    BuildHierarchy(*tm, ids);
    // Timing starts once the hierarchy stands, so the removal is measured alone.
    state.ResumeTiming();
    // Ids are visited in creation order, so a parent is destroyed while its children still have
    // their transforms. The ids themselves are released afterwards, when no transform refers to
    // them.
    for (Entity e : ids) tm->destroy(e);
    entities->destroy(ids.size(), ids.data());
    benchmark::DoNotOptimize(tm->getComponentCount());
    state.PauseTiming();
    tm.reset();
    entities.reset();
    state.ResumeTiming();
  }
  state.counters["ns/entity"] =
      benchmark::Counter(double(kEntities) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyEntitiesWithTransforms)->Unit(benchmark::kMillisecond);

// One lock per call: the scene loader's pattern of one entity per scene object.
void BM_CreateDestroyOneId(benchmark::State& state) {
  // One manager serves all iterations, so each create follows the release of the id before it.
  kelo::EntityManagerImpl entities;
  for (auto _ : state) {
    Entity e;
    entities.create(1, &e);
    entities.destroy(1, &e);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_CreateDestroyOneId);

// Boxes of 20 px scattered over the reference screen; one update is one fixed step.
void BM_Collide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto states = std::make_shared<kelo::StateManager>();
  std::shared_ptr<kelo::TransformManagerImpl> transforms = std::make_shared<kelo::TransformManagerImpl>();
  kelo::CollisionManager2D colliders;
  colliders.SetStateManager(states);
  colliders.SetTransManager(transforms);
  // The fixed seed scatters the boxes the same way on each run, which keeps the pair count
  // comparable between runs.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-1.0f, 1.0f);
  for (int k = 1; k <= n; ++k) {
    const Entity e(static_cast<uint32_t>(k));
    transforms->create(e, {}, glm::translate(glm::mat4(1.0f), {pos(rng), pos(rng), 0.0f}));
    states->create(e);
    states->setActive(states->getInstance(e), kelo::ECS_STATE_GAME_OBJECT, true);
    colliders.createBox2DCollider(e, {-10, -10, 10, 10});
  }
  // An untimed first update takes the one-off work on newly added colliders out of the loop.
  colliders.update(0);
  for (auto _ : state) {
    colliders.update(0);
    benchmark::DoNotOptimize(colliders.getNumResults());
  }
  // Nothing moves between updates, so the count from the last one stands for the whole run. It
  // shows how much of the time goes with overlaps: 1,000 boxes could form at most 499,500 pairs.
  state.counters["pairs"] = colliders.getNumResults();
}
BENCHMARK(BM_Collide)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Two translation-and-scale bindings per entity, 1,000 entities.
void BM_CurveUpdateTwoBindings(benchmark::State& state) {
  constexpr int kCount = 1000;
  auto states = std::make_shared<kelo::StateManager>();
  std::shared_ptr<kelo::TransformManagerImpl> transforms = std::make_shared<kelo::TransformManagerImpl>();
  kelo::AnimCurvesManager curves;
  curves.SetStateManager(states);
  curves.SetTransManager(transforms);
  // Sixty keys of two floats: key k holds (2k, 2k + 1), so neighbouring keys differ and the curve
  // is not constant.
  std::vector<float> frames(60 * 2);
  for (size_t k = 0; k < frames.size(); ++k) frames[k] = float(k);
  std::vector<uint8_t> file(frames.size() * 4);
  std::memcpy(file.data(), frames.data(), file.size());
  auto clip = std::make_shared<kelo::AnimCurvesClip>();
  clip->name = "clip";
  clip->duration = 2000;
  // The 120 floats take 480 bytes, which is 60 keys of 8 bytes. The translation and scale packs
  // are both made from these same bytes.
  clip->packs[kelo::KEY_FRAME_TRANSLATION] = kelo::AnimCurvesClip::MakePack(kelo::KEY_FRAME_TRANSLATION, file, 0, 8, 60);
  clip->packs[kelo::KEY_FRAME_SCALE] = kelo::AnimCurvesClip::MakePack(kelo::KEY_FRAME_SCALE, file, 0, 8, 60);
  for (int k = 1; k <= kCount; ++k) {
    const Entity e(static_cast<uint32_t>(k));
    transforms->create(e);
    states->create(e);
    states->setActive(states->getInstance(e), kelo::ECS_STATE_GAME_OBJECT, true);
    curves.create(e);
    curves.addClip(curves.getInstance(e), clip, {true, 0.5f});
    // The same clip is added a second time on purpose: two bindings per entity share one set of
    // key data.
    curves.addClip(curves.getInstance(e), clip, {true, 0.5f});
  }
  // Called after every binding is in place and before the first update.
  curves.OnAwake();
  for (auto _ : state) curves.update(16.0f);
  // Divides by entities, not bindings, so each figure covers both clips of an entity.
  state.counters["ns/entity"] =
      benchmark::Counter(double(kCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CurveUpdateTwoBindings)->Unit(benchmark::kMicrosecond);

}  // namespace
