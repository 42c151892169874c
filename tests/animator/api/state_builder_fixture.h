// The clip-builder tests' fixture: a controller with a state-machine layer "base", a bone pair
// over the three-bone chain and a blendshape pair over 13 weights, and readers of what a built
// state holds.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frames_data.h"
#include "animator/api/animator_registries.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "core/api/kelo_animator_api.h"
#include "tests/animator/api/bone_api_fixture.h"

namespace kelo::test {

inline constexpr const char* kChainMap = R"({"hip":{"index":0},"spine":{"index":1},"head":{"index":2}})";
inline constexpr int kWeightCount = 13;

class StateBuilderTest : public BoneTreeTest {
 protected:
  void SetUp() override {
    BoneTreeTest::SetUp();
    controller = CreateAnimatorController();
    ASSERT_NE(CreateLayer(controller, "base", 1.0f, 0), 0u);
    bones = CreateBoneAnimPair(controller, tree, kChainMap);
    weights = CreateBlendShape(kWeightCount);
    weightPair = CreateBlendShapeAnimPair(controller, weights);
    ASSERT_NE(bones, 0u);
    ASSERT_NE(weightPair, 0u);
  }
  void TearDown() override {
    DeleteAnimatorController(controller);
    DeleteBlendShape(weights);
    BoneTreeTest::TearDown();
  }

  animator::AnimatorController& Controller() { return *animator::animatorControllers().at(controller); }
  animator::Layer& Layer(const char* name = "base") { return *Controller().GetLayerByName(name).lock(); }
  std::shared_ptr<animator::State> StateOf(const char* name, const char* layer = "base") {
    return Layer(layer).GetStateByName(name).lock();
  }
  size_t EntryTransitions(const char* layer = "base") {
    return Layer(layer).GetEntryState().lock()->GetTransitionCount();
  }

  unsigned int controller = 0;
  unsigned int bones = 0;
  unsigned int weights = 0;
  unsigned int weightPair = 0;
};

// The track of that name in the clip, as its value type; null when it has none.
template <typename T>
animator::FramesData<T>* TrackNamed(animator::AnimationClip const& clip, std::string const& name) {
  for (auto const& [index, unit] : clip.frameunits) {
    if (unit && unit->frameData && unit->frameData->name == name)
      return dynamic_cast<animator::FramesData<T>*>(unit->frameData.get());
  }
  return nullptr;
}

inline std::vector<std::string> TrackNames(animator::AnimationClip const& clip) {
  std::vector<std::string> names;
  for (auto const& [index, unit] : clip.frameunits) {
    if (unit && unit->frameData) names.push_back(unit->frameData->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// 0, 1, 2, ... so that every float names its own index.
inline std::vector<float> Ramp(size_t count) {
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(i);
  return out;
}

}  // namespace kelo::test
