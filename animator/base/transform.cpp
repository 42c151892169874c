/*
 * Splits matrices into translation, rotation and scale, rebuilds and interpolates them, and blends
 * arrays of rotations or floats. Matrix interpolation runs decompose, then the blends, then
 * compose. Array slerp cuts its input into groups of eight, four and one. The vector groups repeat
 * the arithmetic of slerp_series in the header, so a change to one must be made in the other. A
 * group loads its inputs when constructed, takes Step from its highest term down to 1, and writes
 * in Finish.
 */
#include "animator/base/transform.h"

#include "animator/base/cpu_versions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <glm/gtc/matrix_transform.hpp>

namespace animator {
namespace {

constexpr float kLerpFirstEnd = 0.0001f;
constexpr float kLerpSecondEnd = 0.9999f;
constexpr float kNormalizeMinSquared = 1e-5f;
constexpr float kRotateAroundMinSquared = 0.1f;

// Quaternion of a pure rotation matrix r (r[c][r]), first case that applies.
glm::quat RotationToQuat(const float r[3][3]) {
  // Each case divides by four times the component it reads from the diagonal, chosen so that its
  // size is at least 1/2 and s at least 2 for a rotation matrix. A half turn about x has diagonal
  // (1, -1, -1): the trace is -1, s = 4, x = 1 and the rest are 0.
  glm::quat q;
  const float trace = r[0][0] + r[1][1] + r[2][2];
  if (trace > 0.0f) {
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    q.w = s / 4.0f;
    q.x = (r[1][2] - r[2][1]) / s;
    q.y = (r[2][0] - r[0][2]) / s;
    q.z = (r[0][1] - r[1][0]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]);
    q.x = s / 4.0f;
    q.y = (r[0][1] + r[1][0]) / s;
    q.z = (r[0][2] + r[2][0]) / s;
    q.w = (r[1][2] - r[2][1]) / s;
  } else if (r[1][1] > r[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]);
    q.y = s / 4.0f;
    q.x = (r[0][1] + r[1][0]) / s;
    q.z = (r[1][2] + r[2][1]) / s;
    q.w = (r[2][0] - r[0][2]) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]);
    q.z = s / 4.0f;
    q.x = (r[0][2] + r[2][0]) / s;
    q.y = (r[1][2] + r[2][1]) / s;
    q.w = (r[0][1] - r[1][0]) / s;
  }
  return q;
}

}  // namespace

