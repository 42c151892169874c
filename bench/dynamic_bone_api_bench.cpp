// The dynamic-bone C functions over the same rig as the in-process update benchmark: loading its
// description (4 chains of 8 bones, 5 spheres) against parsing the same text alone, and one
// frame through the exports (pre-update, globals, update of 2 steps) against the same calls on
// the objects directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "core/api/kelo_animator_api.h"
#include "dynamic_bone_rig.h"
#include "support/alloc_counter.h"

namespace {

using kelo::bench::DynamicBoneRig;

// Builds the rig as a JSON description and uses it for two comparisons. Loading is timed as a
// controller created and deleted per iteration, next to a bare parse of the same text. The frame
// benchmarks create their tree and controller through the same C functions and differ in the loop
// body, which goes through handles in one and through the registered objects in the other. The gap
// between those two is what the exported calls add.
std::string Description() {
  nlohmann::json colliders = nlohmann::json::array();
  nlohmann::json references = nlohmann::json::array();
  for (int k = 0; k < DynamicBoneRig::kColliders; ++k) {
    // The bone name and index together identify a collider, and the references below repeat the
    // same pairs. Centres run along x from 0 to 1.6 in steps of 0.4, under the chain roots at 0,
    // 0.5, 1.0 and 1.5.
    colliders.push_back({{"type", 0}, {"bonename", "body"}, {"index", k}, {"Center", {0.4 * k, 0.3, 0.15}},
                         {"Radius0", 0.2}});
    references.push_back({{"bonename", "body"}, {"index", k}});
  }
  nlohmann::json chains = nlohmann::json::array();
  for (int c = 0; c < DynamicBoneRig::kChains; ++c) {
    // Each chain is described by its root bone alone and lists all five colliders.
    chains.push_back({{"root_bonename", DynamicBoneRig::Bone(c, 0)}, {"Damping_Default", 0.1},
                      {"Elasticity_Default", 0.1}, {"Stiffness_Default", 0.1}, {"Inert_Default", 0},
                      {"Friction_Default", 0}, {"Radius_Default", 0.05}, {"EndLength", 0},
                      {"UseEndParameter", false}, {"EndOffset", {0, 0, 0}}, {"Gravity", {0, -9.8, 0}},
                      {"Force", {0, 0, 0}}, {"Colliders", references}});
  }
  return nlohmann::json{{"Version", 4}, {"UpdateRate", 60}, {"MaxIterationTime", 8}, {"colliders", colliders},
                        {"dynamicBone", chains}, {"constraints", nlohmann::json::array()}}
      .dump();
}

void BM_DynamicBoneJsonLoad_4x8_5Colliders(benchmark::State& state) {
  const unsigned int tree = CreateBone(DynamicBoneRig::Skeleton().c_str());
  // Global matrices are computed once before any controller is built on the tree.
  BoneLocalToGlobal(tree);
  const std::string text = Description();
  for (auto _ : state) {
    const unsigned int controller = CreateDynamicBoneControllerWithJson(tree, text.c_str());
    benchmark::DoNotOptimize(controller);
    // Deletion is inside the timed loop, so the result is creation plus teardown; without it the
    // controllers would pile up.
    DeleteDynamicBoneController(controller);
  }
  DeleteBone(tree);
}
BENCHMARK(BM_DynamicBoneJsonLoad_4x8_5Colliders);

void BM_DynamicBoneJsonParseOnly(benchmark::State& state) {
  const std::string text = Description();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text).size());
}
BENCHMARK(BM_DynamicBoneJsonParseOnly);

// Frames numbered from 0: the body gets the frame's number, to sway the roots by.
template <typename Frame>
void Frames(benchmark::State& state, Frame&& frame) {
  // The count runs on from the warm-up into the timed loop, so the first timed frame is number 4
  // and the sway continues without a jump.
  int count = 0;
  for (int i = 0; i < 4; ++i) frame(count++);  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame(count++);
  // The divisor is at least 1, which keeps the ratio finite when no iteration was run.
  state.counters["allocs_per_frame"] =
      double(kelo::bench::CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_DynamicBoneApiFrame_4x8_5Colliders(benchmark::State& state) {
  const unsigned int tree = CreateBone(DynamicBoneRig::Skeleton().c_str());
  BoneLocalToGlobal(tree);
  const unsigned int controller = CreateDynamicBoneControllerWithJson(tree, Description().c_str());
  animator::NodeTrees& bones = *animator::NodeTreesGroup().at(tree);
  Frames(state, [&](int n) {
    PreUpdateDynamicBoneController(controller);
    // Sway writes the roots' local translation, so the global pass has to come after it and before
    // the update for the move to reach the bones' global matrices.
    DynamicBoneRig::Sway(bones, n);
    BoneLocalToGlobal(tree);
    UpdateDynamicBoneController(controller, DynamicBoneRig::kUpdate);
  });
  // The controller was built on the tree, so it goes first.
  DeleteDynamicBoneController(controller);
  DeleteBone(tree);
}
BENCHMARK(BM_DynamicBoneApiFrame_4x8_5Colliders);

void BM_DynamicBoneDirectFrame_4x8_5Colliders(benchmark::State& state) {
  const unsigned int tree = CreateBone(DynamicBoneRig::Skeleton().c_str());
  BoneLocalToGlobal(tree);
  const unsigned int handle = CreateDynamicBoneControllerWithJson(tree, Description().c_str());
  animator::NodeTrees& bones = *animator::NodeTreesGroup().at(tree);
  // Both references are taken once before timing, so no registry look-up falls inside the loop;
  // they are used while the handles are still alive.
  animator::DynamicBoneController& controller = *animator::DynamicBoneControllerGroup().at(handle);
  Frames(state, [&](int n) {
    controller.PreUpdate();
    DynamicBoneRig::Sway(bones, n);
    bones.LocalMatToGlobalMat();
    controller.Update(DynamicBoneRig::kUpdate);
  });
  DeleteDynamicBoneController(handle);
  DeleteBone(tree);
}
BENCHMARK(BM_DynamicBoneDirectFrame_4x8_5Colliders);

}  // namespace
