/*
 * Keeps a copy of each trigger component under its avatar instance and component handle, forwards
 * tracking, colour, bundle and animation inputs to those copies, and reports what they decided.
 * The Check calls deliver inputs, UpdateTriggers advances the components for one stage, and the
 * getters then read the results. The m_enable switch stops the update and blanks the results read
 * through Enabled, while the default settings remain readable. Lookups that find nothing give
 * neutral answers, not errors.
 */
#include "modules/avt_components/behaviour/trigger_system.h"

#include "modules/avt_components/controller/controller_manager.h"

namespace Controller {

// Seeded from the system's random source, so random picks cannot be replayed from one run to the
// next. The one generator is passed to every component's update.
TriggerSystem::TriggerSystem() : m_random(std::random_device{}()) {}

// Calling this again for a known instance changes nothing: try_emplace keeps the components
// already there.
void TriggerSystem::InitInstanceTriggers(int32_t instance) { m_components.try_emplace(instance); }

// Drops the instance with all its components, so pointers obtained from FindTriggerComponent for
// it are no longer valid.
void TriggerSystem::DestroyInstanceTriggers(int32_t instance) { m_components.erase(instance); }

void TriggerSystem::AddComponentTriggers(int32_t instance, int32_t handle, const TriggerComponent& component) {
  if (component.m_groups.empty()) return;
  // The instance entry is created if it does not exist yet. A component already under this handle
  // is overwritten, run-time state included, by the copy.
  m_components[instance].insert_or_assign(handle, component);
}

// The instance entry stays even when its last component goes; an unknown instance or handle is
// ignored.
void TriggerSystem::DeleteComponentTriggers(int32_t instance, int32_t handle) {
  if (Components* components = ComponentsOf(instance)) components->erase(handle);
}

// Uses find because operator[] would add an empty instance on every query for an unknown id.
TriggerSystem::Components* TriggerSystem::ComponentsOf(int32_t instance) {
  const auto it = m_components.find(instance);
  return it == m_components.end() ? nullptr : &it->second;
}

// Does not look at m_enable; callers that must respect the switch go through Enabled or test it
// themselves.
TriggerComponent* TriggerSystem::FindTriggerComponent(int32_t instance, int32_t handle) {
  Components* components = ComponentsOf(instance);
  if (!components) return nullptr;
  const auto it = components->find(handle);
  return it == components->end() ? nullptr : &it->second;
}

const TriggerComponent* TriggerSystem::FindTriggerComponent(int32_t instance, int32_t handle) const {
  // Casting const away lets both overloads share one lookup. This relies on the non-const version
  // not modifying the maps, so keep it free of insertions.
  return const_cast<TriggerSystem*>(this)->FindTriggerComponent(instance, handle);
}

// Switched off and not found both give nullptr, so the getters below need a single test to fall
// back to false, 0 or an empty map.
const TriggerComponent* TriggerSystem::Enabled(int32_t instance, int32_t handle) const {
  return m_enable ? FindTriggerComponent(instance, handle) : nullptr;
}

void TriggerSystem::CheckFaceProcessorEvents(int32_t instance, const std::vector<float>& expression,
                                             const glm::vec4& rotation, const glm::vec4& eyes_rotation) {
  ForEachComponentOf(instance, [&](TriggerComponent& c) { c.CheckFaceProcessorEvents(expression, rotation, eyes_rotation); });
}

void TriggerSystem::CheckColorEvents(int32_t instance, const std::string& color_name, const glm::vec3& color) {
  ForEachComponentOf(instance, [&](TriggerComponent& c) { c.CheckColorEvents(color_name, color); });
}

void TriggerSystem::CheckBundleEvents(int32_t instance, const std::vector<std::string>& bundle_names) {
  ForEachComponentOf(instance, [&](TriggerComponent& c) { c.CheckBundleEvents(bundle_names); });
}

void TriggerSystem::CheckExprAnimEvents(int32_t instance, const std::vector<float>& expression) {
  ForEachComponentOf(instance, [&](TriggerComponent& c) { c.CheckExprAnimEvents(expression); });
}

void TriggerSystem::CheckSkeletonRotationEvents(int32_t instance, const RotationMap& rotations) {
  ForEachComponentOf(instance, [&](TriggerComponent& c) { c.CheckSkeletonRotationEvents(rotations); });
}

// Addresses a single component, since the progress concerns one animation handle of that
// component. The switch is tested here because FindTriggerComponent ignores it.
void TriggerSystem::CheckSkeletonAnimEvents(int32_t instance, int32_t handle, int32_t animation_handle,
                                            float progress) {
  if (!m_enable) return;
  if (TriggerComponent* component = FindTriggerComponent(instance, handle))
    component->CheckSkeletonAnimEvents(animation_handle, progress);
}

// Tells what the component contains, so the answer is the same while triggers are switched off;
// HasFiredTrigger is the one that turns false then.
bool TriggerSystem::HasTrigger(int32_t instance, int32_t handle, TRIGGER_ACTION_TYPE action_type) const {
  const TriggerComponent* component = FindTriggerComponent(instance, handle);
  return component && component->HasTrigger(action_type);
}

bool TriggerSystem::HasFiredTrigger(int32_t instance, int32_t handle, TRIGGER_ACTION_TYPE action_type) const {
  const TriggerComponent* component = Enabled(instance, handle);
  return component && component->HasFiredTrigger(action_type);
}

// Edits the caller's expression weights in place; without an enabled component they are left
// untouched.
void TriggerSystem::ProcessExpresssion(int32_t instance, int32_t handle, float scale,
                                       std::vector<float>& expression) const {
  if (const TriggerComponent* component = Enabled(instance, handle)) component->ProcessExpresssion(expression, scale);
}

// An empty result does not include the defaults; those come separately from GetDefaultUVIndexMap.
TriggerSystem::UVIndexMap TriggerSystem::GetUVIndexMap(int32_t instance, int32_t handle) const {
  const TriggerComponent* component = Enabled(instance, handle);
  return component ? component->GetUVIndexMap() : UVIndexMap();
}

TriggerSystem::DCHideMap TriggerSystem::GetDCHideMap(int32_t instance, int32_t handle) const {
  const TriggerComponent* component = Enabled(instance, handle);
  return component ? component->GetDCHideMap() : DCHideMap();
}

// With no enabled component the result is false and out is not written, so use out only after a
// true result.
bool TriggerSystem::GetEnableDynamicBone(int32_t instance, int32_t handle, bool& out) const {
  const TriggerComponent* component = Enabled(instance, handle);
  return component && component->GetEnableDynamicBone(out);
}

int32_t TriggerSystem::GetFiredSkeletonAnimationHandle(int32_t instance, int32_t handle) const {
  const TriggerComponent* component = Enabled(instance, handle);
  return component ? component->GetFiredSkeletonAnimationHandle() : 0;
}

int32_t TriggerSystem::GetPlayingSkeletonAnimationHandle(int32_t instance, int32_t handle) const {
  const TriggerComponent* component = Enabled(instance, handle);
  return component ? component->GetPlayingSkeletonAnimationHandle() : 0;
}

// Answers even while triggers are switched off, unlike the fired and playing handles above.
std::vector<int32_t> TriggerSystem::GetSkeletonAnimationHandle(int32_t instance, int32_t handle) const {
  const TriggerComponent* component = FindTriggerComponent(instance, handle);
  return component ? component->GetSkeletonAnimationHandle() : std::vector<int32_t>();
}

// An unknown component counts as enabled, the same default as in TriggerPreProcessor.
bool TriggerSystem::GetDefaultEnableDynamicBone(int32_t instance, int32_t handle) const {
  const TriggerComponent* component = FindTriggerComponent(instance, handle);
  return component ? component->GetDefaultEnableDynamicBone() : true;
}

TriggerSystem::ColorMap TriggerSystem::GetDefaultColorMap(int32_t instance, int32_t handle) const {
  ColorMap map;
  if (const TriggerComponent* component = FindTriggerComponent(instance, handle)) component->GetDefaultColorMap(map);
  return map;
}

TriggerSystem::UVIndexMap TriggerSystem::GetDefaultUVIndexMap(int32_t instance, int32_t handle) const {
  UVIndexMap map;
  if (const TriggerComponent* component = FindTriggerComponent(instance, handle)) component->GetDefaultUVIndexMap(map);
  return map;
}

// Colours are collected for the whole instance, not per handle. If two fired groups name the same
// colour, the one visited later replaces the earlier value.
TriggerSystem::ColorMap TriggerSystem::GetColorMap(int32_t instance) const {
  ColorMap map;
  ForEachFiredGroup(instance, TRIGGER_ACTION_TYPE::color_change,
                    [&map](const TriggerGroup& g) { map[g.color_name] = g.color_value; });
  return map;
}

// Merges the names from all components of the instance; the set removes duplicates. It is empty
// while triggers are switched off.
std::set<std::string> TriggerSystem::GetSkeletonRotationEventNameMap(int32_t instance) const {
  std::set<std::string> names;
  if (!m_enable) return names;
  if (const auto it = m_components.find(instance); it != m_components.end())
    for (const auto& [handle, component] : it->second) component.GetSkeletonRotationEventNameMap(names);
  return names;
}

// Advances every instance, but only for the given stage, so the passes before and after the
// skeleton update need a call each.
void TriggerSystem::UpdateTriggers(TRIGGER_EVENT_STAGE_LEVEL stage, float dt) {
  if (!m_enable) return;
  TriggerCallback callback;
  // With no callback registered the controller manager is not consulted, and components receive a
  // default-made callback.
  if (m_callback != 0) {
    callback.id = m_callback;
    callback.handle = static_cast<int>(ControllerManager::GetInstance().m_controller_handle);
  }
  // Both loops hold iterators into the maps, so nothing reached from a component's update may
  // remove the instance or component being visited.
  for (auto& [instance, components] : m_components)
    for (auto& [handle, component] : components) component.UpdateTriggers(stage, dt, callback, m_random);
}

}  // namespace Controller
