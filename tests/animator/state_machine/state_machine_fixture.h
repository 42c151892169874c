// A controller with one state-machine layer of weight 1 over a one-weight blendshape pair. Each
// state's clip is 1 s long by default (10 looping keyframes at 10 fps) and holds the weight
// base + 100 x progress, so a pose reads back as the state and progress that made it.
#pragma once

#include <memory>
#include <string>

#include "animator/animation/blend_shape.h"
#include "animator/animation/pair.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"

namespace kelo::test {

struct StateMachine {
  StateMachine();

  // A Normal state added to the layer; its clip lasts frames / fps seconds.
  std::shared_ptr<animator::State> AddState(std::string const& name, float base, bool loop = true, int frames = 10,
                                            float fps = 10.0f);
  // The entry transition to the state.
  void Enter(std::shared_ptr<animator::State> const& state);
  // A transition added to its source, without exit time, with a fixed duration in seconds.
  std::shared_ptr<animator::Transition> Link(std::shared_ptr<animator::State> const& from,
                                             std::shared_ptr<animator::State> const& to, float seconds,
                                             animator::InterruptionSourceType source = animator::InterruptionSourceType::None);
  // A trigger parameter of the controller and a condition on it for the transition.
  std::shared_ptr<animator::ParamTrigger> Trigger(std::shared_ptr<animator::Transition> const& transition,
                                                  std::string const& name, bool value = false);

  // The weight a clip's current frame holds (-1 before it has the pair's track); the layer's pose.
  float Value(animator::AnimationClip const& clip) const;
  float Pose() const { return Value(*layer->animation); }

  std::shared_ptr<animator::BlendShape> weights = std::make_shared<animator::BlendShape>(1);
  std::shared_ptr<animator::PairBlendShape> pair = std::make_shared<animator::PairBlendShape>(weights);
  animator::AnimatorController controller;
  std::shared_ptr<animator::Layer> layer = std::make_shared<animator::Layer>("L", animator::LayerType::StateMachine);
};

}  // namespace kelo::test
