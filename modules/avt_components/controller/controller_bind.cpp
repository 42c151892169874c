// Bundles bound to the avatar controller. Instance-level bundles (meshes, animations, face
// details, per-instance data) become one shared component each, kept in the registry of the
// global data under the bundle handle and bound to as many instances as the bundle is bound to;
// scene-level bundles (cameras, lights, sprite layers, particles, data applied once) go to the
// scene's own holders; any other item is listed as an ordinary item of the scene.
#include <algorithm>
#include <exception>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "modules/avt_components/controller/bundle_info.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/portal_particle.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The step's result; when it throws, the item's "UUID" reads 0 again, so no later binding takes
// the bundle for one already made.
template <typename Step>
auto ResettingUUIDOnThrow(DukValue& item, Step step) -> decltype(step()) {
  // The bare throw passes the same exception on: OnBind logs those derived from std::exception and
  // answers 0, while others leave it.
  try {
    return step();
  } catch (...) {
    kelo::ScriptSetInt(item, "UUID", 0);
    throw;
  }
}

}  // namespace

// The ranges rest on the enum's numeric values: 0 to 11 and 18 to 21 become shared components, and
// the rest, 12 to 17 for example, goes to BindSceneBundle. An enumerator inserted in the middle
// would move types between the two paths without an error.
bool IsInstanceLevel(BundleTemplateType type) {
  const int t = static_cast<int>(type);
  return (t >= 0 && t <= 11) || (t >= 18 && t <= 21);
}

// Mesh types are the first ten of the instance-level ones. Types 10 and 11 are thus instance-level
// without being meshes, and BuildInstanceComponent makes them through its switch.
bool IsMeshType(BundleTemplateType type) {
  const int t = static_cast<int>(type);
  return t >= 0 && t <= 9;
}

bool QueryBundleInfo(DukValue& item, std::string& name, int& handle, BundleTemplateType& type) {
  if (!kelo::ScriptHasOwnProperty(item, "is_controller_resource_bundle")) {
    KLOGW(LOG_MODULE_AVT, "{}: bundle is not controller resource", "QueryBundleInfo");
    return false;
  }
  if (!kelo::ScriptHasProperty(item, "name")) {
    KLOGW(LOG_MODULE_AVT, "{}: bundle has no name", "QueryBundleInfo");
    return false;
  }
  name = kelo::ScriptGetString(item, "name");
  if (!kelo::ScriptHasProperty(item, "handle")) {
    KLOGW(LOG_MODULE_AVT, "{}: bundle has no handle", "QueryBundleInfo");
    return false;
  }
  handle = kelo::ScriptGetInt(item, "handle");
  type = GetBundleTemplateType(name);
  return true;
}

// Looks the handle up as an instance or a scene, makes the result the current selection and runs
// the member operation on it. For a scene handle the target stays null. An unknown handle gives 0
// and the operation is not run.
int ControllerManager::OnTarget(unsigned int handle, bool instance, DukValue& item,
                                int (ControllerManager::*operation)(DukValue&)) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  const bool found = instance ? QuerySceneAndInstanceByInstanceHandle(scene, target, handle)
                              : QuerySceneBySceneHandle(scene, handle);
  if (!found) return 0;
  // Needs a name: an unnamed temporary would end with this statement, before the operation runs.
  SelectionScope selection(*this, scene, target);
  return (this->*operation)(item);
}

// Tests in order the controller, the name, the handle and the current scene. The scene comes last
// so that its warning can name the item, which means name and handle are already written when that
// test fails. nameless_warns picks just the log level; the answer is false either way.
bool ControllerManager::BundleIdentity(DukValue& item, const char* operation, bool nameless_warns, std::string& name,
                                       int& handle) const {
  if (m_controller_handle == 0) return false;
  const uint32_t current = SceneHandleOf(m_current_scene);
  if (!kelo::ScriptHasProperty(item, "name")) {
    if (nameless_warns)
      KLOGW(LOG_MODULE_AVT, "ControllerManager::{}: item has no name. [current_scene_id = {}]", operation, current);
    else
      KLOGI(LOG_MODULE_AVT, "ControllerManager::{}: item has no name. [current_scene_id = {}]", operation, current);
    return false;
  }
  if (!kelo::ScriptHasProperty(item, "handle")) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::{}: item has no handle. [current_scene_id = {}]", operation, current);
    return false;
  }
  name = kelo::ScriptGetString(item, "name");
  handle = kelo::ScriptGetInt(item, "handle");
  if (m_current_scene) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::{}: item(handle = {}, name = {}) has no current scene", operation, handle,
        name);
  return false;
}

