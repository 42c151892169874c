// The scene's side of its triggers: the trigger system's life and switches, the registration of
// each bound mesh object's trigger component with its defaults, and the two stages of every
// frame that feed the instances' inputs to the triggers and apply what fired.
#include <algorithm>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr const char* kDispatch = "CheckTriggerEventsAndUpdateTriggers";
constexpr auto kNormal = ANIMATION_LAYER_TYPE::Normal;
constexpr auto kSkeletonAnim = TRIGGER_ACTION_TYPE::skeleton_anim;

// The mesh package's own animation with that component UUID (its trigger animations first).
bool PackageHasAnimation(const MeshComponentObject& object, int32_t uuid) {
  const MeshComponent* mesh = object.m_mesh_component;
  if (!mesh) return false;
  // Null entries in the animation lists never match, so the search needs no separate check for
  // them.
  const auto has = [uuid](const std::shared_ptr<AnimationComponent>& a) { return a && a->m_uuid == uuid; };
  return std::any_of(mesh->m_trigger_animations.begin(), mesh->m_trigger_animations.end(), has) ||
         std::any_of(mesh->m_animations.begin(), mesh->m_animations.end(), has);
}

// Read in place: the frame copies no name.
const std::string& ResourceNameOf(const MeshComponentObject* object) {
  // A function-local static gives the null case something to return by reference that outlives the
  // call.
  static const std::string& kNone = kelo::KeptText("");
  return object && object->m_mesh_component ? object->m_mesh_component->m_resource_name : kNone;
}

float Weight(bool enable) { return enable ? 1.0f : 0.0f; }

}  // namespace

// A repeated call keeps the existing system and with it the triggers already registered there.
void SceneParams::CreateTriggerSystem() {
  if (trigger_system) return;
  trigger_system = std::make_shared<TriggerSystem>();
  KLOGI(LOG_MODULE_AVT, "{}: called", "CreateTriggerSystem");
}

// Afterwards the other methods here find no system, so they skip their trigger work or return
// empty maps until one is created again.
void SceneParams::DestroyTriggerSystem() {
  trigger_system.reset();
  KLOGI(LOG_MODULE_AVT, "{}: called", "DestroyTriggerSystem");
}

// The caller gets a copy, so changing the returned map does not reach the trigger system.
std::unordered_map<std::string, TriggerEvent> SceneParams::GetGlobalTriggerEvents() const {
  return trigger_system ? trigger_system->m_global_events : std::unordered_map<std::string, TriggerEvent>();
}

std::unordered_map<std::string, TriggerAction> SceneParams::GetGlobalTriggerActions() const {
  return trigger_system ? trigger_system->m_global_actions : std::unordered_map<std::string, TriggerAction>();
}

// Without a system the call has no effect, and the wish is not remembered for one created later.
void SceneParams::EnableTriggerSystem(bool enable) {
  if (trigger_system) trigger_system->m_enable = enable;
}

// Stores the switch for animations that fire later, which the before_skeleton stage weights by it,
// and reweights at once the animations the system already reports for each object. Without a
// trigger system the stored switch stays as it was.
void SceneParams::EnableTriggerSkeletonAnimation(bool enable) {
  if (!trigger_system) return;
  enable_trigger_skeleton_animation = enable;
  for (const auto& [entity, instance] : instances) {
    if (!instance || !instance->state || !instance->state->animator) continue;
    AnimatorComponent& animator = *instance->state->animator;
    for (const std::shared_ptr<MeshComponentObject>& object : instance->mesh_objects) {
      if (!object) continue;
      for (const int32_t handle : trigger_system->GetSkeletonAnimationHandle(static_cast<int32_t>(entity),
                                                                             object->GetHandle())) {
        // Handles of 0 or below stand for no animation and are passed over without an error.
        if (handle <= 0) continue;
        // The handle is looked up in this object's own package first, so a layer weight is set
        // only for an animation the mesh really carries.
        if (PackageHasAnimation(*object, handle)) animator.SetAnimationLayerWeight(handle, kNormal, Weight(enable));
        else KLOGE(LOG_MODULE_AVT, "{}: find no skeletion animation!!!", "EnableTriggerSkeletonAnimation");
      }
    }
  }
}

void SceneParams::SetCallBackFunc(uint64_t callback_id) {
  trigger_callback_id = callback_id;
  if (trigger_system) trigger_system->SetCallBackFunc(callback_id);
}

void SceneParams::DestroyInstanceTriggers(int32_t entity) {
  if (trigger_system) trigger_system->DestroyInstanceTriggers(entity);
}