void decompose(glm::mat4 const& m, glm::vec3& translation, glm::quat& rotation, glm::vec3& scale) {
  translation = glm::vec3(m[3]);
  scale = glm::vec3(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
  // A zero length cannot be divided by below; translation and scale are already set for the
  // caller.
  if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
    rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  float r[3][3];
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r[c][row] = m[c][row] / scale[c];
  rotation = RotationToQuat(r);
}

TRS decompose(glm::mat4 const& m) {
  TRS out;
  decompose(m, out.translation, out.rotation, out.scale);
  return out;
}

glm::mat4 compose(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale) {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

glm::mat4 compose(glm::vec3 const& translation, glm::quat const& rotation) {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

glm::mat4 compose_inverse(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale) {
  // Inverting reverses the order, so the reciprocal scale goes on the left. Every component of
  // scale must be non-zero.
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), 1.0f / scale);
  return s * compose_inverse(translation, rotation);
}

glm::mat4 compose_inverse(glm::vec3 const& translation, glm::quat const& rotation) {
  return glm::mat4_cast(glm::inverse(rotation)) * glm::translate(glm::mat4(1.0f), -translation);
}

void decomposelookat(glm::mat4 const& view, glm::vec3& position, glm::vec3& target, glm::vec3& up) {
  const glm::mat4 inverse = glm::inverse(view);
  // w = 1 marks a point, which picks up the inverse's translation; up has w = 0 and leaves it out.
  position = glm::vec3(inverse * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  target = glm::vec3(inverse * glm::vec4(0.0f, 0.0f, -1.0f, 1.0f));
  up = glm::vec3(inverse * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
}

PoseInverse pose_inverse(glm::vec3 const& translation, glm::quat const& rotation, glm::vec3 const& scale) {
  PoseInverse out;
  out.translation = translation;
  // An unusable pose keeps the identity rotation and scale, and append_inverse refuses it. One
  // reciprocal serves a uniform scale: (2, 2, 2) gives 0.5.
  out.usable = uniform_positive(scale) && is_unit(rotation);
  if (out.usable) {
    out.inverseRotation = glm::inverse(rotation);
    out.inverseScale = 1.0f / scale.x;
  }
  return out;
}

glm::quat slerp_trigonometric(glm::quat const& a, glm::quat const& b, float t) { return glm::slerp(a, b, t); }

#if defined(__SSE2__)
namespace {

// Mask lanes must be all ones or all zeros, as SSE comparisons give them.
__m128 Select(__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }

template <int Lane>
__m128 Broadcast(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

template <int Lane>
void Combine(__m128 wa, __m128 wb, __m128 a, __m128 b, glm::quat* out) {
  _mm_storeu_ps(&out->x, _mm_add_ps(_mm_mul_ps(Broadcast<Lane>(wa), a), _mm_mul_ps(Broadcast<Lane>(wb), b)));
}

// The series' constants as four equal lanes, ready to load.
struct alignas(16) Lanes {
  // The alignment is required, because Load uses _mm_load_ps, which needs a 16-byte aligned
  // address.
  float v[4];
};
constexpr Lanes Four(float f) { return {{f, f, f, f}}; }
template <typename F>
constexpr auto Table(F&& f) {
  std::array<Lanes, slerp_series::kMaxTerms + 1> out{};
  for (int i = 1; i <= slerp_series::kMaxTerms; ++i) out[size_t(i)] = Four(f(i));
  return out;
}
constexpr auto kU4 = Table([](int i) { return slerp_series::kU[size_t(i)]; });
constexpr auto kV4 = Table([](int i) { return slerp_series::kV[size_t(i)]; });
constexpr auto kI4 = Table([](int i) { return float(i); });
// Where Terms steps up, and by how much.
constexpr size_t kSteps = std::size(slerp_series::kReach) - 1;
constexpr auto kStepBelow = [] {
  std::array<Lanes, kSteps> out{};
  for (size_t k = 0; k < kSteps; ++k) out[k] = Four(slerp_series::kReach[k].minCos);
  return out;
}();
constexpr auto kStepBy = [] {
  std::array<Lanes, kSteps> out{};
  for (size_t k = 0; k < kSteps; ++k)
    out[k] = Four(float(slerp_series::kReach[k + 1].terms - slerp_series::kReach[k].terms));
  return out;
}();

__m128 Load(Lanes const& l) { return _mm_load_ps(l.v); }

// The term count of Terms(x) in each lane, as a float: one more term below each reach's cosine.
__m128 TermsOf(__m128 x) {
  // x = 0.65 lies below the seven cosines from 0.9999 to 0.7, so it gets 1 + 6 + 2 = 9 terms, as
  // Terms gives. NaN compares false and keeps 1 term.
  __m128 terms = _mm_set1_ps(float(slerp_series::kReach[0].terms));
#pragma GCC unroll 16
  for (size_t k = 0; k < kSteps; ++k)
    terms = _mm_add_ps(terms, _mm_and_ps(_mm_cmplt_ps(x, Load(kStepBelow[k])), Load(kStepBy[k])));
  return terms;
}

float MostOf(__m128 v) {
  v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtss_f32(v);
}

// Four rotations of slerp_shortest with t in [0, 1]: slerp_series::Weights lane by lane (the
// lanes of the linear case take 1 - t and t), then the weighted sums. A lane that needs fewer
// terms than another has a zero term until its own begin, which leaves its sum at exactly 1, so
// any number of terms past a lane's own gives its result unchanged: two groups share one loop,
// whose steps wait on their own products, each hiding the other's.
struct SlerpGroup {
  glm::quat const* a;
  glm::quat const* b;
  glm::quat* out;
  __m128 a0, a1, a2, a3, b0, b1, b2, b3;
  __m128 c, flip, linear, whole, half, s, r, terms, cm1, s2, r2;
  __m128 pa, pb;
  bool allWhole;
  int most;

  [[gnu::always_inline]] SlerpGroup(glm::quat const* from, glm::quat const* to, float t, glm::quat* into) : a(from), b(to), out(into) {
    using namespace slerp_series;
    // All eight quaternions are in registers before Finish stores anything, which lets out be a or
    // b.
    a0 = _mm_loadu_ps(&a[0].x), a1 = _mm_loadu_ps(&a[1].x), a2 = _mm_loadu_ps(&a[2].x), a3 = _mm_loadu_ps(&a[3].x);
    b0 = _mm_loadu_ps(&b[0].x), b1 = _mm_loadu_ps(&b[1].x), b2 = _mm_loadu_ps(&b[2].x), b3 = _mm_loadu_ps(&b[3].x);
    __m128 ax = a0, ay = a1, az = a2, aw = a3, bx = b0, by = b1, bz = b2, bw = b3;
    // Only copies are transposed, so lane k of ax to aw belongs to pair k; Finish needs a0 to b3
    // as loaded.
    _MM_TRANSPOSE4_PS(ax, ay, az, aw);
    _MM_TRANSPOSE4_PS(bx, by, bz, bw);
    // The grouping (w + x) + (y + z) decides the rounding, and the result must equal the single
    // form's to the bit.
    c = _mm_add_ps(_mm_add_ps(_mm_mul_ps(aw, bw), _mm_mul_ps(ax, bx)), _mm_add_ps(_mm_mul_ps(ay, by), _mm_mul_ps(az, bz)));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), signBit = _mm_set1_ps(-0.0f);
    flip = _mm_cmplt_ps(c, zero);
    // Gives |c|; flip remembers the lanes where Finish must negate b's weight.
    c = _mm_xor_ps(c, _mm_and_ps(flip, signBit));
    linear = _mm_cmpgt_ps(c, _mm_set1_ps(kLinearAbove));
    whole = _mm_cmpge_ps(c, _mm_set1_ps(kWholeArcMinCos));
    allWhole = _mm_movemask_ps(whole) == 0xF;
    __m128 x = c;
    half = zero;
    s = _mm_set1_ps(t);
    // Lanes below cosine 0.5 are solved on half the arc, with t stretched over that half. For c =
    // 0 and t = 0.25, x and half are 0.7071 and s is 0.5. The other lanes keep c and t.
    if (!allWhole) {
      x = Select(whole, c, _mm_sqrt_ps(_mm_mul_ps(_mm_add_ps(one, c), _mm_set1_ps(0.5f))));
      half = _mm_div_ps(_mm_set1_ps(0.5f), x);
      s = Select(whole, s, _mm_set1_ps(t <= 0.5f ? 2.0f * t : 2.0f * t - 1.0f));
    }
    r = _mm_sub_ps(one, s);
    terms = _mm_andnot_ps(linear, TermsOf(x));  // the linear lanes need none
    most = static_cast<int>(MostOf(terms));
    cm1 = _mm_sub_ps(x, one), s2 = _mm_mul_ps(s, s), r2 = _mm_mul_ps(r, r);
    // The series are built from the innermost bracket outwards, so Step must be called with i
    // falling.
    pa = pb = one;
  }

  // Term i of both series, in every lane that has it.
  [[gnu::always_inline]] void Step(size_t i) {
    const __m128 one = _mm_set1_ps(1.0f);
    // A lane with fewer than i terms gets a zero factor, so its sum stays 1 until its own first
    // term.
    const __m128 active = _mm_cmpge_ps(terms, Load(kI4[i]));
    const __m128 u = Load(kU4[i]), v = Load(kV4[i]);
    const __m128 gb = _mm_and_ps(active, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(u, s2), v), cm1));
    const __m128 ga = _mm_and_ps(active, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(u, r2), v), cm1));
    pb = _mm_add_ps(one, _mm_mul_ps(gb, pb));
    pa = _mm_add_ps(one, _mm_mul_ps(ga, pa));
  }

  [[gnu::always_inline]] void Finish(float t) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    __m128 wa = _mm_mul_ps(r, pa), wb = _mm_mul_ps(s, pb);
    if (!allWhole) {
      __m128 ha, hb;
      // The middle is (a + b) x half, so its weight goes equally to a and b. For c = 0 and t =
      // 0.25, wa and wb are 0.5412, giving ha = 0.5412 + 0.3827 = 0.9239 and hb = 0.3827.
      if (t <= 0.5f) {
        ha = _mm_add_ps(wa, _mm_mul_ps(wb, half));
        hb = _mm_mul_ps(wb, half);
      } else {
        ha = _mm_mul_ps(wa, half);
        hb = _mm_add_ps(_mm_mul_ps(wa, half), wb);
      }
      wa = Select(whole, wa, ha);
      wb = Select(whole, wb, hb);
    }
    if (_mm_movemask_ps(linear) != 0) {
      wa = Select(linear, _mm_set1_ps(1.0f - t), wa);
      wb = Select(linear, _mm_set1_ps(t), wb);
    }
    // -b is the same orientation as b, so negating its weight is enough to take the shorter arc.
    wb = _mm_xor_ps(wb, _mm_and_ps(flip, signBit));
    // A NaN cosine: the lane is glm's to answer, as in the single form (before out, which may be
    // a or b, is written).
    const int unanswered = _mm_movemask_ps(_mm_cmpunord_ps(c, c));
    glm::quat answers[4];
    if (unanswered != 0)
      for (int k = 0; k < 4; ++k)
        if (unanswered & (1 << k)) answers[k] = slerp_trigonometric(a[k], b[k], t);
    Combine<0>(wa, wb, a0, b0, out);
    Combine<1>(wa, wb, a1, b1, out + 1);
    Combine<2>(wa, wb, a2, b2, out + 2);
    Combine<3>(wa, wb, a3, b3, out + 3);
    // This has to follow the four stores, which also wrote the NaN lanes.
    if (unanswered != 0)
      for (int k = 0; k < 4; ++k)
        if (unanswered & (1 << k)) out[k] = answers[k];
  }
};

