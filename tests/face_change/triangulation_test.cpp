// Triangulation of a bordered rectangle and a contour: worked layouts, Delaunay properties of
// random sets, degenerate input refused without a word, and no descriptor held for its messages.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "face_change/triangulate.h"
#include "face_change/triangulation_api.h"

namespace {

// Runs trianglePlaneWithHole and the lower-level triangulate on worked, random and degenerate
// point sets. Triangulate sizes and pre-fills the buffers and returns them in a Mesh;
// ExpectDelaunay then judges the triangles by geometry alone, with Orientation and HullArea2, so
// most tests need not fix which diagonal was chosen. The pre-filled sentinels show that a refused
// call wrote neither vertices nor triangles.
constexpr int kSentinel = -77;
constexpr float kFloatSentinel = 7.25f;

// counts[0] is the number of vertices and counts[1] the number of triangles. Both start at the
// sentinel, so the zeros expected after a refusal must have been written by the call.
struct Mesh {
  int result = 0;
  int counts[2] = {kSentinel, kSentinel};
  std::vector<float> vertices;
  std::vector<int> triangles;
};

Mesh Triangulate(int n, const std::vector<float>& contour, float w = 0, float h = 0, float max_area = 1e6f,
                 int min_angle = 0) {
  // The buffers hold 2 * total - 5 triangles, the most that a triangulation of total points can
  // have. The floor of 3 keeps that size positive when there are no points or the border count is
  // negative; at 3 there is room for one triangle.
  const int m = int(contour.size() / 2), total = std::max(4 * n + m, 3);
  Mesh mesh;
  mesh.vertices.assign(size_t(2 * total), kFloatSentinel);
  mesh.triangles.assign(size_t(3 * (2 * total - 5)), kSentinel);
  const float size[2] = {w, h};
  mesh.result = trianglePlaneWithHole(size, m, contour.data(), max_area, mesh.counts, n, mesh.vertices.data(),
                                      mesh.triangles.data(), min_angle);
  return mesh;
}

// Twice the signed area, positive when a, b, c run counter-clockwise: (0, 0), (10, 0), (10, 10)
// gives 100. The floats are widened before subtracting to keep rounding small.
double Orientation(const float* a, const float* b, const float* c) {
  return (double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
}

// Twice the area of the convex hull (monotone chain).
double HullArea2(const std::vector<float>& xy) {
  std::vector<std::pair<double, double>> p;
  for (size_t i = 0; i < xy.size(); i += 2) p.emplace_back(xy[i], xy[i + 1]);
  std::sort(p.begin(), p.end());
  // Repeated slots must go, so that each hull corner is taken once. The list must not be empty,
  // because p.size() - 1 below would wrap round.
  p.erase(std::unique(p.begin(), p.end()), p.end());
  std::vector<std::pair<double, double>> hull(2 * p.size());
  const auto cross = [](auto o, auto a, auto b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  // The lower chain runs left to right. Popping on a cross product of zero as well drops points in
  // the middle of a straight side, which do not change the area.
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  // The upper chain runs back from right to left. Starting t at k + 1 keeps the pops from reaching
  // into the finished lower chain.
  for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  double area = 0;
  // The walk ends on its starting point, so these terms already close the polygon. The sum is not
  // halved, to match the doubled areas that Orientation gives.
  for (size_t i = 0; i + 1 < k; ++i) area += hull[i].first * hull[i + 1].second - hull[i + 1].first * hull[i].second;
  return area;
}

// Checks a triangulation of the point list: every index in range, counter-clockwise, the
// circumcircles empty, the areas summing to the hull's; returns the vertices used.
std::vector<bool> ExpectDelaunay(const Mesh& mesh, const std::vector<float>& points) {
  const int count = mesh.counts[0], triangles = mesh.counts[1];
  std::vector<bool> used(size_t(count), false);
  double area2 = 0;
  for (int t = 0; t < triangles; ++t) {
    const int* tri = &mesh.triangles[size_t(3 * t)];
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(tri[k], 0);
      EXPECT_LT(tri[k], count);
      // A failed EXPECT does not stop the function, so it returns here before a bad index is used
      // on `used` or `points`.
      if (tri[k] < 0 || tri[k] >= count) return used;
      used[size_t(tri[k])] = true;
    }
    const float *a = &points[size_t(2 * tri[0])], *b = &points[size_t(2 * tri[1])], *c = &points[size_t(2 * tri[2])];
    const double o = Orientation(a, b, c);
    EXPECT_GT(o, 0) << "triangle " << t << " is not counter-clockwise";
    area2 += o;
    // Circumcentre and radius; no other point strictly inside.
    const double ax = a[0], ay = a[1], bx = b[0], by = b[1], cx = c[0], cy = c[1];
    // d is twice the orientation. For (0, 0), (10, 0), (10, 10) it is 200, which gives the centre
    // (5, 5) and a squared radius of 50.
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
    const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
    const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
    for (size_t i = 0; i < points.size() / 2; ++i) {
      const double dx = points[2 * i] - ux, dy = points[2 * i + 1] - uy;
      // Points on the circle are allowed, and the small slack absorbs rounding. The square's
      // fourth corner (0, 10) is also at squared distance 50, so either diagonal passes. The
      // triangle's own corners and repeated points pass in the same way.
      EXPECT_GE(dx * dx + dy * dy, r2 * (1 - 1e-9)) << "point " << i << " inside the circumcircle of triangle " << t;
    }
  }
  // Since each triangle has a positive area, a gap would make the sum too small and an overlap
  // would make it too large. For the 10 x 10 square, 100 + 100 equals the doubled hull area of
  // 200.
  EXPECT_NEAR(area2, HullArea2(points), 1e-9 * std::fabs(area2));
  return used;
}

TEST(Triangulation, WorkedLayouts) {
  const Mesh square = Triangulate(0, {0, 0, 10, 0, 10, 10, 0, 10});
  ASSERT_EQ(square.result, 0);
  EXPECT_EQ(square.counts[0], 4);
  EXPECT_EQ(square.counts[1], 2);
  ExpectDelaunay(square, {0, 0, 10, 0, 10, 10, 0, 10});

  struct Border {
    int n;
    float w, h;
    std::vector<float> points;
    int triangles;
  };
  // The border is centred on the origin, starts at (-w/2, h/2) and runs clockwise with y up, n
  // points to a side. With all points on the hull there are two triangles fewer than points: 4
  // give 2 and 8 give 6.
  const Border borders[] = {
      {1, 2, 2, {-1, 1, 1, 1, 1, -1, -1, -1}, 2},
      {2, 4, 2, {-2, 1, 0, 1, 2, 1, 2, 0, 2, -1, 0, -1, -2, -1, -2, 0}, 6},
  };
  for (const Border& b : borders) {
    const Mesh mesh = Triangulate(b.n, {}, b.w, b.h);
    ASSERT_EQ(mesh.result, 0) << b.n;
    ASSERT_EQ(mesh.counts[0], 4 * b.n);
    EXPECT_EQ(mesh.counts[1], b.triangles) << b.n;
    for (size_t i = 0; i < b.points.size(); ++i) EXPECT_EQ(mesh.vertices[i], b.points[i]) << b.n << " at " << i;
    ExpectDelaunay(mesh, b.points);
  }
}

TEST(Triangulation, DuplicatesKeepTheirSlotAndNoVertexIsAdded) {
  // Slot 4 repeats slot 1; the triangles use slot 1.
  const std::vector<float> contour = {0, 0, 10, 0, 10, 10, 0, 10, 10, 0, 5, 4};
  const Mesh mesh = Triangulate(0, contour);
  ASSERT_EQ(mesh.result, 0);
  EXPECT_EQ(mesh.counts[0], 6);
  // Five distinct points, four of them on the hull, give 2 * 5 - 2 - 4 = 4 triangles; the sixth
  // slot counts as a vertex but adds no triangle.
  EXPECT_EQ(mesh.counts[1], 4);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(mesh.vertices[size_t(i)], contour[size_t(i)]);
  const std::vector<bool> used = ExpectDelaunay(mesh, contour);
  EXPECT_TRUE(used[1]);
  EXPECT_FALSE(used[4]);

  // A contour point on a border point: the border's copy comes first.
  const Mesh bordered = Triangulate(1, {1, 1, 0, 0.2f}, 2, 2);
  ASSERT_EQ(bordered.result, 0);
  EXPECT_EQ(bordered.counts[0], 6);
  // The border fills slots 0 to 3 and the contour follows, so the contour's (1, 1) is slot 4 and
  // repeats slot 1.
  const std::vector<bool> border_used = ExpectDelaunay(bordered, {-1, 1, 1, 1, 1, -1, -1, -1, 1, 1, 0, 0.2f});
  EXPECT_TRUE(border_used[1]);
  EXPECT_FALSE(border_used[4]);

  // Quality switches cannot add points: a thin set with a 30 degree minimum and a tiny area.
  const std::vector<float> thin = {0, 0, 100, 1, 200, 0, 100, -1, 50, 0.2f};
  const Mesh coarse = Triangulate(0, thin, 0, 0, 0.5f, 30);
  ASSERT_EQ(coarse.result, 0);
  // The hull's area is 200, shared by four triangles averaging 50, far above the limit of 0.5. The
  // limit is accepted but does not split anything.
  EXPECT_EQ(coarse.counts[0], 5);
  ExpectDelaunay(coarse, thin);
}

TEST(Triangulation, RandomSetsAreDelaunayAndRepeatable) {
  struct Set {
    unsigned seed;
    int n;  // border points per side
  };
  for (const Set s : {Set{1, 0}, Set{2, 0}, Set{3, 5}, Set{4, 5}, Set{5, 0}}) {
    constexpr int kTotal = 122;
    std::mt19937 rng(s.seed);
    std::uniform_real_distribution<float> x(-600, 600), y(-400, 400);
    std::vector<float> contour;
    // The border points and the random ones always add up to kTotal. The ranges stay within the
    // 1300 x 900 rectangle, so with a border the hull is the rectangle itself.
    for (int i = 0; i < kTotal - 4 * s.n; ++i) contour.insert(contour.end(), {x(rng), y(rng)});
    const Mesh mesh = Triangulate(s.n, contour, 1300, 900);
    ASSERT_EQ(mesh.result, 0) << s.seed;
    ASSERT_EQ(mesh.counts[0], kTotal);
    EXPECT_LE(mesh.counts[1], 2 * kTotal - 5);
    const std::vector<float> points(mesh.vertices.begin(), mesh.vertices.begin() + 2 * kTotal);
    // The contour starts after 4n border points, which take 8n floats: 40 when n is 5.
    for (size_t i = 0; i < contour.size(); ++i) ASSERT_EQ(points[size_t(8 * s.n) + i], contour[i]);
    const std::vector<bool> used = ExpectDelaunay(mesh, points);
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << s.seed;
    const Mesh again = Triangulate(s.n, contour, 1300, 900);
    // Compares the index lists exactly, so the order of the triangles and of their corners must
    // repeat too, not just the set of triangles.
    EXPECT_EQ(again.triangles, mesh.triangles) << s.seed;
  }
}

TEST(Triangulation, DegenerateInputIsRefusedQuietly) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int n;
    std::vector<float> contour;
    float max_area;
  };
  const std::vector<float> tri = {0, 0, 4, 0, 0, 4};
  const Case cases[] = {
      {"no points", 0, {}, 100},
      {"two points", 0, {0, 0, 1, 1}, 100},
      {"three on a line", 0, {0, 0, 1, 1, 2, 2}, 100},
      {"six on a line", 0, {0, 0, 3, 1, 6, 2, 9, 3, -3, -1, 30, 10}, 100},
      {"two points, copied", 0, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1}, 100},
      {"a point that is not a number", 0, {0, 0, 4, 0, nan, 4}, 100},
      {"an infinite point", 0, {0, 0, 4, 0, 0, inf}, 100},
      {"area 0", 0, tri, 0},
      {"area printing as 0.000000", 0, tri, 1e-7f},
      {"negative area", 0, tri, -5},
      {"area not a number", 0, tri, nan},
      {"negative border count", -1, tri, 100},
  };
  for (const Case& c : cases) {
    // Both streams are captured, since a message on either would break the promise of a quiet
    // refusal. They are read back before the checks, which may print themselves.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Mesh mesh = Triangulate(c.n, c.contour, 4, 4, c.max_area);
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    EXPECT_NE(mesh.result, 0) << c.what;
    // A refusal sets both counts to zero, so a caller that ignores the result finds an empty mesh,
    // while the other two buffers keep what they held.
    EXPECT_EQ(mesh.counts[0], 0) << c.what;
    EXPECT_EQ(mesh.counts[1], 0) << c.what;
    for (float v : mesh.vertices) ASSERT_EQ(v, kFloatSentinel) << c.what;
    for (int v : mesh.triangles) ASSERT_EQ(v, kSentinel) << c.what;
    EXPECT_EQ(out + err, "") << c.what;
  }
  int counts[2] = {kSentinel, kSentinel};
  float vertices[8] = {};
  int triangles[9] = {};
  // A negative contour count is refused even with a valid point list, and the size may be null in
  // this call.
  EXPECT_NE(trianglePlaneWithHole(nullptr, -1, tri.data(), 100, counts, 0, vertices, triangles, 0), 0);
  EXPECT_EQ(counts[0], 0);
}

