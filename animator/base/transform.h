// Matrix, rotation and small scalar helpers of the animation library. Single precision; a
// quaternion is stored x, y, z, w; a matrix is column-major with the translation in column 3.
#pragma once

#include <array>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace detail {
inline __m128 ProductColumn(__m128 a0, __m128 a1, __m128 a2, __m128 a3, float const* b) {
  const __m128 column = _mm_loadu_ps(b);
  __m128 sum = _mm_mul_ps(a0, _mm_shuffle_ps(column, column, _MM_SHUFFLE(0, 0, 0, 0)));
  sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_shuffle_ps(column, column, _MM_SHUFFLE(1, 1, 1, 1))));
  sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_shuffle_ps(column, column, _MM_SHUFFLE(2, 2, 2, 2))));
  return _mm_add_ps(sum, _mm_mul_ps(a3, _mm_shuffle_ps(column, column, _MM_SHUFFLE(3, 3, 3, 3))));
}
}  // namespace detail
#endif

// out = a x b with glm's products and sums in glm's order, so the result is the same to the bit;
// a column at a time in SSE registers where the target has them. out may be a or b.
inline void multiply(glm::mat4 const& a, glm::mat4 const& b, glm::mat4& out) {
#if defined(__SSE2__)
  const float* pa = glm::value_ptr(a);
  const float* pb = glm::value_ptr(b);
  float* po = glm::value_ptr(out);
  const __m128 a0 = _mm_loadu_ps(pa), a1 = _mm_loadu_ps(pa + 4), a2 = _mm_loadu_ps(pa + 8), a3 = _mm_loadu_ps(pa + 12);
  // Column c of b is read before column c of out is written, so out may be b.
  _mm_storeu_ps(po, detail::ProductColumn(a0, a1, a2, a3, pb));
  _mm_storeu_ps(po + 4, detail::ProductColumn(a0, a1, a2, a3, pb + 4));
  _mm_storeu_ps(po + 8, detail::ProductColumn(a0, a1, a2, a3, pb + 8));
  _mm_storeu_ps(po + 12, detail::ProductColumn(a0, a1, a2, a3, pb + 12));
#else
  out = a * b;
#endif
}

inline glm::mat4 multiply(glm::mat4 const& a, glm::mat4 const& b) {
  glm::mat4 out;
  multiply(a, b, out);
  return out;
}

// glm::slerp itself, for the weights the series below does not cover.
glm::quat slerp_trigonometric(glm::quat const& a, glm::quat const& b, float t);

namespace slerp_series {

// sin(t w) / sin(w) = t (1 + b1 (1 + b2 (1 + ...))) with b_i = (t^2 - i^2) / (i (2i + 1)) (cos w - 1):
// u_i = 1 / (i (2i + 1)) and v_i = i / (2i + 1), so b_i = (u_i t^2 - v_i) (cos w - 1).
inline constexpr int kMaxTerms = 10;
inline constexpr auto kU = [] {
  std::array<float, kMaxTerms + 1> u{};
  for (int i = 1; i <= kMaxTerms; ++i) u[size_t(i)] = 1.0f / float(i * (2 * i + 1));
  return u;
}();
inline constexpr auto kV = [] {
  std::array<float, kMaxTerms + 1> v{};
  for (int i = 1; i <= kMaxTerms; ++i) v[size_t(i)] = float(i) / float(2 * i + 1);
  return v;
}();
// The terms that bring both weights within float rounding of the exact values, by the least
// cosine they serve (measured over every t in [0, 1]).
struct Reach {
  float minCos;
  int terms;
};
inline constexpr Reach kReach[] = {{0.9999f, 1}, {0.99f, 2}, {0.98f, 3}, {0.95f, 4}, {0.9f, 5},
                                   {0.8f, 6},    {0.7f, 7},  {0.6f, 9},  {0.5f, 10}};
// Wider arcs are split at their middle m = (a + b) / (2 cos(w / 2)), whose half arcs the series
// serves (cos(w / 2) >= 0.707).
inline constexpr float kWholeArcMinCos = 0.5f;
// Above this cosine glm interpolates linearly, and so does this.
inline constexpr float kLinearAbove = 1.0f - std::numeric_limits<float>::epsilon();

inline int Terms(float c) {
  for (Reach const& r : kReach)
    if (c >= r.minCos) return r.terms;
  return kMaxTerms;
}

// 1 + b_1 (1 + b_2 (... (1 + b_n))) for cos w - 1 = cm1 and t^2 = t2.
inline float Series(float cm1, float t2, int terms) {
  float p = 1.0f;
  for (int i = terms; i >= 1; --i) p = 1.0f + (kU[size_t(i)] * t2 - kV[size_t(i)]) * cm1 * p;
  return p;
}

// The weights of a and of b (b already on a's side: c = dot(a, b) in [0, kLinearAbove]) for t in
// [0, 1]. The four-wide form in transform.cpp does the same arithmetic lane by lane.
inline void Weights(float c, float t, float& wa, float& wb) {
  if (c >= kWholeArcMinCos) {
    const float d = 1.0f - t;
    wa = d * Series(c - 1.0f, d * d, Terms(c));
    wb = t * Series(c - 1.0f, t * t, Terms(c));
    return;
  }
  const float x = std::sqrt((1.0f + c) * 0.5f);  // cos of the half arc
  const float half = 0.5f / x;                   // m = (a + b) x half
  const float s = t <= 0.5f ? 2.0f * t : 2.0f * t - 1.0f;
  const float r = 1.0f - s;
  const float toB = s * Series(x - 1.0f, s * s, Terms(x));
  const float toA = r * Series(x - 1.0f, r * r, Terms(x));
  if (t <= 0.5f) {  // slerp(a, m, s)
    wa = toA + toB * half;
    wb = toB * half;
  } else {  // slerp(m, b, s)
    wa = toA * half;
    wb = toA * half + toB;
  }
}

}  // namespace slerp_series

