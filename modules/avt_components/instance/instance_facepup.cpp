// The head's face-shaping sliders read back: the value a head package was authored with, the
// preset types it includes, and the current weights of the editable slots.
#include <algorithm>
#include <map>
#include <string>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/server_info.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Face-shaping blendshape numbers count from here: number n is slot n - kFirstFacepupIndex.
constexpr int32_t kFirstFacepupIndex = 47;
constexpr char kPresetPrefix[] = "preset_";
// sizeof counts the terminating null, hence the minus one: the prefix is 7 characters long.
constexpr size_t kPresetPrefixLength = sizeof(kPresetPrefix) - 1;

bool IsPreset(const std::string& key) { return key.compare(0, kPresetPrefixLength, kPresetPrefix) == 0; }

// The authored weight of a facepup number; null outside the head's slots.
const float* AuthoredWeight(const AVTServerInfo& info, int32_t index) {
  // Widened to 64 bits so that a very low index cannot overflow in the subtraction. Number 47
  // gives slot 0, and 46 gives -1 and so null. The returned pointer refers into face_pup and lasts
  // only until that vector changes.
  const int64_t slot = int64_t{index} - kFirstFacepupIndex;
  if (slot < 0 || slot >= static_cast<int64_t>(info.face_pup.size())) return nullptr;
  return &info.face_pup[static_cast<size_t>(slot)];
}

}  // namespace

// A plain key yields its authored weight, a preset key 1 or 0 for whether its type is in use. On a
// false return, value is left untouched.
bool Instance::GetFacepupOriginalValue(std::map<std::string, int32_t>& keys, const std::string& key, float& value) {
  const std::shared_ptr<AVTServerInfo>& info = state->server_info;
  if (!info || info->face_pup.empty()) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(facepup): no avt head binding or no face_pup in info");
    return false;
  }
  // The head's own key map takes precedence; the caller's keys serve only when the head has none.
  const std::map<std::string, int32_t>& chosen = info->facepup_keys.empty() ? keys : info->facepup_keys;
  const auto found = chosen.find(key);
  if (found == chosen.end()) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(facepup): facepup key = {} is invalid", key);
    return false;
  }
  if (!IsPreset(key)) {
    const float* weight = AuthoredWeight(*info, found->second);
    if (!weight) {
      KLOGI(LOG_MODULE_AVT,
            "ControllerManager::GetParam(facepup): facepupidx - 47 = {} > state->server_info->face_pup.size = {}",
            int64_t{found->second} - kFirstFacepupIndex, info->face_pup.size());
      return false;
    }
    value = *weight;
    KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(facepup): {} = {}", key, value);
    return true;
  }
  // The preset answer is gathered from the head's own facepup_keys, so the caller's map cannot
  // stand in for it here.
  if (info->bs_range.empty() || info->delta_bs.empty() || info->facepup_keys.empty()) {
    KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(facepup): no facepup_preset, facepup_keys or face_pup in info.json");
    return false;
  }
  const std::string type = key.substr(kPresetPrefixLength);
  std::map<std::string, bool> flags{{"Face", false}, {"Eye", false}, {"Mouth", false}, {"Nose", false}};
  // An unlisted type is logged but not refused: the loop below can add further names to flags, and
  // a type still absent afterwards reads as 0.
  if (!flags.count(type))
    KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(facepup):invalid preset facepup type = {}, facepupkey = {}",
          type, key);
  for (const auto& [name, index] : info->facepup_keys) {
    if (!IsPreset(name)) continue;
    const float* weight = AuthoredWeight(*info, index);
    // A preset counts only with a weight above zero; one whose number falls outside the head's
    // slots is passed over.
    if (!weight || !(*weight > 0.0f)) continue;
    size_t begin = kPresetPrefixLength;
    // One preset name can cover several types. "preset_Eye_Nose" has 15 characters: the first
    // round takes "Eye" from 7 to 10, the second "Nose" from 11 to 15, and begin = 16 ends the
    // loop.
    while (begin <= name.size()) {
      const size_t end = std::min(name.find('_', begin), name.size());
      flags[name.substr(begin, end - begin)] = true;
      begin = end + 1;
    }
  }
  const auto flag = flags.find(type);
  value = flag != flags.end() && flag->second ? 1.0f : 0.0f;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(facepup): {} = {}", key, value);
  return true;
}

void Instance::ComputeFacepupArray() {
  // Cleared before the check for server_info, so a head without it leaves an empty array, not old
  // weights.
  std::vector<float>& out = state->facepup_array;
  out.clear();
  const std::shared_ptr<AVTServerInfo>& info = state->server_info;
  if (!info) return;
  const int64_t slots = static_cast<int64_t>(info->face_pup.size());
  const int64_t expressions = state->bs_map.m_num_general_facial_bs;
  const int64_t weights = static_cast<int64_t>(state->extExpression.size());
  // Slot 0 is never reported, even when the non-editable count is zero or negative. With a count
  // of 2 and 6 slots, k runs over 3, 4 and 5.
  for (int64_t k = std::max<int64_t>(int64_t{info->non_editable_facepup_bs_cnt} + 1, 1); k < slots; ++k) {
    // The facepup weights follow the general expressions in extExpression: with 50 of those, slot
    // 3 is read at 53.
    const int64_t at = expressions + k;
    if (at >= 0 && at < weights) {
      out.push_back(state->extExpression[static_cast<size_t>(at)]);
    } else {
      // A slot beyond the weights is skipped, not filled with zero, so the array can be shorter
      // than the editable range.
      KLOGW(LOG_MODULE_AVT, "{}: idx_expr = {} > state->extExpression.size = {}", "ComputeFacepupArray", at, weights);
    }
  }
}

}  // namespace Controller
