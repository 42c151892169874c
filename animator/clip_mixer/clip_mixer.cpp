/*
 * Plays one unit out of a set keyed by uid and gives the resulting pose to the registered pairs,
 * cross-fading when the playing unit changes. Playing a unit mixes nothing by itself: it rewinds
 * the unit, snapshots current_animation into lerp_src_animation and zeroes the fade counters, and
 * later Update calls do the blending through Compose. The current unit is remembered by uid and
 * looked up on each Update, so removing it leaves no dangling pointer behind. The two maps share
 * ownership of units and pairs, while lookups hand out weak pointers. The add methods answer 0
 * when they refuse an entry.
 */
#include "animator/clip_mixer/clip_mixer.h"

#include <cmath>
#include <utility>

#include "animator/base/host_clock.h"
#include "animator/base/json_value.h"
#include "utils/log.h"

namespace animator {
namespace {

// A clock step the fade and the unit may move by: negative or non-finite steps move nothing.
double UsableStep(double step) { return std::isfinite(step) && step >= 0.0 ? step : 0.0; }

// A linear scan that skips null entries and yields end() when nothing matches, so callers may
// dereference the unit of any hit without a null check.
template <typename Map, typename Name>
auto FindByName(Map& units, Name const& name) {
  auto it = units.begin();
  while (it != units.end() && !(it->second && it->second->GetName() == name)) ++it;
  return it;
}

}  // namespace

// The clip names read the member name, not mixerName, which has been moved from by then. This
// relies on name being declared before both clips in the class, because members initialise in
// declaration order.
ClipMixer::ClipMixer(std::string mixerName)
    : name(std::move(mixerName)),
      lerp_src_animation(std::make_shared<AnimationClip>("clipMixer_lerp_src_Animation_" + name)),
      current_animation(std::make_shared<AnimationClip>("clipMixer_current_Animation_" + name)) {}

// Units are shared and may outlive the mixer. The owner check leaves alone a unit that no longer
// points here.
ClipMixer::~ClipMixer() {
  for (auto const& [uid, unit] : clipMixUnits)
    if (unit && unit->GetClipMixer() == this) unit->UnRegister();
}

// Written as value >= 0 rather than value < 0 because a comparison with NaN is false, which sends
// NaN to 0 as well.
void ClipMixer::SetSpeed(float value) { speed = value >= 0.0f ? value : 0.0f; }

// A running fade keeps its lerp_time, so its position is measured against the new length on the
// next clock-driven step: 0.3 s is 0.6 of a 0.5 s fade but 0.3 of a 1 s fade.
void ClipMixer::SetLerpDuration(float seconds) { lerp_duration_fixed = seconds >= 0.0f ? seconds : 0.0; }

float ClipMixer::GetLerpProgress() const { return lerp_is_in_progress ? static_cast<float>(lerp_progress) : -1.0f; }

void ClipMixer::Update(double time, double unitProgress, bool useUnitProgress, double lerpProgress,
                       bool _uselerpprogress) {
  // Comes first because the unit and the fade below both move by delta_time.
  AdvanceClock(*this, time);

  ClipMixUnit* unit = nullptr;
  if (auto it = clipMixUnits.find(currentClipMixUnitUID); it != clipMixUnits.end()) {
    unit = it->second.get();
  } else if (!clipMixUnits.empty()) {
    // The current uid matches nothing before the first play and after the current unit is removed.
    // Any remaining unit then takes over, in map order, from its start. This path does not go
    // through StartUnit, so it begins no fade of its own.
    auto first = clipMixUnits.begin();
    currentClipMixUnitUID = first->first;
    unit = first->second.get();
    unit->Reset();
  }
  if (unit != nullptr) {
    if (useUnitProgress) {
      unit->UpdateByProgress(unitProgress);
    } else {
      unit->Update(delta_time);
    }
    // The two flags are independent: a unit driven by unitProgress can still fade on the clock.
    // The step is filtered here because Compose adds it to lerp_time unchecked.
    Compose(*unit, UsableStep(delta_time), lerpProgress, _uselerpprogress);
  }
  // Runs without a unit too, in which case the pairs receive whatever pose the working clip last
  // held.
  for (auto const& [uid, pair] : pairs)
    if (pair) pair->CopyFrom(current_animation.get(), noMasks_, 0);
}

void ClipMixer::Compose(ClipMixUnit& unit, double step, double lerpProgress, bool useLerpProgress) {
  AnimationClip* clip = unit.animation.get();
  // Without a running fade, a positive length and a snapshot to fade from, the unit's pose is
  // taken whole. The length test also guards the division below.
  if (!lerp_is_in_progress || !(lerp_duration_fixed > 0.0) || lerp_src_animation->isEmpty()) {
    current_animation->CopyFrom(clip, noMasks_, false);
    return;
  }
  if (useLerpProgress) {
    const double p = lerpProgress >= 0.0 ? lerpProgress : 0.0;  // NaN too
    // lerp_time follows the external position, so a fade handed back to the clock carries on from
    // there: 0.25 of a 0.5 s fade stores 0.125 s.
    lerp_time = lerp_duration_fixed * p;
    lerp_progress = p;
  } else {
    // With a 0.5 s fade at 0.2 s, a step of 0.1 s gives 0.3 / 0.5 = 0.6.
    lerp_time += step;
    lerp_progress = lerp_time / lerp_duration_fixed;
  }
  KLOGD(LOG_MODULE_ANIMATION,
        "delta_time:{}, lerp_time:{}, lerp_progress:{}, lerp_duration_fixed:{}, _uselerpprogress:{}", delta_time,
        lerp_time, lerp_progress, lerp_duration_fixed, useLerpProgress);
  // Each fade frame restarts from the snapshot. Blending onto the previous frame's result would
  // compound the weights. It must also precede the Clear below, since the last frame still needs
  // the snapshot.
  current_animation->CopyFrom(lerp_src_animation.get(), noMasks_, false);
  // Clamping keeps an overshoot such as 1.3 from extrapolating; this last frame blends at exactly
  // 1, and the next one takes the plain copy above.
  if (lerp_progress >= 1.0) {
    lerp_is_in_progress = false;
    lerp_progress = 1.0;
    lerp_time = lerp_duration_fixed;
    lerp_src_animation->Clear();
    KLOGD(LOG_MODULE_ANIMATION, "lerp_progress >= 1.0, lerp_is_in_progress = false");
  }
  switch (unit.GetBlending()) {
    case BlendingType::Override:
      current_animation->Lerp(clip, static_cast<float>(lerp_progress), noMasks_, false);
      break;
    case BlendingType::Additive:
      current_animation->Additive(clip, static_cast<float>(lerp_progress), noMasks_, false);
      break;
    default:
      break;
  }
}

// Restarting the unit that is already current is allowed: it rewinds and fades from its own
// present pose.
void ClipMixer::StartUnit(ClipMixUnit& unit) {
  unit.Reset();
  // Fading from an empty pose would show nothing for the whole fade: the first play cuts in.
  if (lerp_duration_fixed > 0.0 && !current_animation->isEmpty()) {
    lerp_time = 0.0;
    lerp_progress = 0.0;
    lerp_is_in_progress = true;
    // Copies the composed pose, not a unit's clip, so a switch in the middle of a fade continues
    // from the blend last shown.
    lerp_src_animation->CopyFrom(current_animation.get(), noMasks_, false);
  }
  currentClipMixUnitUID = unit.uid;
}

// An unknown uid is ignored without a log, and the present unit plays on.
void ClipMixer::PlayClipMixUnit(uint32_t uid) {
  if (auto it = clipMixUnits.find(uid); it != clipMixUnits.end() && it->second) StartUnit(*it->second);
}

void ClipMixer::PlayClipMixUnitByName(std::string const& unitName) {
  if (auto it = FindByName(clipMixUnits, unitName); it != clipMixUnits.end()) StartUnit(*it->second);
}

void ClipMixer::Reset() {
  // The clock values zeroed below are re-based by the next Update because of this mark.
  pausemark = true;
  start_time = current_time = anim_time = last_anim_time = delta_time = 0.0;
  lerp_time = lerp_progress = 0.0;
  lerp_is_in_progress = false;
  lerp_src_animation->Clear();
  current_animation->Reset();
  // The current uid is kept, so the same unit plays again from its start.
  if (auto it = clipMixUnits.find(currentClipMixUnitUID); it != clipMixUnits.end() && it->second) it->second->Reset();
}

uint32_t ClipMixer::AddClipMixUnit(std::shared_ptr<ClipMixUnit> unit) {
  if (!unit) {
    KLOGE(LOG_MODULE_ANIMATION, "(AddClipMixUnit) ClipMixUnit is NULL");
    return 0;
  }
  // Checked before Register, so a unit refused for its name is not left tied to this mixer.
  if (!GetClipMixUnitByName(unit->GetName()).expired()) {
    KLOGW(LOG_MODULE_ANIMATION, "(AddClipMixUnit) DO NOT ADD SAME NAME STATE, NAME = {}", unit->GetName());
    return 0;
  }
  if (!unit->Register(this)) return 0;
  // Read before the move, which leaves unit null.
  const uint32_t uid = unit->uid;
  clipMixUnits.emplace(uid, std::move(unit));
  return uid;
}

std::weak_ptr<ClipMixUnit> ClipMixer::GetClipMixUnit(uint32_t uid) {
  const auto it = clipMixUnits.find(uid);
  return it == clipMixUnits.end() ? std::weak_ptr<ClipMixUnit>() : it->second;
}

std::weak_ptr<ClipMixUnit> ClipMixer::GetClipMixUnitByName(std::string const& unitName) {
  const auto it = FindByName(clipMixUnits, unitName);
  return it == clipMixUnits.end() ? std::weak_ptr<ClipMixUnit>() : it->second;
}

bool ClipMixer::RemoveClipMixUnit(uint32_t uid) {
  const auto it = clipMixUnits.find(uid);
  if (it == clipMixUnits.end()) {
    KLOGW(LOG_MODULE_ANIMATION, "(RemoveClipMixUnit) CAN NOT FIND ClipMixUnits UID = {}", uid);
    return false;
  }
  // Keeps the unit alive past the erase, which may drop the last other reference, for UnRegister
  // and the log.
  std::shared_ptr<ClipMixUnit> unit = it->second;
  clipMixUnits.erase(it);
  if (unit) {
    unit->UnRegister();
    KLOGT(LOG_MODULE_ANIMATION, "delete ClipMixUnit at ClipMixer:{} ClipMixUnitName:{}", name, unit->GetName());
  }
  return true;
}

bool ClipMixer::RemoveClipMixUnitByName(std::string const& unitName) {
  const auto it = FindByName(clipMixUnits, unitName);
  // The key is passed by value, so the erase inside cannot invalidate it.
  return it != clipMixUnits.end() && RemoveClipMixUnit(it->first);
}

uint32_t ClipMixer::AddPair(std::shared_ptr<Pair> pair) {
  if (!pair) {
    KLOGE(LOG_MODULE_ANIMATION, "(AddPair) pair is NULL");
    return 0;
  }
  const uint32_t uid = pair->uid;
  if (pairs.contains(uid)) {
    KLOGW(LOG_MODULE_ANIMATION, "pair uid: {} is already exist,AddPair failed", uid);
    return 0;
  }
  pairs.emplace(uid, std::move(pair));
  return uid;
}

std::weak_ptr<Pair> ClipMixer::GetPairByUID(uint32_t uid) {
  const auto it = pairs.find(uid);
  return it == pairs.end() ? std::weak_ptr<Pair>() : it->second;
}

bool ClipMixer::RemovePairByUID(uint32_t uid) {
  const auto it = pairs.find(uid);
  if (it == pairs.end()) return false;
  Pair* pair = it->second.get();
  // The raw pair pointer identifies the tracks to remove, so the clips are purged before the
  // erase, which may destroy the pair.
  lerp_src_animation->RemoveFramesData(pair);
  current_animation->RemoveFramesData(pair);
  for (auto const& [unitUid, unit] : clipMixUnits)
    if (unit && unit->animation) unit->animation->RemoveFramesData(pair);
  pairs.erase(it);
  return true;
}

rapidjson::Value ClipMixer::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  // The result draws on the document's allocator and must not outlive that document.
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("pausemark", pausemark, allocator);
  out.AddMember("speed", static_cast<double>(speed), allocator);
  out.AddMember("start_time", start_time, allocator);
  out.AddMember("current_time", current_time, allocator);
  out.AddMember("anim_time", anim_time, allocator);
  out.AddMember("last_anim_time", last_anim_time, allocator);
  out.AddMember("delta_time", delta_time, allocator);
  out.AddMember("lerp_duration_fixed", lerp_duration_fixed, allocator);
  out.AddMember("lerp_time", lerp_time, allocator);
  out.AddMember("lerp_progress", lerp_progress, allocator);
  out.AddMember("lerp_is_in_progress", lerp_is_in_progress, allocator);
  out.AddMember("currentClipMixUnitUID", currentClipMixUnitUID, allocator);
  for (auto const& [uid, unit] : clipMixUnits)
    out.AddMember(to_value("clipMixUnits[" + std::to_string(uid) + "]", document),
                  dump_or_empty(unit.get(), document, level), allocator);
  for (auto const& [uid, pair] : pairs)
    out.AddMember(to_value("pairs[" + std::to_string(uid) + "]", document), dump_or_empty(pair.get(), document, level),
                  allocator);
  out.AddMember("lerp_src_animation", dump_or_empty(lerp_src_animation.get(), document, level), allocator);
  out.AddMember("current_animation", dump_or_empty(current_animation.get(), document, level), allocator);
  return out;
}

