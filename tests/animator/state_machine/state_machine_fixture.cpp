/*
 * Builds a small controller whose pose tells which state and progress produced it. The constructor
 * registers the pair and the layer, AddState fills clips with known weights for that pair, and the
 * linking methods wire states and triggers together. Value reads the weight back through the same
 * pair's index.
 */
#include "state_machine_fixture.h"

#include <vector>

#include "animator/animation_math/frame_kind.h"
#include "animator/animation_math/frames_data.h"

namespace kelo::test {

StateMachine::StateMachine() {
  controller.AddPair(pair);
  layer->SetWeight(1.0f);
  controller.AddLayer(layer);
}

std::shared_ptr<animator::State> StateMachine::AddState(std::string const& name, float base, bool loop, int frames,
                                                        float fps) {
  std::vector<float> keys;
  // The last key falls one step short of base + 100: with base 1000 and 10 frames the keys run
  // 1000, 1010 up to 1090. With 0 frames the list stays empty and the clip has no length.
  for (int k = 0; k < frames; ++k) keys.push_back(base + 100.0f * float(k) / float(frames));
  auto clip = std::make_shared<animator::AnimationClip>(frames, fps, loop, name + "_clip");
  clip->AddFramesData(pair.get(), {std::make_shared<animator::FramesData<float>>(keys, frames, 0, 0, "w", true)});
  auto state = std::make_shared<animator::State>(name, animator::StateType::Normal, clip);
  layer->AddState(state);
  return state;
}

void StateMachine::Enter(std::shared_ptr<animator::State> const& state) {
  layer->entryState->AddTransition(std::make_shared<animator::Transition>(layer->entryState, state));
}

std::shared_ptr<animator::Transition> StateMachine::Link(std::shared_ptr<animator::State> const& from,
                                                         std::shared_ptr<animator::State> const& to, float seconds,
                                                         animator::InterruptionSourceType source) {
  auto transition = std::make_shared<animator::Transition>(from, to, false, 0.0f, true, seconds, 0.0f, source);
  from->AddTransition(transition);
  return transition;
}

std::shared_ptr<animator::ParamTrigger> StateMachine::Trigger(std::shared_ptr<animator::Transition> const& transition,
                                                              std::string const& name, bool value) {
  auto param = std::make_shared<animator::ParamTrigger>(name, value);
  // The controller and the caller now both hold the parameter. The condition does not, so it
  // expires once both have let go.
  controller.AddParam(param);
  transition->AddCondition(std::make_shared<animator::ConditionTrigger>(param));
  return param;
}

float StateMachine::Value(animator::AnimationClip const& clip) const {
  auto const& units = clip.frameunits;
  const auto it = units.find(pair->GetBlendShapeIndex());
  // As long as bases are not negative, -1 cannot be mistaken for a weight.
  if (it == units.end()) return -1.0f;
  return animator::AsFrame<float>(it->second->currentFrame.get())->values[0];
}

}  // namespace kelo::test
