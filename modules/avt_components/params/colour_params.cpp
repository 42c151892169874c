// The colour rows every controller binds (named colours, their intensities, the skin and lip
// palette indices, the skin specular intensity), the material parameter a JSON key without a row
// reaches, and the colour operations of the avatar C API.
#include <string_view>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/bundles/material_colour_keys.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/saturating_int.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

constexpr size_t kColourChannels = 3;

// Guards the setters that read values[0]; they call it before anything else, so an empty list
// changes no state.
bool HasValue(const std::string& key, const std::vector<float>& values) {
  if (!values.empty()) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no value", key);
  return false;
}

// The material switches that take a material's colour from one of the instance's recolour items.
struct ColourSource {
  // The "param" of a ParamSetterOther key that acts as the switch.
  const char* param;
  // What the switch writes to the material's "color_from" when it is on.
  const char* colour;
};
constexpr ColourSource kColourSources[] = {{"from_skin_color", "skin_color"},
                                           {"from_lens_color", "glass_color"},
                                           {"from_spectacle_frame_color", "glass_frame_color"},
                                           {"from_hat_color", "hat_color"},
                                           {"from_hair_color", "hair_color"}};

// Gives an empty string when the key is no object, or the member is absent or not a string, so
// callers need no checks of their own.
std::string StringMember(const nlohmann::json& key, const char* name) {
  if (!key.is_object()) return {};
  const auto it = key.find(name);
  return it != key.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Finds the first object of this instance that was built from the component, or null. The pointer
// is borrowed: the instance's list keeps ownership.
MeshComponentObject* ObjectBuiltFrom(const Instance& instance, const Component* component) {
  for (const auto& object : instance.mesh_objects)
    if (object && static_cast<const Component*>(object->m_mesh_component) == component) return object.get();
  return nullptr;
}

}  // namespace

// Binds names to member functions. One setter can serve all three colour rows because it receives
// the key and passes it on to the instance.
void ControllerManager::RegisterColourParams() {
  m_param_setters["avt_hair_color"] = &ControllerManager::ParamSetterColor;
  m_param_setters["avt_skin_color"] = &ControllerManager::ParamSetterColor;
  m_param_setters["avt_lip_color"] = &ControllerManager::ParamSetterColor;
  m_param_setters["skin_color_index"] = &ControllerManager::ParamSetterSkinColorIndex;
  m_param_setters["lip_color_index"] = &ControllerManager::ParamSetterLipColorIndex;
  m_param_setters["skin_spec_intensity"] = &ControllerManager::ParamSetterSkinSpecIntensity;
}

bool ControllerManager::ParamSetterColor(const std::string& key, std::vector<float>& values) {
  Instance* instance = TargetInstance(key);
  // An empty list has to be refused here, because the resize below would turn it into 255, 255,
  // 255. The resize works on the caller's own vector: {10, 20} becomes {10, 20, 255}, and a longer
  // list is cut to three.
  if (!instance || values.empty()) return false;
  // Judged as the instance takes it: three channels, the missing ones 255.
  values.resize(kColourChannels, 255.0f);
  if (!ColourOrMarker(key.c_str(), values)) return false;
  // Dereferenced only after TargetInstance has returned an instance; keep that order.
  const SceneParams& scene = *m_current_scene;
  return instance->SetColor(scene.color_palettes, scene.color_change_items, scene.enable_remap_skin_color, key, values);
}

bool ControllerManager::ParamSetterColorIntensity(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene || !UsableNumbers(key.c_str(), values, 1)) return false;
  // A local owner keeps the scene alive for the whole call. The current instance may be null,
  // which the shared implementation checks.
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  return SetterInstanceColorIntensity_Impl(scene, scene->instance_current, key, values);
}

