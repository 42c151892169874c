// Warp programme 4: neutral identity, guards, groups against the reference, degenerate faces.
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
using test::ref::Line;

// Passed both to IdentityGrid and as the size argument of the warp call. The two must agree: the
// refusal test passes kN - 1 with a kN grid and expects false.
constexpr int kN = 64;
// Frame::S is initialised from this same float, so record and reference scale their radii by an
// identical value; writing 0.35 as a double in one of them would add a small mismatch.
constexpr float kS = 0.35f;

// Sets no strength, so the tests rely on the default member values of FaceWarp being neutral. The
// first test below is what checks that.
FaceWarp Record() {
  FaceWarp fw;
  fw.image_size = glm::vec2(test::kImageW, test::kImageH);
  fw.standardLength = kS;
  return fw;
}

// Takes the record by non-const reference because the programme writes to it (dims, chin_dir,
// g_intensity_face_narrow_v2). The grid starts from identity on each call, but a record used twice
// carries its changes into the second run.
WarpGrid RunType4(FaceWarp& fw, const std::vector<float>& lm, bool* ok = nullptr) {
  WarpGrid grid = test::IdentityGrid(kN);
  const bool ran = fw.ProcessFaceWarp_Type4_optimized(grid, kN, lm);
  if (ok) *ok = ran;
  return grid;
}

// The threshold has to stay below the weakest warp that counts as a run. Face strength 1e-4 gives
// a largest pull of 0.08 * 1e-4 = 8e-6 of a landmark distance, so there is little room to raise
// it.
bool Moved(const WarpGrid& grid) { return test::MaxDiff(grid, test::IdentityGrid(kN)) > 1e-6; }

// The difference must be exactly 0.0: a neutral group has to be skipped, since running it at zero
// strength could still leave rounding in the grid.
TEST(FaceWarpType4, NeutralStrengthsLeaveTheIdentityGridAndStillSetDimsAndChinDirection) {
  for (const test::NamedFace& face : test::WellFormedFaces()) {
    FaceWarp fw = Record();
    bool ok = false;
    const WarpGrid grid = RunType4(fw, face.landmarks, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0) << face.name;
    EXPECT_FLOAT_EQ(fw.dims.x, 1280.f / 720.f);
    EXPECT_EQ(fw.dims.y, 1.f);
    // Landmark k sits at floats 2k and 2k + 1, so this is landmark 7 minus landmark 64. Pixels can
    // be used directly because dividing by the length cancels any common scale.
    const D2 d(face.landmarks[14] - face.landmarks[128], face.landmarks[15] - face.landmarks[129]);
    EXPECT_NEAR(fw.chin_dir.x, d.x / Len(d), 1e-6) << face.name;
    EXPECT_NEAR(fw.chin_dir.y, d.y / Len(d), 1e-6) << face.name;
  }
}

struct GuardCase {
  const char* field;
  // A pointer to member lets one loop set a different strength per row without a switch.
  float FaceWarp::*strength;
  float value;
  bool runs;
};

TEST(FaceWarpType4, EachGuardRunsItsGroupOnlyAwayFromNeutral) {
  // The rows pin three shapes of guard. Eye runs from about 0.001 up to 1.01. Mouth is neutral at
  // 0.5, with a dead band that still holds 0.499 and 0.501, and stops outside 0 to 1. Face needs a
  // value above zero and still runs at 3.0; NAN must fail its comparison. The eye edge rows depend
  // on comparing in double: with float bounds 1.01f would land exactly on the limit.
  const GuardCase cases[] = {
      {"eye", &FaceWarp::g_intensity_eye, 1.0f, true},
      {"eye", &FaceWarp::g_intensity_eye, 1.01f, true},  // just below the double 1.01
      {"eye", &FaceWarp::g_intensity_eye, 1.02f, false},
      {"eye", &FaceWarp::g_intensity_eye, 0.001f, true},  // the float lies just above the double 0.001
      {"eye", &FaceWarp::g_intensity_eye, 0.0009f, false},
      {"eye", &FaceWarp::g_intensity_eye, 0.002f, true},
      {"mouth", &FaceWarp::g_intensity_mouth, 0.5005f, false},
      {"mouth", &FaceWarp::g_intensity_mouth, 0.499f, false},
      {"mouth", &FaceWarp::g_intensity_mouth, 0.501f, false},
      {"mouth", &FaceWarp::g_intensity_mouth, 0.0f, true},
      {"mouth", &FaceWarp::g_intensity_mouth, 1.0f, true},
      {"mouth", &FaceWarp::g_intensity_mouth, 1.001f, false},
      {"mouth", &FaceWarp::g_intensity_mouth, -0.01f, false},
      {"face", &FaceWarp::g_intensity_face, 1e-4f, true},
      {"face", &FaceWarp::g_intensity_face, 3.0f, true},
      {"face", &FaceWarp::g_intensity_face, 0.0f, false},
      {"face", &FaceWarp::g_intensity_face, -0.2f, false},
      {"face", &FaceWarp::g_intensity_face, NAN, false},
  };
  for (const GuardCase& c : cases) {
    FaceWarp fw = Record();
    // One strength is changed on a fresh record, so any movement comes from the group under test.
    fw.*c.strength = c.value;
    EXPECT_EQ(Moved(RunType4(fw, test::FrontalFace())), c.runs) << c.field << " " << c.value;
  }
}

