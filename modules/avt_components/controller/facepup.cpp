/*
 * Edits the shape of an avatar's face through two separate stores: the weight list extExpression
 * and the animator's deformation values. Entering or quitting facepup mode rebuilds the weight
 * list behind the general facial slots, and single weights are refused until the mode is on and
 * the list exists. A weight name is looked up in the head's or the scene's table, turned into a
 * slot and range checked before it is written, then repeated for its left or right twin. Preset
 * names take another path, where group switches remembered in the state together select one
 * ready-made shape.
 */
#include "modules/avt_components/controller/facepup.h"

#include <cstddef>
#include <map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {
namespace {

// Names of the facepup table start at this index; below it are the basic facial slots.
constexpr int kFirstFacepupIndex = 47;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char kPresetPrefix[] = "preset_";
constexpr size_t kPresetPrefixLength = sizeof(kPresetPrefix) - 1;

int GeneralFacialCount(const Instance::State& state) { return state.bs_map.m_num_general_facial_bs; }

// The head's own table when it has one, else the scene's.
const std::map<std::string, int>& NameTable(const SceneParams& scene, const Instance::State& state) {
  // The result refers into the state or the scene, so it must not outlive either. A head with an
  // empty table falls back to the scene's.
  if (state.server_info && !state.server_info->facepup_keys.empty()) return state.server_info->facepup_keys;
  return scene.facepup_map;
}

// The slot of a facepup index, or -1 when it lies outside the list.
long long SlotOf(const Instance::State& state, long long index) {
  // With 52 general slots, index 47 gives slot 52, the first one behind them, and index 50 gives
  // slot 55. Signed 64-bit arithmetic lets an index that is too small come out negative and be
  // refused instead of wrapping to a huge slot.
  const long long slot = static_cast<long long>(GeneralFacialCount(state)) + index - kFirstFacepupIndex;
  return slot >= 0 && slot < static_cast<long long>(state.extExpression.size()) ? slot : -1;
}

// Writes the named weight; false (logged) for a name the table lacks or a slot outside the list.
bool WriteWeight(Instance::State& state, const std::map<std::string, int>& table, const std::string& name, float stored,
                 float logged) {
  const auto it = table.find(name);
  const long long slot = it == table.end() ? -1 : SlotOf(state, it->second);
  if (slot < 0) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam(facepup): invalid key = {}", name);
    return false;
  }
  state.extExpression[static_cast<size_t>(slot)] = stored;
  // The logged index is the slot plus one. The logged value is the caller's, which for a preset
  // differs from the stored 1.0.
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam(facepup): key = {}, facepupidx = {}, value = {}", name,
        GeneralFacialCount(state) + it->second - kFirstFacepupIndex + 1, logged);
  return true;
}

bool RefillFacepup(const std::shared_ptr<Instance>& instance, bool original) {
  if (!instance) return false;
  Instance::State& state = *instance->state;
  if (state.server_info && !state.server_info->face_pup.empty()) {
    const std::vector<float>& face_pup = state.server_info->face_pup;
    const size_t general = static_cast<size_t>(GeneralFacialCount(state));
    // The assignment resets the whole list, general facial slots included. With 52 general slots
    // and 100 head values the list has 152 entries, and the copy starts at entry 52.
    state.extExpression.assign(general + face_pup.size(), 0.0f);
    if (original) std::copy(face_pup.begin(), face_pup.end(), state.extExpression.begin() + general);
  }
  state.facepup_mode = original ? 1 : 0;
  return true;
}

