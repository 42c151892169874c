// The files of a configuration data bundle after globals.json: data.json, the palettes, the shared
// textures and the tables. Members are visited as the JSON library's item view gives them (an
// object's in ascending key order); a value converted as a whole raises on a wrong shape.
#include <cstring>

#include "core/gl/gl_texture.h"
#include "core/mesh/mesh_json.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/params/color_manager.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

struct TextureSettings {
  int mipmap;
  int wrap_mode;  // 0 clamp to edge, 1 repeat
};

// Look-up tables and environment maps are sampled without mipmaps; everything else has them.
TextureSettings ShareTextureSettings(const std::string& name) {
  // The whole name has to match. The first four are clamped and the last two repeat; a name that
  // is not listed gets mipmaps and clamping.
  static const std::pair<const char*, TextureSettings> kSpecial[] = {
      {"skin_lookup", {0, 0}}, {"tone_mapping_lut", {0, 0}}, {"brdf_lut", {0, 0}},
      {"tone_mapping_lut_postprocess", {0, 0}}, {"spmap", {0, 1}}, {"ibl_cube_specular", {0, 1}},
  };
  for (const auto& [special, settings] : kSpecial)
    if (name == special) return settings;
  return {1, 0};
}

// Raises the library's type error when the value is not an object, where items() would walk an
// array by its indices. The reference points into the value, so never pass a temporary.
const json::object_t& Members(const json& value) { return value.get_ref<const json::object_t&>(); }

}  // namespace

// Sorts each member by the JSON type of its value into the map for that type, under its own key. A
// null document has no members and stores nothing.
void DataComponent::ReadConfigValues(const json& data) {
  for (const auto& member : data.items()) {
    const std::string& key = member.key();
    const json& value = member.value();
    switch (value.type()) {
      case json::value_t::number_float:
        // A single number is stored as a list of one, so scalars and float arrays share one map: a
        // value of 2.5 becomes {2.5}.
        m_config_floats[key] = {JsonFloatOf(value, key.c_str())};
        break;
      case json::value_t::number_integer:
      case json::value_t::number_unsigned:
        // Integers join the floats, and a float holds whole numbers exactly only up to 16777216;
        // beyond that the stored value may be rounded.
        m_config_floats[key] = {static_cast<float>(JsonIntOf(value, key.c_str()))};
        break;
      case json::value_t::boolean:
        m_config_bools[key] = value.get<bool>();
        break;
      case json::value_t::string:
        m_config_strings[key] = value.get<std::string>();
        break;
      case json::value_t::array:
        // The first element decides; a list of integers is kept only as share-normal groups.
        if (!value.empty() && value.front().is_string()) {
          m_config_string_arrays[key] = value.get<std::vector<std::string>>();
        } else if (!value.empty() && value.front().is_number_float()) {
          // Only the front element is tested: [0.5, 1] is stored here, while [1, 0.5] is not
          // stored as floats.
          m_config_floats[key] = JsonFloatsOf(value, key.c_str());
        } else if (key == "share_normal") {
          // An empty list under this key also gets here and clears the groups.
          m_share_normal_infos = value.get<std::vector<ShareNormalInfo>>();
        }
        break;
      case json::value_t::object:
        // Three objects are known by name; an object under any other key is passed over without a
        // log line.
        if (key == "bundle_resource_type_map")
          m_bundle_resource_type_map = value.get<std::unordered_map<std::string, std::string>>();
        else if (key == "bundle_resource_body_part_type_map")
          m_bundle_resource_body_part_type_map =
              value.get<std::unordered_map<std::string, std::unordered_set<std::string>>>();
        else if (key == "dynamicBone_type_map")
          m_dynamic_bone_type_map =
              value.get<std::unordered_map<std::string, std::unordered_map<std::string, std::string>>>();
        break;
      case json::value_t::null:
        KLOGW(LOG_MODULE_AVT, "DataComponent::DataComponent: data.json is invalid, {} type is invalid", key);
        break;
      default:
        break;
    }
  }
}

void DataComponent::ReadColors(const json& colors) {
  for (const auto& member : colors.items()) {
    const std::string& key = member.key();
    const json& value = member.value();
    if (value.is_array()) {
      // Colours keep their array order. The map entry is made by the first colour, so an empty
      // array leaves no entry for its key.
      for (const json& colour : value) m_color_map[key].push_back(colour.get<Color>());
    } else if (value.is_object()) {
      // Numbered members "1" to "n", in number order; any other member is never read.
      const size_t n = value.size();
      // The bound is the number of members, not the highest number. With members "1", "2" and "4"
      // the size is 3, so 1 and 2 are read, 3 is reported missing and "4" is never reached.
      for (size_t i = 1; i <= n; ++i) {
        const auto it = value.find(std::to_string(i));
        if (it == value.end()) {
          KLOGW(LOG_MODULE_AVT, "DataComponent::DataComponent: color.json is invalid, {}' size = {} has no {}", key, n,
                i);
          // The later colours move up: with "1", "3" and one other member, the colour of "3" ends
          // at index 1.
          continue;
        }
        m_color_map[key].push_back(it->get<Color>());
      }
    }
  }
}