void SlerpFour(glm::quat const* a, glm::quat const* b, float t, glm::quat* out) {
  SlerpGroup g(a, b, t, out);
  for (int i = g.most; i >= 1; --i) g.Step(static_cast<size_t>(i));
  g.Finish(t);
}

// Eight rotations as two groups of four; out may be a or b, so both groups read before either
// writes.
void SlerpEight(glm::quat const* a, glm::quat const* b, float t, glm::quat* out) {
  SlerpGroup low(a, b, t, out), high(a + 4, b + 4, t, out + 4);
  // The group with more terms takes its first ones alone, so neither runs a step it lacks.
  int i = std::max(low.most, high.most);
  // With 3 terms in low and 7 in high, high takes steps 7 to 4 alone, then both take 3 to 1.
  for (; i > low.most; --i) high.Step(static_cast<size_t>(i));
  for (; i > high.most; --i) low.Step(static_cast<size_t>(i));
  for (; i >= 1; --i) {
    low.Step(static_cast<size_t>(i));
    high.Step(static_cast<size_t>(i));
  }
  low.Finish(t);
  high.Finish(t);
}

}  // namespace
#endif

// For n = 13 this takes one group of eight, one of four and one single rotation. An out that
// begins a few elements after a or b would feed results back in as inputs.
void slerp_shortest(glm::quat const* a, glm::quat const* b, float t, glm::quat* out, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // A NaN t fails both comparisons and, like one outside [0, 1], leaves every element to the
  // single form.
  if (t >= 0.0f && t <= 1.0f) {
    for (; i + 8 <= n; i += 8) SlerpEight(a + i, b + i, t, out + i);
    for (; i + 4 <= n; i += 4) SlerpFour(a + i, b + i, t, out + i);
  }
#endif
  for (; i < n; ++i) out[i] = slerp_shortest(a[i], b[i], t);
}

