// A skeleton's frame through the animation C API as the avatar runs it (the global pass, the
// delta pass, the three-row copy into a bone memory), for 64 and 250 bones, against a flat
// parent-index loop of matrix products plus a copy of 12 floats a bone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "binary_skeleton.h"
#include "core/api/kelo_animator_api.h"

namespace {

using kelo::bench::BinaryBoneName;
using kelo::bench::BinaryParent;
using kelo::bench::MeasuredFrames;

std::string BoneMap(int bones) {
  std::string text = "{";
  for (int i = 0; i < bones; ++i)
    text += (i ? "," : "") + std::string("\"") + BinaryBoneName(i) + "\": {\"index\": " + std::to_string(i) + "}";
  return text + "}";
}

void BM_BoneFrameToMemoryMat12(benchmark::State& state) {
  const int bones = int(state.range(0));
  const unsigned int tree = CreateBone(kelo::bench::BinarySkeleton(bones).c_str());
  std::vector<float>* rows = nullptr;
  const unsigned int memory = CreateBoneAnimationMemoryVectorFloat(BoneMap(bones).c_str(), &rows);
  MeasuredFrames(state, [&] {
    BoneLocalToGlobal(tree);
    BoneGlobalToDelta(tree);
    CopyBoneToMemoryDeltaMat12(tree, memory);
    benchmark::DoNotOptimize(rows->data());
  });
  DeleteBoneAnimationMemory(memory);
  DeleteBone(tree);
}
BENCHMARK(BM_BoneFrameToMemoryMat12)->Arg(64)->Arg(250);

// The same skeleton as flat arrays, parents before children: one product a bone, then the top
// three rows of each global matrix copied out.
void BM_FlatParentLoopAndRows(benchmark::State& state) {
  const int bones = int(state.range(0));
  const size_t count = static_cast<size_t>(bones);
  const unsigned int tree = CreateBone(kelo::bench::BinarySkeleton(bones).c_str());
  std::vector<glm::mat4> local(count), global(count);
  std::vector<int> parent(count);
  for (int i = 0; i < bones; ++i) {
    GetBoneLocalMatByName(tree, BinaryBoneName(i).c_str(), &local[size_t(i)][0][0]);
    parent[size_t(i)] = BinaryParent(i);
  }
  DeleteBone(tree);
  const glm::mat4 root(1.0f);
  std::vector<float> out(count * 12);
  MeasuredFrames(state, [&] {
    for (int i = 0; i < bones; ++i) {
      const int p = parent[size_t(i)];
      global[size_t(i)] = (p < 0 ? root : global[size_t(p)]) * local[size_t(i)];
    }
    float* at = out.data();
    for (const glm::mat4& m : global) {
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) *at++ = m[c][r];
    }
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_FlatParentLoopAndRows)->Arg(64)->Arg(250);

}  // namespace
