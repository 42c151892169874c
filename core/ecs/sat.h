// Separating-axis overlap of convex polygons and circles in one plane.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace SAT {

struct Shape {
  enum : int { kPolygon = 1, kCircle = 2 };
  // Polygon: the outline's vertices in order. Circle: the centre, then (radius, 0).
  std::vector<glm::vec2> points;
  int type = 0;
};

// Touching counts as overlapping. Polygons are tested on every edge normal of both, a polygon
// and a circle also on the axis towards the polygon vertex nearest the centre, two circles by
// the distance of their centres. Shapes of another type, or polygons without points, never overlap.
bool IsOverlap(const Shape& a, const Shape& b) noexcept;

// (min, max) of the shape along the axis, in units of the axis' length.
glm::vec2 projectPoly(const Shape& polygon, glm::vec2 axis) noexcept;
glm::vec2 projectCircle(const Shape& circle, glm::vec2 axis) noexcept;
bool isOverlaps(glm::vec2 a, glm::vec2 b) noexcept;

}  // namespace SAT

namespace kelo {

// Rectangles as (x0, y0, x1, y1); circles as (x, y, unused, radius).
bool isRectangleOverlap(const glm::vec4& a, const glm::vec4& b) noexcept;  // touching edges do not overlap
bool isRectangleCircleOverlap(const glm::vec4& rect, const glm::vec4& circle) noexcept;  // touching does
bool isCircleOverlap(const glm::vec4& a, const glm::vec4& b) noexcept;                   // touching does

}  // namespace kelo
