// Argument checks shared by the grid forms and the type-4 groups: a warp with a non-finite or
// degenerate shape is skipped rather than allowed to write NaN or infinity into the grid.
#pragma once

#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "modules/global/face_warp/face_warp.h"

namespace kelo::face_warp {

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <typename... T>
bool AllFinite(T... v) {
  return (Finite(v) && ...);
}

inline bool PositiveRadius(float r) { return std::isfinite(r) && r > 0.f; }

inline bool UsableLine(glm::vec3 line) { return Finite(line) && (line.x != 0.f || line.y != 0.f); }

inline bool UsableDims(glm::vec2 dims) { return Finite(dims) && dims.x != 0.f && dims.y != 0.f; }

inline bool UsableGrid(const WarpGrid& grid, int n) {
  return n >= 1 && n < 46340 && grid.size() == static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1);
}

}  // namespace kelo::face_warp
