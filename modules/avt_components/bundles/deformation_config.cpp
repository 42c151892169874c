/*
 * Parses the deformation text, checks its version, then fills the blendshape map, the named bone
 * deformations and the height set of the caller's record. Each named deformation passes through
 * ReadGroups and ReadGroup, which turn its "config" elements into bone transforms. Nothing here
 * catches exceptions, so a value of the wrong kind ends the load midway and reaches the caller.
 */
#include "modules/avt_components/bundles/deformation_config.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/mesh/mesh_json.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using json = nlohmann::json;

// The match is exact and case-sensitive; any other text gives 0 without a message.
int TransformType(const std::string& text) {
  static const std::pair<const char*, int> kTypes[] = {{"Translate", DeformationConfigBoneTransform::kTranslate},
                                                       {"Rotate", DeformationConfigBoneTransform::kRotate},
                                                       {"Scale", DeformationConfigBoneTransform::kScale}};
  for (const auto& [name, type] : kTypes)
    if (text == name) return type;
  return 0;
}

DeformationConfigBoneTransform ReadTransform(const json& element) {
  DeformationConfigBoneTransform t;
  t.type = TransformType(element.at("type").get<std::string>());
  t.bonename = element.at("bonename").get<std::string>();
  const auto& a = element.at("a").get_ref<const json::array_t&>();
  const auto& b = element.at("b").get_ref<const json::array_t&>();
  // "b" is read to the length taken from "a"; a shorter "b" leaves the rest of its components 0.
  const size_t n = std::min<size_t>(a.size(), 4);
  // Components past the fourth are ignored: with five numbers in "a" and six in "b", four of each
  // are read.
  for (size_t i = 0; i < n; ++i) t.a[static_cast<int>(i)] = PackageFloat(a[i]);
  for (size_t i = 0; i < std::min(n, b.size()); ++i) t.b[static_cast<int>(i)] = PackageFloat(b[i]);
  return t;
}

void ReadGroup(const std::string& name, const json& group, DeformationConfig& config) {
  if (!group.is_object() || !group.contains("default_v") || !group.contains("v") || !group.contains("config")) {
    KLOGE(LOG_MODULE_AVT, "{}: deformationConfig::configGroup::{} invalid", "LoadDeformationConfig", name);
    return;
  }
  // The group is built in a local item, so an element that throws leaves no half-filled entry
  // under this name.
  DeformationConfigTransformMapItem item;
  for (const json& element : group.at("config")) item.config.push_back(ReadTransform(element));
  // Assignment replaces a group of the same name that the record already held.
  config.config_group[name] = std::move(item);
}

void ReadGroups(const json& groups, DeformationConfig& config) {
  if (groups.is_object()) {
    for (const auto& [name, group] : groups.items()) ReadGroup(name, group, config);
  } else if (groups.is_array()) {
    // Groups in a list are named by position, "0", "1" and so on; a skipped one does not shift the
    // later names.
    for (size_t i = 0; i < groups.size(); ++i) ReadGroup(std::to_string(i), groups[i], config);
  } else if (!groups.is_null()) {
    // A bare string, number or boolean is passed on with an empty name only to be logged and
    // rejected by ReadGroup's object check.
    ReadGroup("", groups, config);
  }
}

}  // namespace

// The JSON library finds this overload by argument-dependent lookup, so it has to stay in the
// item's namespace.
void from_json(const json& value, DefomationConfigBSMapItem& item) {
  const json* type = JsonMember(value, "type");
  item.type = type ? type->get<std::string>() : std::string();
  item.target_bs = kelo::NewJsonGetVector<int>(value, "target_bs");
  item.target_bone = kelo::NewJsonGetVector<std::string>(value, "target_bone");
}

bool LoadDeformationConfig(const std::string& text, DeformationConfig& config) {
  const json root = kelo::ParseJsonText(text, "");
  const json* version = JsonMember(root, "version");
  // The version is checked before anything is written to the record. A version of 1.9 truncates to
  // 1 and is accepted.
  if (!version || SaturatedTrunc(PackageFloat(*version), 0) != 1) return false;

  // Each of the three sections is optional: a missing one is only warned about, and the record
  // keeps what it held there.
  if (root.contains("map")) config.bs_remap = kelo::NewJsonGetVector<DefomationConfigBSMapItem>(root, "map");
  else KLOGW(LOG_MODULE_AVT, "Component::Component: deformationConfig has no map");

  if (const json* groups = JsonMember(root, "configGroup")) ReadGroups(*groups, config);
  else KLOGW(LOG_MODULE_AVT, "Component::Component: deformationConfig has no configGroup");

  if (root.contains("height_set")) config.height_set = kelo::NewJsonGetVector<std::string>(root, "height_set");
  else KLOGW(LOG_MODULE_AVT, "Component::Component: deformationConfig has no height_set");
  return true;
}

}  // namespace Controller
