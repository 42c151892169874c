// One clip of a clip mixer: the clip with a name, a speed, a blending mode and a normalised play
// position (0 at the start, 1 after one pass, never clamped). It belongs to at most one mixer,
// whose speed scales its own; the mixer unregisters it when it goes.
#pragma once

#include <memory>
#include <string>

#include "animator/animation_math/animation_clip.h"

namespace animator {

class ClipMixer;

class ClipMixUnit : public Base {
 public:
  ClipMixUnit(std::string name, std::shared_ptr<AnimationClip> clip, BlendingType blending);

  // {"Base", "clipMixer uid", "clipMixer name", "name", "speed", "blending", "progress",
  // "lastprogress", "progressend", "animation"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Advances by a step in seconds and samples the clip. A step that is negative or not finite,
  // or any step on a clip of no duration, leaves the position where it is.
  void Update(double step);
  // Sets the position and samples the clip.
  void UpdateByProgress(double progress);
  // Clip duration over (mixer speed x unit speed); 1 without a clip or a mixer.
  float GetScaledAnimTime();
  // Position 0, not ended, the clip at its start and rest pose.
  void Reset();

  // False, logged, when the unit already has a mixer or the mixer is null.
  bool Register(ClipMixer* mixer);
  void UnRegister() { owner_ = nullptr; }
  ClipMixer* GetClipMixer() const { return owner_; }

  void SetName(std::string value) { name = std::move(value); }
  std::string const& GetName() const { return name; }
  // A negative or NaN speed becomes 0.
  void SetSpeed(float value);
  float GetSpeed() const { return speed; }
  void SetBlending(BlendingType value) { blending = value; }
  BlendingType GetBlending() const { return blending; }

  std::string name;
  float speed = 1.0f;
  BlendingType blending;
  double progress = 0.0;
  double lastprogress = 0.0;
  bool progressend = false;
  std::shared_ptr<AnimationClip> animation;

 private:
  // Samples the clip at the position: a looping clip at the fraction of the position (taken in
  // double, so long play keeps its precision), a non-looping one held at its end from 1 on.
  void Sample();

  ClipMixer* owner_ = nullptr;
  MaskMap noMasks_;
};

}  // namespace animator
