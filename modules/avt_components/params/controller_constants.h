// Process-wide name tables of the avatar controller: the head's draw-call names, the colour-change
// and alpha-change modes that bundles name in their JSON, the material types and the render-queue
// bits; and the enumerations its animation parts share: how layers mix, which way the head turns
// for a head-rotation clip, the kind of an animation bundle and the scene's render mode.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "animator/base/enums.h"

namespace Controller {

class Constants {
 public:
  enum class HeadDrawCallMap : int32_t {
    Face = 0,
    Teeth = 1,
    EyeRight = 2,
    EyeLeft = 3,
    Eyelash = 4,
    Neck = 5,
    Brow = 6,
  };

  enum class ColorChangeType : int32_t {
    Rgb = 0,
    Hsv = 1,
    HsvBrightShift = 2,
    HsvSaturationBrightShift = 3,
    HueSaturation = 4,
    HueSaturationShading = 5,
  };

  enum class AlphaChangeType : int32_t {
    Multiply = 0,
    Override = 1,
    Offset = 2,
  };

  // "material_type" of a mesh material: the shading model its set-up fills the material for; other
  // values get the common parameters only.
  enum class MaterialType : int32_t {
    Default = 0,
    Nuvra = 1,  // heads and bodies
    Hair = 2,
    Koval = 3,
    Cartoon = 4,
  };

  // One bit per pass in which mesh objects are drawn; the controller passes one at a time.
  enum RENDERQUEUE : int32_t {
    RENDERQUEUE_SHADOW = 0x1,
    RENDERQUEUE_OPAQUE = 0x4,
    RENDERQUEUE_TRANSPARENT = 0x8,
    RENDERQUEUE_BACKFACING = 0x20,
    RENDERQUEUE_DEPTHONLY = 0x40,
    RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_0 = 0x80,
    RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1 = 0x100,
    RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2 = 0x200,
    RENDERQUEUE_REFLECTION_DEPTHONLY = 0x400,
    RENDERQUEUE_REFLECTION_OPAQUE = 0x800,
    RENDERQUEUE_REFLECTION_TRANSPARENT = 0x1000,
  };

  // The animation library's own values: they are passed to it unchanged.
  using BlendingType = animator::BlendingType;
  using ProjectMode = animator::ProjectMode;

  // One direction of the tracked head's Euler angles (degrees); for Z the negative direction has
  // the lower value, unlike X and Y.
  enum class HeadRotateAnimType : int32_t {
    XPositive = 0,  // about X, 0 or more
    XNegative = 1,
    YPositive = 2,
    YNegative = 3,
    ZNegative = 4,
    ZPositive = 5,
  };

  // "anim_type" of an animation bundle; any other value builds no layer state.
  enum class AnimationType : int32_t {
    Body = 0,
    Gesture = 1,
    HeadRotation = 3,
  };

  // Every value but Normal counts as the AR mode.
  enum class RENDER_MODE : int32_t {
    Normal = 0,
    AR = 1,
  };

  Constants();

  std::map<std::string, HeadDrawCallMap> head_drawcall_map;
  std::map<std::string, ColorChangeType> color_change_type_map;
  std::map<std::string, AlphaChangeType> alpha_change_type_map;
};

// Built at library load, before any controller reads it.
extern const Constants& g_controller_constants;

}  // namespace Controller
