/*
 * Builds an animation bundle's component from its package. Both constructors settle the identity
 * and then call CreateComponent, which reads the two settings files, then the bone map, then the
 * clip keys. The order matters: the bone map's format selects which clip arrays are read, and the
 * state and parameter names are made from m_uuid. Settings problems are logged and leave defaults
 * in place, while a refused bone map or refused clip keys throw out of the constructor.
 * GetMaskArray stands apart and works on the bone-map text alone.
 */
#include "modules/avt_components/behaviour/animation_component.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/raw_item.h"
#include "modules/avt_components/behaviour/bone_map_check.h"
#include "modules/avt_components/behaviour/clip_keys.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "script/duk_value.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using nlohmann::json;

constexpr const char* kCreate = "AnimationComponent::CreateComponent";

// A settings file: null when absent; a discarded value, logged, when it is not JSON.
json ReadSettings(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& name) {
  try {
    return RawItemReadJsonNew(archive, name);
  } catch (const json::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: {} is not valid JSON: {}", kCreate, name, e.what());
    return json(json::value_t::discarded);
  }
}

// Reads the keys of one settings object. A key of a type its table does not take, or a number
// its field cannot hold, is logged and left out: the field keeps its value.
class SettingsReader {
 public:
  // Both arguments are kept by reference, so the object and the file name must outlive the reader.
  SettingsReader(const json& object, const std::string& file) : object_(object), file_(file) {}

  // A number, integer or not; a boolean counts as 0 or 1.
  std::optional<double> Number(const char* key) const {
    const auto it = object_.find(key);
    // An absent key is silent; only a present key of the wrong type is logged.
    if (it == object_.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (it->is_number()) return it->get<double>();
    Refuse(key, "type is invalid");
    return std::nullopt;
  }
  // Truncated toward zero.
  void Int(const char* key, int32_t& out) const {
    const std::optional<double> value = Number(key);
    if (!value) return;
    // Truncating before the range check lets 2147483647.5 pass as 2147483647, and 25.9 is stored
    // as 25. A double holds both int32 limits exactly, so the comparison does not round.
    const double whole = std::trunc(*value);
    if (whole < double(INT32_MIN) || whole > double(INT32_MAX)) return Refuse(key, "is out of range");
    out = static_cast<int32_t>(whole);
  }
  void Float(const char* key, float& out) const {
    const std::optional<double> value = Number(key);
    if (!value) return;
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with values too large for a float.
    if (!(std::fabs(*value) <= double(FLT_MAX))) return Refuse(key, "is out of range");
    out = static_cast<float>(*value);
  }
  void Flag(const char* key, bool& out) const {
    // The threshold is strict: true, 1 and 0.6 set the flag, while 0.5, 0 and negative numbers
    // clear it.
    if (const std::optional<double> value = Number(key)) out = *value > 0.5;
  }
  void Text(const char* key, std::string& out) const {
    const auto it = object_.find(key);
    if (it == object_.end()) return;
    if (it->is_string()) out = it->get<std::string>();
    else Refuse(key, "type is invalid");
  }

 private:
  void Refuse(const char* key, const char* why) const {
    KLOGW(LOG_MODULE_AVT, "{}: {} member {} {}", kCreate, file_, key, why);
  }
  const json& object_;
  const std::string& file_;
};

// The first text of the bundle that is not empty, and its file name.
std::string FirstText(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& prefix,
                      std::initializer_list<const char*> names, std::string& file) {
  // The order of the names is their priority. When every text is empty, `file` is left untouched.
  for (const char* name : names) {
    std::string text = RawItemReadString(archive, prefix + name);
    if (text.empty()) continue;
    file = prefix + name;
    return text;
  }
  return {};
}

}  // namespace

AnimationComponent::AnimationComponent(DukValue& description) {
  InitComponentID(description);
  m_type = ComponentType::Animation;
  const std::shared_ptr<CRawItem> item = BundleItemOf(description);
  CreateComponent(item ? item->m_archive : nullptr, "");
}

AnimationComponent::AnimationComponent(CRawItem* item, std::string name, std::string folder, bool zeroWeightOnBind) {
  // The UUID has to be assigned before CreateComponent runs, because the state and parameter names
  // are built from it.
  m_uuid = static_cast<int32_t>(ControllerManager::GetUUID());
  InitComponentName(name);
  m_type = ComponentType::Animation;
  trigger_animation = zeroWeightOnBind;
  CreateComponent(item ? item->m_archive : nullptr, folder + "/");
}

