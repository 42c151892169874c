#include "modules/global/passes/ai_image_orientation.h"

#include <cmath>

#include "core/frame/mat_state.h"

AIImageOrientation AIImageOrientationOf(const mat_s& state, float width, float height) {
  AIImageOrientation o;
  o.width_rot = width;
  o.height_rot = height;
  if (!state.enabled) return o;  // the frame is the input as given
  // Angles of the rotation modes 1, 2 and 3, as single-precision constants.
  constexpr float kAngles[4] = {0.f, 4.712389f, 3.1415927f, 1.5707964f};
  constexpr float kTwoPi = 6.2831855f;
  // The transform's own flips and quarter turn, as the input pass turns the frame: the quarter
  // turns of modes 1 and 3 take no further sign, which would put the image half a turn off.
  o.flip_x = state.flip_x != 0 ? -1.f : 1.f;
  o.flip_y = state.flip_y != 0 ? 1.f : -1.f;
  if (state.rotation_mode % 2 == 1) {
    o.width_rot = height;
    o.height_rot = width;
  }
  const float angle = state.rotation_mode >= 1 && state.rotation_mode <= 3 ? kAngles[state.rotation_mode] : 0.f;
  const float d = kTwoPi - angle;
  o.cos_angle = std::cos(d);
  o.sin_angle = std::sin(d);
  return o;
}
