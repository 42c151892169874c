// Parameters that choose, create and destroy scenes and instances by the script's own numbers,
// show and hide instances, meshes and numbered body parts, order the face-detail layers and
// switch the gender meshes; whether an instance's placement drives its skeleton root.
#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

// Floats hold every integer exactly only up to 2^24; instance handles reach 2^25 - 1.
constexpr double kExactHandleLimit = 16777216.0;

// True only above 0.5, so 0.5 itself and NaN count as off. It reads values[0] unchecked; callers
// run HasValue first.
bool Flag(const std::vector<float>& values) { return values[0] > 0.5f; }

// values[i] + 0.5 in double precision, truncated; false for a value no int can hold.
bool RoundedInt(float value, int& out) {
  // The sum is made in double because a float drops the half for large values: 8388609 + 0.5 would
  // become 8388610 in float, while here it truncates back to 8388609. A small value such as 2.6
  // gives 3.1 and then 3.
  const double rounded = std::trunc(static_cast<double>(value) + 0.5);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. A
  // double holds both int limits exactly, so the cast below cannot overflow.
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) return false;
  out = static_cast<int>(rounded);
  return true;
}

// Every value rounded; false (logged) when one cannot be.
bool RoundedInts(const std::string& key, const std::vector<float>& values, std::vector<int>& out) {
  // The list is emptied first because callers pass a buffer they reuse. After a refusal it may
  // hold the numbers converted so far, so use it only when the result is true; an empty input
  // succeeds with an empty list.
  out.clear();
  out.reserve(values.size());
  for (float value : values) {
    int number = 0;
    if (!RoundedInt(value, number)) {
      KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is no integer", key, value);
      return false;
    }
    out.push_back(number);
  }
  return true;
}

// Guards the setters that read values[0]; an empty vector is logged and refused before it is
// indexed.
bool HasValue(const std::string& key, const std::vector<float>& values) {
  if (!values.empty()) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no value", key);
  return false;
}

// A script number for a scene or instance: rounded, 0 when negative.
bool ScriptNumber(const std::string& key, const std::vector<float>& values, int& out) {
  if (!HasValue(key, values)) return false;
  if (!RoundedInt(values[0], out)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is no integer", key, values[0]);
    return false;
  }
  // Negative numbers are folded into 0 because the lookups by number skip entries whose
  // id_deprecated is negative, so a negative request could match none of them.
  if (out < 0) out = 0;
  return true;
}

}  // namespace

// Fills two tables of setters: one keyed by script parameter names, the other by C API names.
// Several handlers sit in both, and each receives the key it was called by, so its log lines show
// which route was used. Hiding a list of body parts is offered only through the C API table.
void ControllerManager::RegisterSelectionParams() {
  static const struct {
    const char* key;
    FloatSetter handler;
  } kScriptRows[] = {
      {"hide_neck", &ControllerManager::ParamSetterHideNeck},
      {"current_instance_id", &ControllerManager::ParamSetterCurrentInstanceId},
      {"current_instance_visible", &ControllerManager::ParamSetterCurrentInstanceVisible},
      {"destroy_instance", &ControllerManager::ParamDestroyInstance},
      {"destroy_all_instance", &ControllerManager::ParamDestroyAllInstance},
      {"current_scene_id", &ControllerManager::ParamSetterCurrentSceneId},
      {"destroy_scene", &ControllerManager::ParamDestroyScene},
      {"reset_gender", &ControllerManager::ParamSetterResetGender},
      {"facebeauty_order", &ControllerManager::ParamSetterFaceBeautyOrder},
      {"use_facebeauty_order", &ControllerManager::ParamSetterUseFaceBeautyOrder},
      {"body_visible_list", &ControllerManager::ParamSetterBodyVisibleList},
      {"use_body_visible_list", &ControllerManager::ParamSetterUseBodyVisibleList},
      {"is_visible", &ControllerManager::ParamSetterIsVisible},
      {"modelmat_to_bone", &ControllerManager::ParamSetterModelMatToBone},
  },
    kCApiRows[] = {
        {"vkEnableInstanceHideNeck", &ControllerManager::ParamSetterHideNeck},
        {"vkEnableInstanceVisible", &ControllerManager::ParamSetterCurrentInstanceVisible},
        {"vkSetInstanceFaceBeautyOrder", &ControllerManager::ParamSetterFaceBeautyOrder},
        {"vkEnableInstanceUseFaceBeautyOrder", &ControllerManager::ParamSetterUseFaceBeautyOrder},
        {"vkSetInstanceBodyVisibleList", &ControllerManager::ParamSetterBodyVisibleList},
        {"vkSetInstanceBodyInvisibleList", &ControllerManager::ParamSetterBodyInvisibleList},
        {"vkEnableInstanceModelMatToBone", &ControllerManager::ParamSetterModelMatToBone},
    };
  // Assignment through the index operator replaces an entry already stored under the same key, so
  // registering again leaves the same rows rather than duplicates.
  for (const auto& row : kScriptRows) m_param_setters[row.key] = row.handler;
  for (const auto& row : kCApiRows) m_capi_setters[row.key] = row.handler;
}