// Registers the object's triggers and then puts the defaults they carry into effect: the dynamic
// bone control, colours and UV frames. An empty group list registers nothing and leaves the object
// as it is.
void SceneParams::AddComponentTriggers(Instance* instance, MeshComponentObject* object,
                                       const TriggerComponent& triggers, std::shared_ptr<ControllerGlobalParams>) {
  if (!instance || !object || !trigger_system || triggers.m_groups.empty()) return;
  const auto entity = static_cast<int32_t>(instance->entity.getId());
  const int32_t handle = object->GetHandle();
  // Registration has to come first, because the defaults below are read back from the system under
  // the same entity and handle.
  trigger_system->AddComponentTriggers(entity, handle, triggers);
  Instance::State& state = *instance->state;
  if (object->m_enable_dynamic_bone && state.animator)
    state.animator->SetDynamicBoneControl(static_cast<uint32_t>(entity), handle, DYNAMIC_BONE_CONTROL_TYPE::Trigger,
                                          trigger_system->GetDefaultEnableDynamicBone(entity, handle));
  // Default colours take the same path as fired ones in the after_skeleton stage: the name is
  // bound, then SetColor works with the scene's palettes and remap switch.
  for (auto& [name, values] : trigger_system->GetDefaultColorMap(entity, handle)) {
    ControllerManager::GetInstance().BindColorSetterTo(name);
    instance->SetColor(color_palettes, color_change_items, enable_remap_skin_color, name, values);
  }
  // Only the names with a default are overwritten; other UV frame ids of the object stay.
  for (const auto& [name, index] : trigger_system->GetDefaultUVIndexMap(entity, handle))
    object->m_uv_frame_ids[name] = index;
}

// Only the system's registration is dropped here; colours, UV frames and bone control applied
// earlier are not put back by this method.
void SceneParams::DeleteComponentTriggers(Instance* instance, MeshComponentObject* object) {
  if (!instance || !object || !trigger_system) return;
  trigger_system->DeleteComponentTriggers(static_cast<int32_t>(instance->entity.getId()), object->GetHandle());
}

// The system gets the caller's vector by reference, so results land in place; without a system the
// weights stay untouched.
void SceneParams::ProcessExpresssionByTrigger(int32_t entity, int32_t handle, float scale,
                                              std::vector<float>& expression) const {
  if (trigger_system) trigger_system->ProcessExpresssion(entity, handle, scale, expression);
}

