// Bundles taken off the avatar controller: off one target (OnUnbind), or off every scene and
// instance before the bundle's item is destroyed (OnUnbindAll).
#include <algorithm>
#include <exception>

#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "modules/avt_components/controller/bundle_info.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/portal_particle.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Takes a scene-level bundle out of the scene's holders; a particle effect only when this
// bundle made it.
void UnbindSceneBundle(const std::shared_ptr<SceneParams>& scene, int handle, BundleTemplateType type) {
  switch (type) {
    case BundleTemplateType::Camera: {
      // A camera bundle this scene does not hold returns early, so the dirty flag is raised only
      // by a real removal.
      const auto it = scene->camera_components.find(handle);
      if (it == scene->camera_components.end()) return;
      // The mixer is detached first because the call uses the map's element, which the erase
      // destroys.
      UnbindCameraFromMixer(it->second, scene);
      scene->camera_components.erase(it);
      scene->camera_dirty = true;
      return;
    }
    case BundleTemplateType::Light:
      scene->light_system.RemoveLightBundle(handle);
      return;
    case BundleTemplateType::Background:
    case BundleTemplateType::Sprite9:
      // Both types share one map, and erasing a handle it does not hold changes nothing.
      scene->sprite_components.erase(handle);
      return;
    case BundleTemplateType::Data:
      return;
    case BundleTemplateType::FlowerParticle:
      // The stored handle names the bundle that made the effect. If bundle 7 made it, unbinding
      // bundle 9 returns here and the effect stays.
      if (scene->flower_particle_bundle != handle) return;
      scene->flower_particle.reset();
      // 0 marks that no bundle owns an effect.
      scene->flower_particle_bundle = 0;
      return;
    case BundleTemplateType::PortalParticle:
      if (scene->portal_particle_bundle != handle) return;
      scene->portal_particle.reset();
      scene->portal_particle_bundle = 0;
      return;
    default: {
      // Types without a holder of their own are kept as bare handles in a list; one that is not
      // listed is passed over.
      auto& items = scene->bundle_handles;
      const auto it = std::find(items.begin(), items.end(), handle);
      if (it != items.end()) items.erase(it);
      return;
    }
  }
}

}  // namespace

// The cast picks the one-argument overload below, which OnTarget is given to run for the chosen
// target.
int ControllerManager::OnUnbind(unsigned int handle, bool instance, DukValue& item) {
  return OnTarget(handle, instance, item,
                  static_cast<int (ControllerManager::*)(DukValue&)>(&ControllerManager::OnUnbind));
}

// Works on the current scene, which must be set because it is dereferenced without a test.
// Instance-level bundles go on to UnbindInstanceComponent and the rest leave the scene directly.
// An exception is logged and becomes 0, so it does not reach the caller.
int ControllerManager::OnUnbind(DukValue& item) {
  try {
    std::string name;
    int handle = 0;
    if (!BundleIdentity(item, "OnUnbind", true, name, handle)) return 0;
    const BundleTemplateType type = GetBundleTemplateType(name);
    if (IsInstanceLevel(type)) return UnbindInstanceComponent(item, name, handle, type);
    UnbindSceneBundle(m_current_scene, handle, type);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::OnUnbind: item(handle = {}, name = {}). [current_scene_id = {}]", handle,
          name, m_current_scene->handle);
    return 1;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "OnUnbind", e.what());
    return 0;
  }
}

// The item's UUID is the key that links the script object to its component in allComponentList.
// Without the property, a registry entry, a component or a current instance, nothing is changed
// and the answer is 0.
int ControllerManager::UnbindInstanceComponent(DukValue& item, const std::string& name, int handle,
                                               BundleTemplateType type) {
  // A copy of the shared pointer keeps this scene alive and the same throughout, even if the
  // current scene is changed meanwhile.
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  const uint32_t current = scene->handle;
  if (!kelo::ScriptHasOwnProperty(item, "UUID")) {
    KLOGW(LOG_MODULE_AVT,
          "ControllerManager::OnUnbind: item(handle = {}, name = {}) has not been binded!!! [current_scene_id = {}]",
          handle, name, current);
    return 0;
  }
  auto& registry = m_global_params->allComponentList;
  const auto it = registry.find(kelo::ScriptGetOwnInt(item, "UUID"));
  if (it == registry.end()) {
    KLOGW(LOG_MODULE_AVT,
          "ControllerManager::OnUnbind: item(handle = {}, name = {}) has not been binded or has been unBinded!!! "
          "[current_scene_id = {}]",
          handle, name, current);
    return 0;
  }
  // Held by value because the registry entry may be erased below, while the component is still
  // needed for the log and for the mesh defaults.
  const std::shared_ptr<Component> component = it->second;
  Instance* instance = scene->instance_current.get();
  if (!component || !instance) {
    KLOGW(LOG_MODULE_AVT,
          "ControllerManager::OnUnbind: item(handle = {}, name = {}) has no component or no current instance. "
          "[current_scene_id = {}]",
          handle, name, current);
    return 0;
  }
  // A component that is not on this instance counts as already unbound: the answer is 1 and
  // nothing changes.
  if (!component->IsRegistered(instance, scene)) return 1;
  instance->UnbindComponent(component, scene, m_global_params);
  // One component can be registered in several places. Bound to two instances, it keeps its
  // registry entry and UUID after the first unbind, so that the second can still find it; only the
  // last one erases both.
  if (!component->IsNotRegistered()) {
    KLOGI(LOG_MODULE_AVT,
          "ControllerManager::OnUnbind: item(handle = {}, name = {}, resource_name = {}) from instance(entity_id = "
          "{}). [current_scene_id = {}]",
          handle, name, component->m_resource_name, instance->entity.getId(), current);
  } else {
    // The key is read from the item, so the entry must go before the UUID is set to 0.
    registry.erase(kelo::ScriptGetOwnInt(item, "UUID"));
    kelo::ScriptSetInt(item, "UUID", 0);
    KLOGI(LOG_MODULE_AVT,
          "ControllerManager::OnUnbind: item(handle = {}, name = {}, resource_name = {}) from instance(entity_id = "
          "{}), and delete item ref from allComponentList. [current_scene_id = {}]",
          handle, name, component->m_resource_name, instance->entity.getId(), current);
  }
  // The mesh's animations and background leave this instance even when the component stays
  // registered elsewhere.
  if (type == BundleTemplateType::Default)
    if (auto* mesh = dynamic_cast<MeshComponent*>(component.get())) UnbindMeshDefaults(*mesh, scene, *instance);
  KLOGI(LOG_MODULE_AVT,
        "ControllerManager::OnUnbind: instance entity_id = {}, mesh component size = {}. [current_scene_id = {}]",
        instance->entity.getId(), instance->mesh_objects.size(), current);
  return 1;
}