// Shared first step of the setters that act on the current instance. The warning is logged here,
// so callers just return false on null; they test this before HasValue, which keeps a refusal to
// one warning.
Instance* ControllerManager::TargetInstance(const std::string& key) const {
  Instance* instance = CurrentInstance();
  if (!instance) KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no current scene or instance", key);
  return instance;
}

bool ControllerManager::ParamSetterHideNeck(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasValue(key, values)) return false;
  instance->state->hide_neck = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) instance_current.state->hide_neck = {}", key,
        instance->state->hide_neck);
  return true;
}

bool ControllerManager::ParamSetterModelMatToBone(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasValue(key, values)) return false;
  instance->state->model_mat_to_bone = Flag(values);
  // The flag changes where the placement goes, so the transform is marked for renewal even when
  // the new value equals the old one.
  instance->state->transform_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, instance->state->model_mat_to_bone);
  return true;
}

bool ControllerManager::ParamSetterCurrentInstanceVisible(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasValue(key, values)) return false;
  instance->state->visible = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) current_instance_id = {}, is_visible = {}", key,
        instance->entity.getId(), instance->state->visible);
  return true;
}

// Makes the instance with the given script number current, adding one to the current scene when
// none has it. The number is compared with id_deprecated, not with the entity handle that keys the
// instance map; ParamDestroyInstance, in contrast, expects that handle.
bool ControllerManager::ParamSetterCurrentInstanceId(const std::string& key, std::vector<float>& values) {
  int number = 0;
  if (!m_current_scene) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no current scene", key);
    return false;
  }
  if (!ScriptNumber(key, values, number)) return false;
  SceneParams& scene = *m_current_scene;
  std::shared_ptr<Instance> chosen;
  for (const auto& [entity, instance] : scene.instances) {
    // A negative id_deprecated marks an instance that has no script number, so it is never picked
    // here.
    if (instance && instance->id_deprecated >= 0 && instance->id_deprecated == number) {
      chosen = instance;
      break;
    }
  }
  // Reached only when the search found nothing, so asking for the same number again selects the
  // existing instance instead of adding a second one.
  if (!chosen) chosen = AddInstance(m_current_scene, number, true);
  scene.instance_current = chosen;
  KLOGI(LOG_MODULE_AVT, "{}: current instance id = {}, id_deprecated = {}", key, chosen->entity.getId(),
        chosen->id_deprecated);
  for (const auto& [entity, instance] : scene.instances)
    if (instance)
      KLOGI(LOG_MODULE_AVT, "{}: instance_id = {}, mesh componennt size = {}", key, entity,
            instance->mesh_objects.size());
  return true;
}

// Destroys by entity handle, the key of the scene's instance map. An unknown handle is refused
// with a warning and changes nothing.
bool ControllerManager::ParamDestroyInstance(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no current scene", key);
    return false;
  }
  if (!HasValue(key, values)) return false;
  // From 2^24 on, neighbouring integers share one float: 16777217 arrives as 16777216. Such a
  // value could name the wrong instance, so it is refused, as are negatives and NaN, which fails
  // both comparisons.
  if (!(values[0] >= 0.0f && values[0] < kExactHandleLimit)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::ParamDestroyInstance: {} names no instance exactly", values[0]);
    return false;
  }
  // Added in double, since 16777215 + 0.5 in float would round up to 16777216, another handle.
  const auto handle = static_cast<uint32_t>(static_cast<double>(values[0]) + 0.5);
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  const auto it = scene->instances.find(handle);
  if (it == scene->instances.end() || !it->second) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::ParamDestroyInstance can't destroy undefined instance id : {}",
          static_cast<int32_t>(handle));
    return false;
  }
  // A reference of its own keeps the instance alive while its components are released and its map
  // entry goes; the iterator must not be used after the drop.
  const std::shared_ptr<Instance> instance = it->second;
  ReleaseInstanceComponents(scene, instance);
  // The current instance loses its components but stays in the scene and stays current, so later
  // setters still find a target. Any other instance is removed from the scene as well.
  if (scene->instance_current == instance) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): clear current instance = {}", key, handle);
  } else {
    DropInstance(*scene, handle);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): remove instance = {}", key, handle);
  }
  return true;
}

