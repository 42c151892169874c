// An image transform state: rotation mode, flips, an enabled flag and its 4×4 matrix.
#pragma once

#include <cstdint>
#include <vector>

struct mat_s {
  int rotation_mode = 0;
  int flip_x = 0;
  int flip_y = 0;
  int reserved = 0;
  uint8_t enabled = 0;  // set to 1 by the C API's state setters
  uint8_t flag = 0;
  std::vector<float> matrix = Identity();

  // Four integers 0, both flags clear, the identity matrix.
  void Reset() { *this = mat_s{}; }

  static std::vector<float> Identity() {
    return {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};
  }
};
