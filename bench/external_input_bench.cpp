// Feeding 64 bone matrices into an External layer through the C API (look-ups, size checks and a
// decomposition per bone), against a plain copy of the same 64 x 16 floats and against the
// global pass of the same tree through its C function, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "binary_skeleton.h"
#include "core/api/kelo_animator_api.h"

namespace {

constexpr int kBones = 64;
constexpr int kFloats = kBones * 16;

std::string BoneMap() {
  std::string text = "{";
  for (int i = 0; i < kBones; ++i)
    text += (i ? "," : "") + std::string("\"") + kelo::bench::BinaryBoneName(i) + "\":{\"index\":" + std::to_string(i) + "}";
  return text + "}";
}

std::vector<float> Matrices() {
  std::vector<float> out(kFloats);
  for (int i = 0; i < kBones; ++i) {
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f * float(i), 0.2f, 0.0f)) *
                        glm::rotate(glm::mat4(1.0f), 0.01f * float(i), glm::vec3(0, 0, 1));
    std::copy_n(glm::value_ptr(m), 16, out.begin() + 16 * i);
  }
  return out;
}

// A controller with an External layer for a bone pair over the 64-bone tree.
struct ExternalBones {
  ExternalBones() {
    tree = CreateBone(kelo::bench::BinarySkeleton(kBones).c_str());
    controller = CreateAnimatorController();
    pair = CreateBoneAnimPair(controller, tree, BoneMap().c_str());
    CreateLayerExternal(controller, "ext", 1.0f, 0, pair);
  }
  ~ExternalBones() {
    DeleteAnimatorController(controller);
    DeleteBone(tree);
  }
  unsigned int tree = 0, controller = 0, pair = 0;
};

void BM_ExternalBoneMat_64(benchmark::State& state) {
  ExternalBones bones;
  const std::vector<float> mats = Matrices();
  kelo::bench::MeasuredFrames(state, [&] {
    benchmark::DoNotOptimize(UpdateExternalLayerBoneAnim_Mat(bones.controller, "ext", bones.pair, mats.data(), kFloats, 0));
  });
}
BENCHMARK(BM_ExternalBoneMat_64);

void BM_ExternalBoneMatCopyBaseline_64(benchmark::State& state) {
  const std::vector<float> mats = Matrices();
  std::vector<float> out(kFloats);
  kelo::bench::MeasuredFrames(state, [&] {
    std::copy(mats.begin(), mats.end(), out.begin());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_ExternalBoneMatCopyBaseline_64);

void BM_ExternalBoneMatGlobalPassBaseline_64(benchmark::State& state) {
  ExternalBones bones;
  kelo::bench::MeasuredFrames(state, [&] { benchmark::DoNotOptimize(BoneLocalToGlobal(bones.tree)); });
}
BENCHMARK(BM_ExternalBoneMatGlobalPassBaseline_64);

}  // namespace
