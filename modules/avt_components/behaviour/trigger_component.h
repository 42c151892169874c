// One mesh package's trigger file in run-time form: the event, action and condition tables, the
// trigger groups filed by stage and by action type, and the preprocess defaults. Every copy has
// groups of its own, so two instances that register one package's component step separate
// groups.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/behaviour/trigger_records.h"

namespace Controller {

// Where a group's activation is reported: the host callback registered under `id` (none for 0)
// is queued with (handle, 1) and called once the render call has let the global mutex go.
struct TriggerCallback {
  uint64_t id = 0;
  int handle = 0;  // the controller item's
};

class TriggerComponent {
 public:
  using Events = std::unordered_map<std::string, TriggerEvent>;
  using Actions = std::unordered_map<std::string, TriggerAction>;
  using Conditions = std::unordered_map<std::string, TriggerCondition>;
  using Groups = std::vector<std::shared_ptr<TriggerGroup>>;
  using ColorMap = std::unordered_map<std::string, std::vector<float>>;
  using UVIndexMap = std::unordered_map<std::string, int32_t>;
  using DCHideMap = std::unordered_map<std::string, bool>;
  // Bone name to its local rotation, quaternion x, y, z, w.
  using RotationMap = std::unordered_map<std::string, glm::vec4>;

  TriggerComponent();
  // Files each group, in order, under the highest stage level of its triggers' events and under
  // its action type, and prepares the blendshape state of bs_anim and
  // bs_anim_by_skeleton_rotation groups. A name a trigger uses and the tables lack is added as
  // a default-made record; a group that thereby has no stage 0 or 1, or whose action type is
  // outside 0 to 6, stays in m_groups but is filed nowhere, so it never runs.
  TriggerComponent(const Events& events, const Actions& actions, const Conditions& conditions,
                   const std::vector<TriggerGroup>& groups, const TriggerPreProcessor& preprocessor);

  // Leaves out the groups for which `unusable` gives a reason, each with a warning under `who`
  // giving it, and files the others anew; for a component whose groups have not run yet.
  void DropGroups(const char* who, const std::function<std::string(const TriggerGroup&)>& unusable);

  // A copy takes the groups' run-time state into groups of its own.
  TriggerComponent(const TriggerComponent& other);
  TriggerComponent& operator=(const TriggerComponent& other);
  TriggerComponent(TriggerComponent&&) noexcept = default;
  TriggerComponent& operator=(TriggerComponent&&) noexcept = default;

  // ---- Event tests: each sets the `fired` flag of the events of its types ----
  // Clears every event's flag first, then tests the expression (types 1), head rotation
  // (x, y, z, w; as Euler degrees, type 2) and eye rotation (type 3) events.
  void CheckFaceProcessorEvents(const std::vector<float>& expression, const glm::vec4& rotation,
                                const glm::vec4& eyes_rotation);
  // `color` in 0..255 per channel.
  void CheckColorEvents(const std::string& color_name, const glm::vec3& color);
  // The resource names of the bundles bound now: bind events fire on a change to present,
  // unbind events on a change to absent.
  void CheckBundleEvents(const std::vector<std::string>& bundle_names);
  void CheckExprAnimEvents(const std::vector<float>& expression);
  // `handle` the trigger animation playing (0 or less for none), `progress` 0..1.
  void CheckSkeletonAnimEvents(int32_t handle, float progress);
  void CheckSkeletonRotationEvents(const RotationMap& rotations);

  // ---- Look-ups and what the file alone decides ----
  // The last group of that name, or null.
  TriggerGroup* FindTriggerGroup(const std::string& name) const;
  // The index of the trigger in the first group that has triggers, or -1.
  int32_t FindTrigger(const std::string& name, std::shared_ptr<TriggerGroup>& group) const;
  bool HasTrigger(TRIGGER_ACTION_TYPE action_type) const;
  bool GetDefaultEnableDynamicBone() const { return m_preprocessor.enable_dynamic_bone; }
  void GetDefaultColorMap(ColorMap& out) const;
  void GetDefaultUVIndexMap(UVIndexMap& out) const;
  void GetSkeletonRotationEventNameMap(std::set<std::string>& out) const;
  std::vector<int32_t> GetSkeletonAnimationHandle() const;

  // ---- Firing ----
  // Runs the stage's groups once: picks each group's trigger by priority under its conditions,
  // reports an activation through `callback` and steps the group's action state. Random list
  // picks draw from `random`.
  void UpdateTriggers(TRIGGER_EVENT_STAGE_LEVEL stage, float dt, const TriggerCallback& callback,
                      std::mt19937& random);
  // Whether a group of the type activated in the latest update.
  bool HasFiredTrigger(TRIGGER_ACTION_TYPE action_type) const;
  // Writes the blendshape groups' current weights into `expression` at their indices (those of
  // bones' rotations times `scale`), growing it as needed.
  void ProcessExpresssion(std::vector<float>& expression, float scale) const;
  // The results of the groups that activated in the latest update; later groups win.
  void GetColorMap(ColorMap& out) const;
  UVIndexMap GetUVIndexMap() const;
  // False, with `out` untouched, when no dynamic-bone group activated.
  bool GetEnableDynamicBone(bool& out) const;
  DCHideMap GetDCHideMap() const;
  int32_t GetFiredSkeletonAnimationHandle() const;
  int32_t GetPlayingSkeletonAnimationHandle() const;
  // Calls `use` with each group of the type that activated in the latest update, in order: the
  // outputs above without building a map.
  template <class Use>
  void ForEachFiredGroup(TRIGGER_ACTION_TYPE action_type, Use&& use) const {
    for (const auto& group : GroupsOfType(action_type))
      if (group->fired_trigger_index >= 0) use(static_cast<const TriggerGroup&>(*group));
  }

  Events m_events;
  Actions m_actions;
  Conditions m_conditions;
  Groups m_groups;  // description order
  std::vector<Groups> m_stage_groups;        // by TRIGGER_EVENT_STAGE_LEVEL 0 and 1
  std::vector<Groups> m_action_type_groups;  // by TRIGGER_ACTION_TYPE 0 to 6
  TriggerPreProcessor m_preprocessor;

 private:
  // What a group's names stand for, looked up once: each trigger's action and events, the
  // group's conditions and the group its random UV pick avoids. The tables are node-based, so
  // the pointers hold while the component (or what it was moved into) keeps its tables.
  struct ResolvedTrigger {
    const TriggerAction* action = nullptr;
    std::vector<const TriggerEvent*> events;
  };
  struct ResolvedGroup {
    std::vector<ResolvedTrigger> triggers;
    std::vector<const TriggerCondition*> conditions;
    const TriggerGroup* different_from = nullptr;
  };

  void CopyGroupsOf(const TriggerComponent& other);
  // Fills m_resolved for m_stage_groups, adding default-made records for names the tables lack.
  void Resolve();
  // The groups filed under the type; an empty list for a type outside 0 to 6.
  const Groups& GroupsOfType(TRIGGER_ACTION_TYPE action_type) const;
  void ApplyAction(TriggerGroup& group, const ResolvedGroup& names, const ResolvedTrigger* trigger,
                   const TriggerAction* action, float dt, std::mt19937& random);

  std::vector<std::vector<ResolvedGroup>> m_resolved;  // parallel to m_stage_groups
};

}  // namespace Controller
