// Components attached to an avatar instance. A mesh component becomes a mesh object of the
// instance (or hands its draw calls to the bound head); animation, data and face-detail
// components bind themselves and are kept; the scene's avatar system gets the item, so its hide
// rules reach it, and the next frame recomputes what depends on the set of components.
#include <algorithm>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/animation_layer_type.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The first entry of the component's UUID is unbound by the given component and erased; nothing
// when the list has none.
template <typename List>
void UnbindFirstOfUUID(List& list, const std::shared_ptr<Component>& component, Instance* instance,
                       const std::shared_ptr<SceneParams>& scene) {
  const int32_t uuid = component->m_uuid;
  const auto it = std::find_if(list.begin(), list.end(), [uuid](const auto& c) { return c->m_uuid == uuid; });
  if (it == list.end()) return;
  static_cast<typename List::value_type::element_type&>(*component).Unbind(instance, scene);
  list.erase(it);
}

}  // namespace

namespace {

// What the bound mesh objects ask of the instance in the AR mode.
void RecomputeArFlags(Instance& instance) {
  bool depth_to_alpha = false;
  uint32_t mask_mode = 0;
  for (const auto& object : instance.mesh_objects) {
    depth_to_alpha = depth_to_alpha || object->m_depth_to_alpha_mask_in_ar_mode;
    mask_mode |= object->m_ar_mask_mode;
  }
  instance.state->depth_to_alpha_mask_in_ar_mode = depth_to_alpha;
  instance.state->ar_mask_mode = mask_mode;
}

// The names the avatar system's rules know the object's draw calls by.
std::vector<std::string> ItemNames(const MeshComponentObject& object) {
  std::vector<std::string> names;
  if (object.m_mesh)
    for (const kelo::MeshPrimitive& p : object.m_mesh->primitives) names.push_back(p.name);
  for (const auto& [name, members] : object.m_drawcall_combine_groups) names.push_back(name);
  return names;
}

}  // namespace

bool Instance::BindComponent(std::shared_ptr<Component> component, std::shared_ptr<SceneParams> scene,
                             std::shared_ptr<ControllerGlobalParams> global_params) {
  if (!component || !scene) return false;
  std::vector<std::string> item_names;
  switch (component->m_type) {
    case ComponentType::Animation:
      if (auto* animation = dynamic_cast<AnimationComponent*>(component.get())) animation->Bind(this, scene);
      else component->Register(this, scene);
      break;
    case ComponentType::Data: {
      auto data = std::static_pointer_cast<DataComponent>(component);
      data->Bind(this, scene);
      data_components.push_back(std::move(data));
      break;
    }
    case ComponentType::FaceDetail: {
      auto detail = std::static_pointer_cast<FaceDetailComponent>(component);
      detail->Bind(this, scene);
      face_detail_components.push_back(std::move(detail));
      break;
    }
    default: {
      auto* mesh = dynamic_cast<MeshComponent*>(component.get());
      if (!mesh) {
        KLOGE(LOG_MODULE_AVT, "{}: component(id = {}, name = {}) is no mesh component", "BindComponent",
              component->m_uuid, component->m_name);
        return false;
      }
      std::shared_ptr<CRawItem> item = g_context.ItemAt(mesh->m_handle);
      if (!item) {
        KLOGE(LOG_MODULE_AVT, "{}: component(id = {}, name = {}) has no item (handle = {})", "BindComponent",
              component->m_uuid, component->m_name, mesh->m_handle);
        return false;
      }
      std::shared_ptr<MeshComponentObject> object;
      try {
        // The mesh object the item prepared when it was created is bound once, when it was made
        // from this component at full resolution; otherwise it would point at another component.
        object.reset(item->TakeAsset<MeshComponentObject>(1));
        if (object && (object->m_mesh_component != mesh || scene->use_low_resolution_tex)) object.reset();
        if (!object) object = MakeGLReleasable<MeshComponentObject>(item.get(), mesh, scene->use_low_resolution_tex);
        object->InitComponent(scene, global_params);
      } catch (const std::exception& e) {
        KLOGE(LOG_MODULE_AVT, "{}: component(id = {}, name = {}) cannot be set up: {}", "BindComponent",
              component->m_uuid, component->m_name, e.what());
        return false;
      }
      if (ProcessReplaceDrawcalls(scene, object)) {
        state->appearance_dirty = true;
        UpdateShareNormalInfos(scene);
        return false;
      }
      if (!object->Bind(this, scene, global_params)) return false;
      mesh_objects.push_back(object);
      RecomputeArFlags(*this);
      item_names = ItemNames(*object);
      UpdateShareNormalInfos(scene);
      break;
    }
  }
  FAvatarSystem& items = scene->avatar_system;
  items.AddItem(items.FGetInstance(entity), static_cast<uint32_t>(component->m_uuid), component->m_resource_name,
                item_names);
  state->component_state_dirty = true;
  state->items_dirty = true;
  return true;
}

void Instance::UnbindComponent(std::shared_ptr<Component> component, std::shared_ptr<SceneParams> scene,
                               std::shared_ptr<ControllerGlobalParams> global_params) {
  if (!component) return;
  switch (component->m_type) {
    case ComponentType::Animation:
      if (auto* animation = dynamic_cast<AnimationComponent*>(component.get())) animation->Unbind(this, scene);
      else component->UnRegister(this, scene);
      break;
    case ComponentType::Data:
      UnbindFirstOfUUID(data_components, component, this, scene);
      break;
    case ComponentType::FaceDetail:
      UnbindFirstOfUUID(face_detail_components, component, this, scene);
      break;
    default: {
      const int32_t uuid = component->m_uuid;
      const auto it = std::find_if(mesh_objects.begin(), mesh_objects.end(),
                                   [uuid](const auto& object) { return object->GetUUID() == uuid; });
      if (it == mesh_objects.end()) break;
      const std::shared_ptr<MeshComponentObject> object = *it;
      if (object->m_enable_body_track) DeleteBodyTrackLayer();
      object->Unbind(this, scene, global_params);
      mesh_objects.erase(std::find(mesh_objects.begin(), mesh_objects.end(), object));
      RecomputeArFlags(*this);
      UpdateShareNormalInfos(scene);
      break;
    }
  }
  state->component_state_dirty = true;
  if (scene) scene->avatar_system.RemoveItem(scene->avatar_system.FGetInstance(entity),
                                             static_cast<uint32_t>(component->m_uuid));
  state->items_dirty = true;
}

void Instance::DeleteBodyTrackLayer() {
  state->animator->RemoveAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor, 0);
}

bool Instance::EnableMeshComponentVisible(int uuid, bool visible) {
  for (const auto& object : mesh_objects) {
    if (object->GetUUID() != uuid) continue;
    object->m_visible = visible;
    KLOGW(LOG_MODULE_AVT, "{}: set item(handle = {}, name = {}) is_visible = {}", "EnableMeshComponentVisible", uuid,
          object->GetName(), visible);
    return true;
  }
  return false;
}

}  // namespace Controller
