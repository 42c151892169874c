// The records of a mesh package's trigger file: events that watch tracking and animation
// inputs, actions that change what the avatar shows, conditions on when a group may fire again,
// triggers tying events to an action, groups of triggers of one action type, and the file's
// preprocess defaults. Each record mixes fields the reader sets once with run-time fields the
// trigger system writes every frame; copies and moves take both.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Controller {

// The words in parentheses are the "type" texts of the trigger file.
enum class TRIGGER_EVENT_TYPE : int32_t {
  none = 0,                          // a default-made event; no file gives it
  expr_face_processor = 1,           // "expr_face_processor"
  rotation_face_processor = 2,       // "rotation_face_processor"
  eyes_rotation_face_processor = 3,  // "eyes_rotation_face_processor"
  color = 4,                         // "color"
  bundle = 5,                        // "bundle"
  expr_anim = 6,                     // "expr_anim"
  skeleton_anim = 7,                 // "skeleton_anim"
  skeleton_rotation = 8,             // "skeleton_rotation"
};

// The per-frame pass an event is tested in: before the skeleton update (face, colour and
// bundle inputs) or after it (animation and skeleton inputs); `none` for a type outside 1..8.
enum class TRIGGER_EVENT_STAGE_LEVEL : int32_t {
  before_skeleton = 0,
  after_skeleton = 1,
  none = 3,
};
inline constexpr int kTriggerStageCount = 2;

// 0 to 6 index a component's per-type group lists; there is no 7.
enum class TRIGGER_ACTION_TYPE : int32_t {
  skeleton_anim = 0,                 // "skeleton_anim"
  dynamic_bone_controll = 1,         // "dynamic_bone_controll"
  uv_anim = 2,                       // "uv_anim"
  bs_anim = 3,                       // "bs_anim"
  bs_anim_by_skeleton_rotation = 4,  // "bs_anim_by_skeleton_rotation"
  color_change = 5,                  // "color_change"
  dc_hide = 6,                       // "dc_hide"
  unknown = 8,                       // any other word; also a group before its first trigger
};
inline constexpr int kTriggerActionTypeCount = 7;

enum class TRIGGER_EVENT_BUNDLE_STATE_TYPE : int32_t { none = 0, bind = 1, unbind = 2 };

enum class TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE : int32_t { none = 0, start = 1, end = 2 };

enum class TRIGGER_CONDITION_TYPE : int32_t {
  none = 0,
  continuous = 1,     // "continuous"
  interval_time = 2,  // "interval_time"
  interruptible = 3,  // "interruptible"
};

extern const std::unordered_map<std::string, TRIGGER_EVENT_TYPE>& TriggerEventTypeNameMap;
extern const std::unordered_map<std::string, TRIGGER_ACTION_TYPE>& TriggerActionTypeNameMap;
extern const std::unordered_map<std::string, TRIGGER_CONDITION_TYPE>& TriggerConditionTypeNameMap;
extern const std::unordered_map<std::string, TRIGGER_EVENT_BUNDLE_STATE_TYPE>& TriggerBundleStateNameMap;
extern const std::unordered_map<std::string, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE>& TriggerSkeletonAnimStateNameMap;

// 0 for types 1 to 5, 1 for types 6 to 8, 3 for any other value.
TRIGGER_EVENT_STAGE_LEVEL GetTriggerEventStageLevel(TRIGGER_EVENT_TYPE type);

// A rotation as Euler angles in degrees (x, y, z), decomposed as Y, then X, then Z: the form in
// which bone rotations are compared with their rest pose.
glm::vec3 RotationToYXZDegrees(const glm::quat& rotation);

struct TriggerEvent {
  // Index to (minimum, maximum); every entry must hold.
  using Ranges = std::unordered_multimap<int32_t, std::pair<float, float>>;

  // Types 1, 2, 3 and 6 start here and get `type`, `name` and `ranges` filled in.
  TriggerEvent() = default;
  // Type 4: a colour slot within an inclusive box of 0-255 channel values.
  TriggerEvent(const std::string& name, const std::string& color_name, glm::vec3 color_min, glm::vec3 color_max);
  // Type 5: a bundle being bound or unbound.
  TriggerEvent(const std::string& name, const std::string& bundle_resource_name,
               TRIGGER_EVENT_BUNDLE_STATE_TYPE bundle_state);
  // Type 7: the start or end of a trigger animation.
  TriggerEvent(const std::string& name, const std::string& skeleton_anim_name, int32_t skeleton_anim_handle,
               TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE skeleton_anim_state);
  // Type 8: a bone's rotation away from its rest pose.
  TriggerEvent(const std::string& name, const std::string& bone_name, glm::vec3 rotation_reference);