// Returns false without a controller, for an item whose bundle information cannot be read, for an
// instance-level item with no registered component, and after an exception.
bool ControllerManager::OnUnbindAll(DukValue& item, bool warn_bound) {
  if (m_controller_handle == 0) return false;
  try {
    std::string name;
    int handle = 0;
    BundleTemplateType type = BundleTemplateType::Unknown;
    if (!QueryBundleInfo(item, name, handle, type)) return false;
    if (!IsInstanceLevel(type)) {
      // Each scene is tried, and the answer is true whether or not one of them held the bundle.
      for (const auto& [scene_handle, scene] : m_scenes)
        if (scene) UnbindSceneBundle(scene, handle, type);
      return true;
    }
    auto& registry = m_global_params->allComponentList;
    // Both unbind paths write 0 once a component has left the registry, so 0 is treated as absent
    // without a lookup.
    const int uuid = kelo::ScriptGetOwnInt(item, "UUID");
    const auto it = uuid == 0 ? registry.end() : registry.find(uuid);
    if (it == registry.end()) {
      KLOGW(LOG_MODULE_AVT, "{}: bundle( handle = {}, name = {} ), no find in allComponentList", "OnUnbindAll", handle,
            name);
      return false;
    }
    if (!it->second) {
      KLOGW(LOG_MODULE_AVT, "{}: component( handle = {}, name = {} ) in allComponentList is nullptr", "OnUnbindAll",
            handle, name);
      return false;
    }
    // The copy must come before the erase, which invalidates the iterator and may drop the
    // registry's last reference.
    const std::shared_ptr<Component> component = it->second;
    // The link is cut before the instances are visited, so an exception part way through still
    // leaves the item unregistered.
    kelo::ScriptSetInt(item, "UUID", 0);
    registry.erase(it);
    // The raw pointer stays valid through the loops because the shared pointer above owns the
    // object.
    auto* mesh = type == BundleTemplateType::Default ? dynamic_cast<MeshComponent*>(component.get()) : nullptr;
    for (const auto& [scene_handle, scene] : m_scenes) {
      if (!scene) continue;
      for (const auto& [entity, instance] : scene->instances) {
        if (!instance || !component->IsRegistered(instance.get(), scene)) continue;
        instance->UnbindComponent(component, scene, m_global_params);
        // The flag controls only the warning; the unbinding itself happens either way.
        if (warn_bound)
          KLOGW(LOG_MODULE_AVT,
                "{}: please unbind first before destroy, for bundle( handle = {}, name = {}, resource_name = {} ) "
                "from instance( entity_id = {} ), scene( id = {} )",
                "OnUnbindAll", handle, name, component->m_resource_name, entity, scene_handle);
        if (mesh) UnbindMeshDefaults(*mesh, scene, *instance);
      }
    }
    return true;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "OnUnbindAll", e.what());
    return false;
  }
}

// Removes what a mesh brought to one instance beyond itself: the animations filed under its UUID,
// its trigger animations, and the background and foreground.
void ControllerManager::UnbindMeshDefaults(MeshComponent& mesh, const std::shared_ptr<SceneParams>& scene,
                                           Instance& instance) {
  const auto children = instance.animation_components.find(mesh.m_uuid);
  if (children != instance.animation_components.end()) {
    for (const auto& animation : children->second)
      instance.UnbindComponent(AnimationAsComponent(animation), scene, m_global_params);
    // Only the list is emptied; the key stays in the map.
    children->second.clear();
  }
  // The mesh's own list is left intact, because OnUnbindAll passes the same mesh for each instance
  // it was on.
  for (const auto& animation : mesh.m_trigger_animations)
    instance.UnbindComponent(AnimationAsComponent(animation), scene, m_global_params);
  if (mesh.m_has_background) {
    instance.has_background = false;
    instance.background_component.reset();
    instance.foreground_component.reset();
  }
}

}  // namespace Controller