// The landmark frame of the programme, in units of the image height.
struct Frame {
  // Landmarks 0 to 74. Both coordinates are divided by the height, so x can exceed 1: in a 1280 by
  // 720 image the right edge is at about 1.78.
  std::vector<D2> P;
  double S = kS;
  D2 mid(int a, int b) const { return 0.5 * (P[a] + P[b]); }
  D2 Q() const { return mid(35, 43); }
  D2 N() const { return mid(36, 42); }
  // Compares the distances from landmark 39 to 10 and to 4, folded so that a turn to either side
  // gives the same value: ratios 1.25 and 0.8 both yield 0.8, and equal distances yield 1.
  // Landmark 39 must not coincide with 4 or 10.
  double sym() const {
    const double a = Len(P[39] - P[10]) / Len(P[39] - P[4]);
    return std::min({1.0, a, 1.0 / a});
  }
};

Frame MakeFrame(const std::vector<float>& lm) {
  Frame f;
  // Dividing x by the height as well keeps distances equal in both directions, which the circular
  // radii need. The vector must hold at least 150 floats; nothing here checks it.
  for (int k = 0; k < 75; ++k) f.P.push_back(D2(lm[2 * k], lm[2 * k + 1]) / double(test::kImageH));
  return f;
}

using RefGroup = std::function<void(const test::ref::GridForms&, test::ref::Grid&, const Frame&, double v)>;

// Here d is a displacement and k the fraction of it to apply, so the target is c + k * d. With k =
// 0.02 * 0.7 the target lies 1.4% of the way along d; a negative k points the other way.
void Row(const test::ref::GridForms& g, test::ref::Grid& grid, D2 c, D2 d, double k, double r) {
  g.Stretch(grid, c, c + k * d, r);
}

struct GroupCase {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits and underscores.
  const char* name;
  float FaceWarp::*strength;
  float value;
  RefGroup reference;
};