  TRIGGER_EVENT_TYPE type = TRIGGER_EVENT_TYPE::none;
  std::string name;
  Ranges ranges;
  std::string color_name;
  glm::vec3 color_min{0.0f};
  glm::vec3 color_max{0.0f};
  std::string bundle_resource_name;
  TRIGGER_EVENT_BUNDLE_STATE_TYPE bundle_state = TRIGGER_EVENT_BUNDLE_STATE_TYPE::none;
  int32_t last_bundle_state = 0;  // run time: 1 present, 2 absent at the last test
  std::string skeleton_anim_name;
  int32_t skeleton_anim_handle = 0;  // UUID of the trigger animation's component
  TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE skeleton_anim_state = TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::none;
  int32_t last_skeleton_anim_state = 0;  // run time
  std::string bone_name;
  glm::vec3 rotation_reference{0.0f};  // the bone's rest rotation, degrees
  glm::vec3 rotation_delta{0.0f};      // run time
  bool fired = false;                  // run time: holds in the current frame
};

struct TriggerAction {
  // Types 1 and 6 start here and get `type`, `name` and `flag` filled in.
  TriggerAction() = default;
  // Types 2 and 3.
  TriggerAction(TRIGGER_ACTION_TYPE type, const std::string& name, const std::vector<int32_t>& list,
                int32_t priority, bool random);
  // Type 4.
  TriggerAction(const std::string& name, const std::vector<int32_t>& list, const std::vector<float>& rotation_range,
                int32_t eular_angle_index, int32_t weight_eular_angle_index, int32_t priority, bool sign);
  // Type 0.
  TriggerAction(const std::string& name, const std::string& skeleton_anim_name, int32_t skeleton_anim_handle,
                int32_t priority);
  // Type 5.
  TriggerAction(const std::string& name, const std::string& color_name, std::vector<std::vector<float>> color_list,
                int32_t priority, bool random);

  TRIGGER_ACTION_TYPE type = TRIGGER_ACTION_TYPE::unknown;
  std::string name;
  bool random = false;
  int32_t priority = 0;  // the highest of a group's holding triggers wins
  std::vector<int32_t> list;          // UV frame indices (2) or blendshape indices (3, 4)
  std::vector<float> rotation_range;  // type 4: ascending bounds in degrees, one more than `list`
  int32_t eular_angle_index = 0;      // type 4: angle that picks the segment, 0 x, 1 y, 2 z
  int32_t weight_eular_angle_index = -1;  // type 4: angle that scales the weights
  bool sign = true;                       // type 4: false negates the picking angle
  std::string color_name;
  std::vector<std::vector<float>> color_list;
  bool flag = true;  // "enable" of type 1, "hide" of type 6
  std::string skeleton_anim_name;
  int32_t skeleton_anim_handle = 0;
};

struct Trigger {
  Trigger(const std::string& name, const std::vector<std::string>& events, const std::string& action);

  std::string name;
  std::vector<std::string> events;  // all must hold
  std::string action;
  bool satisfied = false;  // run time
};

struct TriggerCondition {
  TRIGGER_CONDITION_TYPE type = TRIGGER_CONDITION_TYPE::none;
  std::string name;
  float interval_time = 0.0f;  // seconds, type 2
};

struct TriggerGroup {
  TriggerGroup(const std::string& name, const std::vector<Trigger>& triggers, const std::vector<std::string>& conditions,
               TRIGGER_ACTION_TYPE action_type, const std::string& dc_name, const std::string& different_from,
               float expr_transition_max_time);

  std::string name;
  std::vector<Trigger> triggers;  // description order breaks priority ties
  std::vector<std::string> conditions;
  TRIGGER_ACTION_TYPE action_type = TRIGGER_ACTION_TYPE::unknown;
  std::string dc_name;         // draw call the UV index and hide results are keyed by
  std::string different_from;  // earlier group whose UV index a random pick avoids
  float expr_transition_max_time = 0.1f;

  // Run time.
  int32_t fired_trigger_index = -1;
  int32_t active_trigger_index = -1;
  float active_time = 0.0f;
  int32_t max_bs_index = -1;
  std::vector<int32_t> bs_list;  // distinct blendshape indices of the actions, first seen first
  std::vector<float> bs_target_weights;
  std::vector<float> bs_current_weights;
  int32_t uv_list_index = -1;
  int32_t uv_index = -1;
  std::string color_name;
  std::vector<float> color_value;
  int32_t color_list_index = -1;
  bool enable_dynamic_bone = true;
  bool dc_hide = false;
  int32_t fired_skeleton_anim_handle = 0;
  int32_t playing_skeleton_anim_handle = 0;  // -1 once it finished
};

struct TriggerPreProcessor {
  std::vector<std::string> load_animations;  // package folders of the trigger animations
  bool enable_dynamic_bone = true;
  std::unordered_map<std::string, std::vector<float>> default_trigger_color;
  std::unordered_map<std::string, int32_t> default_uv_index;
};

}  // namespace Controller
