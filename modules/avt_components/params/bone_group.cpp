#include "modules/avt_components/params/bone_group.h"

#include "modules/avt_components/instance/json_values.h"

namespace Controller {

void from_json(const nlohmann::json& j, BoneGroup& group) {
  using nlohmann::json;
  if (j.is_null()) return;
  if (const json* mask = JsonMember(j, "mask"))
    for (const auto& [name, bones] : mask->get_ref<const json::object_t&>())
      group.mask[name] = bones.get<std::vector<std::string>>();
  if (const json* heels = JsonMember(j, "HighHeeledBoneData"))
    for (const auto& [name, bones] : heels->get_ref<const json::object_t&>())
      for (const auto& [bone, values] : bones.get_ref<const json::object_t&>())
        group.HighHeeledBoneData[name][bone] = JsonFloatsOf(values, "HighHeeledBoneData");
  if (const json* names = JsonMember(j, "bone_name_map"))
    group.bone_name_map = names->get<std::map<std::string, std::string>>();
  const json* focus = JsonMember(j, "camera_focus_bone_name");
  group.camera_focus_bone_name = focus ? focus->get<std::string>() : std::string();
  if (const json* masked = JsonMember(j, "face_processor_masked_bone"); masked && masked->is_object()) {
    if (const json* rotate = JsonMember(*masked, "rotate"))
      group.face_processor_masked_bone_rotate = rotate->get<std::vector<std::string>>();
    if (const json* translate = JsonMember(*masked, "translate"))
      group.face_processor_masked_bone_translate = translate->get<std::vector<std::string>>();
  }
}

}  // namespace Controller
