// A 4x4 float matrix used with row vectors: p' = p x M, translation in row 3, and A x B applies
// A first. Element (i, j) is float 4i + j, which is the column-major form OpenGL expects.
#pragma once

#include <vector>

#include "utils/util.h"

class Util::Matrix44 {
 public:
  Matrix44() = default;

  float data(int i, int j) const { return m_[Row(i) * 4 + Col(j)]; }  // rows other than 0-2 read row 3
  void setData(int i, int j, float v) { m_[Row(i) * 4 + Col(j)] = v; }
  void fillData(const std::vector<float>& v, int offset);   // needs offset + 16 floats
  void exportData(std::vector<float>& v, int offset) const;  // needs offset + 16 floats

  Matrix44 add(const Matrix44& b) const;
  Matrix44 multNum(float s) const;
  Matrix44 mult(const Matrix44& b) const;  // this x b
  Matrix44 reverse() const;                // the transpose
  void print() const;

  std::vector<float> multVec4(const std::vector<float>& v) const;  // row vector x matrix
  std::vector<float> transPosition(const std::vector<float>& p) const;
  std::vector<float> transNormal(const std::vector<float>& n) const;
  std::vector<float> toQuat() const;  // (x, y, z, w) read with the column-vector formulas

 private:
  static int Row(int i) { return (i >= 0 && i <= 2) ? i : 3; }
  static int Col(int j) { return (j >= 0 && j <= 2) ? j : 3; }

  float m_[16] = {};
};
