// Trigger file texts through the reader, against a bone map with a "Head" bone and global tables
// of one event and one action. A refused text leaves the component and the animation list as
// they were; a read one keeps every promise the trigger system relies on: names resolve, each
// group holds triggers of its one action type (0 to 6) and is filed once by stage and by type,
// lists that are stepped through are not empty, blendshape indices and rotation ranges are
// usable, colours have three or four components, and animation handles are the loaded
// components' UUIDs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/behaviour/trigger_json.h"
#include "modules/avt_components/instance/bs_map.h"
#include "utils/log.h"

namespace {

using namespace Controller;

// Aborts instead of returning a failure, so a broken promise ends the process and the fuzzer keeps
// the input that caused it.
void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsColour(const std::vector<float>& c) { return c.size() == 3 || c.size() == 4; }

// Matches by address, not by name or content: the result is how many times this very group object
// is filed in the list, so 1 means filed once and 0 means missing.
int Count(const TriggerComponent::Groups& groups, const TriggerGroup* group) {
  return int(std::count_if(groups.begin(), groups.end(), [&](const auto& g) { return g.get() == group; }));
}

// The handles are the UUIDs that CheckComponent gathers from the loaded animations. An action type
// without a case of its own fails through the default branch.
void CheckAction(const TriggerAction& action, const std::set<int32_t>& handles) {
  using A = TRIGGER_ACTION_TYPE;
  switch (action.type) {
    case A::skeleton_anim:
      Check(handles.count(action.skeleton_anim_handle) == 1);
      break;
    case A::uv_anim:
      Check(!action.list.empty());
      break;
    case A::bs_anim:
    case A::bs_anim_by_skeleton_rotation:
      Check(!action.list.empty());
      for (int32_t i : action.list) Check(i >= 0 && i < BSMap::kMaxSlot);
      // Both blendshape types need a non-empty list of slots from 0 to kMaxSlot - 1; only the
      // rotation-driven one goes on to the range and angle checks.
      if (action.type == A::bs_anim) break;
      // The ranges are boundaries around the list entries, one more than there are entries: 2
      // entries need 3 boundaries, such as -30, 10, 40. The list is known to be non-empty here, so
      // a matching size is at least 2 and index 1 exists.
      Check(action.rotation_range.size() == action.list.size() + 1 && action.rotation_range[1] != 0.0f);
      // Strictly ascending, so no interval is empty. A NaN boundary fails too, since every
      // comparison with it is false.
      for (size_t i = 1; i < action.rotation_range.size(); ++i)
        Check(action.rotation_range[i - 1] < action.rotation_range[i]);
      Check(action.eular_angle_index >= 0 && action.eular_angle_index <= 2);
      Check(action.weight_eular_angle_index >= 0 && action.weight_eular_angle_index <= 2);
      break;
    case A::color_change:
      Check(!action.color_list.empty() && std::all_of(action.color_list.begin(), action.color_list.end(), IsColour));
      break;
    case A::dynamic_bone_controll:
    case A::dc_hide:
      Check(action.priority == 0 && !action.random);
      break;
    default:
      Check(false);
  }
}

void CheckComponent(const TriggerComponent& c, const std::vector<std::shared_ptr<AnimationComponent>>& animations) {
  std::set<int32_t> handles;
  // The insert reports false for a UUID already in the set, so two animations sharing one abort
  // here.
  for (const auto& animation : animations) Check(handles.insert(animation->m_uuid).second);
  // Names to load may repeat, but each distinct one has exactly one component: "a", "a", "b" must
  // give 2 handles.
  Check(handles.size() == std::set<std::string>(c.m_preprocessor.load_animations.begin(),
                                                c.m_preprocessor.load_animations.end())
                              .size());
  for (const auto& [name, colour] : c.m_preprocessor.default_trigger_color) Check(IsColour(colour));
  for (const auto& [name, event] : c.m_events) {
    const int32_t type = static_cast<int32_t>(event.type);
    Check(type >= 1 && type <= 8 && !event.fired);
    if (event.type == TRIGGER_EVENT_TYPE::skeleton_anim) Check(handles.count(event.skeleton_anim_handle) == 1);
  }
  // These sizes must be checked first, because the loop below indexes both tables directly, by
  // action type and by stage.
  Check(!c.m_groups.empty() && c.m_stage_groups.size() == 2 && c.m_action_type_groups.size() == 7);
  for (size_t g = 0; g < c.m_groups.size(); ++g) {
    const TriggerGroup& group = *c.m_groups[g];
    const int32_t type = static_cast<int32_t>(group.action_type);
    Check(type >= 0 && type <= 6 && !group.triggers.empty());
    Check(Count(c.m_action_type_groups[type], &group) == 1);
    // The sum is 1 only for 1 + 0 or 0 + 1; a group in both stages gives 2 and one in neither
    // gives 0.
    Check(Count(c.m_stage_groups[0], &group) + Count(c.m_stage_groups[1], &group) == 1);
    for (const Trigger& trigger : group.triggers) {
      for (const std::string& event : trigger.events) Check(c.m_events.count(event) == 1);
      const auto action = c.m_actions.find(trigger.action);
      Check(action != c.m_actions.end() && action->second.type == group.action_type);
      CheckAction(action->second, handles);
    }
    for (const std::string& condition : group.conditions) Check(c.m_conditions.count(condition) == 1);
    // The search stops before index g, so the named group must come earlier and have the same
    // action type; a group cannot name itself, and the first group cannot name any.
    if (!group.different_from.empty())
      Check(std::any_of(c.m_groups.begin(), c.m_groups.begin() + g, [&](const auto& earlier) {
        return earlier->name == group.different_from && earlier->action_type == group.action_type;
      }));
    // The weight arrays run parallel to bs_list, one target and one current weight per entry; all
    // three may be empty.
    Check(group.bs_target_weights.size() == group.bs_list.size() && group.bs_current_weights.size() == group.bs_list.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kelo::Log::m_log_modules = 0;
    return true;
  }();
  (void)quiet;
  // Built once and shared by all inputs, as are the global tables below. The Head rotation is a
  // quarter turn about Y (x, y, z, w order), so it differs from the identity rotation of Hips.
  static const BoneMap bone_map(
      R"({"Hips": {"index": 0, "parentname": "NULL", "localpos": [0, 1, 0], "localrot": [0, 0, 0, 1],)"
      R"( "localscale": [1, 1, 1]}, "Head": {"index": 1, "parentname": "Hips", "localpos": [0, 0.5, 0],)"
      R"( "localrot": [0, 0.7071068, 0, 0.7071068], "localscale": [1, 1, 1]}})");
  static const std::unordered_map<std::string, TriggerEvent> global_events = [] {
    TriggerEvent nod;
    nod.type = TRIGGER_EVENT_TYPE::expr_face_processor;
    nod.name = "g_nod";
    return std::unordered_map<std::string, TriggerEvent>{{"g_nod", nod}};
  }();
  static const std::unordered_map<std::string, TriggerAction> global_actions = [] {
    TriggerAction show;
    show.type = TRIGGER_ACTION_TYPE::dc_hide;
    show.name = "g_show_hat";
    return std::unordered_map<std::string, TriggerAction>{{"g_show_hat", show}};
  }();

  // With size 0 the data pointer may be null, so the empty text is made without touching it.
  const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  TriggerComponent out;
  std::vector<std::shared_ptr<AnimationComponent>> animations;
  // The component and the list are new for each input, so being left unchanged by a refused text
  // can be tested as being empty.
  if (!loadTriggerJson(nullptr, text, out, animations, global_events, global_actions, bone_map)) {
    Check(out.m_groups.empty() && out.m_events.empty() && animations.empty());
    return 0;
  }
  CheckComponent(out, animations);
  return 0;
}
