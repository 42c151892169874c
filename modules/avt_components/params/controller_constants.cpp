/*
 * Fills the tables that turn names into enumeration values, once for the whole process, and
 * publishes them through a constant reference.
 */
#include "modules/avt_components/params/controller_constants.h"

namespace Controller {

// Names match exactly, including case. Both "EyeLeft" and "eyeL" lead to the same value, so a
// value cannot be mapped back to a single name.
Constants::Constants()
    : head_drawcall_map{{"Face", HeadDrawCallMap::Face},
                        {"Teeth", HeadDrawCallMap::Teeth},
                        {"EyeRight", HeadDrawCallMap::EyeRight},
                        {"EyeLeft", HeadDrawCallMap::EyeLeft},
                        {"Eyelash", HeadDrawCallMap::Eyelash},
                        {"Neck", HeadDrawCallMap::Neck},
                        {"Brow", HeadDrawCallMap::Brow},
                        // Older bundles name the eyes so.
                        {"eyeL", HeadDrawCallMap::EyeLeft},
                        {"eyeR", HeadDrawCallMap::EyeRight}},
      color_change_type_map{{"rgb", ColorChangeType::Rgb},
                            {"hsv", ColorChangeType::Hsv},
                            {"hsv_bright_shift", ColorChangeType::HsvBrightShift},
                            {"hsv_saturation_bright_shift", ColorChangeType::HsvSaturationBrightShift},
                            {"hue_saturation", ColorChangeType::HueSaturation},
                            {"hue_saturation_shading", ColorChangeType::HueSaturationShading}},
      alpha_change_type_map{{"multiply", AlphaChangeType::Multiply},
                            {"override", AlphaChangeType::Override},
                            {"offset", AlphaChangeType::Offset}} {}

// Never deleted, so code running at exit can still read it. The maps are const through this
// reference: use find or at, since operator[] does not compile.
const Constants& g_controller_constants = *new Constants();

}  // namespace Controller
