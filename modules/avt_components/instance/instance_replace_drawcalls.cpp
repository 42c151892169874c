// A head package made as a replacement source hands its listed draw calls, with their material
// settings, textures and face-shape group choices, to the bound head of its template type; it
// never becomes a mesh object of its own.
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr char kTexturePrefix[] = "tex_";
// sizeof counts the terminating null, so the length is 5 - 1 = 4.
constexpr size_t kTexturePrefixLength = sizeof(kTexturePrefix) - 1;

// A key shorter than the prefix, such as "tex", compares unequal and is no texture key.
bool IsTextureKey(const std::string& key) { return key.compare(0, kTexturePrefixLength, kTexturePrefix) == 0; }

// The texture names one draw call's settings give; false when one of them is no string.
bool AddTextureNames(const nlohmann::json& settings, std::set<std::string>& out) {
  // Settings that are no object name no textures and still count as valid.
  if (!settings.is_object()) return true;
  for (const auto& [key, value] : settings.items()) {
    if (!IsTextureKey(key)) continue;
    // Names found before the bad one stay in the set, so a caller must not use the set after
    // false.
    if (!value.is_string()) return false;
    out.insert(value.get<std::string>());
  }
  return true;
}

// The result points into the table and holds only while that entry is neither removed nor moved.
const nlohmann::json* Member(const nlohmann::json& table, const std::string& name) {
  if (!table.is_object()) return nullptr;
  const auto it = table.find(name);
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

// True means the source has been dealt with here, not that anything was replaced: a missing head,
// an empty list and a bad texture setting also end in true. False leaves the source to the caller.
bool Instance::ProcessReplaceDrawcalls(std::shared_ptr<SceneParams> scene, std::shared_ptr<MeshComponentObject> source) {
  if (!source || !source->m_enable_replace_dc) return false;
  MeshComponentObject* head = nullptr;
  // There is no break, so the last matching object wins.
  for (const auto& object : mesh_objects)
    if (object->m_enable_replace_dc && object->GetNameEnum() == source->GetNameEnum()) head = object.get();
  const std::vector<std::string> listed = source->m_replace_dc;
  if (!head) {
    // With neither a bound head nor listed draw calls there is nothing to hand over.
    if (listed.empty()) return false;
    KLOGW(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: please bind master head first!!!");
    return true;
  }
  if (listed.empty()) {
    KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: globals.json has no replace_dc member");
    return true;
  }
  KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc = {}", VectorToString(listed));

  // Every texture setting involved is read before anything changes, so a bad one changes nothing.
  const std::set<std::string> replaced(listed.begin(), listed.end());
  // Textures of the head's draw calls that stay, of the settings about to be overwritten, and of
  // the settings coming in.
  std::set<std::string> kept, old_names, new_names;
  bool valid = true;
  // The call stands left of && so that it still runs once valid is false.
  if (head->m_materials_json.is_object())
    for (const auto& [name, settings] : head->m_materials_json.items())
      if (!replaced.count(name)) valid = AddTextureNames(settings, kept) && valid;
  for (const std::string& name : listed) {
    const nlohmann::json* from = Member(source->m_materials_json, name);
    // Without incoming settings the head's own entry stays, so its textures are not counted as
    // old.
    if (!from) continue;
    valid = AddTextureNames(*from, new_names) && valid;
    if (const nlohmann::json* to = Member(head->m_materials_json, name)) valid = AddTextureNames(*to, old_names) && valid;
  }
  if (!valid) {
    KLOGE(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: a tex_ setting is no string, nothing is replaced");
    return true;
  }

  for (const std::string& name : listed) head->AddReplaceDrawcall(source, name);
  for (const std::string& name : listed) {
    const nlohmann::json* from = Member(source->m_materials_json, name);
    if (!from) continue;
    // Indexing by name throws on a json value that is neither an object nor null.
    if (!head->m_materials_json.is_object()) head->m_materials_json = nlohmann::json::object();
    // The entry is replaced whole, not merged, which is why the old names had to be gathered
    // earlier.
    head->m_materials_json[name] = *from;
    KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc update dc = {} material", name);
  }
  // With old names {a, b} and b kept, only a is erased. This runs before the new textures are
  // added, or it would erase an incoming texture that reuses an old name.
  for (const std::string& name : old_names) {
    if (kept.count(name)) continue;
    head->m_textures.erase(name);
    KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc delete old tex {}", name);
  }
  // The source's own texture comes before the head's original one; a name found in neither is only
  // logged.
  for (const std::string& name : new_names) {
    if (auto it = source->m_textures.find(name); it != source->m_textures.end()) {
      head->m_textures[name] = it->second;
      KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc add new tex {}", name);
    } else if (auto origin = head->m_origin_textures.find(name); origin != head->m_origin_textures.end()) {
      head->m_textures[name] = origin->second;
      KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc add origin tex {}", name);
    } else {
      KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc find no tex {}", name);
    }
  }
  // Choices the head holds under other keys stay.
  for (const auto& [key, value] : source->m_facepup_bs_group_choice) {
    head->m_facepup_bs_group_choice[key] = value;
    KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc update bs_group_choice {}: {}", key, value);
  }
  head->EnableLazyUpdate();

  const std::string resource = source->GetResourceName();
  const int32_t length = scene ? scene->face_component_type_length : 1;
  // With length 2, "h10_a" gives "h1"; with 9 or -1 the whole name is the key.
  const std::string key =
      length < 0 || static_cast<size_t>(length) >= resource.size() ? resource : resource.substr(0, length);
  face_component_array[key] = resource;
  KLOGI(LOG_MODULE_AVT, "Instance::ProcessReplaceDrawcalls: replace_dc update face_component_array[{}] = {}", key,
        resource);
  // Reached only after a replacement; the early returns leave the flag as it was.
  state->component_state_dirty = true;
  return true;
}

// Gives the first match, or null when no bound object has the handle. The caller shares ownership,
// so the object outlives its removal from the list.
std::shared_ptr<MeshComponentObject> Instance::FindMeshComponentObjectByBundleHandle(int handle) const {
  for (const auto& object : mesh_objects)
    if (object->GetHandle() == handle) return object;
  return nullptr;
}

}  // namespace Controller