namespace {

#if ANIMATOR_AVX_VERSIONS
// Eight floats a step, each with the arithmetic of the four-wide step.
__attribute__((target("avx"))) void LerpFloats(float const* a, float const* b, float t, float* out, size_t n) {
  size_t i = 0;
  const float u = 1.0f - t;
  const __m256 vt = _mm256_set1_ps(t), vu = _mm256_set1_ps(u);
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_ps(out + i,
                     _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(b + i), vt), _mm256_mul_ps(_mm256_loadu_ps(a + i), vu)));
  for (; i < n; ++i) out[i] = b[i] * t + a[i] * u;
}

__attribute__((target("default")))
#endif
void LerpFloats(float const* a, float const* b, float t, float* out, size_t n) {
  size_t i = 0;
  const float u = 1.0f - t;
#if defined(__SSE2__)
  const __m128 vt = _mm_set1_ps(t), vu = _mm_set1_ps(u);
  for (; i + 4 <= n; i += 4)
    _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(b + i), vt), _mm_mul_ps(_mm_loadu_ps(a + i), vu)));
#endif
  for (; i < n; ++i) out[i] = b[i] * t + a[i] * u;
}

}  // namespace

void lerp_floats(float const* a, float const* b, float t, float* out, size_t n) { LerpFloats(a, b, t, out, n); }

