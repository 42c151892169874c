// One dynamic-bone update of 4 chains of 8 bones against 5 sphere colliders, 2 fixed steps per
// update, against a flat Verlet-and-length loop over the same particles (what the stepping costs
// without bone names, look-ups, shape keeping, collision or the write-back).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "animator/animation/node_trees.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "dynamic_bone_rig.h"
#include "support/alloc_counter.h"

namespace {

using kelo::bench::DynamicBoneRig;
// Compares the real controller with a minimal stepping loop. Both sides go through Measured(),
// which warms up and counts allocations, and both move the chain roots with the same SwayAt()
// curve. The first builds a tree, colliders and chains through the classes; the second keeps 32
// particles in arrays where a parent's index is below its child's. Read the difference as the
// price of everything the flat loop leaves out.
constexpr int kChains = DynamicBoneRig::kChains;
constexpr int kBonesPerChain = DynamicBoneRig::kBonesPerChain;
constexpr int kColliders = DynamicBoneRig::kColliders;
constexpr double kUpdate = DynamicBoneRig::kUpdate;

std::string Bone(int chain, int i) { return DynamicBoneRig::Bone(chain, i); }
std::string Skeleton() { return DynamicBoneRig::Skeleton(); }

template <typename F>
void Measured(benchmark::State& state, F&& frame) {
  for (int i = 0; i < 4; ++i) frame();  // warm
  // Taken after four warm frames, so buffers that grow during the first updates do not count.
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      double(kelo::bench::CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_DynamicBoneUpdate_4x8_5Colliders(benchmark::State& state) {
  auto tree = std::make_shared<animator::NodeTrees>(Skeleton().c_str());
  tree->LocalMatToGlobalMat();
  animator::DynamicBoneController controller(tree);
  std::vector<uint32_t> colliders;
  for (int k = 0; k < kColliders; ++k) {
    auto sphere = std::make_shared<animator::DynamicBoneColliderSphere>("body", k);
    sphere->m_Center = glm::vec3(0.4f * float(k), 0.3f, 0.15f);
    sphere->SetRadius(0.2f);
    // The returned uid is how a chain refers to a collider, so the colliders are added before the
    // chains that list them.
    colliders.push_back(controller.AddCollider(sphere));
  }
  std::vector<std::shared_ptr<animator::Node>> roots;
  for (int c = 0; c < kChains; ++c) {
    auto chain = std::make_shared<animator::DynamicBone>(Bone(c, 0));
    chain->SetRadius(0.05f);
    chain->SetGravity(glm::vec3(0, -9.8f, 0));
    for (uint32_t uid : colliders) chain->AddCollider(uid);
    controller.AddDynamicBone(chain);
    // Nodes are found by name once and held by shared pointer, which keeps name look-ups for the
    // roots out of the timed frame.
    roots.push_back(tree->GetNode(Bone(c, 0)).lock());
  }
  // Runs once every collider and chain has been added.
  controller.Refresh(true);
  int frame = 0;
  Measured(state, [&] {
    const float sway = DynamicBoneRig::SwayAt(frame++);
    // Places the roots directly in global space, so this frame needs no local-to-global pass of
    // its own before the update.
    for (int c = 0; c < kChains; ++c) roots[size_t(c)]->SetGlobalTranslate(glm::vec3(0.5f * float(c) + sway, 1, 0));
    controller.Update(kUpdate);
    benchmark::DoNotOptimize(tree->nodes.size());
  });
}
BENCHMARK(BM_DynamicBoneUpdate_4x8_5Colliders);

// The same particles in flat arrays: Verlet with damping, then each particle put at its rest
// length from its parent, twice per update.
void BM_DynamicBoneFlatVerlet_4x8(benchmark::State& state) {
  const int n = kChains * kBonesPerChain;
  std::vector<glm::vec3> position(static_cast<size_t>(n)), previous(static_cast<size_t>(n));
  std::vector<int> parent(static_cast<size_t>(n));
  for (int c = 0; c < kChains; ++c) {
    for (int i = 0; i < kBonesPerChain; ++i) {
      const int k = c * kBonesPerChain + i;
      // Equal position and previous mean zero starting velocity. Chain 2, bone 3 is particle 19 at
      // x = 1.0, y = 0.4, with particle 18 as its parent.
      position[size_t(k)] = previous[size_t(k)] = glm::vec3(0.5f * float(c), 1 - 0.2f * float(i), 0);
      parent[size_t(k)] = i == 0 ? -1 : k - 1;
    }
  }
  const float rest = 0.2f;
  // A displacement per step rather than an acceleration: y is about -0.00272.
  const glm::vec3 force(0, -9.8f * 0.25f / 900, 0);
  int frame = 0;
  Measured(state, [&] {
    const float sway = DynamicBoneRig::SwayAt(frame++);
    for (int step = 0; step < 2; ++step) {
      // Ascending order matters: a parent has already been moved in this step when its child is
      // put at rest length from it.
      for (int k = 0; k < n; ++k) {
        if (parent[size_t(k)] < 0) {
          previous[size_t(k)] = position[size_t(k)];
          // Roots are driven, not simulated; k / kBonesPerChain recovers the chain, so particle 16
          // belongs to chain 2 and sits at x = 1.0 plus the sway.
          position[size_t(k)] = glm::vec3(0.5f * float(k / kBonesPerChain) + sway, 1, 0);
          continue;
        }
        const glm::vec3 v = position[size_t(k)] - previous[size_t(k)];
        previous[size_t(k)] = position[size_t(k)];
        // The velocity is implied by the last two positions, and 0.9 of it is kept.
        position[size_t(k)] += v * 0.9f + force;
        const glm::vec3 d = position[size_t(parent[size_t(k)])] - position[size_t(k)];
        const float len = glm::length(d);
        // d points to the parent. At length 0.25 the factor is 0.2 and the particle moves 0.05
        // closer; at 0.1 it is -1 and the particle moves 0.1 away. Both end 0.2 apart. Coinciding
        // particles have no direction and are skipped, which also avoids dividing by zero.
        if (len > 0) position[size_t(k)] += d * ((len - rest) / len);
      }
    }
    benchmark::DoNotOptimize(position.data());
  });
}
BENCHMARK(BM_DynamicBoneFlatVerlet_4x8);

}  // namespace
