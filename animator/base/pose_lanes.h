// Poses four at a time, one pose per SSE lane: the arithmetic of transform.h's product, rotated,
// decomposed_sign, is_unit and uniform_positive with the same operations in the same order lane
// by lane, so each lane's result is the single form's to the bit (NaN signs aside). append_inverse4
// and prepend_change4 are the four-pose forms of append_inverse and prepend_change.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/base/transform.h"

namespace animator::lanes {

struct Vec3s {
  __m128 x, y, z;
};
struct Quats {
  __m128 x, y, z, w;
};

template <int A, int B, int C, int D>
inline __m128 Pick(__m128 low, __m128 high) {
  return _mm_shuffle_ps(low, high, _MM_SHUFFLE(D, C, B, A));
}
inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// Four vec3 stored one after another (48 bytes).
inline Vec3s LoadVec3s(glm::vec3 const* v) {
  const float* f = &v[0].x;
  const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
  // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3
  const __m128 bc = Pick<2, 2, 1, 1>(b, c);  // x2 x2 x3 x3
  const __m128 ab = Pick<1, 1, 0, 0>(a, b);  // y0 y0 y1 y1
  const __m128 yc = Pick<3, 3, 2, 2>(b, c);  // y2 y2 y3 y3
  const __m128 za = Pick<2, 2, 1, 1>(a, b);  // z0 z0 z1 z1
  return {Pick<0, 3, 0, 2>(a, bc), Pick<0, 2, 0, 2>(ab, yc), Pick<0, 2, 0, 3>(za, c)};
}
inline void StoreVec3s(Vec3s const& v, glm::vec3* out) {
  float* f = &out[0].x;
  const __m128 low = _mm_unpacklo_ps(v.x, v.y);   // x0 y0 x1 y1
  const __m128 high = _mm_unpackhi_ps(v.x, v.y);  // x2 y2 x3 y3
  const __m128 zx = Pick<0, 0, 2, 2>(v.z, low);   // z0 z0 x1 x1
  const __m128 yz = Pick<1, 1, 1, 1>(v.y, v.z);   // y1 y1 z1 z1
  const __m128 zh = Pick<2, 2, 2, 2>(v.z, high);  // z2 z2 x3 x3
  const __m128 hz = Pick<3, 3, 3, 3>(high, v.z);  // y3 y3 z3 z3
  _mm_storeu_ps(f, Pick<0, 1, 0, 2>(low, zx));
  _mm_storeu_ps(f + 4, Pick<0, 2, 0, 1>(yz, high));
  _mm_storeu_ps(f + 8, Pick<0, 2, 0, 2>(zh, hz));
}
// Lanes from four registers holding x, y, z (and anything) each, and back.
inline Vec3s Vec3sOf(__m128 a, __m128 b, __m128 c, __m128 d) {
  _MM_TRANSPOSE4_PS(a, b, c, d);
  return {a, b, c};
}
inline Quats QuatsOf(__m128 a, __m128 b, __m128 c, __m128 d) {
  _MM_TRANSPOSE4_PS(a, b, c, d);
  return {a, b, c, d};
}
inline Quats LoadQuats(glm::quat const* q) {
  return QuatsOf(_mm_loadu_ps(&q[0].x), _mm_loadu_ps(&q[1].x), _mm_loadu_ps(&q[2].x), _mm_loadu_ps(&q[3].x));
}
inline void StoreQuats(Quats q, glm::quat* out) {
  _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
  _mm_storeu_ps(&out[0].x, q.x);
  _mm_storeu_ps(&out[1].x, q.y);
  _mm_storeu_ps(&out[2].x, q.z);
  _mm_storeu_ps(&out[3].x, q.w);
}

// Lane i's values at out[i][0..3] (x, y, z and, for rotations, w).
inline void StoreLanes(Vec3s const& v, float (*out)[4]) {
  __m128 a = v.x, b = v.y, c = v.z, d = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(a, b, c, d);
  _mm_store_ps(out[0], a);
  _mm_store_ps(out[1], b);
  _mm_store_ps(out[2], c);
  _mm_store_ps(out[3], d);
}
inline void StoreLanes(Quats q, float (*out)[4]) {
  _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
  _mm_store_ps(out[0], q.x);
  _mm_store_ps(out[1], q.y);
  _mm_store_ps(out[2], q.z);
  _mm_store_ps(out[3], q.w);
}

// transform.h's single forms, lane by lane.
inline Vec3s Cross(__m128 ax, __m128 ay, __m128 az, Vec3s const& b) {
  return {_mm_sub_ps(_mm_mul_ps(ay, b.z), _mm_mul_ps(az, b.y)), _mm_sub_ps(_mm_mul_ps(az, b.x), _mm_mul_ps(ax, b.z)),
          _mm_sub_ps(_mm_mul_ps(ax, b.y), _mm_mul_ps(ay, b.x))};
}
inline Vec3s Rotated(Quats const& q, Vec3s const& v) {
  const Vec3s c = Cross(q.x, q.y, q.z, v);
  const Vec3s twice{_mm_add_ps(c.x, c.x), _mm_add_ps(c.y, c.y), _mm_add_ps(c.z, c.z)};
  const Vec3s d = Cross(q.x, q.y, q.z, twice);
  return {_mm_add_ps(_mm_add_ps(v.x, _mm_mul_ps(q.w, twice.x)), d.x),
          _mm_add_ps(_mm_add_ps(v.y, _mm_mul_ps(q.w, twice.y)), d.y),
          _mm_add_ps(_mm_add_ps(v.z, _mm_mul_ps(q.w, twice.z)), d.z)};
}
inline Quats Product(Quats const& p, Quats const& q) {
  auto mul = [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); };
  return {_mm_sub_ps(_mm_add_ps(_mm_add_ps(mul(p.w, q.x), mul(p.x, q.w)), mul(p.y, q.z)), mul(p.z, q.y)),
          _mm_add_ps(_mm_add_ps(_mm_sub_ps(mul(p.w, q.y), mul(p.x, q.z)), mul(p.y, q.w)), mul(p.z, q.x)),
          _mm_add_ps(_mm_sub_ps(_mm_add_ps(mul(p.w, q.z), mul(p.x, q.y)), mul(p.y, q.x)), mul(p.z, q.w)),
          _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(mul(p.w, q.w), mul(p.x, q.x)), mul(p.y, q.y)), mul(p.z, q.z))};
}
inline Quats DecomposedSign(Quats const& q) {
  const __m128 xx = _mm_mul_ps(q.x, q.x), yy = _mm_mul_ps(q.y, q.y), zz = _mm_mul_ps(q.z, q.z);
  const __m128 byW = _mm_cmplt_ps(_mm_add_ps(_mm_add_ps(xx, yy), zz), _mm_set1_ps(0.75f));
  const __m128 byX = _mm_and_ps(_mm_cmpgt_ps(xx, yy), _mm_cmpgt_ps(xx, zz));
  const __m128 byY = _mm_cmpgt_ps(yy, zz);
  const __m128 lead = Select(byW, q.w, Select(byX, q.x, Select(byY, q.y, q.z)));
  const __m128 flip = _mm_and_ps(_mm_cmplt_ps(lead, _mm_setzero_ps()), _mm_set1_ps(-0.0f));
  return {_mm_xor_ps(q.x, flip), _mm_xor_ps(q.y, flip), _mm_xor_ps(q.z, flip), _mm_xor_ps(q.w, flip)};
}
inline __m128 IsUnit(Quats const& q) {
  const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.w, q.w), _mm_mul_ps(q.x, q.x)),
                                _mm_add_ps(_mm_mul_ps(q.y, q.y), _mm_mul_ps(q.z, q.z)));
  const __m128 off = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(dot, _mm_set1_ps(1.0f)));
  return _mm_cmple_ps(off, _mm_set1_ps(kUnitTolerance));
}
inline __m128 UniformPositive(Vec3s const& s) {
  return _mm_and_ps(_mm_cmpgt_ps(s.x, _mm_setzero_ps()),
                    _mm_and_ps(_mm_cmpeq_ps(s.x, s.y), _mm_cmpeq_ps(s.x, s.z)));
}
inline __m128 Positive(Vec3s const& s) {
  const __m128 zero = _mm_setzero_ps();
  return _mm_and_ps(_mm_cmpgt_ps(s.x, zero), _mm_and_ps(_mm_cmpgt_ps(s.y, zero), _mm_cmpgt_ps(s.z, zero)));
}
inline Vec3s Select(__m128 mask, Vec3s const& yes, Vec3s const& no) {
  return {Select(mask, yes.x, no.x), Select(mask, yes.y, no.y), Select(mask, yes.z, no.z)};
}
inline Quats Select(__m128 mask, Quats const& yes, Quats const& no) {
  return {Select(mask, yes.x, no.x), Select(mask, yes.y, no.y), Select(mask, yes.z, no.z), Select(mask, yes.w, no.w)};
}

