// Matrix basics, quaternion conversions, interpolation, point transforms and half floats.
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "utils/hmath.h"

using vec = HMath::vec;

namespace {

// Works on flat 16-float matrices in GL column order, translation in M[12..14], copying them into
// glm and back for the heavier steps. Quaternions are x, y, z, w; an eight-float record appends
// translation and one uniform scale, and matrices are blended by way of such records. Rotations
// come in two layouts, the GL one and its transpose, so a quaternion reader has to match the
// builder of its matrix.
glm::mat4 ToGlm(const vec& M) { return glm::make_mat4(M.data()); }

vec FromGlm(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return vec(p, p + 16);
}

// The GL rotation of q as given (no normalisation).
glm::mat4 LayoutB(float x, float y, float z, float w) { return glm::mat4_cast(glm::quat(w, x, y, z)); }

vec Normalised4(const vec& q) {
  const float inv = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return {q[0] * inv, q[1] * inv, q[2] * inv, q[3] * inv};
}

// 0 for +0.0 exactly; otherwise +-1 by the sign bit (so -0.0 gives -1).
float SignBit(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  if (bits == 0) return 0.0f;
  return (bits & 0x80000000u) ? -1.0f : 1.0f;
}

// Normalises the three 3-component rows (M0,M4,M8), (M1,M5,M9), (M2,M6,M10); returns their lengths.
glm::vec3 NormaliseAxes(vec& M) {
  glm::vec3 len;
  for (int r = 0; r < 3; ++r) {
    len[r] = std::sqrt(M[r] * M[r] + M[4 + r] * M[4 + r] + M[8 + r] * M[8 + r]);
    const float inv = 1.0f / len[r];
    M[r] *= inv;
    M[4 + r] *= inv;
    M[8 + r] *= inv;
  }
  return len;
}

}  // namespace

// The factors are swapped for glm: under TransformPoint the product applies A first and B second.
vec HMath::Mul(const vec& A, const vec& B) { return FromGlm(ToGlm(B) * ToGlm(A)); }

vec HMath::Transpose(const vec& M) { return FromGlm(glm::transpose(ToGlm(M))); }

vec HMath::Inverse(const vec& M) {
  const glm::mat4 m = ToGlm(M);
  const double det = glm::determinant(m);
  // A near-singular matrix comes back unchanged. Small scales count too: a uniform 0.004 has
  // determinant 6.4e-8 and is not inverted.
  if (std::fabs(det) <= 1.192092896e-07) return M;
  return FromGlm(glm::inverse(m));
}

vec HMath::Translate(const vec& t) {
  vec M = FromGlm(glm::mat4(1.0f));
  M[12] = t[0];
  M[13] = t[1];
  M[14] = t[2];
  return M;
}

vec HMath::Scale(const vec& s) { return FromGlm(glm::scale(glm::mat4(1.0f), glm::vec3(s[0], s[1], s[2]))); }

vec HMath::RotationFromQuaternion(const vec& q) {
  const vec n = Normalised4(q);
  // The transpose makes this the inverse of the rotation QTSToMatrixFloat builds from the same q.
  // MatrixToQuat would read the conjugate here; MatrixToQuatJS takes its signs for this layout.
  return FromGlm(glm::transpose(LayoutB(n[0], n[1], n[2], n[3])));
}

vec HMath::QTSToMatrixFloat(const vec& qts) {
  const vec q = Normalised4(qts);
  const float s = qts[7];
  vec M = FromGlm(LayoutB(q[0], q[1], q[2], q[3]));
  for (int i = 0; i < 12; ++i) M[i] *= s;  // Mul(diag(s, s, s, 1), R)
  M[12] = qts[4];
  M[13] = qts[5];
  M[14] = qts[6];
  M[15] = 1.0f;
  return M;
}

vec HMath::MatrixToQuat(const vec& M) {
  // Expects unit axes in the GL layout. The branches pick a component of at least one half, so S
  // stays clear of zero. A quarter turn about z has trace 1, S = 2.828 and M[1] - M[4] = 2, giving
  // z = w = 0.7071.
  const float tr = M[0] + M[5] + M[10];
  if (tr > 0) {
    const float S = 2.0f * std::sqrt(tr + 1.0f);
    return {(M[6] - M[9]) / S, (M[8] - M[2]) / S, (M[1] - M[4]) / S, S / 4};
  }
  if (M[0] > M[5] && M[0] > M[10]) {
    const float S = 2.0f * std::sqrt(1.0f + M[0] - M[5] - M[10]);
    return {S / 4, (M[1] + M[4]) / S, (M[2] + M[8]) / S, (M[6] - M[9]) / S};
  }
  if (M[5] > M[10]) {
    const float S = 2.0f * std::sqrt(1.0f + M[5] - M[0] - M[10]);
    return {(M[1] + M[4]) / S, S / 4, (M[6] + M[9]) / S, (M[8] - M[2]) / S};
  }
  const float S = 2.0f * std::sqrt(1.0f + M[10] - M[0] - M[5]);
  return {(M[2] + M[8]) / S, (M[6] + M[9]) / S, S / 4, (M[1] - M[4]) / S};
}

