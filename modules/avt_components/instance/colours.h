// Colour conversions between RGB and HSV, HSL and CIE L*a*b*, and look-ups in the skin and lip
// palettes. RGB is on the 0..255 scale unless a function says otherwise; hues are fractions of a
// turn. Pure functions: no state, no lock, no log.
#pragma once

#include <glm/vec3.hpp>

#include "modules/avt_components/instance/data_records.h"

namespace Controller {

// A colour channel or template colour that is divided by is taken as at least this.
inline constexpr float kMinColourChannel = 1e-4f;

glm::vec3 RGB2HSV(glm::vec3 rgb);
// Hue, saturation and value on 0..100.
glm::vec3 RGB2HSV_PS(glm::vec3 rgb);
// Whole numbers on 0..255; a hue below 0 that is not a whole turn gives black.
glm::vec3 HSV2RGB(glm::vec3 hsv);
glm::vec3 RGB2HSL(glm::vec3 rgb);
glm::vec3 HSL2RGB(glm::vec3 hsl);
// sRGB to L*a*b* with the D65 white.
glm::vec3 RGB2Lab(glm::vec3 rgb);
// Each component raised to `exponent` itself.
glm::vec3 ApplyGamma(glm::vec3 colour, float exponent);

// The palette entry at the clamped index, on 0..1; white without a "skin_color" list.
glm::vec3 GetSkinColorOfIndex(int index, const ColorMap& palettes);
// The "skin_color" entry nearest in value and saturation (weighted); 0 without a list of two
// or more entries.
int GetSkinColorIndexFromColor(glm::vec3 rgb, const ColorMap& palettes);
// The palette entry at the clamped index, on 0..255; white without a "lip_color" list.
glm::vec3 GetLipColorByIndex(int index, const ColorMap& palettes);
// The "lip_color" entry nearest in RGB, the first of equally near ones; 0 without a list.
int GetLipColorIndexFromColor(glm::vec3 rgb, const ColorMap& palettes);

}  // namespace Controller
