// Closest points between a point and a segment and between two segments, for the dynamic-bone
// colliders. The results hold parameters and points, no distance: callers take the lengths they need.
#pragma once

#include <array>

#include <glm/glm.hpp>

namespace animator {

class DistPointSegment {
 public:
  struct Result {
    bool inside = false;   // the unclamped projection lies in [0, 1]
    float parameter = 0;   // the projection clamped to [0, 1]
    glm::vec3 closest{0};  // the segment's point at parameter
    glm::vec3 offset{0};   // point - closest
  };

  // With onlyInside set and the projection outside the segment, only `inside` is filled in.
  static Result GetResult(glm::vec3 const& point, glm::vec3 const& p0, glm::vec3 const& p1, bool onlyInside);

  DistPointSegment() = delete;
};

// Minimises |P(s) - Q(t)|^2 over the unit square of (s, t) robustly, also for parallel and
// degenerate segments.
class DistSegmentSegment {
 public:
  struct Result {
    std::array<float, 2> parameter{0, 0};    // s on P0-P1, t on Q0-Q1
    std::array<glm::vec3, 2> closest{};      // P(s), Q(t)
    glm::vec3 diff{0};                       // closest[0] - closest[1]
  };
  using Point2 = std::array<float, 2>;  // (s, t)

  static Result GetResult(glm::vec3 const& P0, glm::vec3 const& P1, glm::vec3 const& Q0, glm::vec3 const& Q1);

  // The root in [0, 1] of the linear function with h0 at 0 and h1 at 1.
  static float GetClampedRoot(float slope, float h0, float h1);
  // The ends of the segment, in the unit square, on which the derivative along s vanishes; each
  // lies on an edge: 0 (s = 0), 1 (s = 1), 2 (t = 0) or 3 (t = 1).
  static void ComputeIntersection(Point2 const& sValue, std::array<int, 2> const& classify,
                                  std::array<int, 2>& edge, std::array<Point2, 2>& end, float f00, float f10,
                                  float b);
  // The minimum along that segment.
  static void ComputeMinimumParameters(std::array<int, 2> const& edge, std::array<Point2, 2> const& end,
                                       Point2& parameter, float g00, float g01, float g10, float g11, float b,
                                       float c, float e);

  DistSegmentSegment() = delete;
};

}  // namespace animator