bool ControllerManager::ParamDestroyAllInstance(const std::string& key, std::vector<float>&) {
  if (!m_current_scene) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no current scene", key);
    return false;
  }
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  // Both loops walk a copy of the map, so dropping entries from the scene cannot invalidate the
  // iteration, and the copied pointers keep the instances alive until the end.
  const auto instances = scene->instances;
  for (const auto& [entity, instance] : instances) {
    if (!instance) continue;
    ReleaseInstanceComponents(scene, instance);
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): remove instance, entity_id = {}", key, entity);
  }
  // Components are released first, then the current pointer is cleared, then the entries are
  // dropped, so the scene never points at an instance it no longer lists. A new instance numbered
  // 0 then becomes current, which leaves the scene with a target for the setters.
  scene->instance_current.reset();
  for (const auto& [entity, instance] : instances) DropInstance(*scene, entity);
  scene->instance_current = AddInstance(scene, 0, false);
  return true;
}

// Switches to the stored scene with this script number or builds a new one. Negative input asks
// for number 0, and m_current_scene changes only on the two successful paths.
bool ControllerManager::ParamSetterCurrentSceneId(const std::string& key, std::vector<float>& values) {
  int number = 0;
  if (!ScriptNumber(key, values, number)) return false;
  for (const auto& [handle, scene] : m_scenes) {
    if (scene && scene->id_deprecated >= 0 && scene->id_deprecated == number) {
      m_current_scene = scene;
      KLOGI(LOG_MODULE_AVT, "{}: id = {}, id_deprecated = {}", key, scene->handle, scene->id_deprecated);
      return true;
    }
  }
  // Made whole before anything is kept: a scene is never current without being stored.
  auto scene = MakeGLReleasable<SceneParams>(m_global_params, number);
  scene->instance_current = AddInstance(scene, 0, false);
  // Scenes are stored by handle, not by script number. If the handle is taken, emplace leaves the
  // stored scene alone, and the new one gives up the handle before it is let go, so that the two
  // do not both carry it.
  if (!m_scenes.emplace(scene->handle, scene).second) {
    KLOGE(LOG_MODULE_AVT, "{}: there is same scene id = {} in m_scenes", key, scene->handle);
    scene->handle = SceneParams::HandleManager::kNoHandle;
    return false;
  }
  m_current_scene = scene;
  KLOGI(LOG_MODULE_AVT, "{}: id = {}, id_deprecated = {}", key, scene->handle, scene->id_deprecated);
  return true;
}

// Destroys the scene with this script number, unless it is the current one. A number that no scene
// has still returns true, so success means that no other scene holds it afterwards, not that one
// was destroyed.
bool ControllerManager::ParamDestroyScene(const std::string& key, std::vector<float>& values) {
  if (!HasValue(key, values)) return false;
  const float rounded = values[0] + 0.5f;
  // INT_MAX becomes 2147483648 as a float, one more than an int can hold, so the upper test must
  // be strict. NaN fails the comparisons and is refused as well.
  if (!(rounded > static_cast<float>(std::numeric_limits<int>::min()) &&
        rounded < static_cast<float>(std::numeric_limits<int>::max()))) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is no integer", key, values[0]);
    return false;
  }
  const int number = static_cast<int>(rounded);
  if (m_current_scene && m_current_scene->id_deprecated >= 0 && m_current_scene->id_deprecated == number) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::ParamDestroyScene can't destroy current use scene(id = {}, id_deprecated = {})",
          m_current_scene->handle, m_current_scene->id_deprecated);
    return false;
  }
  for (const auto& [handle, scene] : m_scenes) {
    if (!scene || scene->id_deprecated < 0 || scene->id_deprecated != number) continue;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::ParamDestroyScene destroy scene(id = {}, id_deprecated = {})",
          scene->handle, scene->id_deprecated);
    // The loop variable refers to the pointer inside the map, which the erase destroys. This copy
    // keeps the scene alive through the release of its components and GL resources, and the break
    // is needed because the erased entry ends the iteration.
    const std::shared_ptr<SceneParams> dropped = scene;
    for (const auto& [entity, instance] : dropped->instances)
      if (instance) ReleaseInstanceComponents(dropped, instance);
    dropped->LazyFreeGLResource();
    m_scenes.erase(dropped->handle);
    break;
  }
  return true;
}