// prepend_change on four poses: the lanes whose conditions hold take the product, the others
// keep their target; the result's bits are the lanes taken.
inline int prepend_change4(Vec3s const& t, Quats const& r, Vec3s const& s, Vec3s& tt, Quats& tr, Vec3s& ts) {
  const __m128 taken =
      _mm_and_ps(_mm_and_ps(UniformPositive(s), Positive(ts)), _mm_and_ps(IsUnit(r), IsUnit(tr)));
  const int bits = _mm_movemask_ps(taken);
  if (bits == 0) return 0;
  const Vec3s turned = Rotated(r, tt);
  const Vec3s translation{_mm_add_ps(t.x, _mm_mul_ps(s.x, turned.x)), _mm_add_ps(t.y, _mm_mul_ps(s.x, turned.y)),
                          _mm_add_ps(t.z, _mm_mul_ps(s.x, turned.z))};
  const Quats rotation = DecomposedSign(Product(r, tr));
  const Vec3s scale{_mm_mul_ps(s.x, ts.x), _mm_mul_ps(s.x, ts.y), _mm_mul_ps(s.x, ts.z)};
  if (bits == 0xF) {
    tt = translation;
    tr = rotation;
    ts = scale;
  } else {
    tt = Select(taken, translation, tt);
    tr = Select(taken, rotation, tr);
    ts = Select(taken, scale, ts);
  }
  return bits;
}

