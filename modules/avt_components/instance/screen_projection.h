// Carrying model-space points to pixels of a render target: clip space through a matrix, divided
// by w, then (n * 0.5 + 0.5) * size per axis, x from the left edge and y from the bottom edge.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Controller {

// Points whose clip w is not above this lie on or behind the camera plane and have no pixel.
inline constexpr float kMinClipW = 1e-6f;

// The normalised device x and y of p; false (ndc untouched) for a point behind the camera.
inline bool ClipToNdc(const glm::mat4& m, const glm::vec3& p, glm::vec2& ndc) {
  const glm::vec4 c = m * glm::vec4(p, 1.0f);
  if (!(c.w > kMinClipW)) return false;
  ndc = glm::vec2(c.x / c.w, c.y / c.w);
  return true;
}

// n * 0.5 + 0.5, evaluated in double as the box and vertex queries do.
inline double UnitFromNdc(float n) { return static_cast<double>(n) * 0.5 + 0.5; }

}  // namespace Controller