bool SetPreset(Instance::State& state, const std::map<std::string, int>& table, const std::string& name, float value) {
  const std::shared_ptr<AVTServerInfo>& head = state.server_info;
  if (!head || head->bs_range.size() < 2 || head->delta_bs.empty()) return true;
  auto& flags = state.facepup_group_set;
  // The flags live in the state, so each call changes one group and the others keep their last
  // setting. "preset_Eye" sets "Eye"; a value of exactly 0.5 counts as off.
  flags[name.substr(kPresetPrefixLength)] = value > 0.5f;
  std::string text;
  for (const auto& [group, on] : flags) text += group + ": " + (on ? "1" : "0") + ", ";
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam(facepup): preset facepup type = {}", text);
  const long long general = GeneralFacialCount(state);
  // The range excludes its end and counts from the first slot behind the general ones, without the
  // offset of 47 that name indices carry. It is cleared before the new shape is written, so an
  // earlier shape in it does not add to the new one.
  for (long long i = head->bs_range[0]; i < head->bs_range[1]; ++i) {
    const long long slot = general + i;
    if (slot >= 0 && slot < static_cast<long long>(state.extExpression.size())) {
      state.extExpression[static_cast<size_t>(slot)] = 0.0f;
    } else {
      KLOGW(LOG_MODULE_AVT,
            "ControllerManager::SetParam(facepup): preset reset bs, range error idx_expr = {}, extExpression.size = {}",
            slot, state.extExpression.size());
    }
  }
  // Each combination of the four groups has its own number: Face and Nose give 8 + 2 = 10 and so
  // entry 9 of delta_bs, all four give 15 and entry 14. Looking up a group that was not set yet
  // adds it as off.
  const int code = 8 * flags["Face"] + 4 * flags["Eye"] + 2 * flags["Nose"] + flags["Mouth"];
  if (code == 0) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam(facepup): preset revert");
    return false;
  }
  if (head->delta_bs.size() < static_cast<size_t>(code)) return false;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam(facepup): preset facepup = ");
  // The chosen preset shape is always switched fully on.
  return WriteWeight(state, table, head->delta_bs[static_cast<size_t>(code - 1)], 1.0f, value);
}

// "_L" and "_R" swapped at the end of the name; empty for any other name.
std::string MirroredName(const std::string& name) {
  // Names of one or two characters are refused before the subtraction below, which also keeps the
  // stem from being empty. "Brow_L" becomes "Brow_R".
  if (name.size() < 3) return {};
  const std::string stem = name.substr(0, name.size() - 2), end = name.substr(name.size() - 2);
  if (end == "_L") return stem + "_R";
  if (end == "_R") return stem + "_L";
  return {};
}

}  // namespace

bool EnterFacepupMode_Impl(std::shared_ptr<Instance> instance) { return RefillFacepup(instance, true); }

bool QuitFacepupMode_Impl(std::shared_ptr<Instance> instance) { return RefillFacepup(instance, false); }

bool SetInstanceFacepup_Impl(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, std::string name,
                             float value) {
  if (!scene || !instance || !UsableNumbers("SetInstanceFacepup", {value}) || instance->state->facepup_mode == 0)
    return false;
  Instance::State& state = *instance->state;
  if (state.extExpression.empty()) {
    KLOGW(LOG_MODULE_AVT, "{}: please bind Head bundle first",
          kelo::OperationName("vkSetInstanceFacepup", "SetInstanceFacepup_Impl"));
    return false;
  }
  const std::map<std::string, int>& table = NameTable(*scene, state);
  // The name must be longer than the prefix, so a bare "preset_" is looked up as an ordinary
  // weight and SetPreset gets a non-empty group name.
  if (name.size() > kPresetPrefixLength && name.compare(0, kPresetPrefixLength, kPresetPrefix) == 0)
    return SetPreset(state, table, name, value);
  if (!WriteWeight(state, table, name, value, value)) return false;
  const std::string twin = MirroredName(name);
  if (twin.empty()) return true;
  return WriteWeight(state, table, twin, value, value);
}

bool SetInstanceDeformation_Impl(std::shared_ptr<Instance> instance, const std::string& name, float value) {
  if (!instance || !UsableNumbers("SetInstanceDeformation", {value})) return false;
  Instance::State& state = *instance->state;
  if (!state.animator || !state.animator->SetDeformationValue(name, value)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam(deformation): {} key undefined", name);
    return false;
  }
  // The main loop rebuilds the skeleton from its original pose with the new value.
  state.items_dirty = true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam(deformation) set {} = {}", name, value);
  return true;
}

glm::vec4 DeformationRotationFromEuler(float x, float y, float z) {
  const glm::mat4 I(1.0f);
  // The rightmost factor acts first on a column vector, which gives the order x, y, z about fixed
  // axes. Angles (0, 0, 90) yield about (0, 0, 0.7071, 0.7071).
  const glm::mat4 r = glm::rotate(I, z * kDegreesToRadians, glm::vec3(0, 0, 1)) *
                      glm::rotate(I, y * kDegreesToRadians, glm::vec3(0, 1, 0)) *
                      glm::rotate(I, x * kDegreesToRadians, glm::vec3(1, 0, 0));
  // glm takes the largest of w, x, y, z first, ties to the earlier one.
  const glm::quat q = glm::quat_cast(glm::mat3(r));
  return {q.x, q.y, q.z, q.w};
}

}  // namespace Controller
