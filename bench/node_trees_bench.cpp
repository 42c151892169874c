// A 64-bone skeleton's per-frame bone work: the global pass, the delta pass and the export of
// the three-row records (by name, and for bones bound once as a bone memory binds them), against
// a flat parent-index loop of 64 matrix products plus a copy of 64 x 12 floats (what the same
// work costs without names, hash look-ups or the sync rule).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "animator/animation/bone_binding.h"
#include "animator/animation/node_trees.h"
#include "binary_skeleton.h"

namespace {

constexpr int kBones = 64;

int Parent(int i) { return kelo::bench::BinaryParent(i); }
std::string BoneName(int i) { return kelo::bench::BinaryBoneName(i); }
std::string Skeleton() { return kelo::bench::BinarySkeleton(kBones); }
std::vector<std::string> BoneNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kBones; ++i) names.push_back(BoneName(i));
  return names;
}

template <typename F>
void Measured(benchmark::State& state, F&& frame) {
  kelo::bench::MeasuredFrames(state, frame);
}

void BM_NodeTreesFrame_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  const std::vector<std::string> names = BoneNames();
  std::vector<float> out;
  Measured(state, [&] {
    tree.LocalMatToGlobalMat();
    tree.GlobalMatToDeltaMat();
    tree.GetResult_Mat12(names, out);
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_NodeTreesFrame_64);

void BM_NodeTreesFrameBound_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  const std::vector<std::string> names = BoneNames();
  animator::BoneBinding bones;
  std::vector<float> out;
  Measured(state, [&] {
    tree.LocalMatToGlobalMat();
    tree.GlobalMatToDeltaMat();
    tree.GetResult_Mat12(bones.Resolve(tree, names), out);
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_NodeTreesFrameBound_64);

void BM_NodeTreesGlobalPass_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  Measured(state, [&] {
    tree.LocalMatToGlobalMat();
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_NodeTreesGlobalPass_64);

void BM_NodeTreesDeltaPass_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  Measured(state, [&] {
    tree.GlobalMatToDeltaMat();
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_NodeTreesDeltaPass_64);

void BM_NodeTreesExportMat12_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  const std::vector<std::string> names = BoneNames();
  std::vector<float> out;
  Measured(state, [&] {
    tree.GetResult_Mat12(names, out);
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_NodeTreesExportMat12_64);

void BM_NodeTreesExportMat12Bound_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  const std::vector<std::string> names = BoneNames();
  animator::BoneBinding bones;
  std::vector<float> out;
  Measured(state, [&] {
    tree.GetResult_Mat12(bones.Resolve(tree, names), out);
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_NodeTreesExportMat12Bound_64);

// The same skeleton as flat arrays: parents before children, one product per bone, then the
// records copied out.
void BM_FlatParentLoopAndCopy_64(benchmark::State& state) {
  animator::NodeTrees tree(Skeleton().c_str());
  std::vector<glm::mat4> local(kBones), global(kBones);
  std::vector<int> parent(kBones);
  for (int i = 0; i < kBones; ++i) {
    local[size_t(i)] = tree.GetLocalMat_ByName(BoneName(i));
    parent[size_t(i)] = Parent(i);
  }
  const glm::mat4 root(1.0f);
  std::vector<float> records(kBones * 12, 0.5f), out(kBones * 12);
  Measured(state, [&] {
    for (int i = 0; i < kBones; ++i) {
      const int p = parent[size_t(i)];
      global[size_t(i)] = (p < 0 ? root : global[size_t(p)]) * local[size_t(i)];
    }
    benchmark::DoNotOptimize(global.data());
    std::memcpy(out.data(), records.data(), records.size() * sizeof(float));
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_FlatParentLoopAndCopy_64);

}  // namespace
