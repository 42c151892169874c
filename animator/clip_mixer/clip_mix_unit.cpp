/*
 * Advances one clip's playback and samples it. Update turns a time step into progress, where 1 is
 * one pass of the clip, using the unit's speed and its mixer's; UpdateByProgress sets progress
 * directly. Both first keep the old value in lastprogress and end in Sample, which hands the clip
 * its position. The speeds count only after Register has succeeded.
 */
#include "animator/clip_mixer/clip_mix_unit.h"

#include <cmath>
#include <utility>

#include "animator/base/json_value.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "utils/log.h"

namespace animator {
namespace {

// What a non-looping clip is sampled at once its pass is over: its last keyframe.
constexpr float kHeldEnd = 0.9999f;

// NaN fails the comparison and gives 0 as well.
float NonNegative(float value) { return value >= 0.0f ? value : 0.0f; }

}  // namespace

ClipMixUnit::ClipMixUnit(std::string unitName, std::shared_ptr<AnimationClip> clip, BlendingType mode)
    : name(std::move(unitName)), blending(mode), animation(std::move(clip)) {}

void ClipMixUnit::SetSpeed(float value) { speed = NonNegative(value); }

float ClipMixUnit::GetScaledAnimTime() {
  if (!animation || owner_ == nullptr) return 1.0f;
  // At speed 0 a positive animtime gives infinity, which Update rejects, so progress stands still.
  // An animtime of 2 with speeds 1 and 2 gives 1.
  return animation->animtime / (owner_->GetSpeed() * speed);
}

void ClipMixUnit::Update(double step) {
  lastprogress = progress;
  const double scale = static_cast<double>(GetScaledAnimTime());
  const bool hasDuration = !animation || animation->animtime > 0.0f;
  // A step that fails these tests leaves progress as it was, yet Sample still runs. A step of 0.25
  // over a scale of 2 adds 0.125.
  if (std::isfinite(step) && step >= 0.0 && hasDuration && std::isfinite(scale) && scale > 0.0) progress += step / scale;
  Sample();
}

void ClipMixUnit::UpdateByProgress(double value) {
  lastprogress = progress;
  progress = std::isfinite(value) ? value : 0.0;
  Sample();
}

void ClipMixUnit::Sample() {
  if (!animation) return;
  if (animation->isLoop) {
    // floor wraps negative progress too: 2.25 gives 0.25 and -0.25 gives 0.75.
    animation->UpdateAnim(static_cast<float>(progress - std::floor(progress)), blending, noMasks_);
  } else if (progress >= 1.0) {
    // Stays set until Reset, even if UpdateByProgress later moves back below 1.
    progressend = true;
    animation->UpdateAnim(kHeldEnd, blending, noMasks_);
  } else {
    animation->UpdateAnim(static_cast<float>(progress > 0.0 ? progress : 0.0), blending, noMasks_);
  }
}

void ClipMixUnit::Reset() {
  progress = 0.0;
  lastprogress = 0.0;
  progressend = false;
  if (animation) animation->Reset();
}

bool ClipMixUnit::Register(ClipMixer* mixer) {
  // A second call fails even with the same mixer. The stored pointer is dereferenced later, so the
  // mixer must still exist then.
  if (owner_ != nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "This ClipMixUnit belong to another ClipMixer!!!");
    return false;
  }
  if (mixer == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "_clipMixer can not be NULL!!!");
    return false;
  }
  owner_ = mixer;
  return true;
}

rapidjson::Value ClipMixUnit::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("clipMixer uid", owner_ ? to_value(owner_->uid, document) : empty_value(), allocator);
  out.AddMember("clipMixer name", owner_ ? to_value(owner_->GetName(), document) : empty_value(), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("speed", static_cast<double>(speed), allocator);
  out.AddMember("blending", to_value(to_string(blending), document), allocator);
  out.AddMember("progress", progress, allocator);
  out.AddMember("lastprogress", lastprogress, allocator);
  out.AddMember("progressend", progressend, allocator);
  out.AddMember("animation", dump_or_empty(animation.get(), document, level), allocator);
  return out;
}

nlohmann::json ClipMixUnit::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  // Without a mixer this form gives 0 and an empty name, where the rapidjson form gives
  // empty_value().
  out["clipMixer uid"] = owner_ ? owner_->uid : 0u;
  out["clipMixer name"] = owner_ ? valid_utf8(owner_->GetName()) : std::string();
  out["name"] = valid_utf8(name);
  out["speed"] = static_cast<double>(speed);
  out["blending"] = to_string(blending);
  out["progress"] = progress;
  out["lastprogress"] = lastprogress;
  out["progressend"] = progressend;
  out["animation"] = dump_or_empty(animation.get(), level);
  return out;
}

}  // namespace animator
