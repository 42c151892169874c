// Checks of a face's tracked points before a stage draws with them.
#pragma once

#include <cmath>
#include <limits>
#include <span>

namespace kelo {

// A coordinate a script gives in double precision, as a float: one beyond the float range is the
// infinity the float overflows to, so the checks below refuse it.
inline float PointCoordinate(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Index of the first value of the list that is infinite or NaN, or -1.
inline long FirstNonFinite(std::span<const float> values) {
  for (size_t i = 0; i < values.size(); ++i)
    if (!std::isfinite(values[i])) return long(i);
  return -1;
}

// Index of the first point (x, y pair) lying exactly on (0, 0), which is how points the tracker
// did not give come back from a request for more of them than it has; or -1.
inline long FirstMissingPoint(std::span<const float> values) {
  for (size_t i = 0; i + 1 < values.size(); i += 2)
    if (values[i] == 0.0f && values[i + 1] == 0.0f) return long(i / 2);
  return -1;
}

}  // namespace kelo
