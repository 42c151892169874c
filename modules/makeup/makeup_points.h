// Points of the makeup renderer's interleaved (x, y) arrays.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace kelo::makeup {

struct Pt {
  float x = 0.0f, y = 0.0f;
};

inline size_t PointCount(const std::vector<float>& xy) { return xy.size() / 2; }
// Point i of the array; the caller has checked i against PointCount.
inline Pt PointAt(const std::vector<float>& xy, size_t i) { return {xy[2 * i], xy[2 * i + 1]}; }
inline void Append(std::vector<float>& xy, Pt p) {
  xy.push_back(p.x);
  xy.push_back(p.y);
}
inline float Length(float x, float y) { return std::sqrt(x * x + y * y); }
// Every (x, y) pair of points appended to out as (x / width, y / height).
inline void AppendNormalised(const std::vector<float>& points, int width, int height, std::vector<float>& out) {
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    out.push_back(points[i] / float(width));
    out.push_back(points[i + 1] / float(height));
  }
}
// Two anchors that fix a direction: apart, and both finite.
inline bool Apart(Pt a, Pt b) {
  const float d = Length(a.x - b.x, a.y - b.y);
  return d > 0.0f && std::isfinite(d);
}

}  // namespace kelo::makeup
