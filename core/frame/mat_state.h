// An image transform state: rotation mode, flips, the transform it was set from, an enabled
// flag, an applied-this-frame flag and its 4×4 matrix.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/frame_formats.h"  // TRANSFORM_MATRIX

struct mat_s {
  int rotation_mode = 0;
  int flip_x = 0;
  int flip_y = 0;
  int reserved = 0;     // the TRANSFORM_MATRIX last set
  uint8_t enabled = 0;  // set to 1 by the C API's state setters
  uint8_t flag = 0;     // applied to this frame's input already
  std::vector<float> matrix = Identity();
  // On only because an input copied the other input state into it: it then follows that state
  // until a setter sets this one.
  uint8_t follows = 0;

  // Four integers 0, both flags clear, the identity matrix.
  void Reset() { *this = mat_s{}; }

  TRANSFORM_MATRIX transform() const { return static_cast<TRANSFORM_MATRIX>(reserved); }

  // Picks the input transform for these flips (a flip counts when above 0) and rotation.
  void SetInputMatrix(int flipX, int flipY, int rotationMode);
  // Store t with its input or output flips and rotation (unchanged for t above 7), enable,
  // clear the applied and follows flags and rebuild the matrix.
  void SetInputMatrixState(TRANSFORM_MATRIX t);
  void SetOutputMatrixState(TRANSFORM_MATRIX t);
  // matrix = Mul(Scale(flip_x ? -1 : 1, flip_y ? 1 : -1, 1), rotation of the quarter turns).
  void CreateMatrix();

  static std::vector<float> Identity() {
    return {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};
  }
};
