// The makeup controller's parameters by name: scalars through SetParamD, the colours and the fixed
// landmark data through SetParamDV.
#include <string_view>

#include "modules/makeup/makeup_controller.h"
#include "utils/log.h"

namespace {

using Params = MakeUpController::MakeupParams;

// Ties a script-visible name to a pointer to member, so a single loop in SetParamD can reach every
// listed scalar without a branch for each.
struct ScalarKey {
  std::string_view name;
  float Params::*field;
};
// The field's own spelling becomes the script name: KELO_SCALAR(lip_type) expands to {"lip_type",
// &Params::lip_type}. Renaming a field therefore also renames the parameter that scripts must
// pass.
#define KELO_SCALAR(f) {#f, &Params::f}
constexpr ScalarKey kScalars[] = {
    KELO_SCALAR(is_makeup_on), KELO_SCALAR(makeup_intensity), KELO_SCALAR(makeup_intensity_lip),
    KELO_SCALAR(makeup_intensity_pupil), KELO_SCALAR(makeup_intensity_eye), KELO_SCALAR(makeup_intensity_eyeLiner),
    KELO_SCALAR(makeup_intensity_eyelash), KELO_SCALAR(makeup_intensity_eyeBrow),
    KELO_SCALAR(makeup_intensity_blusher), KELO_SCALAR(makeup_intensity_foundation),
    KELO_SCALAR(makeup_intensity_highlight), KELO_SCALAR(makeup_intensity_shadow), KELO_SCALAR(makeup_lip_occlusion),
    KELO_SCALAR(makeup_occlusion), KELO_SCALAR(makeup_occlusion_type), KELO_SCALAR(is_use_fix),
    KELO_SCALAR(reverse_alpha), KELO_SCALAR(makeup_lip_color_mix_strength),
    KELO_SCALAR(makeup_lip_highlight_strength), KELO_SCALAR(makeup_lip_highlight_enable),
    KELO_SCALAR(makeup_lip_highlight), KELO_SCALAR(makeup_lip_mask), KELO_SCALAR(isMultiMask),
    KELO_SCALAR(is_bite_lip), KELO_SCALAR(is_two_color), KELO_SCALAR(lip_type), KELO_SCALAR(is_use_update),
    KELO_SCALAR(is_use_warp), KELO_SCALAR(show_grid), KELO_SCALAR(brow_warp), KELO_SCALAR(brow_warp_type),
    KELO_SCALAR(is_flip_points), KELO_SCALAR(use_brow_v2), KELO_SCALAR(use_eye_v2), KELO_SCALAR(brow_mask_v),
    KELO_SCALAR(eye_mask_v), KELO_SCALAR(lip_mask_v), KELO_SCALAR(face_mask_v), KELO_SCALAR(blend_type_tex_eye),
    KELO_SCALAR(blend_type_tex_eye2), KELO_SCALAR(blend_type_tex_eye3), KELO_SCALAR(blend_type_tex_eye4),
    KELO_SCALAR(blend_type_tex_brown), KELO_SCALAR(blend_type_tex_eyeLash), KELO_SCALAR(blend_type_tex_eyeLiner),
    KELO_SCALAR(blend_type_tex_blusher), KELO_SCALAR(blend_type_tex_blusher2),
    KELO_SCALAR(blend_type_tex_highlight), KELO_SCALAR(blend_type_tex_shadow), KELO_SCALAR(blend_type_tex_pupil),
    KELO_SCALAR(blend_type_tex_lip), KELO_SCALAR(landmarks_type), KELO_SCALAR(is_clear_makeup),
    KELO_SCALAR(need_init),
};
#undef KELO_SCALAR
// Counts the table's rows, not the struct's fields. A new scalar in MakeupParams still compiles
// without a row here, but SetParamD would then ignore its name, so add the row and raise the
// number together.
static_assert(std::size(kScalars) == 54);

struct VectorKey {
  std::string_view name;
  std::vector<float> Params::*field;
};
#define KELO_VECTOR(f) {#f, &Params::f}
constexpr VectorKey kVectors[] = {
    KELO_VECTOR(fix_makeup_data), KELO_VECTOR(makeup_lip_color), KELO_VECTOR(makeup_lip_color2),
    KELO_VECTOR(makeup_lip_color_v2), KELO_VECTOR(makeup_eye_color), KELO_VECTOR(makeup_eye_color2),
    KELO_VECTOR(makeup_eye_color3), KELO_VECTOR(makeup_eye_color4), KELO_VECTOR(makeup_eyeLiner_color),
    KELO_VECTOR(makeup_eyelash_color), KELO_VECTOR(makeup_eyeBrow_color), KELO_VECTOR(makeup_blusher_color),
    KELO_VECTOR(makeup_blusher_color2), KELO_VECTOR(makeup_foundation_color), KELO_VECTOR(makeup_highlight_color),
    KELO_VECTOR(makeup_shadow_color), KELO_VECTOR(makeup_pupil_color),
};
#undef KELO_VECTOR
static_assert(std::size(kVectors) == 17);

// The one vector parameter whose length is kept as sent; all the others are four-component
// colours.
constexpr std::string_view kFixedData = "fix_makeup_data";
constexpr size_t kColourSize = 4;

}  // namespace

// Looks the name up by exact, case-sensitive match. An unknown name changes nothing and still
// returns 1, so the result does not tell a script whether the parameter exists. Unlike
// SetParamTex, this works on a controller that does not own the item's resources.
int MakeUpController::SetParamD(std::string name, float value) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "SetParamD({},{})", name, value);
  for (const ScalarKey& key : kScalars) {
    if (key.name == name) {
      param_.*key.field = value;
      break;
    }
  }
  return 1;
}

int MakeUpController::SetParamDV(std::string name, DukValue value) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "SetParamDV{}", name);
  std::vector<float> values = value.asVector<float>();
  // Forces a colour to four components before the name is looked up: {1, 0.5, 0} is stored as {1,
  // 0.5, 0, 0}, a fifth value is cut off, and an empty array becomes four zeros.
  if (name != kFixedData) values.resize(kColourSize, 0.0f);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "SetParamDV value {}", values.size());
  for (const VectorKey& key : kVectors) {
    if (key.name == name) {
      // Replaces the whole vector, so nothing of the earlier value remains. The move empties the
      // local list, which is why the loop must stop here.
      param_.*key.field = std::move(values);
      break;
    }
  }
  return 1;
}