// Rotation interpolation along the shorter arc with glm::slerp's result: linear (not
// renormalised) when the cosine exceeds 1 - 2^-23. For weights in [0, 1] the two weights come
// from the series of sin(t w) / sin(w) in powers of cos w - 1 (over half the arc for rotations
// more than 120 degrees apart), within float rounding of glm's acos and sin, which take only
// weights outside [0, 1].
inline glm::quat slerp_shortest(glm::quat const& a, glm::quat const& b, float t) {
  using namespace slerp_series;
  float c = glm::dot(a, b);
  const bool flip = c < 0.0f;
  if (flip) c = -c;
  float wa = 1.0f - t, wb = t;
  if (!(c > kLinearAbove)) {
    if (!(t >= 0.0f && t <= 1.0f && c >= 0.0f)) return slerp_trigonometric(a, b, t);  // NaN too
    Weights(c, t, wa, wb);
  }
  if (flip) wb = -wb;
  return glm::quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z);
}

// out[i] = slerp_shortest(a[i], b[i], t) for i < n, to the bit, four at a time in SSE registers
// where the target has them; out may be a or b.
void slerp_shortest(glm::quat const* a, glm::quat const* b, float t, glm::quat* out, size_t n);

// q or -q: the sign decompose gives the rotation of the matrix of a unit q, whose cases read the
// matrix's trace and diagonal: w positive when the trace is (x^2 + y^2 + z^2 < 3/4), else the
// component of the largest diagonal entry (the largest of x^2, y^2, z^2).
inline glm::quat decomposed_sign(glm::quat const& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float lead = q.z;
  if (xx + yy + zz < 0.75f) {
    lead = q.w;
  } else if (xx > yy && xx > zz) {
    lead = q.x;
  } else if (yy > zz) {
    lead = q.y;
  }
  return lead < 0.0f ? -q : q;
}

// The helpers below keep poses as translation, rotation and scale where a matrix product of two of
// them is one again, so additive layers need no matrix round trip: the results equal what
// decompose gives for the product (the rotation's sign included), within float rounding.

#if defined(__SSE2__)
namespace detail {
// Quaternions as (x, y, z, w) lanes, vectors as (x, y, z, 0).
inline __m128 Lanes(glm::quat const& q) { return _mm_loadu_ps(&q.x); }
inline __m128 Lanes(glm::vec3 const& v) { return _mm_set_ps(0.0f, v.z, v.y, v.x); }
inline glm::vec3 Vec3(__m128 v) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return {f[0], f[1], f[2]};
}
inline glm::quat Quat(__m128 q) {
  alignas(16) float f[4];
  _mm_store_ps(f, q);
  return glm::quat(f[3], f[0], f[1], f[2]);
}
template <int L>
__m128 Splat(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L));
}
// (a x b).yzx and its lanes back in place: the cross product of the x, y, z lanes.
inline __m128 Cross(__m128 a, __m128 b) {
  const __m128 c = _mm_sub_ps(_mm_mul_ps(a, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1))),
                              _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), b));
  return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}
}  // namespace detail
#endif

