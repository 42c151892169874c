/*
 * Checks closest points between a point and a segment, and between two segments, against small
 * cases that can be worked by hand. The tables hold segment parameters from 0 to 1, and the
 * segment pairs' closest points are rebuilt from those parameters before comparing. A last test
 * covers the clamped root of a linear function on its own.
 */
#include "animator/base/segment_distance.h"

#include <gtest/gtest.h>

namespace {

using animator::DistPointSegment;
using animator::DistSegmentSegment;

void ExpectNear(glm::vec3 a, glm::vec3 b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << "component " << i;
}

TEST(AnimatorSegmentDistance, PointAgainstSegment) {
  const glm::vec3 p0(0, 0, 0), p1(2, 0, 0);
  struct Case {
    glm::vec3 point;
    bool inside;
    float parameter;
    glm::vec3 closest;
  };
  // In the first case the point (1, 1, 0) projects to 2 / 4 = 0.5 along the segment, which gives
  // (1, 0, 0). Beyond an end the parameter is clamped and inside is false, while a projection
  // exactly on an end still counts as inside.
  const Case cases[] = {
      {{1, 1, 0}, true, 0.5f, {1, 0, 0}},
      {{0, 3, 0}, true, 0.0f, {0, 0, 0}},   // projection exactly at the first end
      {{2, -1, 0}, true, 1.0f, {2, 0, 0}},  // and at the second
      {{-1, 1, 0}, false, 0.0f, {0, 0, 0}},
      {{5, 0, 1}, false, 1.0f, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    const DistPointSegment::Result r = DistPointSegment::GetResult(c.point, p0, p1, false);
    EXPECT_EQ(r.inside, c.inside);
    EXPECT_FLOAT_EQ(r.parameter, c.parameter);
    ExpectNear(r.closest, c.closest);
    // The offset runs from the segment to the point, not the other way.
    ExpectNear(r.offset, c.point - c.closest);
  }

  // Only `inside` is answered for a point beyond the ends.
  const DistPointSegment::Result outside = DistPointSegment::GetResult({5, 0, 1}, p0, p1, true);
  EXPECT_FALSE(outside.inside);
  // The table's last case has the same point and gives (2, 0, 0), so zero here shows that closest
  // was not worked out.
  ExpectNear(outside.closest, glm::vec3(0));

  // A segment of zero length: not inside, the point is its only point.
  const DistPointSegment::Result degenerate = DistPointSegment::GetResult({1, 1, 1}, p0, p0, false);
  EXPECT_FALSE(degenerate.inside);
  EXPECT_EQ(degenerate.parameter, 0.0f);
  ExpectNear(degenerate.offset, glm::vec3(1, 1, 1));
}

TEST(AnimatorSegmentDistance, SegmentAgainstSegment) {
  struct Case {
    const char* what;
    glm::vec3 P0, P1, Q0, Q1;
    float s, t;
    glm::vec3 diff;
  };
  // The difference is the first segment's point minus the second's: for the skew pair (1, 0, 0) -
  // (1, 0, 1) = (0, 0, -1). Parallel overlapping segments have many closest pairs, and the table
  // pins the one at s = 0.5, t = 0. A segment that is a point has parameter 0.
  const Case cases[] = {
      {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0.5f, 0.5f, {0, 0, 0}},
      {"parallel, overlapping", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, 0.5f, 0.0f, {0, -1, 0}},
      {"skew, apart", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 0.5f, 0.5f, {0, 0, -1}},
      {"closest at two ends", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, 1.0f, 0.0f, {-1, 0, 0}},
      {"second is a point", {0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {1, 2, 0}, 0.25f, 0.0f, {0, -2, 0}},
      {"first is a point", {1, 2, 0}, {1, 2, 0}, {0, 0, 0}, {4, 0, 0}, 0.0f, 0.25f, {0, 2, 0}},
      {"two points", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DistSegmentSegment::Result r = DistSegmentSegment::GetResult(c.P0, c.P1, c.Q0, c.Q1);
    EXPECT_NEAR(r.parameter[0], c.s, 1e-6f);
    EXPECT_NEAR(r.parameter[1], c.t, 1e-6f);
    ExpectNear(r.closest[0], c.P0 + (c.P1 - c.P0) * c.s);
    ExpectNear(r.closest[1], c.Q0 + (c.Q1 - c.Q0) * c.t);
    ExpectNear(r.diff, c.diff);
  }
}

// The arguments are the slope and the values at 0 and at 1. With slope 4 and -1 at 0 the root is 1
// / 4 = 0.25. In the last line the quotient is 3, outside the interval, and the answer falls back
// to the middle.
TEST(AnimatorSegmentDistance, ClampedRoot) {
  EXPECT_EQ(DistSegmentSegment::GetClampedRoot(2, 1, 3), 0.0f);    // positive at 0
  EXPECT_EQ(DistSegmentSegment::GetClampedRoot(2, -3, -1), 1.0f);  // negative at 1
  EXPECT_EQ(DistSegmentSegment::GetClampedRoot(4, -1, 3), 0.25f);
  EXPECT_EQ(DistSegmentSegment::GetClampedRoot(1, -3, 1), 0.5f);   // a root past 1 from rounding
}

}  // namespace
