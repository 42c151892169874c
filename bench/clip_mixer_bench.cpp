// A 64-joint skeleton animated by clips of 60 keys of translation, rotation and scale: (1) one
// clip sampled and pushed into the bone tree through its pair, (2) a clip mixer update in the
// middle of a cross-fade (the current unit sampled, the snapshot copied, the two blended and
// pushed), against a plain copy of 64 local transforms into the tree's bones through pointers
// held beforehand. Each runs hot (one skeleton) and over 100 skeletons (time per skeleton).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animator/animation/pair.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "support/alloc_counter.h"

namespace {

constexpr int kJoints = 64;
constexpr int kKeys = 60;

std::string JointName(int i) { return "joint_" + std::to_string(i); }

std::string Skeleton() {
  std::string text = "{";
  for (int i = 0; i < kJoints; ++i)
    text += (i ? "," : "") + std::string("\"") + JointName(i) + "\": {\"parentname\": \"" +
            (i ? JointName((i - 1) / 2) : "") + "\", \"localpos\": [0, 0.1, 0], \"localrot\": [0, 0, 0, 1], \"localscale\": [1, 1, 1]}";
  return text + "}";
}

std::vector<std::shared_ptr<animator::FramesDataBase>> Tracks(float phase) {
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
  for (int k = 0; k < kKeys; ++k) {
    for (int j = 0; j < kJoints; ++j) {
      const float a = phase + 0.1f * float(k) + 0.01f * float(j);
      t.emplace_back(std::sin(a), 0.1f, std::cos(a));
      r.push_back(glm::angleAxis(a, glm::normalize(glm::vec3(1, 2, 3))));
      s.emplace_back(1.0f + 0.1f * std::sin(a));
    }
  }
  return {std::make_shared<animator::FramesData<glm::vec3>>(t, kKeys, 0, kJoints - 1, "t", true),
          std::make_shared<animator::FramesData<glm::quat>>(r, kKeys, 0, kJoints - 1, "r", true),
          std::make_shared<animator::FramesData<glm::vec3>>(s, kKeys, 0, kJoints - 1, "s", true)};
}

struct Avatar {
  Avatar() : tree(std::make_shared<animator::NodeTrees>(Skeleton().c_str())), pair(std::make_shared<animator::PairNodeTrees>(tree)), mixer("bench") {
    std::vector<std::string> names;
    for (int j = 0; j < kJoints; ++j) names.push_back(JointName(j));
    pair->MakeIndexNameMap(names);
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
    for (int j = 0; j < kJoints; ++j) {
      bones.push_back(tree->GetNode(JointName(j)).lock().get());
      t.emplace_back(0.1f * float(j), 0.2f, 0.3f);
      r.push_back(glm::angleAxis(0.01f * float(j), glm::vec3(0, 0, 1)));
      s.emplace_back(1.0f);
    }
  }
  void Sample() {
    time += 1.0 / 60.0;
    clips[0]->UpdateAnim(static_cast<float>(time - std::floor(time)), animator::BlendingType::Override, noMasks);
    pair->CopyFrom(clips[0].get(), noMasks, 0);
  }
  void Fade() {
    time += 1.0 / 60.0;
    mixer.Update(time, 0, false, 0.5, true);
  }
  void Copy() {
    for (int j = 0; j < kJoints; ++j) {
      animator::Node* bone = bones[size_t(j)];
      bone->localTranslate = t[size_t(j)];
      bone->localRotate = r[size_t(j)];
      bone->localScale = s[size_t(j)];
      bone->localSync = animator::kSyncCopy;
    }
  }

  std::shared_ptr<animator::NodeTrees> tree;
  std::shared_ptr<animator::PairNodeTrees> pair;
  animator::ClipMixer mixer;
  std::shared_ptr<animator::AnimationClip> clips[2];
  std::shared_ptr<animator::ClipMixUnit> units[2];
  animator::MaskMap noMasks;
  double time = 0.1;
  std::vector<animator::Node*> bones;
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
};

enum Work { kSample, kFade, kCopy };

void Run(Avatar& a, Work work) {
  switch (work) {
    case kSample: a.Sample(); break;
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
    ->ArgsProduct({{kSample, kFade, kCopy}, {1, 100}});

}  // namespace
