// The records of one bone's delta (skinning) matrix D that bone-matrix memories receive: plain
// runs of floats, each with its identity record as the default value. T, R (x, y, z, w) and S come
// from decompose(D); the eight-float layouts carry one uniform scale, the mean of the three.
#pragma once

#include <glm/glm.hpp>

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

template <>
void WriteRecordFloats<nt_Mat16>(glm::mat4 const& delta, float* out);
template <>
void WriteRecordFloats<nt_Mat12>(glm::mat4 const& delta, float* out);
template <>
void WriteRecordFloats<nt_RTS8>(glm::mat4 const& delta, float* out);
template <>
void WriteRecordFloats<nt_TRS8>(glm::mat4 const& delta, float* out);
template <>
void WriteRecordFloats<nt_TRS10>(glm::mat4 const& delta, float* out);

}  // namespace animator
