// Numbers made into integers without undefined behaviour: NaN and out-of-range values included.
#pragma once

#include <cmath>
#include <limits>

namespace kelo {

// Truncation toward zero, saturated to T's range; NaN gives 0.
template <typename T>
T Saturated(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(v);
}

}  // namespace kelo
