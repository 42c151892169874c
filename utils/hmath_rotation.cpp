// Direction-to-direction rotations, Euler and ZYZ angles, TRS in glm form, spherical-harmonic
// rotations and small geometry helpers.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "utils/hmath.h"

using vec = HMath::vec;

namespace {

// Converts direction pairs, Euler angles and translation-rotation-scale sets to quaternions or
// column-major matrices, and some of them back, rotates nine-coefficient, three-channel spherical
// harmonics and answers small geometry questions. Quaternions sit as x, y, z, w in vectors and
// float arrays, while glm's constructor takes w first, so code crossing over reorders them. The
// GLM_ entry points replace short input with identity values; the other vector functions expect
// full-length input.
vec FromGlm(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return vec(p, p + 16);
}

// The quaternion turning unit a onto unit b; `eps` decides when the two are opposite.
glm::quat AtoB(const glm::vec3& a, const glm::vec3& b, float eps, bool inclusive) {
  const float w = std::sqrt(std::max(0.0f, glm::dot(a, b) + 1.0f) * 0.5f);
  const bool opposite = inclusive ? std::fabs(w) <= eps : std::fabs(w) < eps;
  if (opposite) {
    // Opposite vectors have a zero cross product, so an axis at right angles to a is built from
    // whichever of y and z is larger. For a = (1, 0, 0) it is (0, 0, -1).
    glm::vec3 axis = a.y * a.y > a.z * a.z ? glm::vec3(a.y, -a.x, 0.0f) : glm::vec3(a.z, 0.0f, -a.x);
    axis = glm::normalize(axis);
    return glm::quat(w, axis.x, axis.y, axis.z);
  }
  const glm::vec3 v = glm::cross(a, b) * (0.5f / w);
  return glm::quat(w, v.x, v.y, v.z);
}

glm::vec3 V3(const vec& v) { return glm::vec3(v[0], v[1], v[2]); }

}  // namespace

glm::quat HMath::RotateAtoBQuat_internal(glm::vec3 a, glm::vec3 b) { return AtoB(a, b, 1e-6f, true); }

vec HMath::RotateAtoBQuat(const vec& a, const vec& b) {
  const glm::quat q = AtoB(V3(a), V3(b), 1e-6f, true);
  return {q.x, q.y, q.z, q.w};
}

vec HMath::RotateAtoB(const vec& a, const vec& b) {
  const glm::quat q = AtoB(V3(a), V3(b), 1e-05f, false);
  // RotationFromQuaternion transposes, so this matrix takes b to a under TransformPoint, while
  // RotateAtoBQuat's quaternion takes a to b in the GL layout.
  return RotationFromQuaternion({q.x, q.y, q.z, q.w});
}

// Undoes Euler2Quat for a unit q and an ry within a quarter turn; the angles act in the order x,
// y, z. The clamp keeps asin defined when rounding passes 1.
void HMath::Quat2Euler(const float* q, float* rx, float* ry, float* rz) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  *rx = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
  *ry = std::asin(std::clamp(2.0f * (w * y - x * z), -1.0f, 1.0f));
  *rz = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z));
}

void HMath::Euler2Quat(float* q, float rx, float ry, float rz) {
  const float sx = std::sin(rx * 0.5f), cx = std::cos(rx * 0.5f);
  const float sy = std::sin(ry * 0.5f), cy = std::cos(ry * 0.5f);
  const float sz = std::sin(rz * 0.5f), cz = std::cos(rz * 0.5f);
  q[0] = sx * cy * cz - cx * sy * sz;
  q[1] = cx * sy * cz + sx * cy * sz;
  q[2] = cx * cy * sz - sx * sy * cz;
  q[3] = cx * cy * cz + sx * sy * sz;
}

vec HMath::ToZYZ(const vec& M) {
  // For a rotation d equals cos b, a factor both atan2 arguments of a already carry, so
  // multiplying by d cancels its sign. With M[8] and M[9] at 0, g is 0 and a holds the turn: a GL
  // quarter turn about z gives (pi/2, 0, 0).
  const float g = std::atan2(M[9], M[8]);
  const float d = M[0] * M[5] - M[1] * M[4];
  const float cg = std::cos(g), sg = std::sin(g);
  const float a = std::atan2(-d * (M[4] * cg + M[5] * sg), d * (M[0] * cg + M[1] * sg));
  const float b = std::atan2(std::sqrt(M[8] * M[8] + M[9] * M[9]), M[10]);
  return {a, b, g};
}

