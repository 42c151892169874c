// Per-head expression post-processing of avatar scripts: face-shape weights faded while an
// eye-closing expression rises, and eye-bone offsets blended from the face-shape weights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kelo {

struct MeshEXTData {
  std::vector<float> m_eye_bone_data;  // 8 per face-shape entry: left t.xyz, scale, right t.xyz, scale
  std::map<int32_t, std::vector<int32_t>> m_expr_face_pup_idx;  // expression (from 1) -> face shapes
  std::vector<float> m_face_pup_weights;                         // F
  std::vector<float> m_expression;                               // N, face shapes last
  std::vector<float> m_expression_close_eye;                     // N
  bool m_close_eye_processed = false;

  // Copies `count` floats of src (of src_size floats) from src_offset into m_expression at
  // dst_offset; nothing when any offset or count is negative or a range runs past either array.
  bool UpdateExpression(const float* src, size_t src_size, int src_offset, int dst_offset, int count);

  // m_expression_close_eye = m_expression with the listed face-shape weights faded; sets the flag.
  // Indices outside the arrays are skipped.
  void ProcessCloseEye();

  // Clears both outputs, then blends the eye-bone translation and scale of each face shape into
  // ten floats per eye (translation 0..2, rotation 3..6 zero, scale 7..9). Needs outputs of ten
  // floats and eight bone values per face shape; otherwise only the clearing happens.
  void ComputeBoneOffsetForEye(float* left, size_t left_size, float* right, size_t right_size) const;
};

}  // namespace kelo
