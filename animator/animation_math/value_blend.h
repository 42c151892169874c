// The blend of two values of a frame type by a weight (0 gives a, 1 gives b, not clamped): linear
// for float and vectors, along the shorter arc for quaternions, by translation, rotation and
// scale for matrices, with no shortcut at either end.
#pragma once

#include <concepts>

#include "animator/animation_math/frame_value.h"
#include "animator/base/transform.h"

namespace animator {

// Blends by a weight do nothing below the floor and copy above the ceiling.
inline constexpr float kWeightFloor = 0.0001f;
inline constexpr float kWeightCeiling = 0.9999f;

template <FrameValue T>
T BlendValues(T const& a, T const& b, float weight) {
  if constexpr (std::same_as<T, glm::quat>) {
    return slerp_shortest(a, b, weight);
  } else if constexpr (std::same_as<T, glm::mat4>) {
    return lerp_decomposed(a, b, weight);
  } else {
    return b * weight + a * (1.0f - weight);
  }
}

// out[i] = BlendValues(a[i], b[i], weight) for i < n, to the bit; out may be a or b. Rotations
// go four at a time, floats and vectors as one run of floats.
template <FrameValue T>
void BlendRun(T const* a, T const* b, float weight, T* out, size_t n) {
  if constexpr (std::same_as<T, glm::quat>) {
    slerp_shortest(a, b, weight, out, n);
  } else if constexpr (std::same_as<T, glm::mat4>) {
    for (size_t i = 0; i < n; ++i) out[i] = lerp_decomposed(a[i], b[i], weight);
  } else {
    lerp_floats(reinterpret_cast<float const*>(a), reinterpret_cast<float const*>(b), weight,
                reinterpret_cast<float*>(out), n * size_t(kFloatsOf<T>));
  }
}

}  // namespace animator