// Runs once per stage, and both stages have the same shape: feed the inputs of all drawn
// instances, call UpdateTriggers once, then apply what fired. The before_skeleton stage starts
// animations and sets bone control ahead of the skeleton; the after_skeleton stage reads progress,
// weights and bone rotations that exist only after it, then applies colours, UV frames and draw
// call visibility. The map's key serves as the entity id throughout.
void SceneParams::CheckTriggerEventsAndUpdateTriggers(const std::map<int, std::shared_ptr<Instance>>& instances_drawn,
                                                      TRIGGER_EVENT_STAGE_LEVEL stage, double elapsed) {
  if (!trigger_system) return;
  TriggerSystem& triggers = *trigger_system;
  const auto dt = static_cast<float>(elapsed);
  if (stage == TRIGGER_EVENT_STAGE_LEVEL::before_skeleton) {
    // Inputs and results are handled in separate loops because UpdateTriggers covers the whole
    // system: applying inside this loop would use results from before the update.
    for (const auto& [id, instance] : instances_drawn) {
      if (!instance || !instance->state) continue;
      const Instance::State& state = *instance->state;
      triggers.CheckFaceProcessorEvents(id, state.tracked_expression, state.face_rotation, state.eye_rotation);
      // The stored colour is scaled by 255 for the check, so a component of 0.5 is passed as
      // 127.5.
      for (const auto& [name, item] : state.color_change_items)
        triggers.CheckColorEvents(id, name, item.rgb * 255.0f);
      // The name buffer is a scene member shared by all instances. Resizing it to this instance's
      // object count drops leftovers: after an instance with five objects, one with three passes
      // exactly three names. Entry i belongs to mesh object i, and a null object still fills its
      // place.
      trigger_bundle_names.resize(instance->mesh_objects.size());
      for (size_t i = 0; i < instance->mesh_objects.size(); ++i)
        trigger_bundle_names[i] = ResourceNameOf(instance->mesh_objects[i].get());
      triggers.CheckBundleEvents(id, trigger_bundle_names);
    }
    triggers.UpdateTriggers(stage, dt);
    for (const auto& [id, instance] : instances_drawn) {
      if (!instance || !instance->state) continue;
      const std::shared_ptr<AnimatorComponent>& animator = instance->state->animator;
      for (const std::shared_ptr<MeshComponentObject>& object : instance->mesh_objects) {
        if (!object) continue;
        const int32_t handle = object->GetHandle();
        if (triggers.HasTrigger(id, handle, kSkeletonAnim)) {
          // A value of 0 or below means nothing fired for this object, which is the ordinary case
          // and is not logged.
          const int32_t fired = triggers.GetFiredSkeletonAnimationHandle(id, handle);
          if (fired > 0 && !PackageHasAnimation(*object, fired)) {
            KLOGE(LOG_MODULE_AVT, "{}: find no fired skeletion animation!!!", kDispatch);
          } else if (fired > 0 && animator) {
            // With the switch off the animation is still started, but at weight 0;
            // EnableTriggerSkeletonAnimation can raise it to 1 later.
            animator->SetAnimationLayerWeight(fired, kNormal, Weight(enable_trigger_skeleton_animation));
            animator->ResetAnimator();
            animator->PlayAnimation(fired, kNormal, false);
            animator->SetAnimationLayerTransitionTime(kNormal, 0.0f);
            KLOGI(LOG_MODULE_AVT, "{}: play trigger skeleton animation", kDispatch);
          }
        }
        bool enable = true;
        // The return value tells whether the triggers have a say for this object. When it is
        // false, enable is ignored and the bone control keeps its last setting.
        if (object->m_enable_dynamic_bone && animator && triggers.GetEnableDynamicBone(id, handle, enable))
          animator->SetDynamicBoneControl(static_cast<uint32_t>(id), handle, DYNAMIC_BONE_CONTROL_TYPE::Trigger,
                                          enable);
      }
    }
    return;
  }
  // A stage other than the two handled here does nothing.
  if (stage != TRIGGER_EVENT_STAGE_LEVEL::after_skeleton) return;

  for (const auto& [id, instance] : instances_drawn) {
    if (!instance || !instance->state) continue;
    const Instance::State& state = *instance->state;
    const std::shared_ptr<AnimatorComponent>& animator = state.animator;
    for (const std::shared_ptr<MeshComponentObject>& object : instance->mesh_objects) {
      if (!object) continue;
      const int32_t handle = object->GetHandle();
      // Objects without a skeleton animation trigger are skipped, so the animator is not asked for
      // progress nobody uses.
      if (!triggers.HasTrigger(id, handle, kSkeletonAnim)) continue;
      const int32_t playing = triggers.GetPlayingSkeletonAnimationHandle(id, handle);
      // Progress stays 0 when nothing plays, the package lacks the animation or there is no
      // animator; the check below still runs in these cases.
      float progress = 0.0f;
      if (playing > 0) {
        if (PackageHasAnimation(*object, playing))
          progress = animator ? animator->GetAnimationProgress(playing, kNormal) : 0.0f;
        else
          KLOGE(LOG_MODULE_AVT, "{}: find no playing skeletion animation {}!!!", kDispatch, playing);
      }
      triggers.CheckSkeletonAnimEvents(id, handle, playing, progress);
    }
    // The frame's final blendshape weights.
    triggers.CheckExprAnimEvents(id, state.expr_params.weights);
    // The system names the bones its events watch, so only those are read from the skeleton.
    const std::set<std::string> bones = triggers.GetSkeletonRotationEventNameMap(id);
    TriggerSystem::RotationMap rotations;
    if (animator)
      for (const std::string& bone : bones) {
        glm::vec4 rotation(0.0f);
        // A bone the skeleton cannot supply is left out of the map, so the all-zero start value is
        // never passed as a rotation. Without an animator the check gets an empty map.
        if (animator->GetBoneLocalRotationFromSkeletonTree(bone, &rotation[0])) rotations.emplace(bone, rotation);
      }
    triggers.CheckSkeletonRotationEvents(id, rotations);
  }
  // This must follow the whole loop above, so that the groups visited below reflect this frame's
  // inputs for every instance.
  triggers.UpdateTriggers(stage, dt);
  for (const auto& [id, instance] : instances_drawn) {
    if (!instance || !instance->state) continue;
    Instance::State& state = *instance->state;
    // Fetched once per instance and used for each of its objects in the draw call update below.
    const auto items = avatar_system.FGetInstance(instance->entity);
    // Applied straight from the activated groups, a later one over an earlier: the merged
    // results without a map per frame.
    triggers.ForEachFiredGroup(id, TRIGGER_ACTION_TYPE::color_change, [&, &inst = instance](const TriggerGroup& group) {
      ControllerManager::GetInstance().BindColorSetterTo(group.color_name);
      // Copies the group's values into a member vector whose capacity is reused from one fired
      // group to the next.
      trigger_color_values.assign(group.color_value.begin(), group.color_value.end());
      // Colours from triggers are remapped as the colour setters' are.
      inst->SetColor(color_palettes, color_change_items, enable_remap_skin_color, group.color_name,
                     trigger_color_values);
      state.appearance_dirty = true;
    });
    for (const std::shared_ptr<MeshComponentObject>& object : instance->mesh_objects) {
      if (!object) continue;
      const int32_t handle = object->GetHandle();
      triggers.ForEachFiredGroup(id, handle, TRIGGER_ACTION_TYPE::uv_anim, [&](const TriggerGroup& group) {
        state.appearance_dirty = true;
        // When two fired groups name the same draw call, the later one's index stays.
        object->m_uv_frame_ids[group.dc_name] = group.uv_index;
      });
      // Called for every object, also with no flag: names absent keep theirs.
      trigger_drawcall_flags.clear();
      triggers.ForEachFiredGroup(id, handle, TRIGGER_ACTION_TYPE::dc_hide, [this](const TriggerGroup& group) {
        // The flag says enabled, the opposite of the group's field: dc_hide true stores false and
        // hides the draw call, dc_hide false shows it again.
        trigger_drawcall_flags[group.dc_name] = !group.dc_hide;
      });
      avatar_system.SetItemDrawcallEnable(items, static_cast<uint32_t>(object->GetUUID()), trigger_drawcall_flags);
    }
  }
}

}  // namespace Controller
