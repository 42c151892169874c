/*
 * Turns the JSON of a data bundle into its record types. The JSON library finds the from_json
 * overloads by the type asked for, so a get<Color>() in another file ends here, and a share-normal
 * group reaches its meshes the same way. Each overload resets its target first, so nothing from an
 * earlier value survives. A bone transform item needs a member's key as well as its value, so it
 * has a plain function instead.
 */
#include "modules/avt_components/instance/data_records.h"

#include "core/mesh/mesh_json.h"
#include "modules/avt_components/instance/json_values.h"

namespace Controller {

using nlohmann::json;

void from_json(const json& j, Color& color) {
  color = Color{};
  // A value that is not an object gives the default colour and does not raise.
  if (!j.is_object()) return;
  const std::pair<const char*, float*> fields[] = {
      {"r", &color.r}, {"g", &color.g}, {"b", &color.b}, {"intensity", &color.intensity}, {"weight", &color.weight}};
  for (const auto& [key, field] : fields)
    if (const json* v = JsonMember(j, key)) *field = JsonFloatOf(*v, key);
}

void from_json(const json& j, ExprPostprocess& entry) {
  entry = ExprPostprocess{};
  entry.name = JsonStringOr(j, "name");
  entry.index = JsonIntOr(j, "index", 0);
  entry.range = kelo::NewJsonGetVector<float>(j, "range");
  for (const json& e : JsonArrayOrNone(j, "bs_list")) {
    ExprPostprocess::BSInfo info;
    info.name = JsonStringOr(e, "name");
    info.index = JsonIntOr(e, "index", 0);
    info.range = kelo::NewJsonGetVector<float>(e, "range");
    if (const json* v = JsonMember(e, "enable_max")) info.enable_max = v->get<bool>();
    entry.bs_list.push_back(std::move(info));
  }
}

void from_json(const json& j, ShareNormalInfo::MeshInfo& mesh) {
  mesh = ShareNormalInfo::MeshInfo{};
  if (!j.is_object()) return;
  mesh.mesh = JsonStringOr(j, "mesh");
  mesh.share_vertex = kelo::NewJsonGetVector<int>(j, "share_vertex");
  mesh.disable_vertex = kelo::NewJsonGetVector<int>(j, "disable_vertex");
  mesh.hide_vertex = kelo::NewJsonGetVector<int>(j, "hide_vertex");
}

void from_json(const json& j, ShareNormalInfo& group) {
  group.mesh_infos.clear();
  if (j.is_null()) return;  // an empty group
  for (const json& e : j.get_ref<const json::array_t&>()) group.mesh_infos.push_back(e.get<ShareNormalInfo::MeshInfo>());
}

BoneTransformItem MakeBoneTransformItem(const std::string& bones, const json& transforms) {
  BoneTransformItem item;
  // Splits at ';' and trims spaces: "a; b;" gives "a" from 0 to 1, "b" from 2 to 4, then an empty
  // piece at 5.
  for (size_t start = 0; start <= bones.size();) {
    size_t end = bones.find(';', start);
    if (end == std::string::npos) end = bones.size();
    const size_t first = bones.find_first_not_of(' ', start);
    // For a blank piece the first non-space lies at or past its end, or is npos, so it adds no
    // name.
    if (first < end) {
      const size_t last = bones.find_last_not_of(' ', end - 1);
      item.bone_names.insert(bones.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  for (const auto& member : transforms.get_ref<const json::object_t&>())
    item.transform_values[member.first] = kelo::NewJsonGetVector<float>(transforms, member.first);
  return item;
}

}  // namespace Controller