bool ControllerManager::SetterInstanceColorIntensity_Impl(std::shared_ptr<SceneParams> scene,
                                                          std::shared_ptr<Instance> instance, const std::string& name,
                                                          std::vector<float>& values) {
  constexpr std::string_view kSuffix = "_intensity";
  if (!scene || !instance || values.empty()) return false;
  // The name must be longer than the suffix, so "_intensity" alone is refused rather than
  // addressing an item with an empty name.
  if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return false;
  Instance::State& state = *instance->state;
  // The item is keyed by the name without its suffix, "avt_hair_color" for
  // "avt_hair_color_intensity", and is created if the instance has none yet.
  ColorChangeItem& item = state.color_change_items[name.substr(0, name.size() - kSuffix.size())];
  item.name = name;
  item.intensity = values[0];
  item.mode = 2;
  state.appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}({}): value = {}", "SetterInstanceColorIntensity_Impl", name, values[0]);
  return true;
}

bool ControllerManager::ParamSetterSkinColorIndex(const std::string& key, std::vector<float>& values) {
  if (!HasValue(key, values)) return false;
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  Instance::State& s = *instance->state;
  s.targetHeadColorIndex = SaturatingInt(values[0]);
  // Looked up from the index just stored, so index and colour change together;
  // GetInstanceSkinColorIndex reports that same index.
  s.targetHeadColor = GetSkinColorOfIndex(s.targetHeadColorIndex, m_current_scene->color_palettes);
  s.composition_dirty = true;
  s.appearance_dirty = true;
  s.head_color_overridden = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): targetHeadColorIndex = {}, targetHeadColor = [{}, {}, {}]",
        key, s.targetHeadColorIndex, s.targetHeadColor.r, s.targetHeadColor.g, s.targetHeadColor.b);
  return true;
}

bool ControllerManager::ParamSetterLipColorIndex(const std::string& key, std::vector<float>& values) {
  if (!HasValue(key, values)) return false;
  Instance* instance = TargetInstance(key);
  if (!instance) return false;
  const SceneParams& scene = *m_current_scene;
  // The instance decides the outcome here, and its result is passed on, whereas the skin index
  // setter returns true once it has written the state.
  return instance->SetLipColorIndex(scene.color_palettes, scene.color_change_items, SaturatingRound(values[0]));
}

bool ControllerManager::ParamSetterSkinSpecIntensity(const std::string& key, std::vector<float>& values) {
  if (!HasValue(key, values)) return false;
  Instance* instance = TargetInstance(key);
  // The number is checked before any write, so a refused value leaves the intensity and the dirty
  // flag as they were.
  if (!instance || !UsableNumbers(key.c_str(), values, 1)) return false;
  instance->state->skin_spec_intensity = values[0];
  instance->state->appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): skin_spec_intensity = {}", key, values[0]);
  return true;
}

