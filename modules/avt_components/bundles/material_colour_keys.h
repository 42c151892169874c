// The material settings a draw reads as colours: three channels (one for the packed specular
// channels), on 0..1 or on 0..255 as each key has it.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Controller {

inline constexpr std::string_view kMaterialColourKeys[] = {
    "color",         "color_change",          "ambient_color",          "dark_color",
    "bright_color",  "fresnelColor",          "second_specular_color",  "scatter_color",
    "outline_color", "transparency_tint_color", "average_color",        "average_emissive_color",
    "S_Color_R",     "S_Color_G",             "S_Color_B",
};

inline bool IsMaterialColourKey(std::string_view key) {
  return std::find(std::begin(kMaterialColourKeys), std::end(kMaterialColourKeys), key) != std::end(kMaterialColourKeys);
}

}  // namespace Controller
