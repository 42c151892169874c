/*
 * Decides whether two convex shapes overlap by the separating axis test, and offers closed-form
 * tests for rectangles and circles. A walker passes each candidate axis to a callback; IsOverlap
 * projects both shapes on it and stops at the first axis where the intervals lie apart, while the
 * getters collect every axis. Two circles have no candidate axes here and are compared by centre
 * distance instead.
 */
#include "core/ecs/sat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace SAT {

namespace {

// Minimum above maximum: the first projected point replaces both ends, and an interval left like
// this overlaps nothing.
constexpr glm::vec2 kEmptyInterval(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());

bool IsPolygon(const Shape& s) { return s.type == Shape::kPolygon && !s.points.empty(); }
// A circle stores its centre in points[0] and its radius in points[1].x, hence the need for two
// points.
bool IsCircle(const Shape& s) { return s.type == Shape::kCircle && s.points.size() >= 2; }
float Radius(const Shape& circle) { return circle.points[1].x; }
bool IsZero(glm::vec2 v) { return v.x == 0.0f && v.y == 0.0f; }
glm::vec2 Perpendicular(glm::vec2 e) { return {-e.y, e.x}; }

// The axes, in the order the getters list them, are walked here once: the getters collect them,
// IsOverlap stops at the first that separates. f returns false to stop; so does the walk.
template <typename F>
bool ForEachPolyAxis(const Shape& s, F&& f) {
  const size_t n = s.points.size();
  if (n < 2) return true;
  for (size_t i = 1; i < n; ++i) {
    const glm::vec2 e = s.points[i] - s.points[i - 1];
    // A repeated corner gives a zero edge, whose axis would make the projection divide zero by
    // zero.
    if (!IsZero(e) && !f(Perpendicular(e))) return false;
  }
  // The closing edge is tested only where no other edge already gives its direction, so a
  // triangle split along it is not taken for an overlap.
  const glm::vec2 closing = s.points[0] - s.points[n - 1];
  if (IsZero(closing)) return true;
  for (size_t i = 1; i < n; ++i) {
    const glm::vec2 e = s.points[i] - s.points[i - 1];
    // A zero cross product means parallel. For corners (0,0), (0,2), (4,2), (4,0) the closing edge
    // (-4,0) is parallel to (4,0), so no further axis is tested. The comparison is exact; if
    // rounding defeats it, the extra axis costs time but does not change the answer.
    if (closing.x * e.y - closing.y * e.x == 0.0f && !IsZero(e)) return true;
  }
  return f(Perpendicular(closing));
}

template <typename F>
bool ForEachCirAxis(const Shape& polygon, const Shape& circle, F&& f) {
  if (polygon.points.empty() || circle.points.empty()) return true;
  const glm::vec2 c = circle.points[0];
  glm::vec2 nearest = polygon.points[0];
  float best = std::numeric_limits<float>::infinity();
  for (const glm::vec2& p : polygon.points) {
    const glm::vec2 d = p - c;
    const float dist = glm::dot(d, d);
    if (dist < best) {
      best = dist;
      nearest = p;
    }
  }
  // Edge normals alone miss a circle near a corner. For the square from 0 to 1 and a circle at
  // (2,2) with radius 1, both intervals touch on x and y, yet along (-1,-1) the square spans -1.41
  // to 0 and the circle -3.83 to -1.83.
  const glm::vec2 axis = nearest - c;
  // A centre on the nearest vertex gives no direction; the circle then holds that vertex.
  return IsZero(axis) || f(axis);
}

// The polygon goes first into ForEachCirAxis, so the circle-polygon case swaps its arguments.
// Other pairings, two circles included, offer no axis and return true.
template <typename F>
bool ForEachAxis(const Shape& a, const Shape& b, F&& f) {
  const bool polyA = a.type == Shape::kPolygon, polyB = b.type == Shape::kPolygon;
  const bool circA = a.type == Shape::kCircle, circB = b.type == Shape::kCircle;
  if (polyA && polyB) return ForEachPolyAxis(a, f) && ForEachPolyAxis(b, f);
  if (polyA && circB) return ForEachPolyAxis(a, f) && ForEachCirAxis(a, b, f);
  if (circA && polyB) return ForEachPolyAxis(b, f) && ForEachCirAxis(b, a, f);
  return true;
}

// The callback always returns true, so the walk runs to its end and the list is complete.
template <typename Walk>
std::vector<glm::vec2> Collect(Walk&& walk) {
  std::vector<glm::vec2> axes;
  walk([&axes](glm::vec2 axis) {
    axes.push_back(axis);
    return true;
  });
  return axes;
}

glm::vec2 Project(const Shape& s, glm::vec2 axis) {
  return s.type == Shape::kPolygon ? projectPoly(s, axis) : projectCircle(s, axis);
}

}  // namespace

