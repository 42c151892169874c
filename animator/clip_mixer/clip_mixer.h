// The clip mixer plays one clip mix unit at a time onto a set of pairs and switches between units
// with a cross-fade of fixed length. Each Update turns the host clock into a step, advances the
// current unit, composes its pose into the working clip (blended from a snapshot of the pose at
// the last switch while a fade runs) and pushes the working clip into every pair. A warm update
// allocates nothing: the working clips keep their packs and the empty mask map is reused.
#pragma once

#include <memory>
#include <string>

#include <tsl/robin_map.h>

#include "animator/animation/pair.h"
#include "animator/clip_mixer/clip_mix_unit.h"

namespace animator {

class ClipMixer : public Base {
 public:
  explicit ClipMixer(std::string name);
  // Unregisters its units, so none keeps a pointer to a mixer that is gone.
  ~ClipMixer() override;
  ClipMixer(ClipMixer const&) = delete;
  ClipMixer& operator=(ClipMixer const&) = delete;

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // The next Update re-bases the clock (its step is 0).
  void Pause() { pausemark = true; }
  // One frame at the host time (seconds). The external progresses replace the clock's for the
  // unit and for the fade when their flags are set.
  void Update(double time, double unitProgress, bool useUnitProgress, double lerpProgress, bool _uselerpprogress);
  // Makes the unit current from its start, fading from the present pose; the first play onto an
  // empty pose shows the unit at once.
  void PlayClipMixUnit(uint32_t uid);
  void PlayClipMixUnitByName(std::string const& name);
  // Seconds; a negative or NaN value becomes 0, which switches fades off.
  void SetLerpDuration(float seconds);
  // The fade position while a fade runs, else -1.
  float GetLerpProgress() const;
  // Clock, fade and working pose back to the start; units and pairs stay.
  void Reset();

  void SetName(std::string value) { name = std::move(value); }
  std::string const& GetName() const { return name; }
  void SetSpeed(float value);
  float GetSpeed() const { return speed; }

  // The unit's uid, or 0 when a unit of that name is registered or the unit has another mixer.
  uint32_t AddClipMixUnit(std::shared_ptr<ClipMixUnit> unit);
  std::weak_ptr<ClipMixUnit> GetClipMixUnit(uint32_t uid);
  std::weak_ptr<ClipMixUnit> GetClipMixUnitByName(std::string const& name);
  bool RemoveClipMixUnit(uint32_t uid);
  bool RemoveClipMixUnitByName(std::string const& name);
  // The pair's uid, or 0 when it is registered already.
  uint32_t AddPair(std::shared_ptr<Pair> pair);
  std::weak_ptr<Pair> GetPairByUID(uint32_t uid);
  // Also takes the pair's tracks out of the working clips and every unit's clip.
  bool RemovePairByUID(uint32_t uid);

  std::string name;
  float speed = 1.0f;
  double lerp_duration_fixed = 1.0;
  bool pausemark = true;
  double start_time = 0.0;
  double current_time = 0.0;
  double anim_time = 0.0;
  double last_anim_time = 0.0;
  double delta_time = 0.0;
  double lerp_time = 0.0;
  double lerp_progress = 0.0;
  bool lerp_is_in_progress = false;
  std::shared_ptr<AnimationClip> lerp_src_animation;
  tsl::robin_map<uint32_t, std::shared_ptr<Pair>> pairs;
  tsl::robin_map<uint32_t, std::shared_ptr<ClipMixUnit>> clipMixUnits;
  uint32_t currentClipMixUnitUID = 0;
  std::shared_ptr<AnimationClip> current_animation;

 private:
  void StartUnit(ClipMixUnit& unit);
  // The unit's pose into current_animation, through the fade while one runs.
  void Compose(ClipMixUnit& unit, double step, double lerpProgress, bool useLerpProgress);

  MaskMap noMasks_;
};

}  // namespace animator
