/*
 * Finds closest points by minimising squared distance over segment parameters. For a point this is
 * one clamped projection. For two segments GetResult finds, at t = 0 and t = 1, the s where the
 * derivative along s vanishes; the two places either settle the edge to search or go through
 * ComputeIntersection and then ComputeMinimumParameters. No state is kept between calls.
 */
#include "animator/base/segment_distance.h"

#include <algorithm>

namespace animator {

DistPointSegment::Result DistPointSegment::GetResult(glm::vec3 const& point, glm::vec3 const& p0,
                                                     glm::vec3 const& p1, bool onlyInside) {
  Result result;
  const glm::vec3 d = p1 - p0;
  // The projection as a fraction of the segment: for p0 (0,0,0), p1 (4,0,0) and point (1,2,0) it
  // is 4 / 16 = 0.25.
  const float t = glm::dot(point - p0, d) / glm::dot(d, d);
  result.inside = t >= 0.0f && t <= 1.0f;  // NaN (p0 == p1) is outside
  if (!result.inside && onlyInside) return result;
  // NaN fails the comparison and gives 0, so a segment of no length yields p0 as its closest
  // point.
  result.parameter = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
  result.closest = p0 + d * result.parameter;
  result.offset = point - result.closest;
  return result;
}

float DistSegmentSegment::GetClampedRoot(float slope, float h0, float h1) {
  // The function rises, so a start at or above zero puts the minimum at 0. The negated test also
  // sends NaN here.
  if (!(h0 < 0.0f)) return 0.0f;
  if (!(h1 > 0.0f)) return 1.0f;
  // For h0 = -1 and h1 = 3 the slope is 4 and the root 0.25.
  const float r = -h0 / slope;
  return r > 1.0f ? 0.5f : r;  // rounding on an almost flat function
}

void DistSegmentSegment::ComputeIntersection(Point2 const& sValue, std::array<int, 2> const& classify,
                                             std::array<int, 2>& edge, std::array<Point2, 2>& end, float f00,
                                             float f10, float b) {
  // Half the derivative along s is a*s - b*t + d; setting it to zero gives t = f00 / b at s = 0
  // and t = f10 / b at s = 1.
  auto onEdge = [&](int which) -> Point2 {
    auto inUnit = [](float v) { return v < 0.0f || v > 1.0f ? 0.5f : v; };
    switch (which) {
      case 0: return {0.0f, inUnit(f00 / b)};
      case 1: return {1.0f, inUnit(f10 / b)};
      case 2: return {sValue[0], 0.0f};
      default: return {sValue[1], 1.0f};
    }
  };
  // Both entries -1 or both 1 must have been handled by the caller, so here the line leaves
  // through t = 1 or the opposite side.
  if (classify[0] < 0) {
    edge = {0, classify[1] == 0 ? 3 : 1};
  } else if (classify[0] == 0) {
    edge = {2, classify[1] < 0 ? 0 : (classify[1] == 0 ? 3 : 1)};
  } else {
    edge = {1, classify[1] == 0 ? 3 : 0};
  }
  end = {onEdge(edge[0]), onEdge(edge[1])};
}

void DistSegmentSegment::ComputeMinimumParameters(std::array<int, 2> const& edge, std::array<Point2, 2> const& end,
                                                  Point2& parameter, float g00, float g01, float g10, float g11,
                                                  float b, float c, float e) {
  // On the sides s = 0 and s = 1 the best t must still be found; on edges 2 and 3 the end already
  // has the best s.
  auto atEnd = [&](int i) -> Point2 {
    if (edge[i] == 0) return {0.0f, GetClampedRoot(c, g00, g01)};
    if (edge[i] == 1) return {1.0f, GetClampedRoot(c, g10, g11)};
    return end[i];
  };
  const float delta = end[1][1] - end[0][1];
  // Half the derivative along t, times delta, so its sign tells whether the distance grows when
  // moving from end 0 towards end 1.
  const float h0 = delta * (-b * end[0][0] + c * end[0][1] - e);
  if (h0 >= 0.0f) {
    parameter = atEnd(0);
    return;
  }
  const float h1 = delta * (-b * end[1][0] + c * end[1][1] - e);
  if (h1 <= 0.0f) {
    parameter = atEnd(1);
    return;
  }
  // h0 < 0 < h1 here, so the divisor is not zero; -2 and 2 give z = 0.5.
  const float z = std::clamp(h0 / (h0 - h1), 0.0f, 1.0f);
  const float omz = 1.0f - z;
  parameter = {omz * end[0][0] + z * end[1][0], omz * end[0][1] + z * end[1][1]};
}

DistSegmentSegment::Result DistSegmentSegment::GetResult(glm::vec3 const& P0, glm::vec3 const& P1,
                                                         glm::vec3 const& Q0, glm::vec3 const& Q1) {
  const glm::vec3 dP = P1 - P0;
  const glm::vec3 dQ = Q1 - Q0;
  const glm::vec3 w = P0 - Q0;
  const float a = glm::dot(dP, dP);
  const float b = glm::dot(dP, dQ);
  const float c = glm::dot(dQ, dQ);
  const float d = glm::dot(dP, w);
  const float e = glm::dot(dQ, w);
  // Half the partial derivatives at the corners of the unit square (first index s, second t).
  const float f00 = d, f10 = d + a, f01 = d - b, f11 = d + a - b;
  const float g00 = -e, g10 = -e - b, g01 = -e + c, g11 = -e - b + c;

  Point2 st{0.0f, 0.0f};
  // A segment of no length keeps parameter 0, and the branches below solve for the other one
  // alone.
  if (a > 0.0f && c > 0.0f) {
    const Point2 sValue{GetClampedRoot(a, f00, f10), GetClampedRoot(a, f01, f11)};
    std::array<int, 2> classify{};
    for (int i = 0; i < 2; ++i) classify[i] = sValue[i] <= 0.0f ? -1 : (sValue[i] >= 1.0f ? 1 : 0);
    if (classify[0] == -1 && classify[1] == -1) {
      st = {0.0f, GetClampedRoot(c, g00, g01)};
    } else if (classify[0] == 1 && classify[1] == 1) {
      st = {1.0f, GetClampedRoot(c, g10, g11)};
    } else {
      std::array<int, 2> edge{};
      std::array<Point2, 2> end{};
      // For P (0,0,0)-(2,0,0) and Q (1,-1,1)-(1,1,1) both roots are 0.5, the edges are 2 and 3,
      // and st becomes (0.5, 0.5).
      ComputeIntersection(sValue, classify, edge, end, f00, f10, b);
      ComputeMinimumParameters(edge, end, st, g00, g01, g10, g11, b, c, e);
    }
  } else if (a > 0.0f) {
    st = {GetClampedRoot(a, f00, f10), 0.0f};
  } else if (c > 0.0f) {
    st = {0.0f, GetClampedRoot(c, g00, g01)};
  }

  Result result;
  result.parameter = st;
  result.closest[0] = (1.0f - st[0]) * P0 + st[0] * P1;
  result.closest[1] = (1.0f - st[1]) * Q0 + st[1] * Q1;
  result.diff = result.closest[0] - result.closest[1];
  return result;
}

}  // namespace animator
