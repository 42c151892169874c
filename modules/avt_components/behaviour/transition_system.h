// A scene's transitions between tracked and untracked face data. Each frame the controller stores
// an instance's tracked head rotation, translation, expression, eye rotation and tongue, then asks
// for the values to apply: while a transition of that kind runs for the frame's tracking
// condition, its start and end values are blended by a weight curve over the time since tracking
// was gained or lost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>
#include <tsl/robin_map.h>

#include "modules/avt_components/behaviour/transition.h"
#include "utils/microsecond_clock.h"

namespace Controller {

// The clock transition times are measured by: the host's frame clock, as the scene clock (a
// steady clock unless the host set a source); tests replace its source.
kelo::MicrosecondClock& TransitionClock();

class TransitionSystem {
 public:
  struct InstanceData {
    struct TransitionTypeRelative {
      std::vector<float> last_track_values;
      std::vector<float> last_confident_values;
      std::vector<float> transit_values;  // the running blend's output; empty once one finished
      // This frame's blend weight per condition: -1 after NewFrame until a blend ran.
      std::array<float, kTransitionConditionCount> weights{0.0f, 0.0f, 0.0f};
    };

    // Forgets the tracked, confident and blended values and the weights; timestamps and
    // variables stay.
    void ResetTransitionData();

    tsl::robin_map<TransitionType, TransitionTypeRelative> type_relatives;
    std::unordered_map<std::string, std::vector<float>> transition_variables;
    // Clock microseconds of the latest frame in each condition; 0 for one never seen.
    std::array<int64_t, kTransitionConditionCount> face_capture_timestamps{};
  };

  TransitionSystem() = default;

  // Files the descriptions of a data bundle's "transition.json" (null: none), replacing those of
  // the same kind and condition, and sets the confidence threshold (0 when not given). A
  // description that does not read is skipped with its warn line; nothing throws.
  void AddTransition(const nlohmann::json& content);

  // Registers every time and enable setter name of the filed transitions with the controller,
  // whose parameter of that name then forwards its first number to SetParam.
  template <typename Manager>
  void BindParamSettorToController(Manager* manager) const {
    if (manager) ForEachSetterName([manager](const std::string& name) { manager->BindTransitionParamSetterTo(name); });
  }
  // Sets the time (whole milliseconds) or the on/off state of every transition that lists the
  // name; disabling one resets every instance's data. False when none lists it or the time does
  // not fit 32 bits.
  bool SetParam(const std::string& name, float value);
  void SetVariable(uint32_t handle, const std::string& name, const std::vector<float>& value);
  void ResetFaceCaptureData(uint32_t handle);
  InstanceData& GetInstanceData(uint32_t handle);
  bool NeedUpdateFaceCaptureData(float confidence) const { return confidence > face_capture_confidence_threshold; }

  // Per frame, in this order: NewFrame, the timestamp, the tracked values on a tracked frame,
  // then the blend getters, then the in-transit queries.
  void NewFrame(uint32_t handle);
  void UpdateFaceCaptureTimestamp(uint32_t handle, TransitionCondition condition);

  void UpdateTrackExpression(uint32_t handle, const std::vector<float>& value, float confidence);
  void UpdateTrackRotation(uint32_t handle, glm::vec4 value, float confidence);
  void UpdateTrackTranslation(uint32_t handle, glm::vec3 value, float confidence);
  void UpdateTrackEyeRotation(uint32_t handle, glm::vec4 value, float confidence);
  void UpdateTrackTongue(uint32_t handle, const std::vector<float>& value, float confidence);
  void UpdateTrackRotationFix(uint32_t handle, glm::vec4 value, float confidence);

