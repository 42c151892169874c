/*
 * Blends face data for each instance when tracking is gained or lost. The update calls remember
 * the latest values per data type and stamp the time per condition; the getters find the
 * transition for a type and condition, take a weight from the time since the opposite condition's
 * stamp, and mix its start and end sources. An unfinished result is kept, so that a later blend
 * can start from it. Values must be tracked before a blend can yield, because they set its length.
 * Transitions are shared by all instances, while remembered values, stamps and variables belong to
 * one handle.
 */
#include "modules/avt_components/behaviour/transition_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/frame/frame_clock.h"
#include "utils/log.h"

namespace Controller {

namespace {

using TypeRelative = TransitionSystem::InstanceData::TransitionTypeRelative;

// Guards the arrays indexed by condition: an enumeration variable can hold a number outside its
// named values, such as one cast from an integer.
bool ValidCondition(TransitionCondition c) {
  const auto i = static_cast<int32_t>(c);
  return i >= 0 && i < kTransitionConditionCount;
}

size_t Slot(TransitionCondition c) { return static_cast<size_t>(c); }

// The condition whose latest frame a blend measures from: tracking gained counts from the last
// untracked frame and lost from the last tracked one.
TransitionCondition Opposite(TransitionCondition c) {
  switch (c) {
    case TransitionCondition::track: return TransitionCondition::no_track;
    case TransitionCondition::no_track: return TransitionCondition::track;
    // `none` has no opposite and measures from its own stamp.
    default: return c;
  }
}

bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

glm::vec4 Normalised(glm::vec4 q) {
  // The test below is negated so that a NaN length also gives the identity rotation; `length2 <=
  // 0` would let it through.
  const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!(length2 > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};  // a blend of q with -q at 0.5
  return q * (1.0f / std::sqrt(length2));
}

// The first source of the list that yields n floats. Constants and variables are fitted to n in
// place; a remembered value shorter than n (tracked at another length) does not yield.
bool Resolve(std::vector<Transition::Source>& sources, TypeRelative& rel, TransitionSystem::InstanceData& data,
             size_t n, std::span<const float>& out) {
  for (Transition::Source& source : sources) {
    const std::vector<float>* values = nullptr;
    switch (source.type) {
      case TransitionSource::constant:
        // The resize changes the transition itself, not a copy: {1} at n = 3 becomes {1, 0, 0}.
        source.value.resize(n, 0.0f);
        values = &source.value;
        break;
      case TransitionSource::last_track_frame: values = &rel.last_track_values; break;
      case TransitionSource::last_confidence_track_frame: values = &rel.last_confident_values; break;
      case TransitionSource::variable: {
        // A variable not set yet is created here and reads as zeros. A variable source therefore
        // always yields, and sources listed after it are not reached.
        std::vector<float>& variable = data.transition_variables[source.var];
        variable.resize(n, 0.0f);
        values = &variable;
        break;
      }
      case TransitionSource::transit_data: values = &rel.transit_values; break;
    }
    // `n` is at least 1 here, since `Lerp` leaves earlier on 0, so an empty remembered value is
    // passed over. With the sources transit_data, last_track_frame, a blend starts from the
    // unfinished result if there is one and from the tracked value otherwise.
    if (values && values->size() >= n) {
      out = std::span<const float>(values->data(), n);
      return true;
    }
  }
  return false;
}

}  // namespace

// Like the scene clock, the host's frame clock unless a test sets a source.
kelo::MicrosecondClock& TransitionClock() {
  static kelo::MicrosecondClock clock(&kelo::FrameClockNowMicroseconds);
  return clock;
}

// Forgets values but keeps timestamps and variables. Until the next track update of a type, `Lerp`
// finds a length of 0 for it and yields nothing.
void TransitionSystem::InstanceData::ResetTransitionData() {
  for (auto it = type_relatives.begin(); it != type_relatives.end(); ++it) {
    TypeRelative& rel = it.value();
    rel.last_track_values.clear();
    rel.last_confident_values.clear();
    rel.transit_values.clear();
    rel.weights.fill(0.0f);
  }
}

// A name is visited once for each listing, so `visit` must accept repeats, as when two transitions
// share a setter.
void TransitionSystem::ForEachSetterName(const std::function<void(const std::string&)>& visit) const {
  for (const auto& [type, slots] : transitions)
    for (const auto& t : slots) {
      if (!t) continue;
      for (const auto* names : {&t->time_setters, &t->enable_setters})
        for (const std::string& name : *names)
          if (!name.empty()) visit(name);
    }
}

// One name may drive several transitions, and both the time and the state of a single one, so the
// search never stops at the first hit. The result is true only if some value was applied.
bool TransitionSystem::SetParam(const std::string& name, float value) {
  bool found = false;
  bool disabled = false;
  for (const auto& [type, slots] : transitions)
    for (const auto& t : slots) {
      if (!t) continue;
      if (Lists(t->time_setters, name)) {
        // Compared as double because float cannot hold 2147483647: the bound would round up to
        // 2147483648 and let that value into an undefined cast. A NaN fails both comparisons and
        // leaves the old time; 1500.9 becomes 1500.
        const double ms = std::trunc(static_cast<double>(value));
        if (ms >= std::numeric_limits<int32_t>::min() && ms <= std::numeric_limits<int32_t>::max()) {
          t->time = static_cast<int32_t>(ms);
          KLOGI(LOG_MODULE_AVT, "set {} transition time {}, condition: {}", t->type_name, value, t->condition_name);
          found = true;
        } else {
          KLOGW(LOG_MODULE_AVT, "{}: transition time {} out of range, {} transition, condition: {}", "SetParam", value,
                t->type_name, t->condition_name);
        }
      }
      if (Lists(t->enable_setters, name)) {
        // Exactly 0.5 disables, and so does NaN.
        t->enable = value > 0.5f;
        KLOGI(LOG_MODULE_AVT, "{} {}, condition: {}", t->enable ? "enable" : "disable", t->type_name,
              t->condition_name);
        found = true;
        disabled = disabled || !t->enable;
      }
    }
  // Done once after the loop, for every type of every instance and not just for the transition
  // that was disabled.
  if (disabled)
    for (auto& [handle, data] : instance_data) data.ResetTransitionData();
  return found;
}

void TransitionSystem::SetVariable(uint32_t handle, const std::string& name, const std::vector<float>& value) {
  // The value may have any length; it is fitted to the tracked length when a blend reads it.
  instance_data[handle].transition_variables[name] = value;
}

void TransitionSystem::ResetFaceCaptureData(uint32_t handle) {
  KLOGI(LOG_MODULE_AVT, "{}: reset face capture data, instance {}", "ResetFaceCaptureData", handle);
  instance_data[handle].ResetTransitionData();
}

TransitionSystem::InstanceData& TransitionSystem::GetInstanceData(uint32_t handle) { return instance_data[handle]; }

void TransitionSystem::NewFrame(uint32_t handle) {
  auto& relatives = instance_data[handle].type_relatives;
  // -1 marks a weight as not computed since this call, which `IsInTransit` reports as not in
  // transit. `Lerp` overwrites the slot of the condition it blends.
  for (auto it = relatives.begin(); it != relatives.end(); ++it) it.value().weights.fill(-1.0f);
}

void TransitionSystem::UpdateFaceCaptureTimestamp(uint32_t handle, TransitionCondition condition) {
  InstanceData& data = instance_data[handle];
  if (ValidCondition(condition))
    data.face_capture_timestamps[Slot(condition)] = static_cast<int64_t>(TransitionClock().Now());
}

void TransitionSystem::UpdateTrack(TransitionType type, uint32_t handle, std::span<const float> value,
                                   float confidence) {
  TypeRelative& rel = instance_data[handle].type_relatives[type];
  // The length stored here is the length of every later blend of this type, even when the
  // confidence is too low for the second copy.
  rel.last_track_values.assign(value.begin(), value.end());
  if (confidence >= face_capture_confidence_threshold) rel.last_confident_values.assign(value.begin(), value.end());
}

void TransitionSystem::UpdateTrackExpression(uint32_t handle, const std::vector<float>& value, float confidence) {
  UpdateTrack(TransitionType::expression, handle, value, confidence);
}
void TransitionSystem::UpdateTrackRotation(uint32_t handle, glm::vec4 value, float confidence) {
  // The span views the four floats of the by-value parameter, which lives until the call ends;
  // `UpdateTrack` copies them.
  UpdateTrack(TransitionType::rotation, handle, {&value.x, 4}, confidence);
}
void TransitionSystem::UpdateTrackTranslation(uint32_t handle, glm::vec3 value, float confidence) {
  UpdateTrack(TransitionType::translation, handle, {&value.x, 3}, confidence);
}
void TransitionSystem::UpdateTrackEyeRotation(uint32_t handle, glm::vec4 value, float confidence) {
  UpdateTrack(TransitionType::eye_rotation, handle, {&value.x, 4}, confidence);
}
void TransitionSystem::UpdateTrackTongue(uint32_t handle, const std::vector<float>& value, float confidence) {
  UpdateTrack(TransitionType::tongue, handle, value, confidence);
}
void TransitionSystem::UpdateTrackRotationFix(uint32_t handle, glm::vec4 value, float confidence) {
  UpdateTrack(TransitionType::rotation_fix, handle, {&value.x, 4}, confidence);
}

bool TransitionSystem::LerpFixed(TransitionType type, TransitionCondition condition, uint32_t handle, float* out,
                                 size_t n) {
  // `Lerp` only ever grows its output, so without clearing, the size test could pass on leftovers
  // of a longer blend. On failure `out` is not written.
  scratch_.clear();
  if (!Lerp(type, condition, handle, scratch_) || scratch_.size() < n) return false;
  std::copy_n(scratch_.data(), n, out);
  return true;
}

bool TransitionSystem::LerpHeadRotation(TransitionType type, TransitionCondition condition, uint32_t handle,
                                        glm::vec4& out) {
  glm::vec4 q;
  if (!LerpFixed(type, condition, handle, &q.x, 4)) return false;
  // A component-wise mix of two unit quaternions is shorter than 1: halfway between (0, 0, 0, 1)
  // and (1, 0, 0, 0) the length is about 0.71.
  out = Normalised(q);
  return true;
}

bool TransitionSystem::GetExpression(uint32_t handle, TransitionCondition condition, std::vector<float>& out) {
  return Lerp(TransitionType::expression, condition, handle, out);
}
bool TransitionSystem::GetRotation(uint32_t handle, TransitionCondition condition, glm::vec4& out) {
  return LerpHeadRotation(TransitionType::rotation, condition, handle, out);
}
bool TransitionSystem::GetTranslation(uint32_t handle, TransitionCondition condition, glm::vec3& out) {
  return LerpFixed(TransitionType::translation, condition, handle, &out.x, 3);
}
bool TransitionSystem::GetEyeRotation(uint32_t handle, TransitionCondition condition, glm::vec4& out) {
  return LerpFixed(TransitionType::eye_rotation, condition, handle, &out.x, 4);
}
bool TransitionSystem::GetTongue(uint32_t handle, TransitionCondition condition, std::vector<float>& out) {
  return Lerp(TransitionType::tongue, condition, handle, out);
}
bool TransitionSystem::GetRotationFix(uint32_t handle, TransitionCondition condition, glm::vec4& out) {
  return LerpHeadRotation(TransitionType::rotation_fix, condition, handle, out);
}

// Null for a condition out of range, a type never filed or an empty slot. The pointer is borrowed:
// the table keeps ownership, and filing a replacement may end the transition's life.
Transition* TransitionSystem::Find(TransitionType type, TransitionCondition condition) const {
  if (!ValidCondition(condition)) return nullptr;
  auto it = transitions.find(type);
  if (it == transitions.end() || it->second.size() <= Slot(condition)) return nullptr;
  return it->second[Slot(condition)].get();
}

float TransitionSystem::WeightOf(Transition& t, TransitionCondition condition, const InstanceData& data) const {
  // A time of 0 or less has nothing to ease over: the blend is at its end at once.
  if (t.time <= 0) return 1.0f;
  const int64_t now = static_cast<int64_t>(TransitionClock().Now());
  const int64_t since = data.face_capture_timestamps[Slot(Opposite(condition))];
  // Stamps are in microseconds and the division drops the fraction: 50,900 gives 50 ms, which with
  // a time of 200 makes x = 0.25. After the transition time has passed, x exceeds 1 and goes to
  // the curve uncapped.
  const int64_t elapsed_ms = std::max<int64_t>((now - since) / 1000, 0);  // a replaced clock may go back
  const float x = static_cast<float>(static_cast<double>(elapsed_ms)) / static_cast<float>(t.time);
  const float w = t.lerp_func->Run(x);
  // The negated test also turns a NaN from the curve into 0.
  if (!(w > 0.0f)) return 0.0f;
  return std::min(w, 1.0f);
}

// Computes the weight afresh without recording it and without looking at `enable`, so a disabled
// transition still reports one.
float TransitionSystem::GetWeight(TransitionType type, TransitionCondition condition, uint32_t handle) {
  Transition* t = Find(type, condition);
  return t ? WeightOf(*t, condition, instance_data[handle]) : 0.0f;
}

bool TransitionSystem::Lerp(TransitionType type, TransitionCondition condition, uint32_t handle,
                            std::vector<float>& out) {
  Transition* t = Find(type, condition);
  if (!t || !t->enable) return false;
  InstanceData& data = instance_data[handle];
  TypeRelative& rel = data.type_relatives[type];
  const float w = WeightOf(*t, condition, data);
  // Recorded before the data is checked, so `GetTransitWeight` has this weight even if the blend
  // yields nothing.
  rel.weights[Slot(condition)] = w;
  const size_t n = rel.last_track_values.size();
  if (n == 0) return false;
  std::span<const float> a, b;
  // Both spans view the stored vectors directly, so those must not be cleared or reassigned until
  // the mix is done.
  if (!Resolve(t->from, rel, data, n, a) || !Resolve(t->to, rel, data, n, b)) return false;
  // Grown but never shrunk: entries past n keep the caller's values, and they are copied into
  // `transit_values` with the rest.
  if (out.size() < n) out.resize(n, 0.0f);
  // With w = 0.25, a = 0 and b = 8 the result is 2.
  for (size_t i = 0; i < n; ++i) out[i] = a[i] * (1.0f - w) + b[i] * w;
  // A finished blend leaves nothing to resume, so a transit_data source yields only after an
  // unfinished one.
  if (w >= 1.0f) rel.transit_values.clear();
  else rel.transit_values.assign(out.begin(), out.end());
  return true;
}

bool TransitionSystem::IsInTransit(TransitionType type, TransitionCondition condition, uint32_t handle) {
  const float w = GetTransitWeight(type, condition, handle);
  // Both -1 (not computed) and 1 (finished) answer false, while 0 counts as in transit.
  return w >= 0.0f && w < 1.0f;
}

float TransitionSystem::GetTransitWeight(TransitionType type, TransitionCondition condition, uint32_t handle) {
  const auto& relatives = instance_data[handle].type_relatives;
  auto it = relatives.find(type);
  // A type with no record for this instance, or an invalid condition, reads as a finished blend.
  if (it == relatives.end() || !ValidCondition(condition)) return 1.0f;
  return it->second.weights[Slot(condition)];
}

}  // namespace Controller