void HMath::decompose(const glm::mat4& m, glm::vec3& t, glm::quat& q, glm::vec3& s) {
  t = glm::vec3(m[3]);
  vec M = FromGlm(m);
  for (int c = 0; c < 3; ++c) {
    s[c] = glm::length(m[c]);  // four components: a projective row changes the scale
    for (int r = 0; r < 3; ++r) M[4 * c + r] /= s[c];
  }
  const vec qv = MatrixToQuat(M);
  q = glm::quat(qv[3], qv[0], qv[1], qv[2]);
}

glm::mat4 HMath::compose(glm::vec3& t, glm::quat& q, glm::vec3& s) {
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), s);
}

vec HMath::GLM_TRStToMatrix(const vec& t, const vec& q, const vec& s) {
  if (t.size() < 3 || q.size() < 4 || s.size() < 3) return FromGlm(glm::mat4(1.0f));
  glm::vec3 gt = V3(t), gs = V3(s);
  glm::quat gq(q[3], q[0], q[1], q[2]);
  return FromGlm(compose(gt, gq, gs));
}

vec HMath::GLM_MatrixToTRS(const vec& M) {
  if (M.size() < 16) return {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  glm::vec3 t, s;
  glm::quat q;
  decompose(glm::make_mat4(M.data()), t, q, s);
  return {t.x, t.y, t.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
}

vec HMath::GLM_MulQuat(const vec& a, const vec& b) {
  if (a.size() < 4 || b.size() < 4) return {0, 0, 0, 1};
  return MulQuat(a, b);
}

vec HMath::GLM_MulMatrix(const vec& A, const vec& B) {
  if (A.size() < 16 || B.size() < 16) return FromGlm(glm::mat4(1.0f));
  // Here B acts first, the reverse of Mul.
  return FromGlm(glm::make_mat4(A.data()) * glm::make_mat4(B.data()));
}

vec HMath::rigidMatrixFromQuat(const vec& q, const vec& t) {
  vec M(16);
  rigidMatrixFromQuat(q.data(), t.data(), M.data());
  return M;
}

void HMath::rigidMatrixFromQuat(const float q[4], const float t[3], float out[16]) {
  const glm::quat n = glm::normalize(glm::quat(q[3], q[0], q[1], q[2]));
  std::copy_n(glm::value_ptr(glm::mat4_cast(n)), 16, out);
  // t is read only after the 16 floats are written, so it must not point into out.
  out[12] = t[0];
  out[13] = t[1];
  out[14] = t[2];
  out[15] = 1.0f;
}

vec HMath::SinCosIndexed(float s, float c, int n) {
  if (n <= 0) return {};
  vec r(2 * static_cast<size_t>(n));
  float sk = 0.0f, ck = 1.0f;
  for (int k = 0; k < n; ++k) {
    r[k] = sk;
    r[n + k] = ck;
    // Angle addition steps from k to k + 1; both new values need the old pair, hence the
    // temporaries. n = 3 gives {0, sin, sin2, 1, cos, cos2}, which SHRotateZ indexes.
    const float ns = ck * s + sk * c;
    const float nc = ck * c - sk * s;
    sk = ns;
    ck = nc;
  }
  return r;
}

void HMath::SHRotateZ(const SHCoeffs& in, SHCoeffs& out, float angle) {
  const vec sc = SinCosIndexed(std::sin(angle), std::cos(angle), 3);
  const float s1 = sc[1], s2 = sc[2], c1 = sc[4], c2 = sc[5];
  for (int ch = 0; ch < 3; ++ch) {
    auto i = [&](int k) { return in[k][ch]; };
    out[0][ch] = i(0);
    // 1 pairs with 3 and 5 with 7 at the single angle, 4 with 8 at the double; a z turn leaves 0,
    // 2 and 6 alone. in and out must be different arrays, because out[1] is written before in[1]
    // is read again.
    out[1][ch] = c1 * i(1) + s1 * i(3);
    out[2][ch] = i(2);
    out[3][ch] = -s1 * i(1) + c1 * i(3);
    out[4][ch] = c2 * i(4) + s2 * i(8);
    out[5][ch] = c1 * i(5) + s1 * i(7);
    out[6][ch] = i(6);
    out[7][ch] = -s1 * i(5) + c1 * i(7);
    out[8][ch] = -s2 * i(4) + c2 * i(8);
  }
}

void HMath::SHRotateXPlus(const SHCoeffs& in, SHCoeffs& out) {
  for (int ch = 0; ch < 3; ++ch) {
    auto i = [&](int k) { return in[k][ch]; };
    // Gathers the nine values before writing, so in and out may be the same array. SHRotateXMinus
    // undoes this; the mix of 6 and 8 is its own inverse.
    const float v[9] = {i(0), i(2), -i(1), i(3), i(7), -i(5), -0.5f * i(6) - 0.8660254f * i(8), -i(4),
                        0.5f * i(8) - 0.8660254f * i(6)};
    for (int k = 0; k < 9; ++k) out[k][ch] = v[k];
  }
}

void HMath::SHRotateXMinus(const SHCoeffs& in, SHCoeffs& out) {
  for (int ch = 0; ch < 3; ++ch) {
    auto i = [&](int k) { return in[k][ch]; };
    const float v[9] = {i(0), -i(2), i(1), i(3), -i(7), -i(5), -0.5f * i(6) - 0.8660254f * i(8), i(4),
                        0.5f * i(8) - 0.8660254f * i(6)};
    for (int k = 0; k < 9; ++k) out[k][ch] = v[k];
  }
}

float HMath::calcAngle(float* a, float* b) {
  if (b[0] == 0.0f && b[1] == 0.0f) return 0.0f;
  const glm::vec2 an = glm::normalize(glm::vec2(a[0], a[1]));
  const glm::vec2 bn = glm::normalize(glm::vec2(b[0], b[1]));
  const float d = glm::dot(an, bn);
  // Settles near-parallel vectors early: acos would fail on a d rounded past 1, and a zero cross
  // product would turn angle 0 into a full circle.
  if (std::fabs(std::fabs(static_cast<double>(d)) - 1.0) < 1e-6) return d > 0 ? 0.0f : 3.1415927f;
  const float theta = std::acos(d);
  return an.x * bn.y - an.y * bn.x > 0 ? theta : 6.2831855f - theta;
}

float HMath::Distance(const vec& a, const vec& b) { return glm::distance(V3(a), V3(b)); }

float HMath::distance(glm::vec3 a, glm::vec3 b) { return glm::distance(a, b); }

glm::vec2 HMath::GetBoundaryIntersection(glm::vec2 p, glm::vec2 q, int& side) {
  const float dx = p.x - q.x;
  if (std::fabs(dx) > 1e-6f) {
    // y0 is where the line through p and q meets x = 0; the sign of dx picks the side lying from p
    // towards q. p = (0.5, 0.5) and q = (1.5, 0.75) give y0 = 0.375, y1 = 0.625 and side 2.
    const float y0 = (q.y * p.x - p.y * q.x) / dx;
    if (dx > 0) {
      if (y0 >= 0 && y0 <= 1) {
        side = 0;
        return {0.0f, y0};
      }
    } else {
      const float y1 = y0 + (p.y - q.y) / dx;
      if (y1 >= 0 && y1 <= 1) {
        side = 2;
        return {1.0f, y1};
      }
    }
  }
  const float dy = p.y - q.y;
  if (std::fabs(dy) > 1e-6f) {
    const float x0 = (p.y * q.x - q.y * p.x) / dy;
    if (dy > 0) {
      if (x0 >= 0 && x0 <= 1) {
        side = 1;
        return {x0, 0.0f};
      }
    } else {
      const float x1 = x0 + dx / dy;
      if (x1 >= 0 && x1 <= 1) {
        side = 3;
        return {x1, 1.0f};
      }
    }
  }
  side = -1;
  return p;
}