// The steps inside one lambda share a single grid, so their order is part of the expected result.
// Their centres and targets come from the unmoved landmarks in Frame, not from the grid as warped
// so far.
const GroupCase kGroupCases[] = {
    {"eye", &FaceWarp::g_intensity_eye, 0.9f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       // Both half-axes are measured on the eye at landmarks 27 to 30 and reused for the other
       // eye, so a turned face gets the same oval size on both sides.
       const double ra = 0.8 * Len(P[27] - P[29]), rb = 0.5 * Len(P[30] - P[28]);
       g.EnlargeOval(grid, ra, rb, f.mid(27, 29), 0.35 * f.S, 0.195 * v, Line(P[29], P[27]), 2.6);
       g.EnlargeOval(grid, ra, rb, f.mid(31, 33), 0.35 * f.S, 0.195 * v, Line(P[31], P[33]), 2.6);
     }},
    {"eye_circle", &FaceWarp::g_intensity_eye_circle, 0.8f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       g.Enlarge(grid, f.P[73], 0.3 * f.S, 0.1625 * v);
       g.Enlarge(grid, f.P[74], 0.3 * f.S, 0.1625 * v);
     }},
    {"nose", &FaceWarp::g_intensity_nose, 1.0f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       // The two rows pull 37 and 41 towards each other by 8% of their spacing at v = 1. The
       // second pair does the same between the midpoints, with radius 0.12 instead of 0.28 of S.
       Row(g, grid, P[37], P[41] - P[37], 0.08 * v, 0.28 * f.S);
       Row(g, grid, P[41], P[37] - P[41], 0.08 * v, 0.28 * f.S);
       Row(g, grid, f.mid(42, 43), f.mid(35, 36) - f.mid(42, 43), 0.08 * v, 0.12 * f.S);
       Row(g, grid, f.mid(35, 36), f.mid(42, 43) - f.mid(35, 36), 0.08 * v, 0.12 * f.S);
     }},
    {"mouth_smaller", &FaceWarp::g_intensity_mouth, 0.95f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const D2 up = f.mid(50, 54), low = f.mid(48, 56), m = 0.5 * (up + low);
       const double ra = 0.5 * Len(P[52] - P[46]), rb = 0.5 * Len(P[54] - P[50]);
       // At most one of the two calls has a non-zero strength. Here v = 0.95 gives 0.222 * 0.45 =
       // 0.0999 for narrowing and 0 for enlarging.
       g.NarrowOval(grid, ra, rb, m, 0.53 * f.S, 0.222 * std::max(v - 0.5, 0.0), Line(up, low), 1.65);
       g.EnlargeOval(grid, ra, rb, m, 0.53 * f.S, 0.172 * std::max(0.5 - v, 0.0), Line(up, low), 1.65);
     }},
    {"mouth_larger", &FaceWarp::g_intensity_mouth, 0.1f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const D2 up = f.mid(50, 54), low = f.mid(48, 56), m = 0.5 * (up + low);
       const double ra = 0.5 * Len(P[52] - P[46]), rb = 0.5 * Len(P[54] - P[50]);
       // The same formulas on the other side of 0.5: v = 0.1 gives 0 for narrowing and 0.172 * 0.4
       // = 0.0688 for enlarging.
       g.NarrowOval(grid, ra, rb, m, 0.53 * f.S, 0.222 * std::max(v - 0.5, 0.0), Line(up, low), 1.65);
       g.EnlargeOval(grid, ra, rb, m, 0.53 * f.S, 0.172 * std::max(0.5 - v, 0.0), Line(up, low), 1.65);
     }},
    {"philtrum", &FaceWarp::g_intensity_philtrum, 0.85f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const D2 c = f.mid(59, 62);
       // The strength is signed around 0.5 and doubled to span -1 to 1, so 0.85 becomes 0.7. The
       // last argument is an offset from c, not a point.
       g.StretchOval(grid, 0.5 * Len(P[52] - P[46]), 0.65 * Len(P[54] - P[50]), c, 1.5 * f.S, 2 * (v - 0.5),
                     Line(P[61], P[63]), 1.65, f.mid(37, 41) - c);
     }},
    {"long_nose", &FaceWarp::g_intensity_long_nose, 0.95f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       // The weights of bn add up to 1 (twice 0.275 plus twice 0.225), so it is a true weighted
       // mean of four landmarks and moves with the face.
       const D2 bn = 0.275 * (P[41] + P[37]) + 0.225 * (P[36] + P[42]), br = f.mid(18, 24);
       g.Circle(grid, Line(bn, br), 1.2 * Len(P[39] - bn), 1.1 * std::min(Len(P[41] - bn), Len(P[37] - bn)), bn, br,
                0.08 * (v - 0.5), 1.35);
     }},
    {"eye_rotate", &FaceWarp::g_intensity_eye_rotate, 0.95f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const D2 e1 = f.mid(27, 29), e2 = f.mid(31, 33), q = f.Q();
       const double d2 = Len(P[32] - test::ref::Foot(P[32], Line(e2, q)));
       const double d1 = Len(P[28] - test::ref::Foot(P[28], Line(e1, q)));
       // The floor of 0.005 keeps the second extent at 0.007 or more when landmark 32 lies on the
       // line. The eyes get opposite signs, here 0.072 and -0.072, so that they turn as mirror
       // images.
       g.Rotate(grid, e2, Line(e2, q), 1.6 * Len(e2 - P[31]), 1.4 * std::max(d2, 0.005), 0.16 * (v - 0.5));
       g.Rotate(grid, e1, Line(e1, q), 1.6 * Len(e1 - P[27]), 1.4 * std::max(d1, 0.005), -0.16 * (v - 0.5));
     }},
    {"face", &FaceWarp::g_intensity_face, 0.7f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       // c7 and c5 lie 70% and 50% of the way from landmark 64 to landmark 7.
       const D2 n = f.N(), c7 = P[64] + 0.7 * (P[7] - P[64]), c5 = P[64] + 0.5 * (P[7] - P[64]);
       Row(g, grid, P[1], n - P[1], 0.02 * v, f.S);
       Row(g, grid, P[13], n - P[13], 0.02 * v, f.S);
       Row(g, grid, P[3], P[64] - P[3], 0.04 * v, 1.1 * f.S);
       Row(g, grid, P[11], P[64] - P[11], 0.04 * v, 1.1 * f.S);
       Row(g, grid, P[4], c7 - P[4], 0.06 * v, 1.1 * f.S);
       Row(g, grid, P[10], c7 - P[10], 0.06 * v, 1.1 * f.S);
       Row(g, grid, P[7], P[64] - P[7], 0.08 * v, 1.35 * f.S);
       // Smooth is given the target point itself, while Row is given a displacement. Mixing up the
       // two conventions changes the warp.
       g.Smooth(grid, P[5], c5, 0.03 * v, 0.6 * f.S);
       g.Smooth(grid, P[9], c5, 0.03 * v, 0.6 * f.S);
       g.Smooth(grid, P[4], P[64], 0.008 * v, 0.6 * f.S);
       g.Smooth(grid, P[10], P[64], 0.008 * v, 0.6 * f.S);
       g.Smooth(grid, f.mid(3, 4), P[64], 0.015 * v, 0.6 * f.S);
       g.Smooth(grid, f.mid(10, 11), P[64], 0.015 * v, 0.6 * f.S);
       // The negative factor takes back part of the earlier pull on landmark 7, within a much
       // smaller radius. At v = 0.7 it is -0.035 of half the vector from 7 to 64, against 0.056 of
       // the whole vector before.
       Row(g, grid, P[7], c5 - P[7], -0.05 * v, 0.35 * f.S);
     }},
    {"face_long", &FaceWarp::g_intensity_face_long, 0.8f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const D2 n = f.N(), c7 = P[64] + 0.7 * (P[7] - P[64]);
       // c is a landmark index, to the point it is drawn towards, k the fraction of that distance
       // at full strength, and r the radius in multiples of S. Rows are applied in table order.
       const struct {
         int c;
         D2 to;
         double k, r;
       } rows[] = {{0, P[14], 0.006, 0.7}, {14, P[0], 0.006, 0.7}, {1, P[13], 0.006, 0.8}, {13, P[1], 0.006, 0.8},
                   {2, n, 0.02, 0.9},      {12, n, 0.02, 0.9},     {4, P[64], 0.05, 0.8},  {10, P[64], 0.05, 0.8},
                   {5, c7, 0.05, 0.6},     {9, c7, 0.05, 0.6},     {6, P[8], 0.05, 0.6},   {8, P[6], 0.05, 0.6}};
       for (const auto& r : rows) Row(g, grid, P[r.c], r.to - P[r.c], r.k * v, r.r * f.S);
       // Slope of the lines perpendicular to the axis from 64 to 7. An upright axis makes the
       // inner quotient infinite and the slope 0, which is fine; a level axis divides by zero, so
       // such a face cannot be compared here.
       const double slope = -1 / ((P[7].y - P[64].y) / (P[7].x - P[64].x));
       const double b2 = P[7].y - slope * P[7].x;
       // b1 belongs to the line through landmark 7 mirrored about 64, b2 to the line through 7
       // itself. With slope 0, P[64].y = 0.5 and P[7].y = 0.8 they are 0.2 and 0.8, a band centred
       // on landmark 64.
       const double b1 = (2 * P[64].y - P[7].y) - slope * (2 * P[64].x - P[7].x);
       g.Stretch3(grid, P[7], P[7] + 0.15 * v * (P[64] - P[7]), 1.35 * f.S, b1, b2, slope, 1.35 * f.S, P[7]);
     }},
    {"chin_longer", &FaceWarp::g_intensity_chin, 0.9f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       // The two sides of 0.5 have different gains: 0.9 gives 0.3, while 0.1 would give -0.2.
       const double m = v > 0.5 ? (v - 0.5) * 0.75 : (v - 0.5) * 0.5;
       const D2 dir = (P[7] - P[64]) / Len(P[7] - P[64]), eyes = f.mid(73, 74);
       // dir has unit length, so this factor is an absolute distance and must carry S: 0.115 *
       // 0.35 * 0.3 is about 0.012. The two rows below scale real offsets from the eyes and need
       // no S.
       Row(g, grid, P[7], dir, 0.115 * f.S * m, 0.35 * f.S);
       const D2 c2 = P[7] + 0.15 * (P[4] - P[10]), c3 = P[7] + 0.15 * (P[10] - P[4]);
       Row(g, grid, c2, c2 - eyes, 0.055 * m, 0.35 * f.S);
       Row(g, grid, c3, c3 - eyes, 0.055 * m, 0.35 * f.S);
     }},
    {"lip_thick", &FaceWarp::g_intensity_lip_thick, 0.95f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const double sym = f.sym();
       // Vanishes at sym = 1, so a face with equal distances does not move at all. With v = 0.95
       // and sym = 0.8 it is 0.27 * 0.488 * 0.8, about 0.105.
       const double psi = 0.6 * (v - 0.5) * (1 - sym * sym * sym) * sym;
       // Full effect while the distance ratio is at most 1.5 and none from 2 upwards; 1.75 gives j
       // = 0.5, and the smooth step on the next line also returns 0.5 there.
       const double j = std::clamp(-2 * (Len(P[39] - f.Q()) / Len(P[7] - P[39]) - 2), 0.0, 1.0);
       const double hl = (3 - 2 * j) * j * j;
       const double e = 1 + std::max(0.2 * (Len(P[39] - P[10]) / Len(P[39] - P[4]) - 1), 0.0);
       const double lip = Len(P[7] - P[55]);
       // The middle landmark keeps factor 1 while the others are boosted by e, which is never
       // below 1. The second loop pushes its landmarks in the opposite direction, so swapping the
       // two lists reverses the effect.
       for (int c : {55, 53, 57, 54, 56}) Row(g, grid, P[c], P[7] - P[39], 0.045 * (c == 55 ? 1 : e) * hl * psi, 0.3 * lip);
       for (int c : {49, 51, 47, 50, 48}) Row(g, grid, P[c], P[39] - P[7], 0.045 * (c == 49 ? 1 : e) * hl * psi, 0.4 * lip);
     }},
    {"lower_jaw", &FaceWarp::g_intensity_lower_jaw, 1.0f,
     [](const auto& g, auto& grid, const Frame& f, double v) {
       const auto& P = f.P;
       const struct {
         D2 c;
         double k, r;
       } rows[] = {{P[4], 0.0235, 0.35},       {P[10], 0.0235, 0.35},      {P[3], 0.015, 0.3},
                   {P[11], 0.015, 0.3},        {f.mid(3, 4), 0.02, 0.35},  {f.mid(10, 11), 0.02, 0.35},
                   {f.mid(4, 5), 0.0175, 0.3}, {f.mid(9, 10), 0.0175, 0.3}, {P[5], 0.005, 0.15},
                   {P[9], 0.005, 0.15}};
       for (const auto& r : rows) Row(g, grid, r.c, P[64] - r.c, r.k * v, r.r * f.S);
     }},
};