  // The blended value for the condition; false, leaving `out` as it was, when no enabled
  // transition applies or nothing was tracked since the last reset. Head rotations come back
  // normalised, the eye rotation as blended.
  bool GetExpression(uint32_t handle, TransitionCondition condition, std::vector<float>& out);
  bool GetRotation(uint32_t handle, TransitionCondition condition, glm::vec4& out);
  bool GetTranslation(uint32_t handle, TransitionCondition condition, glm::vec3& out);
  bool GetEyeRotation(uint32_t handle, TransitionCondition condition, glm::vec4& out);
  bool GetTongue(uint32_t handle, TransitionCondition condition, std::vector<float>& out);
  bool GetRotationFix(uint32_t handle, TransitionCondition condition, glm::vec4& out);

  // Blends into `out` (grown to the tracked length, never shrunk; later elements kept).
  bool Lerp(TransitionType type, TransitionCondition condition, uint32_t handle, std::vector<float>& out);
  // The curve's weight now, clamped to [0, 1]; 1 for a time of 0 or less.
  float GetWeight(TransitionType type, TransitionCondition condition, uint32_t handle);
  // Whether this frame's blend of the kind and condition ran below weight 1.
  bool IsInTransit(TransitionType type, TransitionCondition condition, uint32_t handle);
  // This frame's weight as cached by the blend: -1 when none ran, 1 without any record.
  float GetTransitWeight(TransitionType type, TransitionCondition condition, uint32_t handle);

  bool IsInTransitExpression(uint32_t h, TransitionCondition c) {
    return IsInTransit(TransitionType::expression, c, h);
  }
  bool IsInTransitRotation(uint32_t h, TransitionCondition c) { return IsInTransit(TransitionType::rotation, c, h); }
  bool IsInTransitTranslation(uint32_t h, TransitionCondition c) {
    return IsInTransit(TransitionType::translation, c, h);
  }
  bool IsInTransitEyeRotation(uint32_t h, TransitionCondition c) {
    return IsInTransit(TransitionType::eye_rotation, c, h);
  }
  bool IsInTransitTongue(uint32_t h, TransitionCondition c) { return IsInTransit(TransitionType::tongue, c, h); }
  bool IsInTransitRotationFix(uint32_t h, TransitionCondition c) {
    return IsInTransit(TransitionType::rotation_fix, c, h);
  }
  float GetTransitWeightExpression(uint32_t h, TransitionCondition c) {
    return GetTransitWeight(TransitionType::expression, c, h);
  }
  float GetTransitWeightRotation(uint32_t h, TransitionCondition c) {
    return GetTransitWeight(TransitionType::rotation, c, h);
  }
  float GetTransitWeightTranslation(uint32_t h, TransitionCondition c) {
    return GetTransitWeight(TransitionType::translation, c, h);
  }
  float GetTransitWeightEyeRotation(uint32_t h, TransitionCondition c) {
    return GetTransitWeight(TransitionType::eye_rotation, c, h);
  }
  float GetTransitWeightTongue(uint32_t h, TransitionCondition c) {
    return GetTransitWeight(TransitionType::tongue, c, h);
  }
  float GetTransitWeightRotationFix(uint32_t h, TransitionCondition c) {
    return GetTransitWeight(TransitionType::rotation_fix, c, h);
  }

  std::unordered_map<uint32_t, InstanceData> instance_data;
  // Per kind, three slots indexed by condition; a slot may be empty.
  tsl::robin_map<TransitionType, std::vector<std::shared_ptr<Transition>>> transitions;
  float face_capture_confidence_threshold = 0.0f;

 private:
  Transition* Find(TransitionType type, TransitionCondition condition) const;
  float WeightOf(Transition& t, TransitionCondition condition, const InstanceData& data) const;
  void UpdateTrack(TransitionType type, uint32_t handle, std::span<const float> value, float confidence);
  // Lerp through the scratch vector, copying the first n floats out.
  bool LerpFixed(TransitionType type, TransitionCondition condition, uint32_t handle, float* out, size_t n);
  // LerpFixed of a quaternion, normalised.
  bool LerpHeadRotation(TransitionType type, TransitionCondition condition, uint32_t handle, glm::vec4& out);
  void ForEachSetterName(const std::function<void(const std::string&)>& visit) const;

  std::vector<float> scratch_;  // reused, so the fixed-size getters allocate nothing when warm
};

}  // namespace Controller
