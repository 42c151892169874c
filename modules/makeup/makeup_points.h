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

// Twice the signed area of the triangle a, b, c: positive when it runs clockwise on a picture
// whose y goes down.
inline float Turning(Pt a, Pt b, Pt c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// The face's handedness on its picture: the turning of the jaw's two ends and the chin (points 0,
// 14 and 7 of every layout, each read through map when one is given). Positive for the layout
// the templates are drawn for, negative for its mirror image; 0 when a point is missing or the
// three lie on a line (within a thousandth of a radian), where rounding would pick a side.
inline float FaceTurning(const std::vector<float>& landmarks, const std::vector<int>* map) {
  constexpr float kLine = 1e-3f;
  constexpr int kJaw[3] = {0, 14, 7};
  Pt p[3];
  for (int i = 0; i < 3; ++i) {
    const int n = kJaw[i];
    const int k = !map ? n : size_t(n) < map->size() ? (*map)[size_t(n)] : -1;
    if (k < 0 || size_t(k) >= PointCount(landmarks)) return 0.0f;
    p[i] = PointAt(landmarks, size_t(k));
  }
  const float turning = Turning(p[0], p[1], p[2]);
  const float span = Length(p[1].x - p[0].x, p[1].y - p[0].y) * Length(p[2].x - p[0].x, p[2].y - p[0].y);
  return std::abs(turning) > kLine * span ? turning : 0.0f;
}

}  // namespace kelo::makeup