class Type4Groups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Type4Groups, MatchTheReferenceOnEveryFixtureFace) {
  const GroupCase& gc = GetParam();
  int moved_faces = 0;
  for (const test::NamedFace& face : test::WellFormedFaces()) {
    // The reference would divide by zero here. The degenerate-face test covers a level axis by
    // expecting that nothing moves.
    if (gc.strength == &FaceWarp::g_intensity_face_long && face.name == "rotated") continue;  // level chin axis
    FaceWarp fw = Record();
    fw.*gc.strength = gc.value;
    const WarpGrid grid = RunType4(fw, face.landmarks);
    const test::ref::GridForms forms{kN, D2(double(test::kImageW) / test::kImageH, 1.0)};
    // Starts from the float identity grid, so both sides begin with the same rounding and the
    // difference comes from the warp alone.
    test::ref::Grid want = test::ref::FromFloat(test::IdentityGrid(kN));
    gc.reference(forms, want, MakeFrame(face.landmarks), gc.value);
    EXPECT_LT(test::MaxDiff(grid, test::ref::ToFloat(want)), 2e-5) << face.name;
    if (Moved(grid)) ++moved_faces;
  }
  // Stops a group from passing because code and reference both do nothing. Not all faces are
  // required to move, since lip_thick is zero on a symmetric one.
  EXPECT_GE(moved_faces, 2);
}

