// Firing a component's trigger groups: the pick by priority under the group's conditions, the
// activation report, each action type's effect on the group's state, and the outputs read back.
#include <algorithm>
#include <cmath>

#include "core/native_callbacks.h"
#include "modules/avt_components/behaviour/trigger_component.h"
#include "modules/avt_components/instance/bs_map.h"
#include "utils/log.h"

namespace Controller {
namespace {

// A random pick that must avoid another group's entry draws at most this often before it walks
// the list for one.
constexpr int kMaxRedraws = 8;

// The conditions of one group folded into flags for a single update. If several interval_time
// conditions are listed, the last one sets the interval.
struct GroupConditions {
  bool continuous = false;
  bool interruptible = false;
  bool has_interval = false;
  float interval = 0.0f;
};

// n must be at least 1, as n - 1 would otherwise wrap to the largest size_t. Callers draw only
// from lists of two or more entries.
int32_t Draw(std::mt19937& random, size_t n) {
  return static_cast<int32_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
}

float Angle(const glm::vec3& euler, int32_t index) {
  return index == 2 ? euler.z : index == 1 ? euler.y : euler.x;
}

// The position of a blendshape index in the group's list, or -1.
int32_t PositionOf(const TriggerGroup& group, int32_t index) {
  const auto it = std::find(group.bs_list.begin(), group.bs_list.end(), index);
  return it == group.bs_list.end() ? -1 : static_cast<int32_t>(it - group.bs_list.begin());
}

// The action lists blendshape indices while bs_target_weights runs parallel to the group's
// bs_list, hence the lookup. A k past the action's list, or a blendshape the group does not list,
// changes nothing.
void SetTarget(TriggerGroup& group, const TriggerAction& action, size_t k, double weight) {
  if (k >= action.list.size()) return;
  const int32_t at = PositionOf(group, action.list[k]);
  if (at >= 0) group.bs_target_weights[static_cast<size_t>(at)] = static_cast<float>(std::clamp(weight, 0.0, 1.0));
}

// Targets of a bone-rotation action: the driving angle picks a segment of the thresholds, the
// weighting angle scales it down towards 90 degrees.
void BoneRotationTargets(TriggerGroup& group, const TriggerAction& action, const glm::vec3& delta) {
  // r holds one bound more than action.list has entries, so list[k] reaches full weight at r[k +
  // 1]. With r = {0, 30, 60} and w = 1, an angle of 15 gives list[0] 0.5, 45 gives list[0] and
  // list[1] 0.5 each, and 70 gives list[1] 1.
  const std::vector<float>& r = action.rotation_range;
  const size_t n = r.size();
  double a = Angle(delta, action.eular_angle_index);
  // Mirrors the angle so that ascending thresholds can serve a negative rotation: -45 is looked up
  // as 45.
  if (!action.sign) a = -a;
  const double w = 1.0 - std::min(std::fabs(Angle(delta, action.weight_eular_angle_index) / 90.0), 1.0);
  if (n < 2 || a <= r[0]) return;
  if (a > r[n - 1]) {
    SetTarget(group, action, n - 2, w);
    return;
  }
  for (size_t k = 0; k + 1 < n; ++k) {
    if (!(r[k] < a && a <= r[k + 1])) continue;  // an empty segment never holds: no division by 0
    if (k == 0) {
      // With a positive r[1] the ramp is measured from 0 instead of r[0]: for r = {-10, 20} an
      // angle of 5 gives 0.25, while -5 gives a negative value that SetTarget clamps to 0.
      const double f = r[1] > 0.0f ? a / r[1] : (a - r[0]) / (r[1] - r[0]);
      SetTarget(group, action, 0, f * w);
    } else {
      const double f = (a - r[k]) / (r[k + 1] - r[k]);
      SetTarget(group, action, k - 1, w * (1.0 - f));
      SetTarget(group, action, k, w * f);
    }
    return;
  }
}

// Blendshape indices a vector may be grown to.
bool UsableIndex(int32_t index) { return index >= 0 && index < BSMap::kMaxSlot; }

}  // namespace

void TriggerComponent::UpdateTriggers(TRIGGER_EVENT_STAGE_LEVEL stage, float dt, const TriggerCallback& callback,
                                      std::mt19937& random) {
  const auto s = static_cast<int32_t>(stage);
  // m_resolved has to run parallel to m_stage_groups, group by group and trigger by trigger,
  // because the same indices walk both below.
  if (s < 0 || s >= kTriggerStageCount || static_cast<size_t>(s) >= m_resolved.size()) return;
  const Groups& groups = m_stage_groups[static_cast<size_t>(s)];
  const std::vector<ResolvedGroup>& resolved = m_resolved[static_cast<size_t>(s)];
  for (size_t g = 0; g < groups.size(); ++g) {
    TriggerGroup& group = *groups[g];
    const ResolvedGroup& names = resolved[g];
    group.fired_trigger_index = -1;
    // Starting at -1 with a strict comparison means that a negative priority is never picked and
    // that the first listed trigger wins a tie.
    int32_t best_priority = -1;
    const ResolvedTrigger* selected = nullptr;
    const TriggerAction* action = nullptr;
    for (size_t i = 0; i < group.triggers.size(); ++i) {
      Trigger& trigger = group.triggers[i];
      const ResolvedTrigger& candidate = names.triggers[i];
      // A trigger without events counts as satisfied, since all_of holds for an empty range. The
      // loop runs to the end so that satisfied is refreshed for each trigger.
      trigger.satisfied = std::all_of(candidate.events.begin(), candidate.events.end(),
                                      [](const TriggerEvent* event) { return event->fired; });
      if (trigger.satisfied && candidate.action->priority > best_priority) {
        best_priority = candidate.action->priority;
        group.fired_trigger_index = static_cast<int32_t>(i);
        selected = &candidate;
        action = candidate.action;
      }
    }
    // Withdraws the pick but leaves active_trigger_index and active_time alone, so the group still
    // knows what it fired last.
    auto drop = [&] {
      group.fired_trigger_index = -1;
      selected = nullptr;
      action = nullptr;
    };

    GroupConditions conditions;
    for (const TriggerCondition* condition : names.conditions) {
      switch (condition->type) {
        case TRIGGER_CONDITION_TYPE::continuous: conditions.continuous = true; break;
        case TRIGGER_CONDITION_TYPE::interval_time:
          conditions.has_interval = true;
          conditions.interval = condition->interval_time;
          break;
        case TRIGGER_CONDITION_TYPE::interruptible: conditions.interruptible = true; break;
        default: break;
      }
    }
    // The animation a group started must finish first.
    if (!conditions.interruptible && group.action_type == TRIGGER_ACTION_TYPE::skeleton_anim &&
        group.playing_skeleton_anim_handle > 0)
      drop();
    if (group.active_trigger_index >= 0) {
      // Time since the last activation. With an interval of 2 and a dt of 0.5, the picks at 0.5,
      // 1.0 and 1.5 are dropped and the one at 2.0 may pass.
      group.active_time += dt;
      if (conditions.has_interval && conditions.interval > group.active_time) drop();
    }
    // Without continuous, the trigger that fired last cannot fire again until another one of its
    // group has. Both indices may also be -1 here, and then drop changes nothing.
    if (!conditions.continuous && group.active_trigger_index == group.fired_trigger_index) {
      drop();
    } else if (group.fired_trigger_index >= 0) {
      group.active_trigger_index = group.fired_trigger_index;
      group.active_time = 0.0f;
      if (callback.id != 0) kelo::NativeCallbacks::Instance().Queue(callback.id, callback.handle, 1);
      if (group.action_type != TRIGGER_ACTION_TYPE::bs_anim_by_skeleton_rotation)
        KLOGI(LOG_MODULE_AVT,
              "{}: trigger_group.name = {} is actived, trigger_name = {}, action_name = {}, action_type = {}",
              "UpdateTriggers", group.name, group.triggers[static_cast<size_t>(group.fired_trigger_index)].name,
              action->name, static_cast<int32_t>(action->type));
    }
    // Called even without a pick, because a null action has effects too: blendshape weights head
    // back to 0 and the fired animation handle is cleared.
    ApplyAction(group, names, selected, action, dt, random);
  }
}

// trigger and action are both set or both null, so a test of action covers both. Values that a
// null action does not touch, such as uv_index and color_value, persist between updates.
void TriggerComponent::ApplyAction(TriggerGroup& group, const ResolvedGroup& names, const ResolvedTrigger* trigger,
                                   const TriggerAction* action, float dt, std::mt19937& random) {
  switch (group.action_type) {
    case TRIGGER_ACTION_TYPE::skeleton_anim:
      // The fired handle lasts for one update; the playing handle stays set and is what blocks
      // later picks in a group that is not interruptible.
      group.fired_skeleton_anim_handle = 0;
      if (action) group.fired_skeleton_anim_handle = group.playing_skeleton_anim_handle = action->skeleton_anim_handle;
      break;
    case TRIGGER_ACTION_TYPE::dynamic_bone_controll:
      if (action) group.enable_dynamic_bone = action->flag;
      break;
    case TRIGGER_ACTION_TYPE::uv_anim: {
      if (!action || action->list.empty()) break;
      const std::vector<int32_t>& list = action->list;
      const size_t n = list.size();
      const TriggerGroup* other = names.different_from;
      if (n < 2 || !action->random) {
        // The modulo also brings back an index left by a longer list: 5 from a list of eight
        // becomes (5 + 1) % 3 = 0 in a list of three.
        group.uv_list_index = static_cast<int32_t>((group.uv_list_index + 1) % static_cast<int32_t>(n));
      } else {
        // Compares list values, not positions, with the uv_index the other group holds at this
        // moment.
        auto avoids = [&](int32_t at) { return !other || list[static_cast<size_t>(at)] != other->uv_index; };
        group.uv_list_index = Draw(random, n);
        // With two different entries, one of them taken, the first draw and eight redraws all hit
        // the taken one about once in 512 times; the walk below settles that case.
        for (int redraw = 0; redraw < kMaxRedraws && !avoids(group.uv_list_index); ++redraw)
          group.uv_list_index = Draw(random, n);
        // Still the other group's entry: the next one that differs, if any.
        for (size_t step = 1; step < n && !avoids(group.uv_list_index); ++step)
          if (avoids(static_cast<int32_t>((group.uv_list_index + step) % n)))
            group.uv_list_index = static_cast<int32_t>((group.uv_list_index + step) % n);
      }
      group.uv_index = list[static_cast<size_t>(group.uv_list_index)];
      break;
    }
    case TRIGGER_ACTION_TYPE::bs_anim: {
      std::fill(group.bs_target_weights.begin(), group.bs_target_weights.end(), 0.0f);
      if (action)
        for (size_t k = 0; k < action->list.size(); ++k) SetTarget(group, *action, k, 1.0);
      const float max_time = group.expr_transition_max_time;
      // Share of the remaining distance covered now: dt 0.025 with max_time 0.1 gives 0.25, so a
      // weight going from 0 to 1 reaches 0.25, then 0.4375. If max_time is not above dt the weight
      // jumps to its target, which also keeps a max_time of 0 out of the division.
      const float t = std::min(max_time > dt ? dt / max_time : 1.0f, 1.0f);
      for (size_t p = 0; p < group.bs_current_weights.size() && p < group.bs_target_weights.size(); ++p)
        group.bs_current_weights[p] = (1.0f - t) * group.bs_current_weights[p] + t * group.bs_target_weights[p];
      break;
    }
    case TRIGGER_ACTION_TYPE::bs_anim_by_skeleton_rotation: {
      std::fill(group.bs_target_weights.begin(), group.bs_target_weights.end(), 0.0f);
      if (action) {
        glm::vec3 delta(0.0f);
        // The first skeleton_rotation event of the trigger drives the weights; without one both
        // angles stay 0.
        for (const TriggerEvent* event : trigger->events)
          if (event->type == TRIGGER_EVENT_TYPE::skeleton_rotation) {
            delta = event->rotation_delta;
            break;
          }
        BoneRotationTargets(group, *action, delta);
      }
      group.bs_current_weights = group.bs_target_weights;
      break;
    }
    case TRIGGER_ACTION_TYPE::color_change: {
      if (!action || action->color_list.empty()) break;
      if (group.color_name != action->color_name) {
        group.color_name = action->color_name;
        // Makes the stepping below start at entry 0 of the new colour's list.
        group.color_list_index = -1;
      }
      const size_t n = action->color_list.size();
      group.color_list_index = n < 2 || !action->random
                                   ? static_cast<int32_t>((group.color_list_index + 1) % static_cast<int32_t>(n))
                                   : Draw(random, n);
      group.color_value = action->color_list[static_cast<size_t>(group.color_list_index)];
      break;
    }
    case TRIGGER_ACTION_TYPE::dc_hide:
      if (action) group.dc_hide = action->flag;
      break;
    default:
      break;
  }
}

bool TriggerComponent::HasFiredTrigger(TRIGGER_ACTION_TYPE action_type) const {
  bool fired = false;
  ForEachFiredGroup(action_type, [&fired](const TriggerGroup&) { fired = true; });
  return fired;
}

// Weights replace the values in expression and are not added. Rotation groups come second, so they
// win on a shared blendshape, and scale applies to them alone. Groups without a fired trigger are
// written too, which lets fading weights reach the output.
void TriggerComponent::ProcessExpresssion(std::vector<float>& expression, float scale) const {
  for (const auto type : {TRIGGER_ACTION_TYPE::bs_anim, TRIGGER_ACTION_TYPE::bs_anim_by_skeleton_rotation}) {
    const float factor = type == TRIGGER_ACTION_TYPE::bs_anim ? 1.0f : scale;
    for (const auto& group : GroupsOfType(type)) {
      if (group->bs_list.empty() || !UsableIndex(group->max_bs_index)) continue;
      if (expression.size() <= static_cast<size_t>(group->max_bs_index))
        expression.resize(static_cast<size_t>(group->max_bs_index) + 1, 0.0f);
      // The write stays in bounds only if max_bs_index is the largest entry of bs_list, as the
      // resize above goes by it.
      for (size_t p = 0; p < group->bs_list.size() && p < group->bs_current_weights.size(); ++p)
        if (UsableIndex(group->bs_list[p]))
          expression[static_cast<size_t>(group->bs_list[p])] = group->bs_current_weights[p] * factor;
    }
  }
}

// Adds to out without clearing it, so entries for other colour names survive.
void TriggerComponent::GetColorMap(ColorMap& out) const {
  ForEachFiredGroup(TRIGGER_ACTION_TYPE::color_change,
                    [&out](const TriggerGroup& g) { out[g.color_name] = g.color_value; });
}

TriggerComponent::UVIndexMap TriggerComponent::GetUVIndexMap() const {
  UVIndexMap map;
  ForEachFiredGroup(TRIGGER_ACTION_TYPE::uv_anim, [&map](const TriggerGroup& g) { map[g.dc_name] = g.uv_index; });
  return map;
}

// The first group with a fired trigger decides; out is left untouched when the result is false.
bool TriggerComponent::GetEnableDynamicBone(bool& out) const {
  for (const auto& group : GroupsOfType(TRIGGER_ACTION_TYPE::dynamic_bone_controll))
    if (group->fired_trigger_index >= 0) {
      out = group->enable_dynamic_bone;
      return true;
    }
  return false;
}

TriggerComponent::DCHideMap TriggerComponent::GetDCHideMap() const {
  DCHideMap map;
  ForEachFiredGroup(TRIGGER_ACTION_TYPE::dc_hide, [&map](const TriggerGroup& g) { map[g.dc_name] = g.dc_hide; });
  return map;
}

int32_t TriggerComponent::GetFiredSkeletonAnimationHandle() const {
  for (const auto& group : GroupsOfType(TRIGGER_ACTION_TYPE::skeleton_anim))
    if (group->fired_trigger_index >= 0 && group->fired_skeleton_anim_handle > 0)
      return group->fired_skeleton_anim_handle;
  return 0;
}

// Unlike the fired handle, this does not depend on a trigger having fired in the last update.
int32_t TriggerComponent::GetPlayingSkeletonAnimationHandle() const {
  for (const auto& group : GroupsOfType(TRIGGER_ACTION_TYPE::skeleton_anim))
    if (group->playing_skeleton_anim_handle > 0) return group->playing_skeleton_anim_handle;
  return 0;
}

}  // namespace Controller
