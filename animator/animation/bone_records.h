// The records of one bone's delta (skinning) matrix D that bone-matrix memories receive: plain
// runs of floats, each with its identity record as the default value. T, R (x, y, z, w) and S come
// from decompose(D); the eight-float layouts carry one uniform scale, the mean of the three.
#pragma once

#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace animator {

// D column by column: float 4c + r is D[c][r].
struct nt_Mat16 {
  static constexpr int kFloats = 16;
  float values[kFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// The first three rows of D, row by row, so a row dotted with (x, y, z, 1) gives one coordinate
// of the transformed point: float 4r + c is D[c][r].
struct nt_Mat12 {
  static constexpr int kFloats = 12;
  float values[kFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};
// R.x, R.y, R.z, R.w, T.x, T.y, T.z, mean scale
struct nt_RTS8 {
  static constexpr int kFloats = 8;
  float values[kFloats] = {0, 0, 0, 1, 0, 0, 0, 1};
};
// T.x, T.y, T.z, R.x, R.y, R.z, R.w, mean scale
struct nt_TRS8 {
  static constexpr int kFloats = 8;
  float values[kFloats] = {0, 0, 0, 0, 0, 0, 1, 1};
};
// T.x, T.y, T.z, R.x, R.y, R.z, R.w, S.x, S.y, S.z
struct nt_TRS10 {
  static constexpr int kFloats = 10;
  float values[kFloats] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
};

// Writes the Record::kFloats floats of delta's record at out.
template <typename Record>
void WriteRecordFloats(glm::mat4 const& delta, float* out);

// The two matrix layouts are written in line: bone memories take them for every bone each frame.
template <>
inline void WriteRecordFloats<nt_Mat16>(glm::mat4 const& delta, float* out) {
  std::memcpy(out, glm::value_ptr(delta), sizeof(float) * nt_Mat16::kFloats);
}
template <>
inline void WriteRecordFloats<nt_Mat12>(glm::mat4 const& delta, float* out) {
  const float* d = glm::value_ptr(delta);  // column-major: d[4c + r]
#if defined(__SSE2__)
  __m128 c0 = _mm_loadu_ps(d), c1 = _mm_loadu_ps(d + 4), c2 = _mm_loadu_ps(d + 8), c3 = _mm_loadu_ps(d + 12);
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // now the rows
  _mm_storeu_ps(out, c0);
  _mm_storeu_ps(out + 4, c1);
  _mm_storeu_ps(out + 8, c2);
#else
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out[4 * r + c] = d[4 * c + r];
#endif
}
template <>
void WriteRecordFloats<nt_RTS8>(glm::mat4 const& delta, float* out);
template <>
void WriteRecordFloats<nt_TRS8>(glm::mat4 const& delta, float* out);
template <>
void WriteRecordFloats<nt_TRS10>(glm::mat4 const& delta, float* out);

}  // namespace animator