// Handles a key that is itself JSON text: "type" selects the components, "thing" the material
// within them and "param" the setting to write. Every matching mesh component of the target
// instance is changed, not just the first.
bool ControllerManager::ParamSetterOther(const std::string& key, std::vector<float>& values) {
  if (!HasValue(key, values)) return false;
  Instance* instance = TargetInstance(key);
  if (!instance || !m_global_params) return false;
  nlohmann::json json = kelo::ParseJsonText(key, "SetParam's key", false);
  // A key that does not parse becomes null, from which StringMember reads three empty strings
  // instead of raising an error.
  if (json.is_discarded()) json = nullptr;
  const BundleTemplateType type = GetBundleTemplateType(StringMember(json, "type"));
  const std::string param = StringMember(json, "param");
  const std::string thing = StringMember(json, "thing");
  if (!UsableNumbers(key.c_str(), values)) return false;
  if (IsMaterialColourKey(param) && !ColourChannels(key.c_str(), values)) return false;
  // A single value is stored as a bare number and several as an array: {0.5} becomes 0.5, {1, 0,
  // 0} becomes [1.0, 0.0, 0.0].
  const nlohmann::json value = values.size() < 2 ? nlohmann::json(values[0]) : nlohmann::json(values);
  // Copied: the handle order must hold while a material update may bind or drop components.
  const std::map<int32_t, std::shared_ptr<Component>> components = m_global_params->allComponentList;
  for (const auto& [handle, component] : components) {
    if (!component || component->m_type != ComponentType::Mesh) continue;
    // The component list is not limited to one instance; this lookup narrows it to the components
    // the target instance has an object for.
    MeshComponentObject* object = ObjectBuiltFrom(*instance, component.get());
    if (!object || component->m_name_enum != type) continue;
    nlohmann::json& materials = object->m_materials_json;
    // Null settings end the whole call, and components handled earlier in the loop keep their
    // change. Settings without the named material merely skip this component.
    if (materials.is_null()) {
      KLOGE(LOG_MODULE_AVT, "mesh_component->materials is NULL ");
      return false;
    }
    // The contains test must come before the subscript, which would insert a null entry for an
    // unknown name.
    if (!materials.is_object() || !materials.contains(thing) || !materials[thing].is_object()) continue;
    nlohmann::json& material = materials[thing];
    material[param] = value;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam: param = {}, value = {}", key, value.dump());
    const BundleTemplateType kind = object->GetNameEnum();
    if (kind == BundleTemplateType::Default || kind == BundleTemplateType::Cartoon) {
      // The switches share the one "color_from" entry, so the last one set decides it.
      // "from_hat_color" at 1 writes "hat_color"; at 0.5 or less it writes an empty string.
      for (const ColourSource& source : kColourSources)
        if (param == source.param) material["color_from"] = values[0] > 0.5f ? source.colour : "";
      // Runs after the new value is in the settings and before the prepared material is dropped.
      if (param == "use_facebeauty")
        object->UpdateInstanceStateMaterialRelated(instance, 1, m_current_scene, m_global_params);
    }
    // The next draw prepares the material again from its changed settings.
    object->m_materials.erase(thing);
    instance->state->appearance_dirty = true;
  }
  // True means that the key was processed, even if no component matched it.
  return true;
}

bool ControllerManager::SetInstanceColor(unsigned int handle, const char* name, int r, int g, int b) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  // Null is refused first because a std::string must not be built from it. The two shared pointers
  // then hold the scene and the instance for the duration of the call.
  if (!name || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  std::vector<float> values{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  if (!ColourChannels("SetInstanceColor", values)) return false;
  return instance->SetColor(scene->color_palettes, scene->color_change_items, scene->enable_remap_skin_color, name,
                            values);
}

bool ControllerManager::SetInstanceColorIntensity(unsigned int handle, const char* name, float value) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!name || !QuerySceneAndInstanceByInstanceHandle(scene, instance, handle)) return false;
  if (!UsableNumbers("SetInstanceColorIntensity", {value})) return false;
  // A named vector is needed because the shared implementation takes a non-const reference, which
  // cannot bind to a temporary.
  std::vector<float> values{value};
  return SetterInstanceColorIntensity_Impl(scene, instance, name, values);
}

bool ControllerManager::SetInstanceFaceBeautyColor(unsigned int handle, int bundle, int r, int g, int b) {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle) || !instance) return false;
  // Checked before scaling, so the channels are judged on the same scale as in SetInstanceColor.
  if (!ColourChannels("SetInstanceFaceBeautyColor",
                      {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)}))
    return false;
  // Unlike SetInstanceColor, this hands on fractions: 255 becomes 1 and 51 becomes 0.2.
  const std::vector<float> values{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                  static_cast<float>(b) / 255.0f};
  return instance->SetFaceBeautyComponentParam(bundle, "blend_color", values);
}

int ControllerManager::GetInstanceSkinColorIndex(unsigned int handle) const {
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Instance> instance;
  // An unknown handle also gives 0, which a caller cannot tell from a stored index of 0.
  if (!QuerySceneAndInstanceByInstanceHandle(scene, instance, handle) || !instance) return 0;
  return instance->state->targetHeadColorIndex;
}

}  // namespace Controller