int ControllerManager::OnBind(unsigned int handle, bool instance, DukValue& item) {
  return OnTarget(handle, instance, item, static_cast<int (ControllerManager::*)(DukValue&)>(&ControllerManager::OnBind));
}

int ControllerManager::OnBind(DukValue& item) {
  try {
    std::string name;
    int handle = 0;
    // Past this test m_current_scene is set. BindBundle relies on that, as it reads the scene
    // without a check of its own.
    if (!BundleIdentity(item, "OnBind", false, name, handle)) return 0;
    return BindBundle(item, name, handle, GetBundleTemplateType(name));
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "OnBind", e.what());
    return 0;
  }
}

// Works in three stages: find the component, otherwise make and register it, then bind it to the
// current instance. For a mesh bundle with handle 42, the first binding finds UUID 0, sets it to
// 42 and stores registry[42]; a binding to a second instance reads 42, finds the stored component
// and goes on to the last stage. Scene-level bundles end in the middle stage and get no registry
// entry. The result is 1 when the bundle was taken and 0 when it was refused.
int ControllerManager::BindBundle(DukValue& item, const std::string& name, int handle, BundleTemplateType type) {
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  const uint32_t current = scene->handle;
  auto& registry = m_global_params->allComponentList;
  std::shared_ptr<Component> component;
  if (kelo::ScriptGetOwnInt(item, "UUID") != 0) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::OnBind: component(handle = {}, name = {}) has been created", handle,
          name);
    const auto it = registry.find(handle);
    if (it != registry.end()) component = it->second;
    // A component of an earlier controller: this one builds it anew.
    if (!component)
      KLOGW(LOG_MODULE_AVT,
            "ControllerManager::OnBind: there is no componnet(handle = {}, name = {}) in allComponentList!!! "
            "[current_scene_id = {}]",
            handle, name, current);
  }
  Instance* instance = scene->instance_current.get();
  if (!component) {
    // The handle is held by a component this item was not matched with through its UUID. Going on
    // would replace it in the registry while instances may still be bound to it.
    const auto held = registry.find(handle);
    if (held != registry.end() && held->second) {
      const Component& other = *held->second;
      KLOGE(LOG_MODULE_AVT,
            "{}: there is a componnet(handle = {}, name = {}, resource_name = {}) in allComponentList having same "
            "handle with current bundle(handle = {}, name = {}) [current_instance entity_id = {} current_scene_id = "
            "{}] !!!",
            "OnBind", other.m_uuid, other.m_name, other.m_resource_name, handle, name,
            instance ? instance->entity.getId() : 0u, current);
      return 0;
    }
    // Tested before the UUID is written, so a refusal here leaves the item as it was. Scene-level
    // bundles need no instance.
    if (IsInstanceLevel(type) && !instance) {
      KLOGW(LOG_MODULE_AVT,
            "ControllerManager::OnBind: item(handle = {}, name = {}) has no current instance to bind to. "
            "[current_scene_id = {}]",
            handle, name, current);
      return 0;
    }
    // Written before the build, so the ways out that keep no component have to put it back to 0: a
    // throw, a null from the builder, and a scene-level bundle even when it was taken.
    kelo::ScriptSetInt(item, "UUID", handle);
    if (!IsInstanceLevel(type)) {
      const int taken = ResettingUUIDOnThrow(item, [&] { return BindSceneBundle(item, handle, type); });
      // A scene-level bundle has no registry entry to find, so its UUID must not stay set. Binding
      // it again therefore runs BindSceneBundle again.
      kelo::ScriptSetInt(item, "UUID", 0);
      if (taken)
        KLOGI(LOG_MODULE_AVT,
              "ControllerManager::OnBind: create component from item(handle = {}, name = {}, resource_name = {}). "
              "[current_scene_id = {}]",
              handle, name, "", current);
      return taken;
    }
    component = ResettingUUIDOnThrow(item, [&] { return BuildInstanceComponent(item, handle, type); });
    if (!component) {
      kelo::ScriptSetInt(item, "UUID", 0);
      return 0;
    }
    registry[handle] = component;
    KLOGI(LOG_MODULE_AVT,
          "ControllerManager::OnBind: create component from item(handle = {}, name = {}, resource_name = {}). "
          "[current_scene_id = {}]",
          handle, name, component->m_resource_name, current);
  }
  // Reached with a component that was already in the registry; a new instance-level one has been
  // refused above if there is no instance.
  if (!instance) {
    KLOGW(LOG_MODULE_AVT,
          "ControllerManager::OnBind: item(handle = {}, name = {}) has no current instance to bind to. "
          "[current_scene_id = {}]",
          handle, name, current);
    return 0;
  }
  if (component->IsRegistered(instance, scene)) {
    KLOGI(LOG_MODULE_AVT,
          "ControllerManager::OnBind: don't bind item(handle = {}, name = {}) to instance(entity_id = {})twice!!! "
          "[current_scene_id = {}]",
          handle, name, instance->entity.getId(), current);
    return 0;
  }
  // When BindComponent answers false the component is not kept, yet the call answers 1. UUID and
  // entry are cleared together: an entry left behind with UUID 0 would make the next binding stop
  // at the same-handle error above.
  if (!instance->BindComponent(component, scene, m_global_params)) {
    kelo::ScriptSetInt(item, "UUID", 0);
    registry.erase(handle);
    return 1;
  }
  if (type == BundleTemplateType::Default)
    if (auto* mesh = dynamic_cast<MeshComponent*>(component.get())) BindMeshDefaults(*mesh, scene, *instance);
  KLOGI(LOG_MODULE_AVT,
        "ControllerManager::OnBind: instance entity_id = {}, mesh component size = {}. [current_scene_id = {}]",
        instance->entity.getId(), instance->mesh_objects.size(), current);
  return 1;
}

