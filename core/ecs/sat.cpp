#include "core/ecs/sat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace SAT {

namespace {

bool IsPolygon(const Shape& s) { return s.type == Shape::kPolygon && !s.points.empty(); }
bool IsCircle(const Shape& s) { return s.type == Shape::kCircle && s.points.size() >= 2; }
float Radius(const Shape& circle) { return circle.points[1].x; }

// Calls f(axis) for the normal of every edge, the closing one included; zero-length edges give none.
// Stops and returns false as soon as f does.
template <typename F>
bool ForEachEdgeNormal(const Shape& s, F f) {
  const size_t n = s.points.size();
  if (n < 2) return true;
  const size_t edges = n == 2 ? 1 : n;
  for (size_t i = 0; i < edges; ++i) {
    const glm::vec2 e = s.points[(i + 1) % n] - s.points[i];
    if (e.x == 0.0f && e.y == 0.0f) continue;
    if (!f(glm::vec2(-e.y, e.x))) return false;
  }
  return true;
}

bool PolygonsOverlap(const Shape& a, const Shape& b) {
  auto notSeparated = [&](glm::vec2 axis) { return isOverlaps(projectPoly(a, axis), projectPoly(b, axis)); };
  return ForEachEdgeNormal(a, notSeparated) && ForEachEdgeNormal(b, notSeparated);
}

bool PolygonCircleOverlap(const Shape& poly, const Shape& circle) {
  auto notSeparated = [&](glm::vec2 axis) { return isOverlaps(projectPoly(poly, axis), projectCircle(circle, axis)); };
  if (!ForEachEdgeNormal(poly, notSeparated)) return false;
  const glm::vec2 c = circle.points[0];
  glm::vec2 nearest = poly.points[0];
  float best = std::numeric_limits<float>::infinity();
  for (const glm::vec2& p : poly.points) {
    const glm::vec2 d = p - c;
    const float dist = glm::dot(d, d);
    if (dist < best) {
      best = dist;
      nearest = p;
    }
  }
  const glm::vec2 axis = nearest - c;
  // A centre on the nearest vertex: the circle holds that vertex.
  if (axis.x == 0.0f && axis.y == 0.0f) return true;
  return notSeparated(axis);
}

}  // namespace

glm::vec2 projectPoly(const Shape& polygon, glm::vec2 axis) noexcept {
  const float len = glm::length(axis);
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (const glm::vec2& p : polygon.points) {
    const float v = glm::dot(p, axis) / len;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

glm::vec2 projectCircle(const Shape& circle, glm::vec2 axis) noexcept {
  const float c = glm::dot(circle.points[0], axis) / glm::length(axis);
  const float r = Radius(circle);
  return {c - r, c + r};
}

bool isOverlaps(glm::vec2 a, glm::vec2 b) noexcept { return !(b.x > a.y || a.x > b.y); }

bool IsOverlap(const Shape& a, const Shape& b) noexcept {
  if (IsPolygon(a) && IsPolygon(b)) return PolygonsOverlap(a, b);
  if (IsPolygon(a) && IsCircle(b)) return PolygonCircleOverlap(a, b);
  if (IsCircle(a) && IsPolygon(b)) return PolygonCircleOverlap(b, a);
  if (IsCircle(a) && IsCircle(b)) {
    return kelo::isCircleOverlap({a.points[0], 0.0f, Radius(a)}, {b.points[0], 0.0f, Radius(b)});
  }
  return false;
}

}  // namespace SAT

namespace kelo {

bool isRectangleOverlap(const glm::vec4& a, const glm::vec4& b) noexcept {
  return !(b.x >= a.z || a.x >= b.z || a.y >= b.w || b.y >= a.w);
}

bool isRectangleCircleOverlap(const glm::vec4& rect, const glm::vec4& circle) noexcept {
  const glm::vec2 m((rect.x + rect.z) * 0.5f, (rect.y + rect.w) * 0.5f);
  const glm::vec2 h = glm::vec2(rect.z, rect.w) - m;
  const glm::vec2 q = glm::max(glm::vec2(0.0f), glm::abs(glm::vec2(circle.x, circle.y) - m) - h);
  return glm::dot(q, q) - circle.w * circle.w <= 0.0f;
}

bool isCircleOverlap(const glm::vec4& a, const glm::vec4& b) noexcept {
  const glm::vec2 d = glm::vec2(a.x, a.y) - glm::vec2(b.x, b.y);
  const float r = a.w + b.w;
  return glm::dot(d, d) - r * r <= 0.0f;
}

}  // namespace kelo
