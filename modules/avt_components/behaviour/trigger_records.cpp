/*
 * Turns the words of a trigger file into enum values, assigns event types to a per-frame pass,
 * converts bone rotations to degrees and builds the records the reader stores. The tables are
 * filled during static initialisation and not changed afterwards. Each constructor fixes the type
 * its arguments imply and leaves fields of other types, and run-time fields, at the defaults in
 * the class, so a new record starts with no history.
 */
#include "modules/avt_components/behaviour/trigger_records.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

namespace Controller {

// The map is created with new and never deleted, so no destructor runs at exit and late code can
// still look words up. The same holds for the four tables below. Being const, they offer no
// operator[]; a lookup must use find or at and deal with a missing word.
const std::unordered_map<std::string, TRIGGER_EVENT_TYPE>& TriggerEventTypeNameMap =
    *new std::unordered_map<std::string, TRIGGER_EVENT_TYPE>{
    {"expr_face_processor", TRIGGER_EVENT_TYPE::expr_face_processor},
    {"rotation_face_processor", TRIGGER_EVENT_TYPE::rotation_face_processor},
    {"eyes_rotation_face_processor", TRIGGER_EVENT_TYPE::eyes_rotation_face_processor},
    {"color", TRIGGER_EVENT_TYPE::color},
    {"bundle", TRIGGER_EVENT_TYPE::bundle},
    {"expr_anim", TRIGGER_EVENT_TYPE::expr_anim},
    {"skeleton_anim", TRIGGER_EVENT_TYPE::skeleton_anim},
    {"skeleton_rotation", TRIGGER_EVENT_TYPE::skeleton_rotation},
};

// TRIGGER_ACTION_TYPE::unknown has no entry, so an unrecognised word shows up as a failed lookup,
// not as a value.
const std::unordered_map<std::string, TRIGGER_ACTION_TYPE>& TriggerActionTypeNameMap =
    *new std::unordered_map<std::string, TRIGGER_ACTION_TYPE>{
    {"skeleton_anim", TRIGGER_ACTION_TYPE::skeleton_anim},
    {"dynamic_bone_controll", TRIGGER_ACTION_TYPE::dynamic_bone_controll},
    {"uv_anim", TRIGGER_ACTION_TYPE::uv_anim},
    {"bs_anim", TRIGGER_ACTION_TYPE::bs_anim},
    {"bs_anim_by_skeleton_rotation", TRIGGER_ACTION_TYPE::bs_anim_by_skeleton_rotation},
    {"color_change", TRIGGER_ACTION_TYPE::color_change},
    {"dc_hide", TRIGGER_ACTION_TYPE::dc_hide},
};

const std::unordered_map<std::string, TRIGGER_CONDITION_TYPE>& TriggerConditionTypeNameMap =
    *new std::unordered_map<std::string, TRIGGER_CONDITION_TYPE>{
    {"continuous", TRIGGER_CONDITION_TYPE::continuous},
    {"interval_time", TRIGGER_CONDITION_TYPE::interval_time},
    {"interruptible", TRIGGER_CONDITION_TYPE::interruptible},
};

// Only the two real states have words; the text "none" is not found here.
const std::unordered_map<std::string, TRIGGER_EVENT_BUNDLE_STATE_TYPE>& TriggerBundleStateNameMap =
    *new std::unordered_map<std::string, TRIGGER_EVENT_BUNDLE_STATE_TYPE>{
    {"bind", TRIGGER_EVENT_BUNDLE_STATE_TYPE::bind},
    {"unbind", TRIGGER_EVENT_BUNDLE_STATE_TYPE::unbind},
};

const std::unordered_map<std::string, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE>& TriggerSkeletonAnimStateNameMap =
    *new std::unordered_map<std::string, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE>{
        {"start", TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::start},
        {"end", TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::end},
    };

TRIGGER_EVENT_STAGE_LEVEL GetTriggerEventStageLevel(TRIGGER_EVENT_TYPE type) {
  using S = TRIGGER_EVENT_STAGE_LEVEL;
  // Indexed by type value minus one: bundle (5) reads entry 4, before_skeleton, and expr_anim (6)
  // reads entry 5, after_skeleton. Renumbering or adding a type means changing this table and the
  // upper bound below together.
  static constexpr S kStages[] = {S::before_skeleton, S::before_skeleton, S::before_skeleton, S::before_skeleton,
                                  S::before_skeleton, S::after_skeleton,  S::after_skeleton,  S::after_skeleton};
  const int32_t t = static_cast<int32_t>(type);
  // The range test runs before the subtraction is used as an index, so a default-made event (0)
  // gives none and does not read entry -1.
  return t >= 1 && t <= 8 ? kStages[t - 1] : S::none;
}

// Expects a unit quaternion. The middle angle, pitch, stays within -90 to 90, while yaw and roll
// cover the full circle. A quarter turn about Y gives roughly (0, 90, 0).
glm::vec3 RotationToYXZDegrees(const glm::quat& rotation) {
  constexpr float kDegrees = 57.29578f;
  float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
  glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), yaw, pitch, roll);
  // The extraction delivers its angles in Y, X, Z order; they are put back in x, y, z order here
  // so that index 0 is the turn about X.
  return glm::vec3(pitch, yaw, roll) * kDegrees;
}

