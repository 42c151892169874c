// Scenes and instances of the avatar controller, by handle.
#include <set>
#include <utility>

#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {
namespace {

// CreateScene's failure value. Its low byte is 0xFF, so IsSceneHandle rejects it if a caller
// passes it on unchecked.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// The low byte marks the handle's type and must be 1. For example, 0x0301 passes and 0x0302 does
// not; DestroyScene logs the remaining bits, which are 3 for 0x0301.
bool IsSceneHandle(uint32_t handle) { return (handle & 0xFFu) == 1u; }

}  // namespace

std::shared_ptr<Instance> ControllerManager::AddInstance(const std::shared_ptr<SceneParams>& scene, int id_deprecated,
                                                         bool copy_camera) {
  auto instance = std::make_shared<Instance>(scene, m_global_params, id_deprecated);
  // A dirty camera means the scene's matrices are yet to be rebuilt from its latest settings, so
  // copying them would hand the new instance an outdated view.
  if (copy_camera && !scene->camera_dirty) {
    Instance::State& state = *instance->state;
    state.view_matrix = scene->mat_view;
    state.projection_matrix = scene->mat_proj;
    state.flip_view_matrix = scene->mat_view_reflect;
    state.flip_projection_matrix = scene->mat_proj_reflect;
  }
  // The entity id is the key here and also the handle CreateInstance returns, which is why later
  // look-ups can search this map directly.
  scene->instances[instance->entity.getId()] = instance;
  return instance;
}

// Removes the records only. Components must already have been released through
// ReleaseInstanceComponents, or they would keep bindings to an entity that is gone.
void ControllerManager::DropInstance(SceneParams& scene, uint32_t handle) {
  // Its item, animator and flip-book records would otherwise stay in the scene's stores.
  scene.avatar_system.FDestroy(Kelo::Entity(handle));
  scene.animation_system.FDestroy(Kelo::Entity(handle));
  scene.uv_animation_manager.FDestroy(Kelo::Entity(handle));
  scene.instances.erase(handle);
}

// Works in two passes: first it unbinds each component tied to this scene and instance, then it
// removes from the registry those that report IsNotRegistered(). Erasing during the first pass
// would invalidate the iterator of the running loop.
void ControllerManager::ReleaseInstanceComponents(const std::shared_ptr<SceneParams>& scene,
                                                  const std::shared_ptr<Instance>& instance) {
  if (!m_global_params) return;
  auto& registry = m_global_params->allComponentList;
  // Scene and entity must both match, so a component's bindings to other instances are left alone.
  const Component::Binding pair{scene->handle, instance->entity.getId()};
  // A set, so a component that lists the same binding twice is considered for removal once.
  std::set<int32_t> unbound;
  for (const auto& [handle, component] : registry) {
    if (!component) continue;
    // Iterates over a copy, so the loop stays valid if UnbindComponent changes m_binds.
    const std::vector<Component::Binding> binds = component->m_binds;
    for (const Component::Binding& bind : binds) {
      if (bind != pair) continue;
      instance->UnbindComponent(component, scene, m_global_params);
      unbound.insert(handle);
    }
  }
  // Only what was unbound here leaves the registry.
  for (int32_t handle : unbound) {
    const auto it = registry.find(handle);
    // Components that do not report IsNotRegistered() stay in the registry although they were
    // unbound from this instance.
    if (it == registry.end() || !it->second || !it->second->IsNotRegistered()) continue;
    ResetItemUUID(handle);
    registry.erase(it);
  }
}

uint32_t ControllerManager::CreateScene() {
  if (m_controller_handle == 0) {
    KLOGW(LOG_MODULE_AVT, "{}: please create controller_cpp.bundle first", kelo::OperationName("CreateScene"));
    return kAllBits;
  }
  auto scene = MakeGLReleasable<SceneParams>(m_global_params, -1);
  const uint32_t handle = scene->handle;
  // Checked before storing, because the assignment below would silently replace the existing
  // scene.
  if (m_scenes.count(handle) != 0) {
    KLOGE(LOG_MODULE_AVT, "{}: there is same scene id = {} in m_scenes", kelo::OperationName("CreateScene"), handle);
    // The slot belongs to the scene already stored under it: this one must not free it.
    scene->handle = SceneParams::HandleManager::kNoHandle;
    return kAllBits;
  }
  m_scenes[handle] = scene;
  // Only fills an empty place: a second scene does not displace the current one, for which
  // SetCurrentScene is needed.
  if (!m_current_scene) m_current_scene = scene;
  return handle;
}

