// Bundle numbers turned into integers without undefined behaviour: out-of-range values saturate.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Controller {

// Truncated toward zero, then held to the 32-bit range; NaN gives 0.
inline int32_t SaturatingInt(double value) {
  using L = std::numeric_limits<int32_t>;
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t <= L::min()) return L::min();
  if (t >= L::max()) return L::max();
  return static_cast<int32_t>(t);
}

// The bundles' "plus 0.5, truncated": 2.5 gives 3, -0.7 gives 0, -1.7 gives -1.
inline int32_t SaturatingRound(float value) { return SaturatingInt(static_cast<double>(value) + 0.5); }

}  // namespace Controller
