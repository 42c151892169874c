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

// Touching counts as overlapping. Shapes overlap unless one of their axes (getAxes) separates
// their intervals; two circles are compared by the distance of their centres. Shapes of another
// type, polygons without points and circles without a radius never overlap.
bool IsOverlap(const Shape& a, const Shape& b) noexcept;

// The separating axes of a pair, not normalised: of two polygons each one's edge axes, a first's
// then b's; of a polygon and a circle (in either order) the polygon's edge axes, then the axis
// towards its vertex nearest the centre. Two circles have none.
std::vector<glm::vec2> getAxes(const Shape& a, const Shape& b);
// The perpendicular (-e.y, e.x) of each edge e = p(i) - p(i-1) in point order. The closing edge,
// back to p0, adds its axis only where no other edge runs parallel to it (a box has three axes, a
// triangle three); zero-length edges and fewer than two points give none.
std::vector<glm::vec2> getPloyAxes(const Shape& polygon);
// The one axis from the circle's centre to the polygon's nearest vertex (the first of equally
// near ones); none when the centre is on that vertex or either shape has no points.
std::vector<glm::vec2> getCirAxes(const Shape& polygon, const Shape& circle);

// (min, max) of the shape along the axis, in units of the axis' length; a shape without points
// gives the empty interval (+inf, -inf), which overlaps nothing.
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
