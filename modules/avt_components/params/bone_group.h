// The bone grouping of a controller or data bundle ("bone_group.json").
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Controller {

struct BoneGroup {
  std::map<std::string, std::vector<std::string>> mask;
  std::map<std::string, std::map<std::string, std::vector<float>>> HighHeeledBoneData;
  std::map<std::string, std::string> bone_name_map;
  std::string camera_focus_bone_name;
  std::vector<std::string> face_processor_masked_bone_rotate;
  std::vector<std::string> face_processor_masked_bone_translate;
};

// Updates an existing grouping (json::get_to), so a second document adds to what the first gave:
// mask groups and heel entries are replaced one by one, "bone_name_map" as a whole, and the focus
// bone is cleared when the document names none. A null document changes nothing. A value of the
// wrong kind raises the JSON library's type error.
void from_json(const nlohmann::json& j, BoneGroup& group);

}  // namespace Controller