// Where Qhull's messages go is no descriptor: one held for the process's life would be closed by a
// host that closes what it did not open, and its number given to a file of the host's.
TEST(Triangulation, HoldsNoDescriptor) {
  // Listing the directory opens a descriptor of its own, but it is counted both before and after,
  // so it cancels out. This relies on Linux's /proc.
  const auto open = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(std::filesystem::begin(fds), std::filesystem::end(fds));
  };
  const auto before = open();
  EXPECT_EQ(Triangulate(0, {0, 0, 10, 0, 10, 10, 0, 10}).result, 0);
  // Four points on a line take the refusal path, which must also leave no descriptor behind.
  EXPECT_NE(Triangulate(0, {0, 0, 3, 1, 6, 2, 9, 3}).result, 0);
  EXPECT_EQ(open(), before);
}

TEST(Triangulation, TriangulatorSwitchesAndRecords) {
  triangulateio in, out;
  // Both records are plain structs with no values of their own, so they must be initialised before
  // triangulate or a reset reads their pointers.
  init_trianglulateio(&in);
  init_trianglulateio(&out);
  const double square[] = {0, 0, 1, 0, 1, 1, 0, 1};
  in.numberofpoints = 4;
  // Allocated with malloc because reset_triangle_struct takes over the release of the record's
  // arrays below.
  in.pointlist = static_cast<double*>(std::malloc(sizeof square));
  std::copy(square, square + 8, in.pointlist);
  in.segmentlist = static_cast<int*>(std::malloc(8 * sizeof(int)));

  // Switches that would need added points, or that we do not offer, are refused.
  for (const char* refused : {"Qzp", "Qzq30a10", "Qzq30a10S5", "Qza", "QzqS1"}) {
    EXPECT_NE(triangulate(refused, &in, &out, nullptr), 0) << refused;
    // The same `out` serves every refused call and then the successful one, so a refusal must not
    // leave a triangle list in it.
    EXPECT_EQ(out.trianglelist, nullptr) << refused;
  }
  ASSERT_EQ(triangulate("Q", &in, &out, nullptr), 0);  // no z: indices count from 1
  ASSERT_EQ(out.numberoftriangles, 2);
  EXPECT_EQ(out.numberofcorners, 3);
  // Two triangles of three corners make six indices, and with four points they must span 1 to 4.
  EXPECT_EQ(*std::min_element(out.trianglelist, out.trianglelist + 6), 1);
  EXPECT_EQ(*std::max_element(out.trianglelist, out.trianglelist + 6), 4);
  // The output has its own copy of the points; with a shared array, resetting both records would
  // release the same block twice.
  EXPECT_NE(out.pointlist, in.pointlist);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out.pointlist[i], square[i]);

  reset_triangle_struct(&in);
  reset_triangle_struct(&out);  // frees what triangulate allocated (the leak checker sees the rest)
  // The pointers and counts are cleared as well, so no stale address or size remains in a record
  // after its reset.
  EXPECT_EQ(out.pointlist, nullptr);
  EXPECT_EQ(out.numberoftriangles, 0);
  EXPECT_EQ(in.segmentlist, nullptr);
}

}  // namespace
