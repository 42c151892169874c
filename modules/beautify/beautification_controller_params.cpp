// The named parameters of the beauty controller, as item scripts set them.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "modules/beautify/beautification_controller.h"
#include "utils/log.h"

namespace {

using Param = BeautificationController::BeautificationParam;

// One numeric field of the record: a float, or one of the two integer fields.
struct ParamField {
  constexpr ParamField(float Param::*f) : as_float(f) {}
  constexpr ParamField(int Param::*i) : as_int(i) {}
  float Param::*as_float = nullptr;
  int Param::*as_int = nullptr;
};

// Each key is the name of the field it sets.
#define KELO_BEAUTY_PARAM(name) {#name, &Param::name}

const std::unordered_map<std::string_view, ParamField>& ParamFields() {
  static const auto& fields = *new std::unordered_map<std::string_view, ParamField>{
      KELO_BEAUTY_PARAM(filter_level),
      KELO_BEAUTY_PARAM(use_new_whiten),
      KELO_BEAUTY_PARAM(use_new_red),
      KELO_BEAUTY_PARAM(color_level),
      KELO_BEAUTY_PARAM(red_level),
      KELO_BEAUTY_PARAM(blur_level),
      KELO_BEAUTY_PARAM(lower_quality),
      KELO_BEAUTY_PARAM(heavy_denoise),
      KELO_BEAUTY_PARAM(blur_radius),
      KELO_BEAUTY_PARAM(skin_detect),
      KELO_BEAUTY_PARAM(nonskin_blur_scale),
      KELO_BEAUTY_PARAM(blur_blend_ratio),
      KELO_BEAUTY_PARAM(heavy_blur),
      KELO_BEAUTY_PARAM(blur_type),
      KELO_BEAUTY_PARAM(blur_use_mask),
      KELO_BEAUTY_PARAM(face_shape),
      KELO_BEAUTY_PARAM(face_shape_level),
      KELO_BEAUTY_PARAM(eye_enlarging),
      KELO_BEAUTY_PARAM(eye_enlarging_v2),
      KELO_BEAUTY_PARAM(eye_enlarging_mode3),
      KELO_BEAUTY_PARAM(cheek_thinning),
      KELO_BEAUTY_PARAM(cheek_v),
      KELO_BEAUTY_PARAM(cheek_narrow),
      KELO_BEAUTY_PARAM(cheek_narrow_v2),
      KELO_BEAUTY_PARAM(cheek_small),
      KELO_BEAUTY_PARAM(cheek_small_v2),
      KELO_BEAUTY_PARAM(cheek_short),
      KELO_BEAUTY_PARAM(cheek_oval),
      KELO_BEAUTY_PARAM(cheek_long),
      KELO_BEAUTY_PARAM(cheek_circle),
      KELO_BEAUTY_PARAM(intensity_nose),
      KELO_BEAUTY_PARAM(intensity_nose_v2),
      KELO_BEAUTY_PARAM(intensity_forehead),
      KELO_BEAUTY_PARAM(intensity_forehead_v2),
      KELO_BEAUTY_PARAM(intensity_mouth),
      KELO_BEAUTY_PARAM(intensity_mouth_v2),
      KELO_BEAUTY_PARAM(intensity_mouth_mode3),
      KELO_BEAUTY_PARAM(intensity_chin),
      KELO_BEAUTY_PARAM(intensity_chin_v2),
      KELO_BEAUTY_PARAM(intensity_philtrum),
      KELO_BEAUTY_PARAM(intensity_long_nose),
      KELO_BEAUTY_PARAM(intensity_eye_space),
      KELO_BEAUTY_PARAM(intensity_eye_rotate),
      KELO_BEAUTY_PARAM(intensity_smile),
      KELO_BEAUTY_PARAM(intensity_canthus),
      KELO_BEAUTY_PARAM(intensity_cheekbones),
      KELO_BEAUTY_PARAM(intensity_lower_jaw),
      KELO_BEAUTY_PARAM(intensity_eye_circle),
      KELO_BEAUTY_PARAM(cheek_thinning_v2),
      KELO_BEAUTY_PARAM(intensity_brow_space),
      KELO_BEAUTY_PARAM(intensity_brow_height),
      KELO_BEAUTY_PARAM(intensity_eye_height),
      KELO_BEAUTY_PARAM(intensity_lip_thick),
      KELO_BEAUTY_PARAM(intensity_eye_lid),
      KELO_BEAUTY_PARAM(intensity_brow_thick),
      KELO_BEAUTY_PARAM(facewarp_version),
      KELO_BEAUTY_PARAM(tooth_whiten),
      KELO_BEAUTY_PARAM(eye_bright),
      KELO_BEAUTY_PARAM(remove_pouch_strength),
      KELO_BEAUTY_PARAM(remove_nasolabial_folds_strength),
      KELO_BEAUTY_PARAM(is_beauty_on),
      KELO_BEAUTY_PARAM(change_frames),
      KELO_BEAUTY_PARAM(is_cpu_warp),
      KELO_BEAUTY_PARAM(blur_scale_ratio),
      KELO_BEAUTY_PARAM(manual_scale),
      KELO_BEAUTY_PARAM(blur_offset_scale),
      KELO_BEAUTY_PARAM(sharpen),
      KELO_BEAUTY_PARAM(clarity),
      KELO_BEAUTY_PARAM(landmarks_type),
      KELO_BEAUTY_PARAM(use_landmark),
      KELO_BEAUTY_PARAM(debug_mask),
      KELO_BEAUTY_PARAM(enable_second_aa),
      KELO_BEAUTY_PARAM(pre_enlighten),
      KELO_BEAUTY_PARAM(eye_bright_v2),
      KELO_BEAUTY_PARAM(remove_pouch_strength_v2),
      KELO_BEAUTY_PARAM(remove_nasolabial_folds_strength_v2),
      KELO_BEAUTY_PARAM(color_level_v2),
      KELO_BEAUTY_PARAM(face_threed),
      KELO_BEAUTY_PARAM(warp_mask_v),
      KELO_BEAUTY_PARAM(beauty_mask_v),
      KELO_BEAUTY_PARAM(delspot_level),
  };
  return fields;
}

#undef KELO_BEAUTY_PARAM

// A parameter that sizes a pass from the frame, and the largest value that keeps the pass within
// the frame. A frame may be as large as the context's targets take, so a pass grown beyond its
// frame is beyond them for the largest frames, and its refusal would come once a frame, naming
// no parameter.
struct PassSize {
  std::string_view key;
  float largest;
  const char* why;
};
// The clear blur's target is 0.06 x blur_level + 0.44 of each side (with lower_quality above
// 0.5); with manual_scale the blur targets are blur_scale_ratio of it.
constexpr PassSize kPassSizes[] = {
    {"blur_level", float((1.0 - 0.44) / 0.06), "the clear blur's target, 0.06 x blur_level + 0.44 of the frame"},
    {"blur_scale_ratio", 1.f, "the blur targets' share of the frame"},
};

// False, with one line naming the parameter and what it takes, when value would size a pass
// beyond its frame.
bool SizesWithinTheFrame(std::string_view key, float value) {
  for (const PassSize& p : kPassSizes) {
    if (p.key != key || !(value > p.largest)) continue;
    KLOGE(LOG_MODULE_KELO_BEAUTY, "SetParamD: {} {} refused: it takes at most {} ({}, at most the frame)", key,
          value, p.largest, p.why);
    return false;
  }
  return true;
}

constexpr std::string_view kFilterNameKey = "filter_name";

// What a refused filter_name may be instead.
std::string FilterNamesText(const std::vector<std::string>& names) {
  if (names.empty()) return "the item's filter_config.json names no colour filter";
  return fmt::format("the colour filters of the item's filter_config.json are {}", fmt::join(names, ", "));
}

}  // namespace

int BeautificationController::SetParamD(std::string key, float value) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "SetParamD({},{})", key, value);
  const auto& fields = ParamFields();
  const auto it = fields.find(key);
  if (it == fields.end() || !SizesWithinTheFrame(key, value)) return 0;
  if (it->second.as_float) params.*(it->second.as_float) = value;
  else params.*(it->second.as_int) = TruncateToInt32(value);
  return 1;
}

int BeautificationController::SetParamS(std::string key, std::string value) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "SetParamS({},{})", key, value);
  if (key != kFilterNameKey) return 0;
  // Only a colour filter: the item's other textures (its masks, lookup tables of other stages)
  // are no filter, whatever their name.
  if (std::find(filter_names.begin(), filter_names.end(), value) == filter_names.end()) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "SetParamS: {} \"{}\" refused: {}", key, value, FilterNamesText(filter_names));
    return 0;
  }
  params.filter_name = std::move(value);
  return 1;
}