// Stores the gender as 1 or 0, marks it as overridden and unbinds a gender-dependent mesh from the
// instance. The state is set even when there is no such mesh, and the call then still succeeds.
bool ControllerManager::ParamSetterResetGender(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasValue(key, values)) return false;
  Instance::State& state = *instance->state;
  state.gender = Flag(values) ? 1 : 0;
  state.gender_overridden = true;
  // The gender-dependent mesh: a cartoon mesh object of the head and body material family.
  std::set<const MeshComponent*> gender_meshes;
  for (const auto& object : instance->mesh_objects)
    if (object && object->GetNameEnum() == BundleTemplateType::Cartoon && object->materialType == 1)
      gender_meshes.insert(object->m_mesh_component);
  auto& registry = m_global_params->allComponentList;
  // Mesh objects hold only a raw pointer to their component, while unbinding needs the shared one,
  // so it is looked up in the global list. If several components match, the last one visited is
  // taken and the others stay bound.
  std::shared_ptr<Component> found;
  for (const auto& [handle, component] : registry)
    if (component && gender_meshes.count(dynamic_cast<const MeshComponent*>(component.get())) != 0) found = component;
  if (found) {
    instance->UnbindComponent(found, m_current_scene, m_global_params);
    // A registered component is only unbound and stays in the global list; an unregistered one is
    // also erased from it. The local pointer keeps the component alive for the log line after the
    // erase.
    if (!found->IsNotRegistered()) {
      KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): unbind item(handle = {}, name = {})", key, found->m_uuid,
            found->m_name);
    } else {
      registry.erase(found->m_uuid);
      KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): unbind item(handle = {}, name = {}), and delete ref of item",
            key, found->m_uuid, found->m_name);
    }
  }
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): gender = {}", key, state.gender);
  return true;
}

// Replaces the whole order. An empty list is accepted and clears it; a single value that cannot be
// converted refuses the call and leaves the stored order as it was.
bool ControllerManager::ParamSetterFaceBeautyOrder(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  // A member buffer that SetBodyList also uses, so its content is valid only within one call; the
  // state takes a copy.
  std::vector<int>& order = m_rounded_ints;
  if (!instance || !RoundedInts(key, values, order)) return false;
  instance->state->facebeauty_order.assign(order.begin(), order.end());
  instance->state->appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): facebeauty_composition_order_array = {}", key,
        VectorToString(order));
  return true;
}

bool ControllerManager::ParamSetterUseFaceBeautyOrder(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasValue(key, values)) return false;
  instance->state->use_facebeauty_order = Flag(values);
  // The order setter and this switch both mark the appearance as dirty, so either may come first.
  instance->state->appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, instance->state->use_facebeauty_order);
  return true;
}

bool ControllerManager::ParamSetterBodyVisibleList(const std::string& key, std::vector<float>& values) {
  return SetBodyList(key, values, true);
}

bool ControllerManager::ParamSetterBodyInvisibleList(const std::string& key, std::vector<float>& values) {
  return SetBodyList(key, values, false);
}

// Common path of the visible and invisible lists, which differ only in the flag handed to the
// instance. The numbers are all converted before the instance is touched, so a bad value leaves
// the body parts unchanged.
bool ControllerManager::SetBodyList(const std::string& key, const std::vector<float>& values, bool visible) {
  Instance* instance = TargetInstance(key);
  std::vector<int>& parts = m_rounded_ints;
  if (!instance || !RoundedInts(key, values, parts)) return false;
  instance->SetBodyVisibleList(parts, visible, m_current_scene);
  return true;
}

// Accepts the parameter without reading its values or changing anything, so a script that sends it
// gets success.
bool ControllerManager::ParamSetterUseBodyVisibleList(const std::string&, std::vector<float>&) {
  KLOGI(LOG_MODULE_AVT, "controller cpp don't need to set use body visible list.");
  return true;
}

// Shows or hides one mesh of the current instance. The mesh is named in the key, not in the
// values: a key that is a JSON object such as {"UUID": 12} selects 12, and a key without that
// member passes 0 on.
bool ControllerManager::ParamSetterIsVisible(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  if (!instance || !HasValue(key, values)) return false;
  int uuid = 0;
  const nlohmann::json json = kelo::ParseJsonText(key, "SetParam's key", false);
  if (json.is_object() && json.contains("UUID")) {
    const nlohmann::json& member = json.at("UUID");
    // A member that is not a number becomes NaN, which fails the range test below, so one branch
    // refuses wrong types and values outside int alike. A fraction is cut off, so 12.7 selects 12.
    const double number = member.is_number() ? member.get<double>() : std::nan("");
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
      KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): \"UUID\" is no integer", key);
      return false;
    }
    uuid = static_cast<int>(number);
  }
  return instance->EnableMeshComponentVisible(uuid, Flag(values));
}

// Works on the instance with the given handle rather than on the current one, so no selection has
// to come first. Only a visible above 0 shows the mesh; 0 and negative values hide it.
bool ControllerManager::EnableInstanceSingleMeshVisible(unsigned int instance, int bundle, int visible) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> target;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, target, instance)) return false;
  return target->EnableMeshComponentVisible(bundle, visible > 0);
}

}  // namespace Controller