INSTANTIATE_TEST_SUITE_P(All, Type4Groups, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every strength away from neutral.
FaceWarp AllGroups() {
  FaceWarp fw = Record();
  // These strengths get 0.8. A newly added strength has to be put in one of the two lists by hand,
  // or the combined tests will not exercise it.
  for (float FaceWarp::*s :
       {&FaceWarp::g_intensity_eye, &FaceWarp::g_intensity_eye_v2, &FaceWarp::g_intensity_eye_circle,
        &FaceWarp::g_intensity_nose, &FaceWarp::g_intensity_nose_v2, &FaceWarp::g_intensity_smile,
        &FaceWarp::g_intensity_canthus, &FaceWarp::g_intensity_face, &FaceWarp::g_intensity_face_v2,
        &FaceWarp::g_intensity_face_v, &FaceWarp::g_intensity_face_long, &FaceWarp::g_intensity_face_circle,
        &FaceWarp::g_intensity_face_narrow, &FaceWarp::g_intensity_face_narrow_v2, &FaceWarp::g_intensity_face_small,
        &FaceWarp::g_intensity_face_short, &FaceWarp::g_intensity_face_small_v2, &FaceWarp::g_intensity_face_oval,
        &FaceWarp::g_intensity_cheekbones, &FaceWarp::g_intensity_lower_jaw}) {
    fw.*s = 0.8f;
  }
  // A separate list at 0.2, which for strengths centred on 0.5, such as mouth and chin, gives -0.3
  // and so takes the negative branches.
  for (float FaceWarp::*s :
       {&FaceWarp::g_intensity_mouth, &FaceWarp::g_intensity_mouth_v2, &FaceWarp::g_intensity_eye_height,
        &FaceWarp::g_intensity_philtrum, &FaceWarp::g_intensity_long_nose, &FaceWarp::g_intensity_eye_space,
        &FaceWarp::g_intensity_eye_rotate, &FaceWarp::g_intensity_chin, &FaceWarp::g_intensity_chin_v2,
        &FaceWarp::g_intensity_forehead, &FaceWarp::g_intensity_forehead_v2, &FaceWarp::g_intensity_lip_thick}) {
    fw.*s = 0.2f;
  }
  return fw;
}

bool InUnitSquare(const WarpGrid& grid) {
  // An empty grid would also return true, so callers need a filled one.
  return std::all_of(grid.begin(), grid.end(),
                     [](glm::vec2 p) { return p.x >= 0.f && p.x <= 1.f && p.y >= 0.f && p.y <= 1.f; });
}

TEST(FaceWarpType4, AllGroupsTogetherStayFiniteInsideTheUnitSquare) {
  for (const test::NamedFace& face : test::WellFormedFaces()) {
    FaceWarp fw = AllGroups();
    const WarpGrid grid = RunType4(fw, face.landmarks);
    EXPECT_TRUE(InUnitSquare(grid)) << face.name;  // also rules out NaN
    EXPECT_TRUE(Moved(grid)) << face.name;
  }
}

TEST(FaceWarpType4, NarrowFaceV2ScalesItsRecordStrength) {
  FaceWarp fw = Record();
  fw.g_intensity_face_narrow_v2 = 0.4f;
  RunType4(fw, test::FrontalFace());
  // The run leaves 1.4 in the record where 0.4 was set, so a second run with the same record would
  // start from a different strength.
  EXPECT_FLOAT_EQ(fw.g_intensity_face_narrow_v2, 1.4f);
}

TEST(FaceWarpType4, DegenerateFacesSkipTheGroupsThatWouldDivideByZero) {
  // Everything on one pixel: only forms whose size comes from the standard length run.
  FaceWarp all = AllGroups();
  bool ok = false;
  WarpGrid grid = RunType4(all, test::CoincidentFace(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(InUnitSquare(grid));

  // A level chin axis has no band slope: the long-face group is skipped whole, the others run.
  const std::vector<float> level = test::HorizontalChinAxisFace();
  FaceWarp long_face = Record();
  long_face.g_intensity_face_long = 0.8f;
  EXPECT_FALSE(Moved(RunType4(long_face, level)));
  FaceWarp both = Record(), face_only = Record();
  both.g_intensity_face = face_only.g_intensity_face = 0.7f;
  both.g_intensity_face_circle = 0.8f;
  // Exact equality is fair because both runs do the same float operations once the circle group is
  // skipped. The check after it rules out that both simply stayed at identity.
  EXPECT_EQ(test::MaxDiff(RunType4(both, level), RunType4(face_only, level)), 0.0);
  EXPECT_TRUE(Moved(RunType4(face_only, level)));

  // Coincident eye corners: no oval axis for the eye groups; the eye-circle group still runs.
  std::vector<float> closed = test::FrontalFace();
  closed[2 * 29] = closed[2 * 27];
  closed[2 * 29 + 1] = closed[2 * 27 + 1];
  FaceWarp eye = Record();
  eye.g_intensity_eye = 0.9f;
  EXPECT_FALSE(Moved(RunType4(eye, closed)));
  // The eye strength is still 0.9 in this record, so the case also shows that the skipped group
  // does not stop a later one.
  eye.g_intensity_eye_circle = 0.9f;
  EXPECT_TRUE(Moved(RunType4(eye, closed)));

  // Nose tip on a contour point: no turn ratios.
  std::vector<float> no_turn = test::FrontalFace();
  // Puts landmark 39 on landmark 4, which makes the denominator of the distance ratio zero.
  no_turn[2 * 39] = no_turn[2 * 4];
  no_turn[2 * 39 + 1] = no_turn[2 * 4 + 1];
  FaceWarp turn = Record();
  turn.g_intensity_face_small_v2 = 0.8f;
  EXPECT_FALSE(Moved(RunType4(turn, no_turn)));
  FaceWarp every = AllGroups();
  EXPECT_TRUE(InUnitSquare(RunType4(every, no_turn)));
}

TEST(FaceWarpType4, RefusesInputItCannotWarp) {
  const std::vector<float> frontal = test::FrontalFace();
  // 148 floats are 74 landmarks, one too few: the eye-circle group reads landmark 74 at floats 148
  // and 149.
  const std::vector<float> short_face(frontal.begin(), frontal.begin() + 148);
  struct Case {
    const char* name;
    std::function<void(FaceWarp&)> change;
    const std::vector<float>* landmarks;
    int n;
  };
  const Case cases[] = {
      {"74 landmarks", [](FaceWarp&) {}, &short_face, kN},
      {"no standard length", [](FaceWarp& f) { f.standardLength = 0.f; }, &frontal, kN},
      {"no image height", [](FaceWarp& f) { f.image_size.y = 0.f; }, &frontal, kN},
      {"no image width", [](FaceWarp& f) { f.image_size.x = 0.f; }, &frontal, kN},
      {"grid of another size", [](FaceWarp&) {}, &frontal, kN - 1},
  };
  for (const Case& c : cases) {
    // All strengths are active so that a call which wrongly went ahead would show in the grid;
    // with a neutral record an unchanged grid would prove nothing.
    FaceWarp fw = AllGroups();
    c.change(fw);
    WarpGrid grid = test::IdentityGrid(kN);
    EXPECT_FALSE(fw.ProcessFaceWarp_Type4_optimized(grid, c.n, *c.landmarks)) << c.name;
    EXPECT_FALSE(Moved(grid)) << c.name;
  }
}

}  // namespace
}  // namespace kelo
