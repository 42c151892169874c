/*
 * Turns a window size and a world matrix into the scale and the flattened affine terms that map()
 * applies to a point.
 */
#include "core/ecs/screen_space.h"

#include <algorithm>
#include <cmath>

namespace kelo {

float ScreenScaleFor(int width, int height) noexcept {
  const float w = float(width), h = float(height);
  return (std::max(w, h) / kReferenceScreenHeight + std::min(w, h) / kReferenceScreenWidth) * 0.5f;
}

ScreenMapping::ScreenMapping(const glm::mat4& m, int quarterTurns, float screenWidth, float screenHeight) noexcept {
  const float angle = static_cast<float>(quarterTurns * 90 * 3.1415926 / 180);
  const float c = std::cos(angle), s = std::sin(angle);
  hw_ = screenWidth * 0.5f;
  hh_ = screenHeight * 0.5f;
  a_ = c * m[0][0] - s * m[1][0];
  b_ = c * m[0][1] - s * m[1][1];
  c_ = s * m[0][0] + c * m[1][0];
  d_ = s * m[0][1] + c * m[1][1];
  // map() divides the whole sum by the half size, so multiplying here leaves column 3 of the
  // matrix in clip units.
  tx_ = (c * m[3][0] - s * m[3][1]) * hw_;
  ty_ = (s * m[3][0] + c * m[3][1]) * hh_;
}

}  // namespace kelo
