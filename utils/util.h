// Small helpers of the Util toolbox.
#pragma once

#include <vector>

class Util {
 public:
  // Row-vector 4x4 matrices (utils/util_matrix44.h).
  class Matrix44;
  static Matrix44 genIdentityMatrix();
  static Matrix44 genTranslateMatrix(const std::vector<float>& t);
  static Matrix44 genRotateMatrix(const std::vector<float>& q);
  static Matrix44 genRotateMatrixBasedCenter(const std::vector<float>& q, const std::vector<float>& c);
  static std::vector<float> transformRotation(const std::vector<float>& v, const Matrix44& m);
};