std::shared_ptr<Component> ControllerManager::BuildInstanceComponent(DukValue& item, int handle,
                                                                     BundleTemplateType type) {
  if (IsMeshType(type)) {
    std::shared_ptr<CRawItem> package = g_context.ItemAt(handle);
    if (!package) {
      KLOGW(LOG_MODULE_AVT, "ControllerManager::OnBind: bundle(handle = {}) names no live item", handle);
      return nullptr;
    }
    // The mesh component the item prepared when it was created is handed out first.
    std::shared_ptr<Component> mesh(package->TakeAsset<MeshComponent>(0));
    // With no prepared component to hand out, one is made from the package; either way
    // InitComponentID is then run on it with the script item.
    if (!mesh) mesh = MakeGLReleasable<MeshComponent>(package.get());
    mesh->InitComponentID(item);
    return mesh;
  }
  switch (type) {
    case BundleTemplateType::Animation:
      return MakeAnimationComponent(item);
    case BundleTemplateType::FaceDetail:
      // The component is shared with instances bound later, so the resolution setting of the scene
      // that binds it first holds for all of them.
      return MakeGLReleasable<FaceDetailComponent>(item, m_current_scene->use_low_resolution_tex);
    default:
      return MakeGLReleasable<DataComponent>(item);
  }
}