nlohmann::json ClipMixer::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  // nlohmann's dump throws by default on invalid UTF-8, hence the conversion of a name that
  // callers can set freely.
  out["name"] = valid_utf8(name);
  out["pausemark"] = pausemark;
  out["speed"] = static_cast<double>(speed);
  out["start_time"] = start_time;
  out["current_time"] = current_time;
  out["anim_time"] = anim_time;
  out["last_anim_time"] = last_anim_time;
  out["delta_time"] = delta_time;
  out["lerp_duration_fixed"] = lerp_duration_fixed;
  out["lerp_time"] = lerp_time;
  out["lerp_progress"] = lerp_progress;
  out["lerp_is_in_progress"] = lerp_is_in_progress;
  out["currentClipMixUnitUID"] = currentClipMixUnitUID;
  for (auto const& [uid, unit] : clipMixUnits)
    out["clipMixUnits[" + std::to_string(uid) + "]"] = dump_or_empty(unit.get(), level);
  for (auto const& [uid, pair] : pairs) out["pairs[" + std::to_string(uid) + "]"] = dump_or_empty(pair.get(), level);
  out["lerp_src_animation"] = dump_or_empty(lerp_src_animation.get(), level);
  out["current_animation"] = dump_or_empty(current_animation.get(), level);
  return out;
}

}  // namespace animator