void AnimationComponent::CreateComponent(std::shared_ptr<CVeraRUD::CZipFile> archive, std::string prefix) {
  package = std::move(archive);
  folder = std::move(prefix);

  const std::string animFile = folder + "anim.json";
  const json anim = ReadSettings(package, animFile);
  if (anim.is_null()) KLOGE(LOG_MODULE_AVT, "AnimationComponent::AnimationComponent: anim.json not found");
  // A null (absent) or discarded (unparsable) value is not an object, so both cases skip the keys
  // and keep the defaults.
  if (anim.is_object()) {
    const SettingsReader keys(anim, animFile);
    keys.Int("frame_num", anim_data.frame_num);
    keys.Int("cluster_num", anim_data.cluster_num);
    keys.Int("bs_num", anim_data.bs_num);
    keys.Int("fps", anim_data.fps);
    keys.Int("isLoop", anim_data.isLoop);
  }

  const std::string globalsFile = folder + "globals.json";
  const json globals = ReadSettings(package, globalsFile);
  if (globals.is_object()) {
    const SettingsReader keys(globals, globalsFile);
    // Seeded with the current type so that a missing or refused key leaves it unchanged. A number
    // that matches no enumerator is stored as well, and BuildClipStates then returns no states for
    // it.
    auto type = static_cast<int32_t>(anim_type);
    keys.Int("anim_type", type);
    anim_type = static_cast<Constants::AnimationType>(type);
    keys.Int("anim_id", anim_id);
    keys.Float("headRotateAngles", headRotateAngles);
    keys.Flag("is_trigger_animation", is_trigger_animation);
    keys.Text("trigger_animation_id", trigger_animation_id);
    keys.Float("transition", transition);
    keys.Int("priporty", priporty);
  }
  KLOGI(LOG_MODULE_AVT, "AnimationComponent::AnimationComponent: anim_type = {}, anim_id = {}",
        static_cast<int32_t>(anim_type), anim_id);

  std::string boneMapFile;
  anim_data.bone_map_text = FirstText(package, folder, {"boneMap_new.json", "boneMap.json"}, boneMapFile);
  try {
    // Runs before the map is parsed for use. A refusal here ends the construction, unlike a
    // failure of the BoneMap constructor below, which only falls back to an empty map.
    CheckBoneMapText(anim_data.bone_map_text);
  } catch (const std::exception& e) {
    throw std::invalid_argument(boneMapFile + ": " + e.what());
  }
  try {
    bone_map = BoneMap(anim_data.bone_map_text);
  } catch (const std::exception& e) {
    // An unreadable bone map is the compatible layout's case, as an absent one is.
    KLOGW(LOG_MODULE_AVT, "{}: the bone map is unreadable: {}", kCreate, e.what());
    bone_map = BoneMap();
  }
  // Must be set before ReadClipArrays, which reads anim_local.bin in compatible mode and the four
  // separate arrays otherwise.
  anim_data.compatible_mode = bone_map.format == BoneMap::kIndexParentForm;
  // The keys are read for each binding; a bundle whose keys cannot be used is not taken at all.
  ReadClipArrays();
  // Called here for its check: if it throws, the component is not created. The arrays are dropped
  // right afterwards, since LoadClipArrays reads and prepares them again for a bind.
  PrepareClipKeys(anim_data, folder);
  DropClipArrays();

  state_name = "state_" + std::to_string(m_uuid);
  param_name = "param_" + std::to_string(m_uuid);
  KLOGI(LOG_MODULE_AVT, "{}: cluster_num = {}, hash_code = {}", "CreateComponent", bone_map.bones.size(),
        bone_map.hashCode);
}

// With bones a, b and c at indexes 0, 1 and 2, the names {"b", "x"} give [1, 0, 1]: b clears its
// slot and the unknown x is ignored.
std::vector<int> GetMaskArray(const std::vector<std::string>& boneNames, const std::string& boneMapText) {
  const json map = kelo::ParseJsonText(boneMapText, "the bone map", false);
  if (!map.is_object() || map.empty()) return {0};
  std::vector<int> mask(map.size(), 1);
  for (const std::string& name : boneNames) {
    const auto bone = map.find(name);
    if (bone == map.end()) continue;
    // Index 0 stands for a member that is not an object or has no "index"; an "index" that is not
    // an integer becomes -1 and is skipped below.
    int64_t index = 0;
    if (bone->is_object()) {
      const auto it = bone->find("index");
      if (it != bone->end()) index = it->is_number_integer() ? it->get<int64_t>() : -1;
    }
    // The mask is sized by member count, not by highest index, so with three bones an index of 3
    // or more has no slot.
    if (index >= 0 && index < int64_t(mask.size())) mask[size_t(index)] = 0;
  }
  return mask;
}

}  // namespace Controller
