/*
 * Gives a component its identity from the bundle's script object and keeps the list of scene and
 * instance pairs it is bound to. The template type and component kind are derived from the name,
 * so they change only through InitComponentName. Registering, unregistering and the lookup all
 * build their key with BindingOf, which refuses a null instance or scene.
 */
#include "modules/avt_components/instance/component.h"

#include <algorithm>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {
namespace {

bool BindingOf(const Instance* instance, const SceneParams* scene, Component::Binding& out) {
  if (!instance || !scene) return false;
  out = {scene->handle, instance->entity.getId()};
  return true;
}

}  // namespace

Component::~Component() = default;

void Component::InitComponentID(DukValue& item) {
  m_uuid = item["UUID"].as_int(0);
  InitComponentName(item["name"].as_string(""));
}

void Component::InitComponentName(const std::string& name) {
  // The name starts empty, so an empty first name returns here and leaves both types at Unknown.
  if (name == m_name) return;
  m_name = name;
  m_name_enum = GetBundleTemplateType(m_name);
  // The cast is unchecked: the numbers BundleComponentKind returns have to match those of
  // ComponentType.
  m_type = static_cast<ComponentType>(BundleComponentKind(m_name_enum));
}

bool Component::IsRegistered(const Instance* instance, const std::shared_ptr<SceneParams>& scene) const {
  Binding key;
  return BindingOf(instance, scene.get(), key) && std::find(m_binds.begin(), m_binds.end(), key) != m_binds.end();
}

bool Component::Register(const Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  Binding key;
  if (!BindingOf(instance, scene.get(), key)) {
    KLOGE(LOG_MODULE_AVT, "{}: component(id = {}) needs an instance and a scene", "component::Register", m_uuid);
    return false;
  }
  // Duplicates are kept on purpose of the list's contract, so a pair registered twice needs two
  // UnRegister calls before IsRegistered turns false.
  m_binds.push_back(key);
  return true;
}

bool Component::UnRegister(const Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  Binding key;
  if (!BindingOf(instance, scene.get(), key)) {
    KLOGE(LOG_MODULE_AVT, "{}: component(id = {}) needs an instance and a scene", "component::UnRegister", m_uuid);
    return false;
  }
  const auto it = std::find(m_binds.begin(), m_binds.end(), key);
  if (it == m_binds.end()) {
    KLOGW(LOG_MODULE_AVT,
          "component::UnRegister failed, component(id = {}) has no bind toinstance(entity_id = {}) of scene(id = {})",
          m_uuid, key.second, key.first);
    return false;
  }
  m_binds.erase(it);
  return true;
}

}  // namespace Controller