vec HMath::MatrixToQuatJS(const vec& M) {
  const float k = (M[0] * M[0] + M[1] * M[1] + M[2] * M[2] + M[4] * M[4] + M[5] * M[5] + M[6] * M[6] +
                   M[8] * M[8] + M[9] * M[9] + M[10] * M[10]) *
                  0.33333334f;
  const float x = std::sqrt(std::max(0.0f, k + M[0] - M[5] - M[10]));
  const float y = std::sqrt(std::max(0.0f, k - M[0] + M[5] - M[10]));
  const float z = std::sqrt(std::max(0.0f, k - M[0] - M[5] + M[10]));
  const float w = std::sqrt(std::max(0.0f, k + M[0] + M[5] + M[10]));
  const float n = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
  return {SignBit(M[9] - M[6]) * x * n, SignBit(M[2] - M[8]) * y * n, SignBit(M[4] - M[1]) * z * n, w * n};
}

vec HMath::MatrixToQTSFloat(vec& M) {
  // M is normalised in place, so the caller's matrix loses its scale here. The mean of the three
  // lengths becomes the single scale.
  const glm::vec3 l = NormaliseAxes(M);
  const vec q = MatrixToQuat(M);
  return {q[0], q[1], q[2], q[3], M[12], M[13], M[14], (l[0] + l[1] + l[2]) * 0.33333334f};
}

// Hamilton product: in the GL layout the result turns by b first and then by a, the reverse of
// Mul's argument order.
vec HMath::MulQuat(const vec& a, const vec& b) {
  const float ax = a[0], ay = a[1], az = a[2], aw = a[3];
  const float bx = b[0], by = b[1], bz = b[2], bw = b[3];
  return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
          aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}

float HMath::Lerp(float a, float b, float t) { return (1.0f - t) * a + b * t; }

vec HMath::LerpQuat(vec& a, vec& b, float t) {
  float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation; flipping b picks the shorter arc. The flip is written into the
  // caller's b, whose entries from 4 on stay as they were.
  if (d < 0) {
    for (int i = 0; i < 4; ++i) b[i] = -b[i];
    d = -d;
  }
  float wa, wb;
  // When a and b are close, s nears zero and the sine weights would divide by it, so linear
  // weights take over. Otherwise d = 0.5 and t = 0.5 give theta = 60 degrees and both weights
  // 0.577.
  if (d > 0.9995f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    const float s = std::sqrt(1.0f - d * d);
    const float theta = std::atan2(s, d);
    wb = std::sin(t * theta) / s;
    wa = std::sin((1.0f - t) * theta) / s;
  }
  vec r(4);
  for (int i = 0; i < 4; ++i) r[i] = b[i] * wb + a[i] * wa;
  return r;
}

vec HMath::LerpQTS(vec& a, vec& b, float t) {
  vec r = LerpQuat(a, b, t);
  r.resize(8);
  for (int i = 4; i < 8; ++i) r[i] = (1.0f - t) * a[i] + t * b[i];
  return r;
}

vec HMath::LerpMatrix(vec& A, vec& B, float t) {
  // Both conversions write to their argument: A and B are left with unit rows after this call.
  vec qa = MatrixToQTSFloat(A);
  vec qb = MatrixToQTSFloat(B);
  return QTSToMatrixFloat(LerpQTS(qa, qb, t));
}

vec HMath::MulPoint(vec M, vec p) {
  vec r(4, 0.0f);
  // Takes p as a row vector: Translate({5, 0, 0}) with p = (1, 2, 3, 1) yields (1, 2, 3, 6), while
  // MulPoint2D yields (6, 2, 3, 1).
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) r[i] += M[4 * i + k] * p[k];
  return r;
}

vec HMath::MulPoint2D(vec M, vec p) {
  const glm::vec4 r = ToGlm(M) * glm::vec4(p[0], p[1], p[2], p[3]);
  return {r.x, r.y, r.z, r.w};
}