bool ControllerManager::DestroyScene(uint32_t handle) {
  if (m_controller_handle == 0) {
    KLOGW(LOG_MODULE_AVT, "{}: please create controller_cpp.bundle first", kelo::OperationName("DestroyScene"));
    return false;
  }
  if (!IsSceneHandle(handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: handle_id = {}, type error", kelo::OperationName("DestroyScene"), handle);
    return false;
  }
  const auto it = m_scenes.find(handle);
  if (it == m_scenes.end()) {
    KLOGW(LOG_MODULE_AVT, "{}: can't destroy undefined scene(id = {})", kelo::OperationName("DestroyScene"),
          handle >> 8);
    return false;
  }
  // This copy keeps the scene alive until the function returns, beyond the erase from m_scenes.
  std::shared_ptr<SceneParams> scene = it->second;
  if (scene) {
    // No other scene takes over: the current scene stays empty until SetCurrentScene or the next
    // CreateScene fills it.
    if (m_current_scene == scene) m_current_scene.reset();
    KLOGI(LOG_MODULE_AVT, "{}: destroy scene", "DestroyScene");
    // The instances go with the scene: nothing may stay bound to them.
    const auto instances = scene->instances;
    // The walk uses a copy of the map, so it does not depend on scene->instances staying unchanged
    // during the release.
    for (const auto& [entity, instance] : instances)
      if (instance) ReleaseInstanceComponents(scene, instance);
    scene->LazyFreeGLResource();
  }
  m_scenes.erase(handle);
  return true;
}

bool ControllerManager::SetCurrentScene(uint32_t handle) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, handle)) return false;
  m_current_scene = scene;
  KLOGI(LOG_MODULE_AVT, "{}: scene_id = {}", "SetCurrentScene", scene->handle);
  return true;
}

// Clears the output first, so a failed look-up leaves null and not the caller's earlier scene. It
// logs nothing; callers that want a message write their own.
bool ControllerManager::QuerySceneBySceneHandle(std::shared_ptr<SceneParams>& scene, uint32_t handle) const {
  scene.reset();
  if (!IsSceneHandle(handle)) return false;
  const auto it = m_scenes.find(handle);
  if (it != m_scenes.end()) scene = it->second;
  return scene != nullptr;
}

bool ControllerManager::vkEnableLowResolutionTexture(uint32_t scene_handle, int enable) {
  std::shared_ptr<SceneParams> scene;
  if (!QuerySceneBySceneHandle(scene, scene_handle)) return false;
  scene->use_low_resolution_tex = enable > 0;
  KLOGI(LOG_MODULE_AVT, "{}: use_low_resolution_tex = {}", "vkEnableLowResolutionTexture",
        scene->use_low_resolution_tex);
  return true;
}

// Failure is reported as 0, unlike CreateScene, which returns all bits set.
uint32_t ControllerManager::CreateInstance(uint32_t scene_handle) {
  if (m_controller_handle == 0) {
    KLOGW(LOG_MODULE_AVT, "{}: please create controller_cpp.bundle first", kelo::OperationName("CreateInstance"));
    return 0;
  }
  if (!IsSceneHandle(scene_handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: handle_id = {}, type error", kelo::OperationName("CreateInstance"), scene_handle);
    return 0;
  }
  const auto it = m_scenes.find(scene_handle);
  if (it == m_scenes.end() || !it->second) {
    KLOGW(LOG_MODULE_AVT, "{}: there is no scene_id = {}", kelo::OperationName("CreateInstance"), scene_handle);
    return 0;
  }
  const std::shared_ptr<SceneParams>& scene = it->second;
  std::shared_ptr<Instance> instance = AddInstance(scene, -1, true);
  // The scene's first instance becomes its current one; later ones leave that choice alone.
  if (!scene->instance_current) scene->instance_current = instance;
  const uint32_t handle = instance->entity.getId();
  KLOGI(LOG_MODULE_AVT, "{}: create a new instance, id = {}", "CreateInstance", handle);
  return handle;
}

bool ControllerManager::DestroyInstance(uint32_t handle) {
  if (m_controller_handle == 0) {
    KLOGW(LOG_MODULE_AVT, "{}: please create controller_cpp.bundle first", kelo::OperationName("DestroyInstance"));
    return false;
  }
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: handle_id = {}, type error", kelo::OperationName("DestroyInstance"), handle);
    return false;
  }
  // Unbinding comes first, while the scene still holds the instance and its records; DropInstance
  // removes those at the end.
  ReleaseInstanceComponents(scene, instance);
  scene->DestroyInstanceTriggers(static_cast<int32_t>(handle));
  // Without this the scene would keep the destroyed instance alive through its own pointer, and
  // CreateInstance would not make a new one current.
  if (scene->instance_current == instance) scene->instance_current.reset();
  KLOGI(LOG_MODULE_AVT, "{}: destroy instance", "DestroyInstance");
  DropInstance(*scene, handle);
  return true;
}

// Instance handles do not say which scene they belong to, so the scenes are searched one by one
// and the first match wins. This relies on entity ids being unique across scenes.
bool ControllerManager::QuerySceneAndInstanceByInstanceHandle(std::shared_ptr<SceneParams>& scene,
                                                              std::shared_ptr<Instance>& instance,
                                                              uint32_t handle) const {
  scene.reset();
  instance.reset();
  for (const auto& [scene_handle, candidate] : m_scenes) {
    if (!candidate) continue;
    const auto it = candidate->instances.find(handle);
    if (it == candidate->instances.end()) continue;
    scene = candidate;
    instance = it->second;
    break;
  }
  // An entry holding a null instance ends the search with false although scene is already set, so
  // callers must go by the result and not by the scene pointer.
  return scene && instance;
}

}  // namespace Controller
