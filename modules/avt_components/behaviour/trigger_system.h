// A scene's trigger registry: the trigger components its instances' mesh bundles registered, each
// a copy of its own, by instance entity and mesh bundle handle, and the global tables every
// trigger file may name. It forwards each frame's tests to the right components, runs their
// updates and merges their results; a switch turns the whole mechanism off, and activations go to
// the host callback. Runs on the avatar frame's thread; takes no lock.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/behaviour/trigger_component.h"
#include "modules/avt_components/behaviour/trigger_records.h"

namespace Controller {

class TriggerSystem {
 public:
  using ColorMap = TriggerComponent::ColorMap;
  using UVIndexMap = TriggerComponent::UVIndexMap;
  using DCHideMap = TriggerComponent::DCHideMap;
  using RotationMap = TriggerComponent::RotationMap;

  // Random picks start from a seed of std::random_device.
  TriggerSystem();

  // Events and actions every mesh package's trigger file may name without defining. They start
  // empty and nothing fills them.
  std::unordered_map<std::string, TriggerEvent> m_global_events;
  std::unordered_map<std::string, TriggerAction> m_global_actions;
  // Off: no test, update or gated query changes or answers anything.
  bool m_enable = true;

  // ---- Registration (whatever the switch) ----
  void InitInstanceTriggers(int32_t instance);
  void DestroyInstanceTriggers(int32_t instance);
  // A component without groups registers nothing; otherwise a copy of it replaces what the pair
  // held.
  void AddComponentTriggers(int32_t instance, int32_t handle, const TriggerComponent& component);
  void DeleteComponentTriggers(int32_t instance, int32_t handle);
  // A host callback id of kelo::NativeCallbacks; 0 for none.
  void SetCallBackFunc(uint64_t callback_id) { m_callback = callback_id; }
  uint64_t GetCallBackFunc() const { return m_callback; }
  TriggerComponent* FindTriggerComponent(int32_t instance, int32_t handle);
  const TriggerComponent* FindTriggerComponent(int32_t instance, int32_t handle) const;
  // Tests set the random picks' sequence.
  void SeedRandom(uint32_t seed) { m_random.seed(seed); }

  // ---- Tests on every component of the instance ----
  void CheckFaceProcessorEvents(int32_t instance, const std::vector<float>& expression, const glm::vec4& rotation,
                                const glm::vec4& eyes_rotation);
  void CheckColorEvents(int32_t instance, const std::string& color_name, const glm::vec3& color);
  void CheckBundleEvents(int32_t instance, const std::vector<std::string>& bundle_names);
  void CheckExprAnimEvents(int32_t instance, const std::vector<float>& expression);
  void CheckSkeletonRotationEvents(int32_t instance, const RotationMap& rotations);

  // ---- One component, found by (instance, handle) ----
  void CheckSkeletonAnimEvents(int32_t instance, int32_t handle, int32_t animation_handle, float progress);
  bool HasTrigger(int32_t instance, int32_t handle, TRIGGER_ACTION_TYPE action_type) const;
  bool HasFiredTrigger(int32_t instance, int32_t handle, TRIGGER_ACTION_TYPE action_type) const;
  void ProcessExpresssion(int32_t instance, int32_t handle, float scale, std::vector<float>& expression) const;
  UVIndexMap GetUVIndexMap(int32_t instance, int32_t handle) const;
  DCHideMap GetDCHideMap(int32_t instance, int32_t handle) const;
  bool GetEnableDynamicBone(int32_t instance, int32_t handle, bool& out) const;
  int32_t GetFiredSkeletonAnimationHandle(int32_t instance, int32_t handle) const;
  int32_t GetPlayingSkeletonAnimationHandle(int32_t instance, int32_t handle) const;
  std::vector<int32_t> GetSkeletonAnimationHandle(int32_t instance, int32_t handle) const;
  bool GetDefaultEnableDynamicBone(int32_t instance, int32_t handle) const;
  ColorMap GetDefaultColorMap(int32_t instance, int32_t handle) const;
  UVIndexMap GetDefaultUVIndexMap(int32_t instance, int32_t handle) const;

  // ---- Merged over the instance's components ----
  ColorMap GetColorMap(int32_t instance) const;
  std::set<std::string> GetSkeletonRotationEventNameMap(int32_t instance) const;

  // The activated groups of the type, of one component or of all the instance's components, for
  // callers that apply them without building the merged maps; nothing while off.
  template <class Use>
  void ForEachFiredGroup(int32_t instance, int32_t handle, TRIGGER_ACTION_TYPE type, Use&& use) const {
    if (const TriggerComponent* component = Enabled(instance, handle)) component->ForEachFiredGroup(type, use);
  }
  template <class Use>
  void ForEachFiredGroup(int32_t instance, TRIGGER_ACTION_TYPE type, Use&& use) const {
    if (!m_enable) return;
    if (const auto it = m_components.find(instance); it != m_components.end())
      for (const auto& entry : it->second) entry.second.ForEachFiredGroup(type, use);
  }

  // Every component of every instance, in registration-key order. Activations are reported with
  // the controller item's handle.
  void UpdateTriggers(TRIGGER_EVENT_STAGE_LEVEL stage, float dt);

 private:
  using Components = std::map<int32_t, TriggerComponent>;  // by mesh bundle handle

  Components* ComponentsOf(int32_t instance);
  // The per-instance tests: every component of the instance, nothing while off.
  template <class Test>
  void ForEachComponentOf(int32_t instance, Test&& test) {
    if (!m_enable) return;
    if (Components* components = ComponentsOf(instance))
      for (auto& entry : *components) test(entry.second);
  }
  // Null while the switch is off, as the gated operations need.
  const TriggerComponent* Enabled(int32_t instance, int32_t handle) const;

  std::map<int32_t, Components> m_components;  // by instance entity
  uint64_t m_callback = 0;
  std::mt19937 m_random;
};

}  // namespace Controller