vec HMath::TransformPoint(const vec& M, const vec& p) {
  vec r(3);
  for (int j = 0; j < 3; ++j) r[j] = M[j] * p[0] + M[4 + j] * p[1] + M[8 + j] * p[2] + M[12 + j];
  return r;
}

vec HMath::TransformVector(const vec& M, const vec& v) {
  vec r(3);
  for (int j = 0; j < 3; ++j) r[j] = M[j] * v[0] + M[4 + j] * v[1] + M[8 + j] * v[2];
  return r;
}

std::vector<unsigned short> HMath::MatrixToDq(const vec& M) {
  vec C = M;
  NormaliseAxes(C);
  const vec q = MatrixToQuat(C);
  auto h = [](float f) { return static_cast<unsigned short>(float2half(f)); };
  return {h(q[0]), h(q[1]), h(q[2]), h(q[3]), h(C[12]), h(C[13]), h(C[14]), 0x3C00};
}

vec HMath::DqToMatrix(const vec& dq) { return QTSToMatrixFloat(dq); }

vec HMath::MulDq(const std::vector<unsigned short>& dq, const vec& p) {
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = fastHalfToFloat(dq[i]);
  float s = v[7];
  // fastHalfToFloat turns a zero half into about 0.00003; the threshold sits above that, so a zero
  // scale slot counts as 1.
  if (!(s > 0.0001f)) s = 1.0f;
  const float px = s * p[0], py = s * p[1], pz = s * p[2];
  const vec A = FromGlm(glm::transpose(LayoutB(v[0], v[1], v[2], v[3])));
  vec r(3);
  for (int i = 0; i < 3; ++i) r[i] = A[4 * i] * px + A[4 * i + 1] * py + A[4 * i + 2] * pz + v[4 + i];
  return r;
}

uint32_t HMath::float2half(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t e = (bits >> 23) & 0xFFu;
  const uint32_t m = bits & 0x7FFFFFu;
  // Magnitudes below 2^-25 become +0, sign dropped.
  if (e <= 101) return 0;
  if (e <= 112) {
    // Subnormal half: the implicit leading bit is made explicit before the shift. A rounding carry
    // out of the fraction yields the smallest normal half.
    uint32_t v = (m | 0x800000u) >> (113 - e);
    if (v & 0x1000u) v += 0x2000u;
    return sign | (v >> 13);
  }
  if (e == 255) {
    if (m == 0) return sign | 0x7C00u;
    uint32_t frac = m >> 13;
    // Keeps a NaN whose upper bits are all clear from turning into infinity.
    if (frac == 0) frac = 1;
    return sign | 0x7C00u | frac;
  }
  uint32_t m2 = (m & 0x1000u) ? m + 0x2000u : m;
  uint32_t exponent, fraction;
  // Rounding overflowed the mantissa, so the exponent goes up by one. 65520 has m = 0x7FF000,
  // carries, reaches exponent 31 and becomes infinity.
  if (m2 >= 0x800000u) {
    exponent = e - 111;
    fraction = 0;
  } else {
    exponent = e - 112;
    fraction = m2 >> 13;
  }
  if (exponent >= 31) return sign | 0x7C00u;
  return sign | exponent << 10 | fraction;
}

float HMath::half2float(unsigned short h) {
  const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
  const uint32_t e = (h >> 10) & 0x1Fu;
  const uint32_t f = h & 0x3FFu;
  uint32_t bits;
  if (e == 0) {
    if (f == 0) {
      bits = sign;
    } else {
      const float v = std::ldexp(static_cast<float>(f), -24);
      return sign ? -v : v;
    }
  } else if (e == 31) {
    bits = sign | 0x7F800000u | (f ? 0x7FFFFFu : 0u);
  } else {
    bits = sign | (e + 112) << 23 | f << 13;
  }
  return intAsFloat(static_cast<int>(bits));
}

float HMath::fastHalfToFloat(unsigned short h) {
  // Rebiases the exponent without the special cases of half2float, so those inputs read as
  // ordinary numbers: 0 gives 2^-15 and 0x7C00 gives 65536.
  const uint32_t x = static_cast<uint32_t>(h) << 13;
  const uint32_t bits = (x & 0x7FE000u) + ((x & 0xF800000u) | ((h & 0x8000u) << 16)) + 0x38000000u;
  return intAsFloat(static_cast<int>(bits));
}

int HMath::floatAsInt(float f) {
  int i;
  std::memcpy(&i, &f, 4);
  return i;
}

float HMath::intAsFloat(int i) {
  float f;
  std::memcpy(&f, &i, 4);
  return f;
}
