// The rule for the floats a package carries as data (vertex streams, bone maps, clip keys): finite
// and at most 1e18 in magnitude, so that the product of two of them, and the sum of the four squares
// a quaternion's length takes, stay finite as floats.
#pragma once

#include <cmath>

namespace kelo {

inline constexpr float kMaxPackageFloat = 1e18f;

// False for NaN, the infinities and values beyond kMaxPackageFloat.
inline bool UsablePackageFloat(float value) { return std::fabs(value) <= kMaxPackageFloat; }

}  // namespace kelo
