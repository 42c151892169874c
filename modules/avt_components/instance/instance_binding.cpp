// Components attached to an avatar instance. What a mesh kind does when bound (its mesh object's
// materials and draw calls, draw-call replacement) comes with that kind; here the instance keeps
// the component, the component records the binding (animation, data and face-detail components
// bind themselves) and the scene's avatar system gets the item.
#include <algorithm>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/vector_to_string.h"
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

bool Instance::BindComponent(std::shared_ptr<Component> component, std::shared_ptr<SceneParams> scene,
                             std::shared_ptr<ControllerGlobalParams>) {
  if (!component || !scene) return false;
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
      // The mesh object the item prepared when it was created is bound first.
      std::shared_ptr<MeshComponentObject> object(item ? item->TakeAsset<MeshComponentObject>(1) : nullptr);
      if (object) object->m_mesh_component = mesh;
      else object = MakeGLReleasable<MeshComponentObject>(item.get(), mesh, scene->use_low_resolution_tex);
      mesh_objects.push_back(std::move(object));
      component->Register(this, scene);
      break;
    }
  }
  FAvatarSystem& items = scene->avatar_system;
  items.AddItem(items.FGetInstance(entity), static_cast<uint32_t>(component->m_uuid), component->m_resource_name, {});
  state->component_state_dirty = true;
  state->items_dirty = true;
  return true;
}

void Instance::UnbindComponent(std::shared_ptr<Component> component, std::shared_ptr<SceneParams> scene,
                               std::shared_ptr<ControllerGlobalParams>) {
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
      if (it != mesh_objects.end()) mesh_objects.erase(it);
      component->UnRegister(this, scene);
      break;
    }
  }
  if (scene) scene->avatar_system.RemoveItem(scene->avatar_system.FGetInstance(entity),
                                             static_cast<uint32_t>(component->m_uuid));
  state->component_state_dirty = true;
  state->items_dirty = true;
}

// Mesh objects split into numbered body parts come with the mesh renderer; none has parts yet.
void Instance::SetBodyVisibleList(const std::vector<int>& list, bool visible, std::shared_ptr<SceneParams>) {
  KLOGI(LOG_MODULE_AVT, "{}: list = {}, is_visible = {}", "SetBodyVisibleList", VectorToString(list), visible);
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