std::vector<glm::vec2> getAxes(const Shape& a, const Shape& b) {
  return Collect([&](auto&& f) { return ForEachAxis(a, b, f); });
}

std::vector<glm::vec2> getPloyAxes(const Shape& polygon) {
  return Collect([&](auto&& f) { return ForEachPolyAxis(polygon, f); });
}

std::vector<glm::vec2> getCirAxes(const Shape& polygon, const Shape& circle) {
  return Collect([&](auto&& f) { return ForEachCirAxis(polygon, circle, f); });
}

// Dividing by the axis length yields true distances, which lets these intervals be compared with a
// circle's unscaled radius. The axis must not be zero.
glm::vec2 projectPoly(const Shape& polygon, glm::vec2 axis) noexcept {
  const float len = glm::length(axis);
  glm::vec2 interval = kEmptyInterval;
  for (const glm::vec2& p : polygon.points) {
    const float v = glm::dot(p, axis) / len;
    interval.x = std::min(interval.x, v);
    interval.y = std::max(interval.y, v);
  }
  return interval;
}

glm::vec2 projectCircle(const Shape& circle, glm::vec2 axis) noexcept {
  if (circle.points.size() < 2) return kEmptyInterval;
  // For axis (0,3), centre (0,2) and radius 1, the centre projects to 6 / 3 = 2 and the interval
  // is 1 to 3.
  const float c = glm::dot(circle.points[0], axis) / glm::length(axis);
  const float r = Radius(circle);
  return {c - r, c + r};
}

// Touching counts as overlap: for 0 to 1 and 1 to 2, neither comparison is true.
bool isOverlaps(glm::vec2 a, glm::vec2 b) noexcept { return !(b.x > a.y || a.x > b.y); }

bool IsOverlap(const Shape& a, const Shape& b) noexcept {
  // A shape of unknown type or with too few points overlaps nothing, and the code below can then
  // read its points freely.
  if (!(IsPolygon(a) || IsCircle(a)) || !(IsPolygon(b) || IsCircle(b))) return false;
  if (IsCircle(a) && IsCircle(b)) {
    return kelo::isCircleOverlap({a.points[0], 0.0f, Radius(a)}, {b.points[0], 0.0f, Radius(b)});
  }
  return ForEachAxis(a, b, [&](glm::vec2 axis) { return isOverlaps(Project(a, axis), Project(b, axis)); });
}

}  // namespace SAT

namespace kelo {

// Rectangles are (min x, min y, max x, max y). Unlike isOverlaps, rectangles that merely share an
// edge do not overlap.
bool isRectangleOverlap(const glm::vec4& a, const glm::vec4& b) noexcept {
  return !(b.x >= a.z || a.x >= b.z || a.y >= b.w || b.y >= a.w);
}

bool isRectangleCircleOverlap(const glm::vec4& rect, const glm::vec4& circle) noexcept {
  const glm::vec2 m((rect.x + rect.z) * 0.5f, (rect.y + rect.w) * 0.5f);
  const glm::vec2 h = glm::vec2(rect.z, rect.w) - m;
  // Gives the distance from the rectangle to the centre per axis, zero where the centre lies
  // within its span. For (0,0,4,2) and a centre at (5,1), q is (1,0), so radius 1 just touches and
  // counts as overlap.
  const glm::vec2 q = glm::max(glm::vec2(0.0f), glm::abs(glm::vec2(circle.x, circle.y) - m) - h);
  return glm::dot(q, q) - circle.w * circle.w <= 0.0f;
}

// The radius is read from w and z is ignored. Comparing squares avoids a root: radii 1 and 2 with
// centres 3 apart give 9 - 9 = 0, an overlap.
bool isCircleOverlap(const glm::vec4& a, const glm::vec4& b) noexcept {
  const glm::vec2 d = glm::vec2(a.x, a.y) - glm::vec2(b.x, b.y);
  const float r = a.w + b.w;
  return glm::dot(d, d) - r * r <= 0.0f;
}

}  // namespace kelo