void DataComponent::ReadShareTextures(CRawItem* item, const json& textures) {
  // Null is accepted as a bundle without shared textures; any other value that is not an object of
  // strings raises in the conversion below.
  if (textures.is_null()) return;
  for (const auto& [name, file] : textures.get<std::map<std::string, std::string>>()) {
    const TextureSettings settings = ShareTextureSettings(name);
    std::shared_ptr<GLTexture> texture = LoadTextureReal(item, "textures/" + file, settings.mipmap,
                                                         settings.wrap_mode, -1);
    // One texture that fails to load does not stop the rest, and its name gets no entry instead of
    // a null one.
    if (!texture) continue;  // the loader logs its own line
    texture->setLazy();
    m_share_textures[name] = std::move(texture);
  }
}

// The order matters in one place: the hide lists are merged into the avatar system configuration,
// so that file is read before them.
std::vector<HueSaturationRecord> DataComponent::ReadTables(CRawItem* item) {
  m_nan_materials = RawItemReadJsonNew(item, "materials/nan_materials.json");
  m_nv_materials = RawItemReadJsonNew(item, "materials/nv_materials.json");
  from_json(ObjectRootOf(RawItemReadJsonNew(item, "bone_group.json"), "bone_group.json"), m_bone_group);
  ReadExpressionPostprocess(RawItemReadJsonNew(item, "expression_postprocess.json"));
  ReadBoneTables(item);
  std::vector<HueSaturationRecord> transfers =
      ColorManager::ReadHusSaturationParams(RawItemReadJsonNew(item, "hue_saturation.json"));
  m_transition_config = RawItemReadJsonNew(item, "transition.json");
  // This assignment replaces the whole value; placed after ProcessHideDrawcallArrayMap it would
  // throw away the merged "drawcall" lists.
  m_avatar_system_config = RawItemReadJsonNew(item, "avatar_system_config.json");
  ProcessHideDrawcallArrayMap(RawItemReadJsonNew(item, "hide_dc_array_map.json"));
  const std::pair<const char*, const char*> collision_files[] = {{"collidMap.json", "default"},
                                                                 {"collidMap_young_100.json", "young_100"}};
  for (const auto& [file, key] : collision_files) {
    const std::string bytes = RawItemReadString(item, file);
    // The bytes are copied as they are, without a terminating zero, so a reader has to go by the
    // vector's size. An empty file leaves no entry for its key.
    if (!bytes.empty()) m_collid_maps[key].assign(bytes.begin(), bytes.end());
  }
  return transfers;
}

void DataComponent::ReadExpressionPostprocess(const json& content) {
  if (!content.is_object()) return;
  // The single list wins when both forms are present. It is stored under "default", so readers
  // deal with a map in either case.
  if (content.contains("expression_postprocess"))
    m_expr_postprocess_map["default"] = kelo::NewJsonGetVector<ExprPostprocess>(content, "expression_postprocess");
  else if (const json* map = JsonMember(content, "expression_postprocess_map"))
    m_expr_postprocess_map = map->get<ExprPostprocessMap>();
  // Independent of the choice above: the outer map is taken whichever form the file uses.
  if (const json* map = JsonMember(content, "blend_expression_outer_postprocess_map"))
    m_blend_expr_outer_postprocess_map = map->get<ExprPostprocessMap>();
}

void DataComponent::ReadBoneTables(CRawItem* item) {
  const json disabled = RawItemReadJsonNew(item, "disable_dynamic_bone_set.json");
  // Each conversion gives a fresh vector that lives for the loop, so its strings can be moved out.
  // The set drops bones listed twice.
  for (const auto& member : disabled.items())
    for (std::string& bone : member.value().get<std::vector<std::string>>())
      m_disable_dynamic_bone_set[member.key()].insert(std::move(bone));
  const json special = RawItemReadJsonNew(item, "enable_special_bone_data_map.json");
  for (const auto& outer : special.items())
    for (const auto& inner : outer.value().items())
      m_enable_special_bone_data_map[outer.key()][inner.key()] = inner.value().get<std::vector<std::string>>();
  const json transforms = RawItemReadJsonNew(item, "bone_transform_map.json");
  // The inner key is itself a list of bone names, which MakeBoneTransformItem splits. Items are
  // appended in ascending order of that key text, not in file order.
  for (const auto& outer : transforms.items())
    for (const auto& entry : outer.value().items())
      m_bone_transform_map[outer.key()].push_back(MakeBoneTransformItem(entry.key(), entry.value()));
  const json defines = RawItemReadJsonNew(item, "gl_shader_define.json");
  if (const json* lists = JsonMember(defines, "prepare_gl_shader_define"))
    m_prepare_gl_shader_define = lists->get<std::vector<std::vector<std::string>>>();
  const json deformation = RawItemReadJsonNew(item, "deformation_config.json");
  for (const auto& config : deformation.items()) {
    // The entry is made before its groups are read, so a configuration without groups still
    // appears in the table. Below it, a configuration or group that is not an object raises.
    auto& groups = m_deformation_config[config.key()];
    for (const auto& [group, values] : Members(config.value()))
      for (const auto& [name, value] : Members(values)) groups[group][name] = JsonFloatOf(value, name.c_str());
  }
}

}  // namespace Controller