// v turned by the unit quaternion q: v + 2w (q x v) + 2 q x (q x v), as glm's q * v.
inline glm::vec3 rotated(glm::quat const& q, glm::vec3 const& v) {
#if defined(__SSE2__)
  using namespace detail;
  const __m128 lq = Lanes(q), lv = Lanes(v);
  const __m128 twice = _mm_add_ps(Cross(lq, lv), Cross(lq, lv));
  return Vec3(_mm_add_ps(_mm_add_ps(lv, _mm_mul_ps(Splat<3>(lq), twice)), Cross(lq, twice)));
#else
  return q * v;
#endif
}

// p x q, as glm's p * q.
inline glm::quat product(glm::quat const& p, glm::quat const& q) {
#if defined(__SSE2__)
  using namespace detail;
  const __m128 lp = Lanes(p), lq = Lanes(q);
  __m128 r = _mm_mul_ps(Splat<3>(lp), lq);
  r = _mm_add_ps(r, _mm_mul_ps(Splat<0>(lp), _mm_xor_ps(_mm_shuffle_ps(lq, lq, _MM_SHUFFLE(0, 1, 2, 3)),
                                                        _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f))));  // (w, -z, y, -x)
  r = _mm_add_ps(r, _mm_mul_ps(Splat<1>(lp), _mm_xor_ps(_mm_shuffle_ps(lq, lq, _MM_SHUFFLE(1, 0, 3, 2)),
                                                        _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f))));  // (z, w, -x, -y)
  r = _mm_add_ps(r, _mm_mul_ps(Splat<2>(lp), _mm_xor_ps(_mm_shuffle_ps(lq, lq, _MM_SHUFFLE(2, 3, 0, 1)),
                                                        _mm_set_ps(-0.0f, 0.0f, 0.0f, -0.0f))));  // (-y, x, w, -z)
  return Quat(r);
#else
  return p * q;
#endif
}

// A unit quaternion within the rounding that sampling, blending and splitting leave: its matrix
// is a rotation, and products of such matrices are the matrices of the quaternions' products.
inline constexpr float kUnitTolerance = 1e-6f;
inline bool is_unit(glm::quat const& q) { return std::fabs(glm::dot(q, q) - 1.0f) <= kUnitTolerance; }

inline bool uniform_positive(glm::vec3 const& s) { return s.x > 0.0f && s.x == s.y && s.x == s.z; }

// compose(t, r, s) x compose(tt, tr, ts) into (tt, tr, ts) when the change's scale s is uniform
// and positive, the target's scale positive and both rotations unit; false, target untouched,
// otherwise.
inline bool prepend_change(glm::vec3 const& t, glm::quat const& r, glm::vec3 const& s, glm::vec3& tt, glm::quat& tr,
                           glm::vec3& ts) {
  const glm::quat turn = r, targetTurn = tr;
  const glm::vec3 scale = s, targetScale = ts;
  if (!uniform_positive(scale) || !(targetScale.x > 0.0f && targetScale.y > 0.0f && targetScale.z > 0.0f) ||
      !is_unit(turn) || !is_unit(targetTurn))
    return false;
  tt = t + scale.x * rotated(turn, tt);
  tr = decomposed_sign(product(turn, targetTurn));
  ts = scale.x * targetScale;
  return true;
}

// A pose's inverse, compose_inverse(translation, rotation, scale), kept as its parts: usable when
// the scale was uniform and positive and the rotation unit.
struct PoseInverse {
  glm::vec3 translation{0.0f};
  glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
  float inverseScale = 1.0f;
  bool usable = true;
};
PoseInverse pose_inverse(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale);

// compose(t, r, s) x compose_inverse(key) into (t, r, s) when s is uniform and positive, r unit
// and the key usable; false, pose untouched, otherwise.
inline bool append_inverse(glm::vec3& t, glm::quat& r, glm::vec3& s, PoseInverse const& key) {
  const PoseInverse inverse = key;
  const glm::quat rotation = r;
  const glm::vec3 scale = s;
  if (!inverse.usable || !uniform_positive(scale) || !is_unit(rotation)) return false;
  const glm::quat turn = product(rotation, inverse.inverseRotation);
  const float k = scale.x * inverse.inverseScale;
  t -= k * rotated(turn, inverse.translation);
  r = decomposed_sign(turn);
  s = glm::vec3(k);
  return true;
}

// out[i] = b[i] t + a[i] (1 - t), the vector blend's own arithmetic, for i < n floats; out may be
// a or b.
void lerp_floats(float const* a, float const* b, float t, float* out, size_t n);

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
