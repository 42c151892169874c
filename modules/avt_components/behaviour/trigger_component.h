// One mesh package's trigger file in run-time form: the event, action and condition tables, the
// trigger groups filed by stage and by action type, and the preprocess defaults. Every copy has
// groups of its own, so two instances that register one package's component step separate
// groups.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/avt_components/behaviour/trigger_records.h"

namespace Controller {

class TriggerComponent {
 public:
  using Events = std::unordered_map<std::string, TriggerEvent>;
  using Actions = std::unordered_map<std::string, TriggerAction>;
  using Conditions = std::unordered_map<std::string, TriggerCondition>;
  using Groups = std::vector<std::shared_ptr<TriggerGroup>>;

  TriggerComponent();
  // Files each group, in order, under the highest stage level of its triggers' events and under
  // its action type, and prepares the blendshape state of bs_anim and
  // bs_anim_by_skeleton_rotation groups. A name a trigger uses and the tables lack is added as
  // a default-made record; a group that thereby has no stage 0 or 1, or whose action type is
  // outside 0 to 6, stays in m_groups but is filed nowhere, so it never runs.
  TriggerComponent(const Events& events, const Actions& actions, const Conditions& conditions,
                   const std::vector<TriggerGroup>& groups, const TriggerPreProcessor& preprocessor);

  // A copy takes the groups' run-time state into groups of its own.
  TriggerComponent(const TriggerComponent& other);
  TriggerComponent& operator=(const TriggerComponent& other);
  TriggerComponent(TriggerComponent&&) noexcept = default;
  TriggerComponent& operator=(TriggerComponent&&) noexcept = default;

  Events m_events;
  Actions m_actions;
  Conditions m_conditions;
  Groups m_groups;  // description order
  std::vector<Groups> m_stage_groups;        // by TRIGGER_EVENT_STAGE_LEVEL 0 and 1
  std::vector<Groups> m_action_type_groups;  // by TRIGGER_ACTION_TYPE 0 to 6
  TriggerPreProcessor m_preprocessor;

 private:
  void CopyGroupsOf(const TriggerComponent& other);
};

}  // namespace Controller
