/*
 * Builds, copies and thins out a component's trigger groups, and links the names they use to table
 * records. Construction derives each group's blendshape lists and files the group by stage and
 * action type, while copying duplicates the groups with their state and keeps that filing. Both
 * end by resolving names to raw pointers into the component's own tables, which is why the
 * pointers are rebuilt rather than copied. The overall, stage and type lists share the same group
 * objects, so a change through one shows in the others.
 */
#include "modules/avt_components/behaviour/trigger_component.h"

#include <algorithm>
#include <unordered_set>

#include "utils/log.h"

namespace Controller {

TriggerComponent::TriggerComponent()
    : m_stage_groups(kTriggerStageCount), m_action_type_groups(kTriggerActionTypeCount), m_resolved(kTriggerStageCount) {}

TriggerComponent::TriggerComponent(const Events& events, const Actions& actions, const Conditions& conditions,
                                   const std::vector<TriggerGroup>& groups, const TriggerPreProcessor& preprocessor)
    : m_events(events),
      m_actions(actions),
      m_conditions(conditions),
      m_stage_groups(kTriggerStageCount),
      m_action_type_groups(kTriggerActionTypeCount),
      m_preprocessor(preprocessor) {
  for (const TriggerGroup& description : groups) {
    auto group = std::make_shared<TriggerGroup>(description);
    const bool blendshapes = group->action_type == TRIGGER_ACTION_TYPE::bs_anim ||
                             group->action_type == TRIGGER_ACTION_TYPE::bs_anim_by_skeleton_rotation;
    int32_t stage = 0;
    std::unordered_set<int32_t> seen;
    for (const Trigger& trigger : group->triggers) {
      const TriggerAction& action = m_actions[trigger.action];
      if (blendshapes) {
        for (int32_t index : action.list) {
          // Triggers of one group may name the same index, which is kept once at its first place:
          // lists {3, 5} and {5, 7} give bs_list {3, 5, 7}.
          if (!seen.insert(index).second) continue;
          group->bs_list.push_back(index);
          group->max_bs_index = std::max(group->max_bs_index, index);
        }
        group->bs_target_weights.resize(group->bs_list.size(), 0.0f);
        group->bs_current_weights.resize(group->bs_list.size(), 0.0f);
      }
      // One event of stage 1 puts the whole group in stage 1, whichever trigger lists it; a group
      // without events stays in stage 0.
      for (const std::string& event : trigger.events)
        stage = std::max(stage, static_cast<int32_t>(GetTriggerEventStageLevel(m_events[event].type)));
    }
    const int32_t type = static_cast<int32_t>(group->action_type);
    m_groups.push_back(group);
    if (stage >= kTriggerStageCount || type < 0 || type >= kTriggerActionTypeCount) {
      KLOGE(LOG_MODULE_AVT, "{}: trigger_group = {} is never run, stage = {}, action_type = {}", "TriggerComponent",
            group->name, stage, type);
      continue;
    }
    m_stage_groups[stage].push_back(group);
    m_action_type_groups[type].push_back(group);
  }
  // Runs last because different_from may name a group further down the list.
  Resolve();
}

void TriggerComponent::DropGroups(const char* who, const std::function<std::string(const TriggerGroup&)>& unusable) {
  std::vector<TriggerGroup> kept;
  for (const auto& group : m_groups) {
    const TriggerGroup& g = *group;
    if (const std::string reason = unusable(g); !reason.empty()) {
      KLOGW(LOG_MODULE_AVT, "{}: trigger.json group {} {}; the group is left out", who, g.name, reason);
      continue;
    }
    // Only the description fields pass on. A whole copy would bring its filled bs_list along, and
    // the constructor would append the same indices again.
    kept.emplace_back(g.name, g.triggers, g.conditions, g.action_type, g.dc_name, g.different_from,
                      g.expr_transition_max_time);
  }
  if (kept.size() == m_groups.size()) return;
  *this = TriggerComponent(m_events, m_actions, m_conditions, kept, m_preprocessor);
}

TriggerComponent::TriggerComponent(const TriggerComponent& other)
    : m_events(other.m_events),
      m_actions(other.m_actions),
      m_conditions(other.m_conditions),
      m_preprocessor(other.m_preprocessor) {
  CopyGroupsOf(other);
  Resolve();
}

TriggerComponent& TriggerComponent::operator=(const TriggerComponent& other) {
  // CopyGroupsOf clears m_groups before reading the other's, which on self-assignment would be the
  // list just emptied.
  if (this == &other) return *this;
  m_events = other.m_events;
  m_actions = other.m_actions;
  m_conditions = other.m_conditions;
  m_preprocessor = other.m_preprocessor;
  CopyGroupsOf(other);
  Resolve();
  return *this;
}

// Each group once into a new object; the filed lists then point at the new objects.
void TriggerComponent::CopyGroupsOf(const TriggerComponent& other) {
  std::unordered_map<const TriggerGroup*, std::shared_ptr<TriggerGroup>> copies;
  auto copy_of = [&copies](const std::shared_ptr<TriggerGroup>& group) {
    // The first request makes the copy and later ones return it, so a group found in several lists
    // stays one object; a null entry stays null.
    auto& copy = copies[group.get()];
    if (!copy && group) copy = std::make_shared<TriggerGroup>(*group);
    return copy;
  };
  m_groups.clear();
  for (const auto& group : other.m_groups) m_groups.push_back(copy_of(group));
  auto refile = [&copy_of](const std::vector<Groups>& from, std::vector<Groups>& to) {
    to.assign(from.size(), {});
    for (size_t i = 0; i < from.size(); ++i)
      for (const auto& group : from[i]) to[i].push_back(copy_of(group));
  };
  refile(other.m_stage_groups, m_stage_groups);
  refile(other.m_action_type_groups, m_action_type_groups);
}

void TriggerComponent::Resolve() {
  // Entry i of a stage must describe group i of that stage in m_stage_groups, so the lists are
  // rebuilt from empty.
  m_resolved.assign(m_stage_groups.size(), {});
  for (size_t stage = 0; stage < m_stage_groups.size(); ++stage)
    for (const auto& group : m_stage_groups[stage]) {
      ResolvedGroup& names = m_resolved[stage].emplace_back();
      for (const Trigger& trigger : group->triggers) {
        ResolvedTrigger& resolved = names.triggers.emplace_back();
        resolved.action = &m_actions[trigger.action];
        for (const std::string& event : trigger.events) resolved.events.push_back(&m_events[event]);
      }
      for (const std::string& condition : group->conditions) names.conditions.push_back(&m_conditions[condition]);
      // Looks in this component's m_groups, which must be filled by now; the pointer is null for
      // an unknown name.
      if (!group->different_from.empty()) names.different_from = FindTriggerGroup(group->different_from);
    }
}

}  // namespace Controller
