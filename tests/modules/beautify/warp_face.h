// A synthetic frontal face of 75 landmark points in frame pixels, centred in a 1280 x 720 frame:
// the contour 0..14 on a half ellipse below the eyes, the eye centres 73 and 74 72 px apart,
// every other point inside the face.
#pragma once

#include <cmath>
#include <vector>

namespace kelo::test {

inline std::vector<float> FrontalFace(float cx = 640.f, float cy = 360.f) {
  std::vector<float> p(150);
  auto set = [&](int k, float x, float y) {
    p[2 * size_t(k)] = x;
    p[2 * size_t(k) + 1] = y;
  };
  const double pi = 3.14159265358979;
  for (int k = 0; k < 15; ++k)
    set(k, cx - 200.f * float(std::cos(pi * k / 14.0)), cy + 250.f * float(std::sin(pi * k / 14.0)));
  // The remaining points on a small spiral inside the face, distinct from each other.
  for (int k = 15; k < 75; ++k) {
    const double a = k * 0.7, r = 20.0 + (k - 15) * 1.5;
    set(k, cx + float(r * std::cos(a)), cy + 40.f + float(r * 0.6 * std::sin(a)));
  }
  set(7, cx, cy + 250.f);
  set(39, cx, cy - 10.f);  // nose bridge
  set(35, cx - 70.f, cy - 160.f);  // brows: |P39 - T| is 150 px, so the chin does not fade the mouth
  set(43, cx + 70.f, cy - 160.f);
  set(64, cx, cy + 60.f);
  set(73, cx - 36.f, cy - 30.f);
  set(74, cx + 36.f, cy - 30.f);
  // Symmetric cheek points, so the face is frontal (|P4 - P39| = |P10 - P39|).
  set(4, cx - 150.f, cy + 150.f);
  set(10, cx + 150.f, cy + 150.f);
  return p;
}

}  // namespace kelo::test
