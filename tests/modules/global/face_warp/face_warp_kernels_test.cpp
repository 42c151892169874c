// Point kernels and grid forms of the CPU face warp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/kelo_context.h"
#include "face_fixtures.h"
#include "modules/global/face_warp/face_warp.h"
#include "warp_reference.h"

namespace kelo {
namespace {

using glm::vec2;
using glm::vec3;
using test::ref::D2;

// Cells per side, so the grids in these tests have 65 × 65 points.
constexpr int kN = 64;

void ExpectNear(vec2 got, double x, double y, double tol = 1e-5) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
}

// The kernel returns where to sample from, so the offset is subtracted. With t - c = (0.1, -0.05),
// the centre reads from (0.4, 0.55).
TEST(FaceWarpKernels, StretchFadesFromFullAtCentreToNothingAtRadius) {
  FaceWarp fw;
  const vec2 c(0.5f, 0.5f), t(0.6f, 0.45f);
  ExpectNear(fw.stretchFun(c, c, t, 0.2f), 0.4, 0.55);  // content at c moves by t − c
  const vec2 on_rim(0.7f, 0.5f);
  EXPECT_EQ(fw.stretchFun(on_rim, c, t, 0.2f), on_rim);
  // Halfway to the rim the fade is one half, giving (0.55, 0.525).
  ExpectNear(fw.stretchFun(vec2(0.6f, 0.5f), c, t, 0.2f), 0.6 - 0.5 * 0.1, 0.5 + 0.5 * 0.05);
  EXPECT_EQ(fw.stretchFun(vec2(0.9f, 0.5f), c, t, 0.2f), vec2(0.9f, 0.5f));
}

// At full strength the distance from c is multiplied by (d / r)², which is 0 at the centre and 1
// at the rim, so both stay in place.
TEST(FaceWarpKernels, EnlargeWithFullStrengthScalesBySquaredDistance) {
  FaceWarp fw;
  const vec2 c(0.3f, 0.4f);
  EXPECT_EQ(fw.enlargeFun(c, c, 0.2f, 1.f), c);
  ExpectNear(fw.enlargeFun(vec2(0.5f, 0.4f), c, 0.2f, 1.f), 0.5, 0.4, 1e-6);
  // At half the radius the scale is (1/2)² about c.
  ExpectNear(fw.enlargeFun(vec2(0.4f, 0.4f), c, 0.2f, 1.f), 0.3 + 0.25 * 0.1, 0.4);
  // Zero or negative strength must return the point exactly, hence the comparison without
  // tolerance.
  for (float k : {0.f, -1.f}) EXPECT_EQ(fw.enlargeFun(vec2(0.35f, 0.42f), c, 0.2f, k), vec2(0.35f, 0.42f));
}

// Unlike stretchFun, this returns an offset and not a position. The direction (3, 4) has length 5
// and is cut to 0.5, giving (0.3, 0.4). Halfway to the rim, half of that remains.
TEST(FaceWarpKernels, FaceStretchOffsetIsNeverLongerThanTheRadius) {
  FaceWarp fw;
  const vec2 c(0.f, 0.f), far_target(3.f, 4.f);
  ExpectNear(fw.faceStretch(c, c, far_target, 0.5f), 0.3, 0.4);  // D cut to length r
  ExpectNear(fw.faceStretch(vec2(0.25f, 0.f), c, far_target, 0.5f), 0.15, 0.2);
  // A direction shorter than the radius is used at its own length.
  ExpectNear(fw.faceStretch(c, c, vec2(0.1f, 0.f), 0.5f), 0.1, 0.0);
  EXPECT_EQ(fw.faceStretch(c, c, c, 0.5f), vec2(0.f));  // no direction: no offset, no NaN
}

TEST(FaceWarpKernels, LineOperations) {
  FaceWarp fw;
  // A line is stored as (a, b, c) with a * x + b * y + c = 0. For these points a = 6 - 2 = 4, b =
  // 1 - 4 = -3 and c = 2, and both points satisfy it: 4 - 6 + 2 = 0 and 16 - 18 + 2 = 0.
  const vec3 l = fw.get_coff_from_two_point(vec2(1, 2), vec2(4, 6));
  EXPECT_EQ(l, vec3(4, -3, 2));
  ExpectNear(fw.pedal_from_point(vec2(0, 0), vec3(0, 1, -2)), 0, 2);
  // The foot of the perpendicular from (3, 1) onto the line x = y is (2, 2).
  ExpectNear(fw.pedal_from_point(vec2(3, 1), vec3(1, -1, 0)), 2, 2);
  // With a = b = 0 there is no line to project onto, so the point comes back unchanged.
  EXPECT_EQ(fw.pedal_from_point(vec2(3, 1), vec3(0, 0, 5)), vec2(3, 1));
}

// Oval kernels around c = (0.5, 0.5) on the horizontal line y = 0.5, ra 0.1, rb 0.05, m 2.
struct OvalCase {
  const char* name;
  std::function<vec2(const FaceWarp&, vec2)> kernel;
  // The reference computes in double with its own code, so it checks the float kernel
  // independently.
  std::function<D2(D2)> reference;
};

class OvalKernels : public ::testing::TestWithParam<OvalCase> {};

const vec2 kC(0.5f, 0.5f);
// The line y = 0.5, which passes through kC and sets the direction of the long axis.
const vec3 kL(0.f, 1.f, -0.5f);

TEST_P(OvalKernels, MatchReferenceInsideAndLeavePointsBeyondTheOuterRatio) {
  const OvalCase& oc = GetParam();
  FaceWarp fw;
  // The points cover both the oval and the ring around it: (0.62, 0.5) lies 0.12 / 0.1 = 1.2 along
  // the long axis, past the oval but still below m = 2.
  for (vec2 p : {vec2(0.53f, 0.51f), vec2(0.58f, 0.47f), vec2(0.45f, 0.56f), vec2(0.62f, 0.5f)}) {
    const D2 want = oc.reference(D2(p.x, p.y));
    ExpectNear(oc.kernel(fw, p), want.x, want.y);
  }
  // Here the distance is across the line, so it is divided by rb: 0.12 / 0.05 = 2.4.
  const vec2 beyond(0.5f, 0.62f);  // e = 2.4 > m
  EXPECT_EQ(oc.kernel(fw, beyond), beyond);
}

INSTANTIATE_TEST_SUITE_P(
    All, OvalKernels,
    ::testing::Values(
        OvalCase{"stretch_circle",
                 [](const FaceWarp& fw, vec2 p) {
                   return fw.stretchFun_circle(p, kL, 0.1f, 0.05f, kC, vec2(0.56f, 0.52f), 0.5f, 2.f);
                 },
                 [](D2 p) {
                   return test::ref::StretchCircle(p, glm::dvec3(0, 1, -0.5), 0.1,
                                                   0.05, D2(0.5, 0.5), D2(0.56, 0.52), 0.5, 2.0);
                 }},
        OvalCase{"enlarge_oval",
                 [](const FaceWarp& fw, vec2 p) { return fw.enlargeOfOvalFun(p, 0.1f, 0.05f, kC, 0.15f, 0.6f, kL, 2.f); },
                 [](D2 p) {
                   return test::ref::EnlargeOval(p, 0.1, 0.05, D2(0.5, 0.5), 0.15, 0.6, glm::dvec3(0, 1, -0.5), 2.0);
                 }},
        OvalCase{"narrow_oval",
                 [](const FaceWarp& fw, vec2 p) { return fw.narrowOfOvalFun(p, 0.1f, 0.05f, kC, 0.15f, 0.6f, kL, 2.f); },
                 [](D2 p) {
                   return test::ref::NarrowOval(p, 0.1, 0.05, D2(0.5, 0.5), 0.15, 0.6, glm::dvec3(0, 1, -0.5), 2.0);
                 }},
        OvalCase{"stretch_oval",
                 [](const FaceWarp& fw, vec2 p) {
                   // The 99 has no counterpart in the reference call, so a match also shows that
                   // this argument doesn't affect the result.
                   return fw.stretchOfOvalFun(p, 0.1f, 0.05f, kC, 99.f, 0.7f, kL, 2.f, vec2(0.2f, -0.4f));
                 },
                 [](D2 p) {
                   return test::ref::StretchOval(p, 0.1, 0.05, D2(0.5, 0.5), 0.7, glm::dvec3(0, 1, -0.5), 2.0,
                                                 D2(0.2, -0.4));
                 }},
        OvalCase{"rotate_box",
                 [](const FaceWarp& fw, vec2 p) { return fw.rotateFun_box(p, kC, kL, 0.1f, 0.05f, 0.f, 0.8f); },
                 [](D2 p) { return test::ref::RotateBox(p, D2(0.5, 0.5), glm::dvec3(0, 1, -0.5), 0.1, 0.05, 0.8); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The point is only 0.0001 from the centre, where the narrowing scale would grow without limit. It
// is held at 10000, which sends the point about one whole unit away, to x near 1.5.
TEST(FaceWarpKernels, NarrowClampsTheScaleSoPointsNearTheCentreLandFarAway) {
  FaceWarp fw;
  const vec2 p(0.5001f, 0.5f);
  const vec2 got = fw.narrowOfOvalFun(p, 0.1f, 0.05f, kC, 0.15f, 1.5f, kL, 2.f);
  EXPECT_NEAR((got.x - 0.5) / (p.x - 0.5), 10000.0, 5.0);
}

TEST(FaceWarpKernels, RotateLeavesEverythingWithoutAngleAndTurnsBackForAMirroredCamera) {
  FaceWarp fw;
  const vec2 p(0.55f, 0.52f);
  // A zero angle must return the point exactly and not just nearly.
  EXPECT_EQ(fw.rotateFun_box(p, kC, kL, 0.1f, 0.05f, 0.f, 0.f), p);
  const vec2 plain = fw.rotateFun_box(p, kC, kL, 0.1f, 0.05f, 0.f, 0.8f);
  const vec2 reverse = fw.rotateFun_box(p, kC, kL, 0.1f, 0.05f, 0.f, -0.8f);
  // The two directions must differ clearly, or the comparisons below could not tell them apart.
  ASSERT_GT(std::fabs(plain.y - reverse.y), 1e-3);
  // The matrix settings are global and shared with other tests, so they are saved here and put
  // back at the end.
  const mat_s saved = g_context.m_buf_mat;
  struct Flags {
    uint8_t enabled;
    int flip_x;
    bool reversed;
  };
  // The turn is reversed only when the matrix is enabled and flips x. Either setting alone leaves
  // the direction as it was.
  for (const Flags& f : {Flags{1, 1, true}, Flags{1, 0, false}, Flags{0, 1, false}}) {
    g_context.m_buf_mat.enabled = f.enabled;
    g_context.m_buf_mat.flip_x = f.flip_x;
    const vec2 got = fw.rotateFun_box(p, kC, kL, 0.1f, 0.05f, 0.f, 0.8f);
    const vec2 want = f.reversed ? reverse : plain;
    ExpectNear(got, want.x, want.y, 1e-7);
  }
  g_context.m_buf_mat = saved;
}

// A zero radius or a line without direction would lead to a division by zero. The kernels must
// return the input point bit for bit, even when it is the centre itself.
TEST(FaceWarpKernels, DegenerateShapesLeaveThePointInPlace) {
  FaceWarp fw;
  const vec2 p(0.5f, 0.5f);
  const vec3 no_line(0.f, 0.f, 1.f);
  EXPECT_EQ(fw.stretchFun(p, p, vec2(0.6f), 0.f), p);
  EXPECT_EQ(fw.enlargeFun(p, p, 0.f, 1.f), p);
  EXPECT_EQ(fw.enlargeOfOvalFun(p, 0.f, 0.05f, p, 0.1f, 1.f, kL, 2.f), p);
  EXPECT_EQ(fw.narrowOfOvalFun(p, 0.1f, 0.05f, p, 0.1f, 1.f, no_line, 2.f), p);
  EXPECT_EQ(fw.stretchFun_circle(p, kL, 0.1f, 0.f, p, vec2(0.6f), 1.f, 2.f), p);
  EXPECT_EQ(fw.rotateFun_box(p, p, no_line, 0.1f, 0.05f, 0.f, 1.f), p);
}

// Grid forms against the reference, on the identity grid with dims (16/9, 1).
struct GridCase {
  const char* name;
  // Each case runs the same operation twice, once through the float grid form and once through the
  // double reference, with the same numbers.
  std::function<void(const FaceWarp&, WarpGrid&)> form;
  std::function<void(const test::ref::GridForms&, test::ref::Grid&)> reference;
};

class GridForms : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridForms, MatchReferenceAndTouchOnlyTheirBox) {
  FaceWarp fw;
  // The forms work in a space where x runs to 16 / 9 and y to 1, while the grid itself stores
  // values from 0 to 1. The unequal dims expose any mix-up between the two.
  fw.dims = vec2(1280.f / 720.f, 1.f);
  WarpGrid grid = test::IdentityGrid(kN);
  GetParam().form(fw, grid);
  test::ref::Grid want = test::ref::FromFloat(test::IdentityGrid(kN));
  GetParam().reference({kN, D2(fw.dims.x, fw.dims.y)}, want);
  EXPECT_LT(test::MaxDiff(grid, test::ref::ToFloat(want)), 2e-6);
  // Without this check, a form that did nothing could pass wherever its reference did nothing
  // either.
  EXPECT_GT(test::MaxDiff(grid, test::IdentityGrid(kN)), 1e-3) << "the form should move something";
}

// Chosen so that no box edge falls on a whole grid index, where float and double may round
// the edge to different columns.
const vec2 kGc(0.91f, 0.51f);
// Written as double literals rather than widened from the float constants, so the reference starts
// from the unrounded values.
const D2 kGcD(0.91, 0.51);
// The check for the centre is 0.3 * 0.91 + 0.51 - 0.783 = 0. The tilt makes the forms handle a
// line that is not parallel to a grid axis.
const vec3 kTilted(0.3f, 1.f, -0.783f);  // through kGc
const glm::dvec3 kTiltedD(0.3, 1.0, -0.783);

INSTANTIATE_TEST_SUITE_P(
    All, GridForms,
    ::testing::Values(
        GridCase{"stretch", [](const FaceWarp& fw, WarpGrid& g) { fw.grid_stretch(g, kN, kGc, kGc + vec2(0.05f, -0.03f), 0.2f); },
                 [](const auto& r, auto& g) { r.Stretch(g, kGcD, kGcD + D2(0.05, -0.03), 0.2); }},
        GridCase{"enlarge", [](const FaceWarp& fw, WarpGrid& g) { fw.grid_enlargeFun(g, kN, kGc, 0.2f, 0.4f); },
                 [](const auto& r, auto& g) { r.Enlarge(g, kGcD, 0.2, 0.4); }},
        GridCase{"smooth",
                 [](const FaceWarp& fw, WarpGrid& g) { fw.grid_stretch_smooth(g, kN, kGc, vec2(1.f, 0.6f), 0.3f, 0.2f); },
                 [](const auto& r, auto& g) { r.Smooth(g, kGcD, D2(1.0, 0.6), 0.3, 0.2); }},
        GridCase{"enlarge_oval",
                 [](const FaceWarp& fw, WarpGrid& g) {
                   fw.grid_enlargeOfOvalFun(g, kN, 0.12f, 0.06f, kGc, 0.15f, 0.5f, kTilted, 2.6f);
                 },
                 [](const auto& r, auto& g) { r.EnlargeOval(g, 0.12, 0.06, kGcD, 0.15, 0.5, kTiltedD, 2.6); }},
        GridCase{"narrow_oval",
                 [](const FaceWarp& fw, WarpGrid& g) {
                   fw.grid_narrowOfOvalFun(g, kN, 0.12f, 0.06f, kGc, 0.15f, 0.3f, kTilted, 1.65f);
                 },
                 [](const auto& r, auto& g) { r.NarrowOval(g, 0.12, 0.06, kGcD, 0.15, 0.3, kTiltedD, 1.65); }},
        GridCase{"stretch_oval",
                 [](const FaceWarp& fw, WarpGrid& g) {
                   // The grid form's 0.15 is given to the reference as well, whereas the point
                   // kernel's reference takes no such argument.
                   fw.grid_stretchOfOvalFun(g, kN, 0.12f, 0.06f, kGc, 0.15f, 0.5f, kTilted, 1.65f, vec2(0.1f, 0.4f));
                 },
                 [](const auto& r, auto& g) {
                   r.StretchOval(g, 0.12, 0.06, kGcD, 0.15, 0.5, kTiltedD, 1.65, D2(0.1, 0.4));
                 }},
        GridCase{"circle",
                 [](const FaceWarp& fw, WarpGrid& g) {
                   fw.grid_stretchFun_circle(g, kN, kTilted, 0.12f, 0.06f, kGc, vec2(0.95f, 0.55f), 0.4f, 1.35f);
                 },
                 [](const auto& r, auto& g) { r.Circle(g, kTiltedD, 0.12, 0.06, kGcD, D2(0.95, 0.55), 0.4, 1.35); }},
        GridCase{"rotate",
                 [](const FaceWarp& fw, WarpGrid& g) { fw.grid_rotateFun_box(g, kN, kGc, kTilted, 0.12f, 0.06f, 0.f, 0.9f); },
                 [](const auto& r, auto& g) { r.Rotate(g, kGcD, kTiltedD, 0.12, 0.06, 0.9); }},
        GridCase{"band_stretch",
                 [](const FaceWarp& fw, WarpGrid& g) {
                   // The band limits 0.45 and 0.58 come with a tilt of 0.2. The next case repeats
                   // the form with a tilt of 0, so sloped and level bands are both compared.
                   fw.grid_stretch3(g, kN, kGc, vec2(0.9f, 0.42f), 0.25f, 0.45f, 0.58f, 0.2f, 0.25f, kGc);
                 },
                 [](const auto& r, auto& g) {
                   r.Stretch3(g, kGcD, D2(0.9, 0.42), 0.25, 0.45, 0.58, 0.2, 0.25, kGcD);
                 }},
        GridCase{"band_stretch_level",
                 [](const FaceWarp& fw, WarpGrid& g) {
                   fw.grid_stretch3(g, kN, kGc, vec2(0.9f, 0.42f), 0.25f, 0.46f, 0.53f, 0.f, 0.25f, kGc);
                 },
                 [](const auto& r, auto& g) { r.Stretch3(g, kGcD, D2(0.9, 0.42), 0.25, 0.46, 0.53, 0.0, 0.25, kGcD); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits -5 and 5 contain every point of the box, so the band has no effect. The difference
// must be exactly 0, which means that inside the band the same arithmetic runs as in grid_stretch.
TEST(FaceWarpGridForms, BandStretchInsideItsBandIsThePlainStretch) {
  FaceWarp fw;
  fw.dims = vec2(1.f, 1.f);
  WarpGrid band = test::IdentityGrid(kN), plain = test::IdentityGrid(kN);
  // A band wide enough to hold the whole box.
  fw.grid_stretch3(band, kN, kC, vec2(0.55f, 0.45f), 0.2f, -5.f, 5.f, 0.f, 0.1f, kC);
  fw.grid_stretch(plain, kN, kC, vec2(0.55f, 0.45f), 0.2f);
  EXPECT_EQ(test::MaxDiff(band, plain), 0.0);
}

TEST(FaceWarpGridForms, AnEmptyBoxLeavesTheGridAndABoxOutsideTheUnitSquareIsClamped) {
  FaceWarp fw;
  fw.dims = vec2(1.f, 1.f);
  WarpGrid grid = test::IdentityGrid(kN);
  // With the centre at (5, 5) and radius 0.2, the box lies wholly outside the grid, so no point is
  // visited.
  fw.grid_stretch(grid, kN, vec2(5.f, 5.f), vec2(5.1f, 5.f), 0.2f);
  EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0);

  grid[0] = vec2(-0.2f, 1.3f);  // inside the box of a form that moves nothing there
  // Neighbouring points are 1 / 64, about 0.0156, apart, and the box ends at 0.015, so it holds
  // only grid[0].
  fw.grid_stretch(grid, kN, vec2(0.005f, 0.005f), vec2(0.006f, 0.005f), 0.01f);
  // Visited points are clamped even when the form itself doesn't move them: -0.2 becomes 0 and 1.3
  // becomes 1.
  EXPECT_EQ(grid[0], vec2(0.f, 1.f));
}

// Covers values that are not finite, zero radii, a line without direction, a zero dimension, and a
// grid size that doesn't match the vector. Each call must leave every point as it was.
TEST(FaceWarpGridForms, DegenerateArgumentsChangeNothing) {
  FaceWarp fw;
  fw.dims = vec2(1.f, 1.f);
  const float inf = INFINITY, nan = NAN;
  const std::function<void(WarpGrid&)> calls[] = {
      [&](WarpGrid& g) { fw.grid_stretch(g, kN, kC, vec2(nan, 0.5f), 0.2f); },
      [&](WarpGrid& g) { fw.grid_stretch(g, kN, kC, vec2(0.6f), 0.f); },
      [&](WarpGrid& g) { fw.grid_enlargeFun(g, kN, kC, inf, 0.5f); },
      [&](WarpGrid& g) { fw.grid_stretch_smooth(g, kN, vec2(inf, 0.f), vec2(0.6f), 0.5f, 0.2f); },
      [&](WarpGrid& g) { fw.grid_stretch3(g, kN, kC, vec2(0.6f), 0.2f, 0.4f, 0.6f, -inf, 0.2f, kC); },
      [&](WarpGrid& g) { fw.grid_enlargeOfOvalFun(g, kN, 0.f, 0.05f, kC, 0.2f, 0.5f, kL, 2.f); },
      [&](WarpGrid& g) { fw.grid_narrowOfOvalFun(g, kN, 0.1f, 0.05f, kC, 0.2f, 0.5f, vec3(0.f, 0.f, 1.f), 2.f); },
      [&](WarpGrid& g) { fw.grid_stretchOfOvalFun(g, kN, 0.1f, 0.05f, kC, 0.2f, nan, kL, 2.f, vec2(1.f)); },
      [&](WarpGrid& g) { fw.grid_stretchFun_circle(g, kN, kL, 0.1f, 0.f, kC, vec2(0.6f), 0.5f, 2.f); },
      [&](WarpGrid& g) { fw.grid_rotateFun_box(g, kN, kC, vec3(nan), 0.1f, 0.05f, 0.f, 0.5f); },
      [&](WarpGrid& g) {
        // A copy takes the zero width, so the other calls keep valid dims.
        FaceWarp flat = fw;
        flat.dims = vec2(0.f, 1.f);
        flat.grid_stretch(g, kN, kC, vec2(0.6f), 0.2f);
      },
      [&](WarpGrid& g) { fw.grid_stretch(g, kN + 1, kC, vec2(0.6f), 0.2f); },
  };
  for (size_t k = 0; k < std::size(calls); ++k) {
    // Each call starts from a fresh grid, so a failure is reported for the call that caused it and
    // doesn't carry over.
    WarpGrid grid = test::IdentityGrid(kN);
    calls[k](grid);
    EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0) << "call " << k;
  }
}

}  // namespace
}  // namespace kelo
