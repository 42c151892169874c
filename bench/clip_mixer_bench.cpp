// A 64-joint skeleton animated by clips of 60 keys of translation, rotation and scale: (1) one
// clip sampled and pushed into the bone tree through its pair, on keys and half a key off (where
// every track interpolates), (2) a clip mixer update in the middle of a cross-fade (the current
// unit sampled, the snapshot copied, the two blended and pushed), against a plain copy of 64
// local transforms into the tree's bones through pointers held beforehand. Each runs hot (one
// skeleton) and over 100 skeletons (time per skeleton). The floor of every animation benchmark,
// BM_Memcpy64Transforms, lives here too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animator/animation/pair.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "skeleton_64.h"
#include "support/alloc_counter.h"

namespace {

using kelo::bench::kKeys;
using kelo::bench::Skeleton;
using kelo::bench::Tracks;

struct Avatar {
  Avatar() : tree(std::make_shared<animator::NodeTrees>(Skeleton().c_str())), pair(std::make_shared<animator::PairNodeTrees>(tree)), mixer("bench"), copy(*tree) {
    pair->MakeIndexNameMap(kelo::bench::JointNames());
    for (int c = 0; c < 2; ++c) {
      clips[c] = std::make_shared<animator::AnimationClip>(kKeys, 30.0f, true, "clip" + std::to_string(c));
      clips[c]->AddFramesData(pair.get(), Tracks(float(c)));
      units[c] = std::make_shared<animator::ClipMixUnit>("unit" + std::to_string(c), clips[c],
                                                        animator::BlendingType::Override);
      mixer.AddClipMixUnit(units[c]);
    }
    mixer.AddPair(pair);
    mixer.PlayClipMixUnit(units[0]->uid);
    mixer.Update(0.0, 0, false, 0, false);
    mixer.Update(0.1, 0, false, 0, false);
    mixer.PlayClipMixUnit(units[1]->uid);  // the fade is held half way through the external position
  }
  // keyOffset in keys: 0 lands on keys, 0.5 half way between two.
  void Sample(double keyOffset) {
    time += 1.0 / 60.0;
    const double at = time + keyOffset / kKeys;
    clips[0]->UpdateAnim(static_cast<float>(at - std::floor(at)), animator::BlendingType::Override, noMasks);
    pair->CopyFrom(clips[0].get(), noMasks, 0);
  }
  void Fade() {
    time += 1.0 / 60.0;
    mixer.Update(time, 0, false, 0.5, true);
  }
  void Copy() { copy.Run(); }

  std::shared_ptr<animator::NodeTrees> tree;
  std::shared_ptr<animator::PairNodeTrees> pair;
  animator::ClipMixer mixer;
  std::shared_ptr<animator::AnimationClip> clips[2];
  std::shared_ptr<animator::ClipMixUnit> units[2];
  animator::MaskMap noMasks;
  double time = 0.1;
  kelo::bench::PlainCopy copy;
};

enum Work { kSample, kFade, kCopy, kSampleMidKey };

void Run(Avatar& a, Work work) {
  switch (work) {
    case kSample: a.Sample(0.0); break;
    case kSampleMidKey: a.Sample(0.5); break;
    case kFade: a.Fade(); break;
    case kCopy: a.Copy(); break;
  }
}

void BM_ClipSkeleton(benchmark::State& state) {
  const auto work = static_cast<Work>(state.range(0));
  const int instances = static_cast<int>(state.range(1));
  std::vector<std::unique_ptr<Avatar>> avatars;
  for (int i = 0; i < instances; ++i) avatars.push_back(std::make_unique<Avatar>());
  for (auto& a : avatars) Run(*a, work);  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    for (auto& a : avatars) Run(*a, work);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_iteration"] =
      double(kelo::bench::CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["ns_per_skeleton"] = benchmark::Counter(double(instances) * double(state.iterations()) * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClipSkeleton)
    ->ArgNames({"work", "instances"})
    ->ArgsProduct({{kSample, kFade, kCopy, kSampleMidKey}, {1, 100}});

// The floor: per skeleton, 64 transforms of 10 floats (translation, rotation, scale) copied by
// memcpy from one buffer of its own into another.
void BM_Memcpy64Transforms(benchmark::State& state) {
  constexpr size_t kFloats = size_t(kelo::bench::kJoints) * 10;
  const size_t instances = static_cast<size_t>(state.range(0));
  std::vector<std::vector<float>> from(instances, std::vector<float>(kFloats, 0.5f));
  std::vector<std::vector<float>> to(instances, std::vector<float>(kFloats, 0.0f));
  for (auto& buffer : to) benchmark::DoNotOptimize(buffer.data());
  for (auto _ : state) {
    for (size_t i = 0; i < instances; ++i) std::memcpy(to[i].data(), from[i].data(), kFloats * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_skeleton"] = benchmark::Counter(double(instances) * double(state.iterations()) * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Memcpy64Transforms)->ArgName("instances")->Arg(1)->Arg(100);

}  // namespace
