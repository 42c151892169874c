/*
 * Takes in expression weights, fades the face-shape weights at their tail as an eye-closing
 * expression rises, and blends eye-bone offsets from them. UpdateExpression writes m_expression,
 * ProcessCloseEye derives the faded copy, and ComputeBoneOffsetForEye reads that copy while
 * m_close_eye_processed is set, else the raw weights. With the flag set, new input therefore
 * reaches the bones only after ProcessCloseEye runs again.
 */
#include "core/mesh/mesh_ext_data.h"

#include <algorithm>
#include <cstring>

namespace kelo {

bool MeshEXTData::UpdateExpression(const float* src, size_t src_size, int src_offset, int dst_offset, int count) {
  if (!src || src_offset < 0 || dst_offset < 0 || count < 0) return false;
  if (size_t(dst_offset) + size_t(count) > m_expression.size() || size_t(src_offset) + size_t(count) > src_size)
    return false;
  if (count) std::memcpy(m_expression.data() + dst_offset, src + src_offset, size_t(count) * sizeof(float));
  return true;
}

void MeshEXTData::ProcessCloseEye() {
  m_expression_close_eye = m_expression;
  m_close_eye_processed = true;
  const int64_t n = static_cast<int64_t>(m_expression_close_eye.size());
  const int64_t face_shapes = static_cast<int64_t>(m_face_pup_weights.size());
  const int64_t p = n - face_shapes;
  for (const auto& [expr, list] : m_expr_face_pup_idx) {
    if (list.empty() || expr < 1 || expr > n) continue;
    const float c = m_expression_close_eye[expr - 1];
    // 0.9 as the float the weights are stored in, so a weight of 0.9 fades to exactly 0.
    constexpr double kClosed = 0.9f;
    // An expression at 0.45 gives t = 0.5; at 0 the weight stays whole, and above 0.9 the clamp
    // holds it at 0.
    float t = static_cast<float>((kClosed - c) / kClosed);
    t = std::max(std::min(t, 1.0f), 0.0f);
    for (int32_t j : list) {
      if (j < 0 || j >= face_shapes || p + j < 0 || p + j >= n) continue;
      // Fades from the stored weight, not the running one: when two expressions list the same
      // shape, the higher key wins.
      m_expression_close_eye[p + j] = m_face_pup_weights[j] * t;
    }
  }
}

void MeshEXTData::ComputeBoneOffsetForEye(float* left, size_t left_size, float* right, size_t right_size) const {
  if (left) std::fill(left, left + left_size, 0.0f);
  if (right) std::fill(right, right + right_size, 0.0f);
  const std::vector<float>& weights = m_close_eye_processed ? m_expression_close_eye : m_expression;
  const size_t f = m_face_pup_weights.size();
  if (!left || !right || left_size < 10 || right_size < 10 || f == 0 || f > weights.size() ||
      m_eye_bone_data.size() < 8 * f)
    return;
  std::vector<float> w(weights.end() - static_cast<std::ptrdiff_t>(f), weights.end());
  float base = 1.0f;
  for (size_t k = 1; k < f; ++k) base -= w[k];
  // The first weight is whatever the others leave of 1: a tail of 0.5, 0.3, 0.1 blends as 0.6,
  // 0.3, 0.1.
  w[0] = base;
  for (size_t k = 0; k < f; ++k) {
    const float* e = &m_eye_bone_data[8 * k];
    left[0] += e[0] * w[k];
    left[1] += e[1] * w[k];
    left[2] += e[2] * w[k];
    left[7] += e[3] * w[k];
    right[0] += e[4] * w[k];
    right[1] += e[5] * w[k];
    right[2] += e[6] * w[k];
    right[7] += e[7] * w[k];
  }
  left[8] = left[9] = left[7];
  right[8] = right[9] = right[7];
}

}  // namespace kelo
