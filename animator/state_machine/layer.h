// One layer of an animator controller: a weight in [0, 1], a speed, a blending mode, per-track
// masks and the clip `animation` that holds the layer's current pose, which the controller's
// MixLayer applies to its pairs. A StateMachine layer also has `animation_tmp`, the second clip
// of its state-machine step; an External layer's pose is written from outside.
#pragma once

#include <memory>
#include <string>

#include "animator/animation_math/animation_clip.h"
#include "animator/base/mask.h"

namespace animator {

class AnimatorController;

// How many times a layer's update may repeat its step after the first.
inline constexpr int MAXNUMOFUPDATES = 10;

class Layer : public Base {
 public:
  Layer(std::string name, LayerType type);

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

  // Steps a StateMachine layer by the time, repeating the state-machine step on the time it did
  // not use, at most MAXNUMOFUPDATES more times; what is left then is dropped (logged).
  void Update(double deltaAnimTime);
  // One state-machine step of at most `time`; the time it used.
  double UpdateStateMachine(double time);

  // The clips back to their start; weight, speed, blending and masks stay.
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
  MaskMap masks;
};

}  // namespace animator
