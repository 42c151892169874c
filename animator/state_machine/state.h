// One node of a layer's state machine: a clip with its own playback progress (in clip lengths,
// growing past 1 on later loops) and its outgoing transitions in priority order. A layer holds
// three special states (Entry, AnyState, Exit) without clips and any number of Normal ones.
// A state that transitions to itself plays against its fake copy: a second state sharing its
// clip, kept until the state is reset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animator/animation_math/animation_clip.h"

namespace animator {

class Layer;
class Transition;

class State : public Base {
 public:
  // Only a Normal state keeps the clip.
  State(std::string name, StateType type, std::shared_ptr<AnimationClip> clip);
  State(State const&) = delete;
  State& operator=(State const&) = delete;

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  StateType GetType() const { return type; }
  std::string GetName() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  float GetSpeed() const { return speed; }
  void SetSpeed(float value) { speed = value; }

  // Refused (logged) for a null layer and for a state that has one already, even the same.
  bool Register(Layer* owner);
  void UnRegister();
  Layer* GetLayer() const { return layer; }

  // A Normal state with clip and layer: progress grows by time over the scaled clip time and the
  // clip is sampled there (a non-looping clip past its end shows its last frame). The progress
  // holds while the scaled time is 0 or not finite.
  void Update(double time);
  // The same with the progress given.
  void UpdateByProgress(double value);
  // The seconds one unit of progress lasts: clip length over controller x layer x state speed;
  // 1 without clip or layer.
  float GetScaledAnimTime() const;

  // Empty for a state that is not Normal; else the fake copy, made on first use, back at the
  // start, with this state's layer and speed and no transitions.
  std::shared_ptr<State> GetFakeCopy();
  // Progress and last progress of a state of the same type.
  void CopyProgress(State const* other);
  // The transition to take now, list order first; an index skips that transition and considers
  // the ones after it only when they allow ordered interruption. A trigger is consumed only by
  // the transition returned.
  std::shared_ptr<Transition> CheckTransition(int index);
  // Progress 0, fake copy dropped, clip rewound; the transitions are left alone.
  void Reset();

  // The uid, or 0 (logged) when the transition does not leave a state of this name, or when an
  // Entry state has one already.
  uint32_t AddTransition(std::shared_ptr<Transition> transition);
  bool RemoveTransition(int index);
  // These remove every match and every transition whose states are gone; always true.
  bool RemoveTransitionByUID(uint32_t uid);
  bool RemoveTransitionByTarget(uint32_t targetUid);
  bool RemoveTransitionByTargetName(std::string const& targetName);
  int GetTransitionIndexByUID(uint32_t uid) const;
  std::weak_ptr<Transition> GetTransition(int index) const;
  std::weak_ptr<Transition> GetTransitionByUID(uint32_t uid) const;
  std::weak_ptr<Transition> GetTransitionByTarget(uint32_t targetUid) const;
  std::weak_ptr<Transition> GetTransitionByTargetName(std::string const& targetName) const;
  size_t GetTransitionCount() const { return transitions.size(); }

  std::string name;
  StateType type;
  float speed = 1.0f;
  bool isFake = false;
  std::shared_ptr<State> fakecopy;
  Layer* layer = nullptr;
  double progress = 0.0;
  double lastprogress = 0.0;
  bool progressend = false;
  std::shared_ptr<AnimationClip> animation;
  std::vector<std::shared_ptr<Transition>> transitions;

 private:
  // Applies the end rule and samples the clip at the progress.
  void Sample();
  template <typename Match>
  void RemoveTransitionsWhere(Match&& match);
};

}  // namespace animator