TriggerEvent::TriggerEvent(const std::string& name, const std::string& color_name, glm::vec3 color_min,
                           glm::vec3 color_max)
    : type(TRIGGER_EVENT_TYPE::color), name(name), color_name(color_name), color_min(color_min), color_max(color_max) {}

TriggerEvent::TriggerEvent(const std::string& name, const std::string& bundle_resource_name,
                           TRIGGER_EVENT_BUNDLE_STATE_TYPE bundle_state)
    : type(TRIGGER_EVENT_TYPE::bundle),
      name(name),
      bundle_resource_name(bundle_resource_name),
      bundle_state(bundle_state) {}

TriggerEvent::TriggerEvent(const std::string& name, const std::string& skeleton_anim_name,
                           int32_t skeleton_anim_handle, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE skeleton_anim_state)
    : type(TRIGGER_EVENT_TYPE::skeleton_anim),
      name(name),
      skeleton_anim_name(skeleton_anim_name),
      skeleton_anim_handle(skeleton_anim_handle),
      skeleton_anim_state(skeleton_anim_state) {}

// The reference has to be in the same degrees and axis order that RotationToYXZDegrees produces,
// or comparing it with a live rotation is meaningless.
TriggerEvent::TriggerEvent(const std::string& name, const std::string& bone_name, glm::vec3 rotation_reference)
    : type(TRIGGER_EVENT_TYPE::skeleton_rotation),
      name(name),
      bone_name(bone_name),
      rotation_reference(rotation_reference) {}

// The type is an argument because two action types share this layout; the other constructors imply
// theirs.
TriggerAction::TriggerAction(TRIGGER_ACTION_TYPE type, const std::string& name, const std::vector<int32_t>& list,
                             int32_t priority, bool random)
    : type(type), name(name), random(random), priority(priority), list(list) {}

// Neighbouring bounds enclose one entry of the list, so three blendshape indices need four bounds,
// such as -30, -10, 10, 30. The sizes are stored as given; the caller has to make them match.
TriggerAction::TriggerAction(const std::string& name, const std::vector<int32_t>& list,
                             const std::vector<float>& rotation_range, int32_t eular_angle_index,
                             int32_t weight_eular_angle_index, int32_t priority, bool sign)
    : type(TRIGGER_ACTION_TYPE::bs_anim_by_skeleton_rotation),
      name(name),
      priority(priority),
      list(list),
      rotation_range(rotation_range),
      eular_angle_index(eular_angle_index),
      weight_eular_angle_index(weight_eular_angle_index),
      sign(sign) {}

// Handle and priority are both int32_t, so swapping them still compiles; keep the order in mind
// when calling.
TriggerAction::TriggerAction(const std::string& name, const std::string& skeleton_anim_name,
                             int32_t skeleton_anim_handle, int32_t priority)
    : type(TRIGGER_ACTION_TYPE::skeleton_anim),
      name(name),
      priority(priority),
      skeleton_anim_name(skeleton_anim_name),
      skeleton_anim_handle(skeleton_anim_handle) {}

// The colour list is taken by value and moved into place, so a caller passing a temporary pays for
// no deep copy of the nested vectors.
TriggerAction::TriggerAction(const std::string& name, const std::string& color_name,
                             std::vector<std::vector<float>> color_list, int32_t priority, bool random)
    : type(TRIGGER_ACTION_TYPE::color_change),
      name(name),
      random(random),
      priority(priority),
      color_name(color_name),
      color_list(std::move(color_list)) {}

// Events and the action are held by name, not by pointer, so copying a trigger along with its
// component leaves no link back into the source.
Trigger::Trigger(const std::string& name, const std::vector<std::string>& events, const std::string& action)
    : name(name), events(events), action(action) {}

// Only the description is set here. The run-time indices keep their default of -1, because 0 is
// already a valid position for the first trigger or list entry.
TriggerGroup::TriggerGroup(const std::string& name, const std::vector<Trigger>& triggers,
                           const std::vector<std::string>& conditions, TRIGGER_ACTION_TYPE action_type,
                           const std::string& dc_name, const std::string& different_from,
                           float expr_transition_max_time)
    : name(name),
      triggers(triggers),
      conditions(conditions),
      action_type(action_type),
      dc_name(dc_name),
      different_from(different_from),
      expr_transition_max_time(expr_transition_max_time) {}

}  // namespace Controller