// append_inverse on the four poses t[0..3], r[0..3], s[0..3] with keys[0..3]; the result's bits
// are the lanes it refused, whose poses stay as they were.
inline int append_inverse4(glm::vec3* t, glm::quat* r, glm::vec3* s, PoseInverse const* keys) {
  const Vec3s scale = LoadVec3s(s);
  const Quats rotation = LoadQuats(r);
  // A key's translation is read with the float after it, inside the key.
  auto at = [keys](int i, int offset) { return _mm_loadu_ps(reinterpret_cast<const float*>(&keys[i]) + offset); };
  constexpr int kTurn = offsetof(PoseInverse, inverseRotation) / sizeof(float);
  const Vec3s keyTranslation = Vec3sOf(at(0, 0), at(1, 0), at(2, 0), at(3, 0));
  const Quats keyTurn = QuatsOf(at(0, kTurn), at(1, kTurn), at(2, kTurn), at(3, kTurn));
  const __m128 inverseScale = _mm_setr_ps(keys[0].inverseScale, keys[1].inverseScale, keys[2].inverseScale, keys[3].inverseScale);
  const __m128 usable = _mm_castsi128_ps(_mm_setr_epi32(-int(keys[0].usable), -int(keys[1].usable), -int(keys[2].usable), -int(keys[3].usable)));
  const __m128 taken = _mm_and_ps(usable, _mm_and_ps(UniformPositive(scale), IsUnit(rotation)));
  const int bits = _mm_movemask_ps(taken);
  if (bits == 0) return 0xF;
  const Quats turn = Product(rotation, keyTurn);
  const __m128 k = _mm_mul_ps(scale.x, inverseScale);
  const Vec3s turned = Rotated(turn, keyTranslation);
  const Vec3s translation = LoadVec3s(t);
  const Vec3s moved{_mm_sub_ps(translation.x, _mm_mul_ps(k, turned.x)), _mm_sub_ps(translation.y, _mm_mul_ps(k, turned.y)),
                    _mm_sub_ps(translation.z, _mm_mul_ps(k, turned.z))};
  if (bits == 0xF) {
    StoreVec3s(moved, t);
    StoreQuats(DecomposedSign(turn), r);
    StoreVec3s({k, k, k}, s);
    return 0;
  }
  StoreVec3s(Select(taken, moved, translation), t);
  StoreQuats(Select(taken, DecomposedSign(turn), rotation), r);
  StoreVec3s(Select(taken, Vec3s{k, k, k}, scale), s);
  return ~bits & 0xF;
}

}  // namespace animator::lanes

#endif
