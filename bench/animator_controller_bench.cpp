// An animator controller over the 64-joint skeleton: a state-machine layer that cross-fades
// between two states all the time (each fade of 1 s hands over to the next at its end) under an
// additive layer playing a third clip, updated and mixed into the bone tree once per frame,
// against the plain copy of 64 local transforms in the same run. Each runs hot (one skeleton)
// and over 100 skeletons (time per skeleton).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animator/animation/pair.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "skeleton_64.h"
#include "support/alloc_counter.h"

namespace {

using kelo::bench::kKeys;

struct Avatar {
  Avatar()
      : tree(std::make_shared<animator::NodeTrees>(kelo::bench::Skeleton().c_str())),
        pair(std::make_shared<animator::PairNodeTrees>(tree)),
        copy(*tree) {
    pair->MakeIndexNameMap(kelo::bench::JointNames());
    controller.AddPair(pair);
    auto fading = AddLayer("fading", animator::BlendingType::Override, 1.0f);
    auto walk = AddState(*fading, "walk", 0.0f);
    auto run = AddState(*fading, "run", 1.0f);
    fading->entryState->AddTransition(std::make_shared<animator::Transition>(fading->entryState, walk));
    walk->AddTransition(std::make_shared<animator::Transition>(walk, run, false, 0.0f, true, 1.0f));
    run->AddTransition(std::make_shared<animator::Transition>(run, walk, false, 0.0f, true, 1.0f));
    auto breathing = AddLayer("breathing", animator::BlendingType::Additive, 0.5f);
    auto breathe = AddState(*breathing, "breathe", 2.0f);
    breathing->entryState->AddTransition(std::make_shared<animator::Transition>(breathing->entryState, breathe));
  }
  std::shared_ptr<animator::Layer> AddLayer(std::string const& name, animator::BlendingType blending, float weight) {
    auto layer = std::make_shared<animator::Layer>(name, animator::LayerType::StateMachine);
    layer->SetBlending(blending);
    layer->SetWeight(weight);
    controller.AddLayer(layer);
    return layer;
  }
  std::shared_ptr<animator::State> AddState(animator::Layer& layer, std::string const& name, float phase) {
    auto clip = std::make_shared<animator::AnimationClip>(kKeys, 30.0f, true, name + "_clip");
    clip->AddFramesData(pair.get(), kelo::bench::Tracks(phase));
    auto state = std::make_shared<animator::State>(name, animator::StateType::Normal, clip);
    layer.AddState(state);
    return state;
  }
  void Animate() {
    time += 1.0 / 60.0;
    controller.Update(time);
    controller.MixLayer();
  }

  std::shared_ptr<animator::NodeTrees> tree;
  std::shared_ptr<animator::PairNodeTrees> pair;
  animator::AnimatorController controller;
  double time = 0.0;
  kelo::bench::PlainCopy copy;
};

enum Work { kController, kCopy };

void BM_ControllerSkeleton(benchmark::State& state) {
  const auto work = static_cast<Work>(state.range(0));
  const int instances = static_cast<int>(state.range(1));
  std::vector<std::unique_ptr<Avatar>> avatars;
  for (int i = 0; i < instances; ++i) avatars.push_back(std::make_unique<Avatar>());
  auto run = [&] {
    for (auto& a : avatars) work == kController ? a->Animate() : a->copy.Run();
  };
  for (int i = 0; i < 150; ++i) run();  // warm: past the first fade and its hand-over
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    run();
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_iteration"] =
      double(kelo::bench::CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["ns_per_skeleton"] = benchmark::Counter(double(instances) * double(state.iterations()) * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ControllerSkeleton)->ArgNames({"work", "instances"})->ArgsProduct({{kController, kCopy}, {1, 100}});

}  // namespace
