/*
 * Implements the row-vector matrix by converting operands to glm, computing there and converting
 * back. Each of our rows becomes a glm column, so products swap their operands while element-wise
 * operations stay as they are. The generators start from the identity and fill in rows, and the
 * centred rotation chains three matrices with mult. Vector arguments must hold at least the
 * elements a function reads, such as four for a quaternion.
 */
#include "utils/util_matrix44.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

using Matrix44 = Util::Matrix44;

namespace {

// Our row-major storage read by glm (column-major) is the transpose, so A x B maps to glm B * A.
glm::mat4 AsGlm(const Matrix44& m) {
  glm::mat4 g;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g[i][j] = m.data(i, j);
  return g;
}

Matrix44 FromGlm(const glm::mat4& g) {
  Matrix44 m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.setData(i, j, g[i][j]);
  return m;
}

}  // namespace

void Matrix44::fillData(const std::vector<float>& v, int offset) {
  // Too short a vector leaves the matrix unchanged, with no error reported. The negative test
  // comes first because the cast would turn such an offset into a huge number.
  if (offset < 0 || v.size() < static_cast<size_t>(offset) + 16) return;
  std::memcpy(m_, v.data() + offset, sizeof(m_));
}

void Matrix44::exportData(std::vector<float>& v, int offset) const {
  if (offset < 0 || v.size() < static_cast<size_t>(offset) + 16) return;
  std::memcpy(v.data() + offset, m_, sizeof(m_));
}

Matrix44 Matrix44::add(const Matrix44& b) const { return FromGlm(AsGlm(*this) + AsGlm(b)); }

Matrix44 Matrix44::multNum(float s) const { return FromGlm(AsGlm(*this) * s); }

Matrix44 Matrix44::mult(const Matrix44& b) const { return FromGlm(AsGlm(b) * AsGlm(*this)); }

// Equals the inverse only for a pure rotation; a translation in row 3 would move into column 3.
Matrix44 Matrix44::reverse() const { return FromGlm(glm::transpose(AsGlm(*this))); }

void Matrix44::print() const {
  for (int i = 0; i < 4; ++i) std::printf("%f %f %f %f\n", data(i, 0), data(i, 1), data(i, 2), data(i, 3));
}

std::vector<float> Matrix44::multVec4(const std::vector<float>& v) const {
  const glm::vec4 r = AsGlm(*this) * glm::vec4(v[0], v[1], v[2], v[3]);
  return {r.x, r.y, r.z, r.w};
}

std::vector<float> Matrix44::transPosition(const std::vector<float>& p) const {
  // w = 1 adds row 3, the translation; transNormal passes 0 and so leaves it out.
  std::vector<float> r = multVec4({p[0], p[1], p[2], 1.0f});
  r.resize(3);
  return r;
}

std::vector<float> Matrix44::transNormal(const std::vector<float>& n) const {
  std::vector<float> r = multVec4({n[0], n[1], n[2], 0.0f});
  r.resize(3);
  return r;
}

std::vector<float> Matrix44::toQuat() const {
  auto m = [this](int i, int j) { return data(i, j); };
  const float t = m(0, 0) + m(1, 1) + m(2, 2);
  // A positive trace gives w directly; otherwise the largest diagonal element picks the divisor,
  // which keeps S away from zero. A 90 degree turn about z from genRotateMatrix has trace 1, S =
  // 2.828, z = -2 / 2.828 = -0.707 and w = 0.707, so z has the opposite sign to the input
  // quaternion.
  if (t > 0) {
    const float S = 2.0f * std::sqrt(t + 1.0f);
    return {(m(2, 1) - m(1, 2)) / S, (m(0, 2) - m(2, 0)) / S, (m(1, 0) - m(0, 1)) / S, S / 4};
  }
  if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    const float S = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
    return {S / 4, (m(0, 1) + m(1, 0)) / S, (m(0, 2) + m(2, 0)) / S, (m(2, 1) - m(1, 2)) / S};
  }
  if (m(1, 1) > m(2, 2)) {
    const float S = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
    return {(m(0, 1) + m(1, 0)) / S, S / 4, (m(1, 2) + m(2, 1)) / S, (m(0, 2) - m(2, 0)) / S};
  }
  const float S = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
  return {(m(0, 2) + m(2, 0)) / S, (m(1, 2) + m(2, 1)) / S, S / 4, (m(1, 0) - m(0, 1)) / S};
}

Matrix44 Util::genIdentityMatrix() { return FromGlm(glm::mat4(1.0f)); }

Matrix44 Util::genTranslateMatrix(const std::vector<float>& t) {
  Matrix44 m = genIdentityMatrix();
  m.setData(3, 0, t[0]);
  m.setData(3, 1, t[1]);
  m.setData(3, 2, t[2]);
  return m;
}

Matrix44 Util::genRotateMatrix(const std::vector<float>& q) {
  // q must have unit length, or the rows below do not form a pure rotation.
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float rows[3][3] = {{1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w},
                            {2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w},
                            {2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y}};
  Matrix44 m = genIdentityMatrix();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.setData(i, j, rows[i][j]);
  return m;
}

Matrix44 Util::genRotateMatrixBasedCenter(const std::vector<float>& q, const std::vector<float>& c) {
  // Moves the centre to the origin, rotates and moves back. With c = (1, 0, 0) and 90 degrees
  // about z, (2, 0, 0) becomes (1, 0, 0), then (0, 1, 0), then (1, 1, 0).
  return genTranslateMatrix({-c[0], -c[1], -c[2]}).mult(genRotateMatrix(q)).mult(genTranslateMatrix(c));
}

std::vector<float> Util::transformRotation(const std::vector<float>& v, const Matrix44& m) {
  std::vector<float> r = m.transNormal({v[0], v[1], v[2]});
  // The fourth element passes through untouched; only the first three are rotated.
  r.push_back(v[3]);
  return r;
}
