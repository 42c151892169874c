// One layer of an animator controller: a weight in [0, 1], a speed, a blending mode, per-track
// masks and the clip `animation` that holds the layer's current pose, which the controller's
// MixLayer applies to its pairs. A StateMachine layer owns a state machine (the Entry, AnyState
// and Exit states, its Normal states with their transitions, the current state and transition)
// whose step writes the pose, and `animation_tmp`, the snapshot pose of an interrupted
// transition; an External layer's pose is written from outside.
#pragma once

#include <memory>
#include <string>

#include <tsl/robin_map.h>

#include "animator/animation_math/animation_clip.h"
#include "animator/base/mask.h"

namespace animator {

class AnimatorController;
class State;
class Transition;

// How many times a layer's update may repeat its step after the first.
inline constexpr int MAXNUMOFUPDATES = 10;

class Layer : public Base {
 public:
  Layer(std::string name, LayerType type);
  Layer(Layer const&) = delete;
  Layer& operator=(Layer const&) = delete;
  ~Layer() override;

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Replaces the back pointer; false, unchanged, for a null controller.
  bool Register(AnimatorController* controller);
  void UnRegister() { animatorController = nullptr; }
  AnimatorController* GetController() const { return animatorController; }

  std::string GetName() const { return name; }
  // Clamped to [0, 1]; NaN stores 0.
  void SetWeight(float value);
  float GetWeight() const { return weight; }
  // Never below 0; NaN stores 0.
  void SetSpeed(float value);
  float GetSpeed() const { return speed; }
  void SetBlending(BlendingType value) { blending = value; }
  BlendingType GetBlending() const { return blending; }
  LayerType GetType() const { return type; }

  // Stores a copy as given (maskor is not recomputed).
  void SetMask(uint32_t index, Mask const& value) { masks[index] = value; }
  // Clears the flags (the length stays) and maskor of a stored mask.
  void ResetMask(uint32_t index);
  void ResetMaskAll();
  MaskMap const& GetMasks() const { return masks; }

  // --- States (StateMachine layers only; other layers log and refuse) ---
  // The uid, or 0 (logged) for a state that is not Normal, carries a name in use or belongs to a
  // layer.
  uint32_t AddState(std::shared_ptr<State> state);
  // The built-in states first, then the Normal ones.
  std::weak_ptr<State> GetStateByName(std::string const& stateName);
  std::weak_ptr<State> GetState(uint32_t uid);
  // Normal states only; resets the layer first when the state is in play, and takes every
  // transition to it out of the layer.
  bool RemoveState(uint32_t uid);
  bool RemoveStateByName(std::string const& stateName);
  std::weak_ptr<State> GetEntryState();
  std::weak_ptr<State> GetAnyState();
  std::weak_ptr<State> GetExitState();

  // Steps a StateMachine layer by the time, repeating the state-machine step on the time it did
  // not use, at most MAXNUMOFUPDATES more times; what is left then is dropped (logged).
  void Update(double deltaAnimTime);
  // One state-machine step of at most `time`; the time it used.
  double UpdateStateMachine(double time);

  // Clips, states and transitions back to their start and the Entry state current; weight,
  // speed, blending and masks stay.
  void Reset();

  std::string name;
  float weight = 0.0f;
  float speed = 1.0f;
  BlendingType blending = BlendingType::Override;
  LayerType type;
  double deltaAnimTime = 0.0;
  std::shared_ptr<AnimationClip> animation;
  std::shared_ptr<AnimationClip> animation_tmp;
  AnimatorController* animatorController = nullptr;
  tsl::robin_map<uint32_t, std::shared_ptr<State>> states;
  std::shared_ptr<State> entryState;
  std::shared_ptr<State> anyState;
  std::shared_ptr<State> exitState;
  std::shared_ptr<State> currentState;
  std::shared_ptr<Transition> currentTransition;
  MaskMap masks;

 private:
  bool IsStateMachine(const char* operation) const;
  // The steps of UpdateStateMachine: no transition running, and one running.
  double Play(double time);
  double Transit(double time, std::shared_ptr<Transition> const& running, std::shared_ptr<State> const& source,
                 std::shared_ptr<State> const& next);
  // Ends a transition whose fade is over (the messages name where).
  void Finish(Transition& transition, std::shared_ptr<State> const& current, std::shared_ptr<State> const& target,
              const char* message, const char* selfMessage);
  // The pose: a state's clip copied, blended toward by a weight.
  void CopyFromState(State const& state);
  void LerpToward(State const& state, double weight);
};

}  // namespace animator
