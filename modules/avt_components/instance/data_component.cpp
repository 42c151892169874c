// The data component's identity, its globals.json, its binding to instances and its hide lists;
// the other files are read in data_bundle_files.cpp, the scene update is data_scene_update.cpp.
#include "modules/avt_components/instance/data_component.h"

#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/params/color_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {

using nlohmann::json;

DataComponent::DataComponent(DukValue& description) {
  m_type = ComponentType::Data;
  m_uuid = description["UUID"].as_int(0);
  m_name = description["name"].as_string("");
  m_name_enum = GetBundleTemplateType(m_name);
  // Used during construction only: the component keeps nothing of the item but its name.
  const std::shared_ptr<CRawItem> item = BundleItemOf(description);
  m_item = item;

  const json globals = RawItemReadJsonNew(item.get(), "globals.json");
  // The template name gives a first answer, which a "type" member of globals.json can override
  // below: a Data template whose type is "age" ends as kAgeData. With neither, the type stays
  // kPlainData.
  if (m_name_enum == BundleTemplateType::Data) m_data_type = kConfigData;
  else if (m_name_enum == BundleTemplateType::AgeLevel) m_data_type = kAgeData;
  for (const auto& member : globals.items()) {
    const std::string& key = member.key();
    const json& value = member.value();
    if (value.is_object()) {
      if (key == "facepup_bs_group_choice") m_facepup_bs_group_choice = value.get<std::map<std::string, std::string>>();
      else if (key == "bs_map") m_bs_map = ParseBSMap(value);
    } else if (value.is_string()) {
      // Other strings are not looked at in this loop, and an unknown "type" leaves the template's
      // answer in place.
      if (key != "type") continue;
      const std::string& kind = value.get_ref<const std::string&>();
      if (kind == "config") m_data_type = kConfigData;
      else if (kind == "age") m_data_type = kAgeData;
    } else if (value.is_boolean() || value.is_null()) {
      KLOGW(LOG_MODULE_AVT, "{}: globals.json is invalid, memeber {}'s type is invalid", "DataComponent", key);
    }
  }
  const json* name = JsonMember(globals, "name");
  m_resource_name = name ? name->get<std::string>() : "unknow";
  // For the other kinds construction ends here, and every member filled below keeps its default
  // value.
  if (m_data_type != kConfigData) return;

  ReadConfigValues(RawItemReadJsonNew(item.get(), "data.json"));
  ReadColors(ObjectRootOf(RawItemReadJsonNew(item.get(), "color.json"), "color.json"));
  // Kept in a named variable because the loop walks a reference into it, which a temporary would
  // leave dangling. The null test is needed since get_ref raises on anything but an object.
  const json facepup = RawItemReadJsonNew(item.get(), "facepup.json");
  if (!facepup.is_null())
    for (const auto& [key, value] : facepup.get_ref<const json::object_t&>())
      m_facepup_map[key] = JsonIntOf(value, "facepup.json");
  ReadShareTextures(item.get(), RawItemReadJsonNew(item.get(), "sharetextures.json"));
  const std::vector<HueSaturationRecord> transfers = ReadTables(item.get());
  // Last: the process-wide table changes only once the whole bundle has been read; the records go
  // with the item.
  ColorManager::Inst().AppendHusSaturationRecords(transfers, item.get());
}

DataComponent::~DataComponent() = default;

// The registration follows even when the instance has no state to update, since UpdateInstaceState
// then just returns.
void DataComponent::Bind(Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  UpdateInstaceState(instance, scene, 1);
  Register(instance, scene);
}

void DataComponent::Unbind(Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  if (UnRegister(instance, scene)) UpdateInstaceState(instance, scene, 0);
}

void DataComponent::UpdateInstaceState(Instance* instance, const std::shared_ptr<SceneParams>& scene, int state) {
  if (!instance || !instance->state) return;
  Instance::State& target = *instance->state;
  if (state >= 1) {
    // Key by key: a choice the instance already has under the same key is overwritten, and its
    // other choices stay.
    for (const auto& [key, value] : m_facepup_bs_group_choice) target.facepup_bs_group_choice[key] = value;
    if (m_bs_map) target.bs_map.Update(*m_bs_map);
  } else {
    for (const auto& entry : m_facepup_bs_group_choice) target.facepup_bs_group_choice.erase(entry.first);
    // Without a scene there is no map to offer, and the instance keeps the one it has.
    if (m_bs_map && scene) target.bs_map.Update(scene->bs_map);
  }
}

void DataComponent::ProcessHideDrawcallArrayMap(const json& hide) {
  if (m_avatar_system_config.is_null()) m_avatar_system_config = json::object();
  // Creates the member as null when it is missing; the first key written below turns it into an
  // object.
  json& drawcall = m_avatar_system_config["drawcall"];
  // A key present on both sides is replaced whole, not joined: a list [1] with a hide list [2]
  // becomes [2]. Keys that only the configuration has stay.
  for (const auto& member : hide.items()) drawcall[member.key()] = member.value();
}

void DataComponent::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  for (const auto& [name, texture] : m_share_textures)
    if (texture) texture->releaseGL();
}

}  // namespace Controller
