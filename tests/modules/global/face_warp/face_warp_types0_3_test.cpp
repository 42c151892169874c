// Warp programmes 0 to 3 on fixture faces, against a per-point reference in double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "face_fixtures.h"
#include "modules/global/face_warp/face_warp.h"
#include "warp_reference.h"

namespace kelo {
namespace {

using test::ref::D2;
using test::ref::Len;

// Sets the size of the test grids only; these methods take no size argument and work on whatever
// points the grid holds.
constexpr int kN = 64;

struct EyeContourConstants {
  int type;
  // Scale factor of a point's offset from the eye centre, by relative distance x. For type 0 it is
  // 0.4686 at x = 0 and sums to 1.0124 at x = 1, so there is almost no jump at the rim.
  double poly[6];  // c5 … c0
  // Fraction by which each scaling centre is moved towards the other eye; the distance test still
  // uses the unmoved centre.
  double shift;
  struct Step {
    int landmark;
    // Chooses the fixed point of the step: the chin point when true, landmark 64 when false.
    bool to_chin;
    double factor, radius;  // radius in eye distances
  };
  std::vector<Step> steps;
};

// Steps run in the listed order, and each sees the point as moved by those before it, so
// reordering a row changes the expected grid.
const EyeContourConstants kTypes[3] = {
    {0, {7.0316, -20.1731, 21.8665, -11.2816, 3.1004, 0.4686}, 0.0,
     {{11, false, 0.96, 1}, {3, false, 0.96, 1}, {7, false, 0.9, 1.5}, {8, true, 0.95, 1.2}, {6, true, 0.95, 1.2},
      {9, true, 0.9, 1.2}, {5, true, 0.9, 1.2}}},
    {1, {7.15, -20.4465, 22.0536, -11.2808, 3.0376, 0.499}, 0.035,
     {{11, false, 0.965, 1.1}, {3, false, 0.965, 1.1}, {7, false, 0.87, 1.5}, {8, false, 0.94, 1.2},
      {6, false, 0.94, 1.2}, {9, true, 0.89, 1.2}, {5, true, 0.89, 1.2}}},
    {2, {6.2931, -18.0126, 19.4737, -10.0146, 2.7262, 0.5455}, 0.0,
     {{11, false, 0.97, 1}, {3, false, 0.97, 1}, {10, false, 0.98, 1}, {4, false, 0.98, 1}, {7, false, 0.94, 1.5},
      {8, true, 0.97, 1.2}, {6, true, 0.97, 1.2}, {9, true, 0.93, 1.2}, {5, true, 0.93, 1.2}}},
};

struct Params {
  // k0 blends the result with the input, k1 scales the eye radius, k2 scales the contour moves,
  // and ax, ay and rho weight the axes when eye distances are measured.
  double k0, k1, k2, ax, ay, rho;
};

test::ref::Grid ReferenceEyeContour(const EyeContourConstants& t, const std::vector<float>& lm, const Params& pr) {
  // x is divided by the width and y by the height, unlike the height-only units of the type 3
  // reference, so lengths need the factor s below to be comparable across axes.
  const auto P = [&](int k) { return D2(lm[2 * k] / double(test::kImageW), lm[2 * k + 1] / double(test::kImageH)); };
  const D2 m1 = 0.5 * (P(27) + P(29)), m2 = 0.5 * (P(31) + P(33));
  const D2 chin = P(64) + 0.7 * (P(7) - P(64));
  const D2 s = D2(pr.ax, pr.ay) * pr.rho;
  const double de = Len(m1 * s - m2 * s);
  const double w = Len(P(27) * s - P(29) * s);
  // With k1 = 1 the radius is 0.6 * w, 0.27 * de or 0.54 * w for types 0, 1 and 2. w comes from
  // the first eye alone and serves both.
  const double radius = t.type == 0 ? 2 * pr.k1 * 0.3 * w : t.type == 1 ? pr.k1 * 0.3 * de * 0.9 : pr.k1 * 0.36 * w * 1.5;
  // The comparison is strict, so a tie, including two coincident eyes, takes the other branch and
  // shrinks y instead of x.
  const bool upright = std::fabs(m2.x * s.x - m1.x * s.x) > std::fabs(m2.y * s.y - m1.y * s.y);
  const D2 z2 = m2 + t.shift * (m1 - m2), z1 = m1 + t.shift * (m2 - m1);
  const auto dist = [&](D2 m, D2 g) {
    const D2 d = m - g;
    return upright ? std::hypot(0.5625 * d.x, d.y) : std::hypot(d.x, 0.5625 * d.y);
  };
  const auto poly = [&](double x) {
    double v = 0;
    // Horner's scheme, which relies on the coefficients being stored from the highest power down.
    for (double c : t.poly) v = v * x + c;
    return v;
  };
  test::ref::Grid grid = test::ref::FromFloat(test::IdentityGrid(kN));
  for (D2& g0 : grid) {
    D2 g = g0;
    if (dist(m2, g) <= radius) g = z2 + poly(dist(m2, g) / radius) * (g - z2);
    // Tests the point as already moved by the other eye, so the order matters wherever the two
    // circles overlap.
    if (dist(m1, g) <= radius) g = z1 + poly(dist(m1, g) / radius) * (g - z1);
    for (const auto& st : t.steps) {
      const D2 p = P(st.landmark), a = st.to_chin ? chin : P(64);
      // Simplifies to (1 - factor) * (a - p), a short step towards the anchor. With factor 0.9 and
      // p - a = (0, 0.2), d is (0, -0.02).
      const D2 d = (p - a) * st.factor + a - p;
      const double rs = st.radius * de;
      const double wgt = std::clamp(1 - Len(p - g) / rs, 0.0, 1.0);
      // The weight falls linearly from 1 at the landmark to 0 at rs, and the step length is capped
      // at rs. The move is subtracted, so grid points go away from the anchor.
      g = g - pr.k2 * wgt * (std::min(rs, Len(d)) / Len(d)) * d;
    }
    // Blending from the untouched input makes k0 = 0 return the point exactly, whatever the steps
    // did.
    g0 = g0 + (g - g0) * pr.k0;
  }
  return grid;
}

FaceWarp EyeContourRecord(const Params& p) {
  FaceWarp fw;
  fw.image_size = glm::vec2(test::kImageW, test::kImageH);
  fw.myparameter = float(p.k0);
  fw.myparameter1 = float(p.k1);
  fw.myparameter2 = float(p.k2);
  fw.xy_a = glm::vec2(float(p.ax), float(p.ay));
  fw.image_ratio_to_std_size_inv = float(p.rho);
  return fw;
}

bool RunType(FaceWarp& fw, int type, WarpGrid& grid, const std::vector<float>& lm) {
  switch (type) {
    case 0: return fw.ProcessFaceWarp_Type0(grid, lm);
    case 1: return fw.ProcessFaceWarp_Type1(grid, lm);
    case 2: return fw.ProcessFaceWarp_Type2(grid, lm);
    default: return fw.ProcessFaceWarp_Type3(grid, lm);
  }
}

// 1.7777778 is 1280 / 720, so x distances are weighted to match y.
const Params kStrong{0.8, 1.0, 0.9, 1.7777778, 1.0, 1.0};

TEST(FaceWarpTypes0To2, MatchTheReferenceOnEveryFixtureFace) {
  for (const EyeContourConstants& t : kTypes) {
    for (const test::NamedFace& face : test::WellFormedFaces()) {
      FaceWarp fw = EyeContourRecord(kStrong);
      WarpGrid grid = test::IdentityGrid(kN);
      ASSERT_TRUE(RunType(fw, t.type, grid, face.landmarks));
      const auto want = test::ref::ToFloat(ReferenceEyeContour(t, face.landmarks, kStrong));
      EXPECT_LT(test::MaxDiff(grid, want), 2e-5) << "type " << t.type << ", " << face.name;
      // The lower bound is 250 times the tolerance above, so a method that left the grid alone
      // could not pass.
      EXPECT_GT(test::MaxDiff(grid, test::IdentityGrid(kN)), 5e-3) << "type " << t.type << ", " << face.name;
    }
  }
}

TEST(FaceWarpTypes0To2, NeutralStrengthsLeaveTheIdentityGrid) {
  // no_blend switches off only the final mix while the moves are still computed; no_moves keeps
  // the mix at full and zeroes the radius and the contour strength, which also checks that a zero
  // radius does no harm.
  const Params no_blend{0.0, 1.0, 0.9, 1.7777778, 1.0, 1.0};
  const Params no_moves{1.0, 0.0, 0.0, 1.7777778, 1.0, 1.0};
  for (int type = 0; type < 3; ++type) {
    for (const Params& p : {no_blend, no_moves}) {
      FaceWarp fw = EyeContourRecord(p);
      WarpGrid grid = test::IdentityGrid(kN);
      ASSERT_TRUE(RunType(fw, type, grid, test::FrontalFace()));
      EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0) << "type " << type;
    }
  }
}

// Type 3 in units of the image height.
struct Type3Params {
  double face, face_scale, length, eye_scale, r0, r1;
};

test::ref::Grid ReferenceType3(const std::vector<float>& lm, const Type3Params& p, D2 dims) {
  const double h = test::kImageH;
  const auto P = [&](int k) { return D2(lm[2 * k] / h, lm[2 * k + 1] / h); };
  const D2 m1 = 0.5 * (P(27) + P(29)), m2 = 0.5 * (P(31) + P(33)), nose = 0.5 * (P(36) + P(42));
  const D2 c7 = P(64) + 0.7 * (P(7) - P(64)), c5 = P(64) + 0.5 * (P(7) - P(64));
  const D2 q1 = 0.5 * (P(3) + P(4)), q2 = 0.5 * (P(11) + P(10)), p64 = P(64);
  // gamma is 1 + 0.5 * eye_scale, so 0.7 gives 1.35 and 0 gives 1. With face 0.8 and face_scale
  // 0.3, f is 0.7.
  const double gamma = 1.5 * p.eye_scale + (1 - p.eye_scale), f = 0.5 * p.face + p.face_scale, l = p.length;
  struct Step {
    D2 c;
    double r;
    // A function of the current point, because follow steps aim from that point to the target
    // while fixed steps ignore it.
    std::function<D2(D2)> d;
  };
  const auto fixed = [](D2 d) { return [d](D2) { return d; }; };
  const auto follow = [](double k, D2 t) { return [k, t](D2 q) { return k * (t - q); }; };
  const std::vector<Step> steps = {
      {P(2), 0.5 * l, fixed(f * 0.06 * (nose - P(2)))},   {P(12), 0.5 * l, fixed(f * 0.06 * (nose - P(12)))},
      {P(4), 1.2 * l, fixed(f * 0.08 * (p64 - P(4)))},    {P(10), 1.2 * l, fixed(f * 0.08 * (p64 - P(10)))},
      {P(5), 1.2 * l, fixed(f * 0.02 * (c7 - P(5)))},     {P(9), 1.2 * l, fixed(f * 0.02 * (c7 - P(9)))},
      {P(7), 1.35 * l, fixed(f * 0.08 * (p64 - P(7)))},   {P(5), 0.6 * l, follow(f * 0.03, c5)},
      {P(9), 0.6 * l, follow(f * 0.03, c5)},              {P(4), 0.6 * l, follow(f * 0.008, p64)},
      {P(10), 0.6 * l, follow(f * 0.008, p64)},           {q1, 0.6 * l, follow(f * 0.015, p64)},
      {q2, 0.6 * l, follow(f * 0.015, p64)},              {P(7), 0.35 * l, fixed(-f * 0.05 * (c5 - P(7)))},
  };
  test::ref::Grid grid = test::ref::FromFloat(test::IdentityGrid(kN));
  for (D2& point : grid) {
    D2 q = point * dims;
    D2 o(0);
    double wsum = 0;
    for (auto [m, r] : {std::pair{m1, p.r0}, std::pair{m2, p.r1}}) {
      const double d = Len(q - m);
      // The lower limit avoids dividing by d at the eye centre. Such a point falls to the else
      // branch and counts as not moved by this eye.
      if (d <= r && d >= 0.0001) {
        // With d = 0.05, r = 0.1 and gamma = 1.35, pw is about 0.392, so the point is drawn in
        // from 0.05 to about 0.039 before weighting.
        const double pw = std::pow(std::min(d / r, 1.0), gamma);
        o += (1 - pw) * (m + std::min(r * pw, d) * (q - m) / d - q);
        wsum += 1 - pw;
      } else {
        // An eye out of reach still adds full weight with no movement, which damps the other one:
        // a weight of 0.608 ends up as 0.608 / 1.608, about 0.38 of its offset.
        wsum += 1;
      }
    }
    // The sum is zero when the point lies exactly on both rims. Both offsets were measured from
    // the same q, so the order of the eyes does not matter here.
    if (wsum > 0) q += o / wsum;
    for (const Step& st : steps) {
      if (Len(q - st.c) > st.r) continue;
      q -= std::clamp(1 - Len(q - st.c) / st.r, 0.0, 1.0) * st.d(q);
    }
    point = q / dims;
  }
  return grid;
}

FaceWarp Type3Record(const Type3Params& p, glm::vec2 dims) {
  FaceWarp fw;
  fw.image_size = glm::vec2(test::kImageW, test::kImageH);
  fw.g_intensity_face = float(p.face);
  fw.g_face_scale = float(p.face_scale);
  fw.standardLength = float(p.length);
  fw.eye_scale = float(p.eye_scale);
  fw.eye_radius0 = float(p.r0);
  fw.eye_radius1 = float(p.r1);
  // Type 3 reads dims as an input, so the record has to provide it; the type 4 programme sets it
  // by itself.
  fw.dims = dims;
  return fw;
}

TEST(FaceWarpType3, MatchesTheReferenceOnEveryFixtureFace) {
  const Type3Params p{0.8, 0.3, 0.4, 0.7, 0.09, 0.1};
  const glm::vec2 dims(1280.f / 720.f, 1.f);
  for (const test::NamedFace& face : test::WellFormedFaces()) {
    FaceWarp fw = Type3Record(p, dims);
    WarpGrid grid = test::IdentityGrid(kN);
    ASSERT_TRUE(fw.ProcessFaceWarp_Type3(grid, face.landmarks));
    const auto want = test::ref::ToFloat(ReferenceType3(face.landmarks, p, D2(dims.x, dims.y)));
    EXPECT_LT(test::MaxDiff(grid, want), 2e-5) << face.name;
    EXPECT_GT(test::MaxDiff(grid, test::IdentityGrid(kN)), 5e-3) << face.name;
  }
}

// With gamma = 1, r * pw equals d and the eye formula returns the point itself, but through a
// division and a multiplication. Hence a tolerance of 1e-6 and not exact equality.
TEST(FaceWarpType3, NoFaceStrengthAndUnitEyeExponentMoveNothing) {
  const Type3Params p{0.0, 0.0, 0.4, 0.0, 0.09, 0.1};
  FaceWarp fw = Type3Record(p, glm::vec2(1280.f / 720.f, 1.f));
  WarpGrid grid = test::IdentityGrid(kN);
  ASSERT_TRUE(fw.ProcessFaceWarp_Type3(grid, test::FrontalFace()));
  EXPECT_LT(test::MaxDiff(grid, test::IdentityGrid(kN)), 1e-6);
}

TEST(FaceWarpTypes0To3, RefuseInputTheyCannotWarpAndStayFinite) {
  const std::vector<float> frontal = test::FrontalFace();
  // Landmarks 0 to 63, so the first one missing is 64, which all of these programmes use as an
  // anchor.
  const std::vector<float> short_face(frontal.begin(), frontal.begin() + 128);  // 64 landmarks
  for (int type = 0; type <= 3; ++type) {
    FaceWarp fw = type == 3 ? Type3Record({0.8, 0.3, 0.4, 0.7, 0.09, 0.1}, glm::vec2(1.7f, 1.f))
                            : EyeContourRecord(kStrong);
    WarpGrid grid = test::IdentityGrid(kN);
    EXPECT_FALSE(RunType(fw, type, grid, short_face)) << type;
    EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0) << type;

    // Changes a copy, so fw stays valid for the calls that follow. The grid is shared by them and
    // must still be identity at this point.
    FaceWarp no_size = fw;
    no_size.image_size = glm::vec2(0.f);
    EXPECT_FALSE(RunType(no_size, type, grid, test::FrontalFace())) << type;
    EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0) << type;

    // Every landmark on one pixel: eye distance, contour moves and radii all vanish.
    EXPECT_TRUE(RunType(fw, type, grid, test::CoincidentFace())) << type;
    EXPECT_TRUE(test::AllFinite(grid)) << type;

    WarpGrid empty;
    // Having no points to move counts as success, not as a refusal.
    EXPECT_TRUE(RunType(fw, type, empty, test::FrontalFace())) << type;
    EXPECT_TRUE(empty.empty());
  }
  // Type 3 divides by dims to return to grid units, so a zero component has to be refused before
  // any point is touched.
  FaceWarp flat = Type3Record({0.8, 0.3, 0.4, 0.7, 0.09, 0.1}, glm::vec2(0.f, 1.f));
  WarpGrid grid = test::IdentityGrid(kN);
  EXPECT_FALSE(flat.ProcessFaceWarp_Type3(grid, test::FrontalFace()));
  EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0);
}

}  // namespace
}  // namespace kelo
