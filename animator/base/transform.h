// Matrix, rotation and small scalar helpers of the animation library. Single precision; a
// quaternion is stored x, y, z, w; a matrix is column-major with the translation in column 3.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace animator {

// Splits m into translation, rotation and scale. The scale of a column is its length over all
// four rows; a column of length 0 gives the identity rotation. The rotation is not normalised.
void decompose(glm::mat4 const& m, glm::vec3& translation, glm::quat& rotation, glm::vec3& scale);
struct TRS {
  glm::vec3 translation;
  glm::quat rotation;
  glm::vec3 scale;
};
TRS decompose(glm::mat4 const& m);
// translate(translation) x rotate(rotation) x scale(scale); the rotation is not normalised first.
glm::mat4 compose(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale);
// The inverse of compose: scale(1 / scale) x rotate(rotation^-1) x translate(-translation).
glm::mat4 compose_inverse(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale);
// translate(translation) x rotate(rotation), and its inverse.
glm::mat4 compose(glm::vec3 const& translation, glm::quat const& rotation);
glm::mat4 compose_inverse(glm::vec3 const& translation, glm::quat const& rotation);

// Camera position, the point one unit ahead of it and its up vector, from a view matrix.
void decomposelookat(glm::mat4 const& view, glm::vec3& position, glm::vec3& target, glm::vec3& up);

// Rotation interpolation along the shorter arc: glm::slerp, linear (not renormalised) when the
// cosine exceeds 1 - 2^-23.
inline glm::quat slerp_shortest(glm::quat const& a, glm::quat const& b, float t) { return glm::slerp(a, b, t); }

// Interpolates translation and scale linearly and rotation along the shorter arc, with no
// shortcut at either end of t.
glm::mat4 lerp_decomposed(glm::mat4 const& a, glm::mat4 const& b, float t);
// a below t = 0.0001, b above t = 0.9999 (both copied as they are), lerp_decomposed between.
glm::mat4 lerpmat4(glm::mat4 const& a, glm::mat4 const& b, float t);
// As lerpmat4, but only the rotation moves: a's translation and scale are kept.
glm::mat4 lerpmat4_quatonly(glm::mat4 const& a, glm::mat4 const& b, float t);

// (0, 0, 0) for a vector whose squared length is below 1e-5, else the unit vector.
glm::vec3 normalize_safe(glm::vec3 const& v);
// x clamped to [0, 1]; NaN gives 0.
float Clamp01(float x);
// (1 - t) a + t b, t not clamped.
float Lerp(float a, float b, float t);
// point turned by rotation about pivot; a point closer than sqrt(0.1) to the pivot stays.
glm::vec3 RotateAround(glm::vec3 point, glm::vec3 pivot, glm::quat rotation);
// The angle in radians (0 to pi) between two orientations; q and -q are the same orientation.
float QuatToAngle(glm::quat a, glm::quat b);

}  // namespace animator