glm::mat4 lerp_decomposed(glm::mat4 const& a, glm::mat4 const& b, float t) {
  glm::vec3 ta, sa, tb, sb;
  glm::quat qa, qb;
  decompose(a, ta, qa, sa);
  decompose(b, tb, qb, sb);
  const float u = 1.0f - t;
  // t is not clamped here, so translation and scale extrapolate outside [0, 1].
  return compose(ta * u + tb * t, slerp_shortest(qa, qb, t), sa * u + sb * t);
}

glm::mat4 lerpmat4(glm::mat4 const& a, glm::mat4 const& b, float t) {
  // Returning the input skips the split, so shear, which translation, rotation and scale cannot
  // express, survives at the ends. A NaN t fails both tests and is interpolated.
  if (t < kLerpFirstEnd) return a;
  if (t > kLerpSecondEnd) return b;
  return lerp_decomposed(a, b, t);
}

glm::mat4 lerpmat4_quatonly(glm::mat4 const& a, glm::mat4 const& b, float t) {
  if (t < kLerpFirstEnd) return a;
  if (t > kLerpSecondEnd) return b;
  glm::vec3 ta, sa, tb, sb;
  glm::quat qa, qb;
  decompose(a, ta, qa, sa);
  decompose(b, tb, qb, sb);
  return compose(ta, slerp_shortest(qa, qb, t), sa);
}

glm::vec3 normalize_safe(glm::vec3 const& v) {
  // The limit on the square means a length of about 0.00316: (0.003, 0, 0) gives zero, while
  // (0.004, 0, 0) gives (1, 0, 0).
  const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
  if (squared < kNormalizeMinSquared) return glm::vec3(0.0f);
  return v * (1.0f / std::sqrt(squared));
}

float Clamp01(float x) {
  // The negated test also catches NaN, which x <= 0 would let through.
  if (!(x > 0.0f)) return 0.0f;
  return std::min(x, 1.0f);
}

float Lerp(float a, float b, float t) { return (1.0f - t) * a + b * t; }

glm::vec3 RotateAround(glm::vec3 point, glm::vec3 pivot, glm::quat rotation) {
  const glm::vec3 d = point - pivot;
  if (glm::dot(d, d) < kRotateAroundMinSquared) return point;
  // The rotation must be unit. For d = (1, 0, 0) and 90 degrees about z, u = (0, 0.7071, 0) and
  // the doubled sum is (-1, 1, 0), so d becomes (0, 1, 0).
  const glm::vec3 q(rotation.x, rotation.y, rotation.z);
  const glm::vec3 u = glm::cross(q, d);
  return pivot + d + 2.0f * (rotation.w * u + glm::cross(q, u));
}

float QuatToAngle(glm::quat a, glm::quat b) {
  // Rounding can push |a.b| of two equal unit quaternions past 1, where acos has no value.
  const float c = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  // The dot product is the cosine of half the angle, hence the doubling: orientations 90 degrees
  // apart give 0.7071, acos 0.7854 and a result of 1.5708.
  return 2.0f * std::acos(c);
}

}  // namespace animator