int ControllerManager::BindSceneBundle(DukValue& item, int handle, BundleTemplateType type) {
  const std::shared_ptr<SceneParams>& scene = m_current_scene;
  switch (type) {
    case BundleTemplateType::Camera: {
      std::shared_ptr<CameraComponent> camera = MakeCameraComponent(item);
      if (!camera) return 0;
      // Only the component the scene keeps goes to the clip mixer.
      if (scene->camera_components.emplace(handle, camera).second) BindCameraToMixer(camera, scene);
      return 1;
    }
    case BundleTemplateType::Light:
      return scene->light_system.BindLightBundle(item) ? 1 : 0;
    case BundleTemplateType::Background:
    case BundleTemplateType::Sprite9: {
      std::shared_ptr<SpriteComponent> layer =
          type == BundleTemplateType::Background ? MakeBackgroundComponent(item, scene->use_low_resolution_tex)
                                                 : MakeSprite9Component(item, scene->use_low_resolution_tex);
      if (!layer) return 0;
      // emplace keeps a layer already held under this handle; the new one is dropped and the
      // result is still 1. Cameras follow the same rule.
      scene->sprite_components.emplace(handle, std::move(layer));
      return 1;
    }
    case BundleTemplateType::Data:
      ApplyDataBundle(item);
      return 1;
    case BundleTemplateType::FlowerParticle:
      // A scene holds one flower particle and one portal particle: unlike cameras and layers, a
      // new bundle replaces the one before, and the stored handle changes with it.
      scene->flower_particle = std::make_shared<FlowerParticle>(item);
      scene->flower_particle_bundle = handle;
      return 1;
    case BundleTemplateType::PortalParticle:
      scene->portal_particle = std::make_shared<PortalParticle>(item);
      scene->portal_particle_bundle = handle;
      return 1;
    default: {
      auto& items = scene->bundle_handles;
      if (std::find(items.begin(), items.end(), handle) == items.end()) items.push_back(handle);
      return 1;
    }
  }
}

void ControllerManager::ApplyDataBundle(DukValue& item) {
  const std::shared_ptr<SceneParams>& scene = m_current_scene;
  auto data = MakeGLReleasable<DataComponent>(item);
  // The scene gets the data first, because the loop below passes the scene's bs_map on to each
  // instance.
  data->Update(scene, m_global_params);
  // If the item is already gone, from is null and nothing is listed; otherwise an item is listed
  // once, however often its data is applied.
  const std::shared_ptr<CRawItem> from = data->m_item.lock();
  const bool listed = std::any_of(scene->data_items.begin(), scene->data_items.end(),
                                  [&from](const std::weak_ptr<CRawItem>& i) { return i.lock() == from; });
  if (from && !listed) scene->data_items.push_back(from);
  for (const auto& [entity, instance] : scene->instances) {
    if (!instance) continue;
    Instance::State& state = *instance->state;
    // The flags are raised on every instance of the scene, not just the current one, since the
    // data was applied to the scene as a whole.
    state.component_state_dirty = true;
    state.appearance_dirty = true;
    state.composition_dirty = true;
    state.bs_map.Update(scene->bs_map);
    scene->transition_system.BindParamSettorToController(this);
    for (const auto& object : instance->mesh_objects)
      if (object && object->GetNameEnum() == BundleTemplateType::Avatar)
        object->UpdateInstaceState(instance.get(), 1, scene, m_global_params);
  }
}

void ControllerManager::BindMeshDefaults(MeshComponent& mesh, const std::shared_ptr<SceneParams>& scene,
                                         Instance& instance) {
  if (scene->enable_load_child_animation) {
    // Just the child animations that BindComponent accepts are recorded under the mesh's m_uuid;
    // trigger animations are bound without being recorded.
    auto& children = instance.animation_components[mesh.m_uuid];
    for (const auto& animation : mesh.m_animations)
      if (instance.BindComponent(AnimationAsComponent(animation), scene, m_global_params))
        children.push_back(animation);
    for (const auto& animation : mesh.m_trigger_animations)
      instance.BindComponent(AnimationAsComponent(animation), scene, m_global_params);
  }
  // A mesh without a background leaves the layers an earlier mesh gave the instance in place; one
  // with a background replaces both, the foreground too.
  if (mesh.m_has_background) {
    instance.has_background = true;
    instance.background_component = mesh.m_background;
    instance.foreground_component = mesh.m_foreground;
  }
}

}  // namespace Controller
