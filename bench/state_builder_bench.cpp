// Building a state from track arrays through the C API (100 bones over 120 frames and 52
// weights: checks, four tracks, the clip, the state; removed again each round), against a plain
// copy of the same arrays, in one run. Errors only are logged, as a host would run it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "binary_skeleton.h"
#include "core/api/kelo_animator_api.h"
#include "core/api/kelo_c_api.h"

namespace {

// Two benchmarks work on equal Arrays: one passes them to CreateState and deletes the state again,
// the other copies them with memcpy into a second Arrays. Avatar makes the tree, weights,
// controller, layer and both pairs before the measured lambda, so a round covers building and
// deleting alone. The four arrays hold 36000, 48000, 36000 and 6240 floats, about 505 kB in a
// round.
constexpr int kBones = 100;
constexpr int kFrames = 120;
constexpr int kWeights = 52;

std::string BoneMap() {
  std::string text = "{";
  for (int i = 0; i < kBones; ++i)
    text += (i ? "," : "") + std::string("\"") + kelo::bench::BinaryBoneName(i) + "\":{\"index\":" + std::to_string(i) + "}";
  return text + "}";
}

struct Arrays {
  std::vector<float> translate = std::vector<float>(size_t(kFrames) * kBones * 3, 0.5f);
  std::vector<float> rotate = Rotations();
  std::vector<float> scale = std::vector<float>(size_t(kFrames) * kBones * 3, 1.0f);
  std::vector<float> expression = std::vector<float>(size_t(kFrames) * kWeights, 0.25f);

  static std::vector<float> Rotations() {
    std::vector<float> out(size_t(kFrames) * kBones * 4, 0.0f);
    // Sets floats 3, 7, 11 and so on, so each rotation is 0, 0, 0, 1 and has unit length.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 1.0f;
    return out;
  }
};

struct Avatar {
  Avatar() {
    tree = CreateBone(kelo::bench::BinarySkeleton(kBones).c_str());
    weights = CreateBlendShape(kWeights);
    controller = CreateAnimatorController();
    CreateLayer(controller, "base", 1.0f, 0);
    bonePair = CreateBoneAnimPair(controller, tree, map.c_str());
    weightPair = CreateBlendShapeAnimPair(controller, weights);
  }
  // Tears down in the reverse order of creation: the controller with its pairs goes before the
  // weights and tree they were made from.
  ~Avatar() {
    DeleteAnimatorController(controller);
    DeleteBlendShape(weights);
    DeleteBone(tree);
  }
  // Filled by its initializer before the constructor body runs, so CreateBoneAnimPair already gets
  // the finished text.
  std::string map = BoneMap();
  unsigned int tree = 0, weights = 0, controller = 0, bonePair = 0, weightPair = 0;
};

// Counts floats, not bytes.
int Size(std::vector<float> const& v) { return static_cast<int>(v.size()); }

void BM_CreateState_100Bones120Frames52Weights(benchmark::State& state) {
  Avatar avatar;
  const Arrays a;
  // The level is kept to be put back after the run, since it outlives this benchmark.
  const int level = vkGetLogLevel();
  vkSetLogLevel(4);
  kelo::bench::MeasuredFrames(state, [&] {
    const unsigned int uid =
        CreateState(avatar.controller, "base", "clip", kFrames, 30.0f, 1, 1, avatar.bonePair, avatar.map.c_str(),
                    kBones, a.translate.data(), Size(a.translate), a.rotate.data(), Size(a.rotate), a.scale.data(),
                    Size(a.scale), avatar.weightPair, 0, kWeights - 1, a.expression.data(), Size(a.expression));
    benchmark::DoNotOptimize(uid);
    // Frees the name "clip", so each round builds a new state.
    DeleteState(avatar.controller, "base", "clip");
  });
  vkSetLogLevel(level);
}
BENCHMARK(BM_CreateState_100Bones120Frames52Weights)->Unit(benchmark::kMicrosecond);

void BM_CreateStateCopyBaseline_100Bones120Frames52Weights(benchmark::State& state) {
  const Arrays a;
  // Already full size, so memcpy has room and the rounds allocate nothing.
  Arrays copy;
  kelo::bench::MeasuredFrames(state, [&] {
    for (auto [from, to] : {std::pair{&a.translate, &copy.translate}, std::pair{&a.rotate, &copy.rotate},
                            std::pair{&a.scale, &copy.scale}, std::pair{&a.expression, &copy.expression}})
      std::memcpy(to->data(), from->data(), from->size() * sizeof(float));
    benchmark::DoNotOptimize(copy.translate.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_CreateStateCopyBaseline_100Bones120Frames52Weights)->Unit(benchmark::kMicrosecond);

}  // namespace
