// Type-4 groups 15 to 25: the face-contour shapes.
#include <algorithm>
#include <cmath>

#include "modules/global/face_warp/face_warp_type4_groups.h"

namespace kelo::face_warp {

using glm::vec2;
using Form = Row::Form;
using Side = Row::Side;

// Builds the groups that narrow, shorten or round the face outline. Most builders hand a constant
// table to AddRows, which turns landmark pairs into queued moves scaled by a strength and a base
// length; the others add calls of their own for the chin, nose or mouth. Nothing here moves the
// grid: the caller runs the finished group, and its calls apply in the order they were added. Left
// and right rows are paired to keep the outline balanced.
void GroupFace(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  // The last row has a negative factor: it pushes the chin tip away from kC5 within a small
  // radius, taking back part of the earlier lift towards P64.
  static constexpr Row kRows[] = {
      {1, kN, 0.02, 1.0},
      {13, kN, 0.02, 1.0},
      {3, 64, 0.04, 1.1},
      {11, 64, 0.04, 1.1},
      {4, kC7, 0.06, 1.1},
      {10, kC7, 0.06, 1.1},
      {7, 64, 0.08, 1.35},
      {5, kC5, 0.03, 0.6, Form::Smooth},
      {9, kC5, 0.03, 0.6, Form::Smooth},
      {4, 64, 0.008, 0.6, Form::Smooth},
      {10, 64, 0.008, 0.6, Form::Smooth},
      {kM3_4, 64, 0.015, 0.6, Form::Smooth},
      {kM10_11, 64, 0.015, 0.6, Form::Smooth},
      {7, kC5, -0.05, 0.35},
  };
  AddRows(g, f, kRows, v, f.S);
}

void GroupFaceV2(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const float nose_to_chin = Len(P[39] - P[7]);
  const float side4 = Len(P[4] - P[37]), side10 = Len(P[10] - P[41]);
  g.Require(f.turn_ok && nose_to_chin > 0.f && side4 > 0.f && side10 > 0.f);
  // Require only marks the group; the return is what keeps the divisions below from running with
  // zero lengths.
  if (!f.turn_ok || !(nose_to_chin > 0.f) || !(side4 > 0.f) || !(side10 > 0.f)) return;

  // Weakens the effect when the upper face looks long against the lower. A length ratio of 1.8
  // gives kappa = 1.2, so the strength is divided by 1.44; ratios up to 1.5 leave it whole.
  const double kappa = std::max(1.0, (Len(P[39] - f.P[kQ]) / nose_to_chin) / 1.5);
  const double s = v * (1.0 / (kappa * kappa));
  // The bracket runs from 0.5 to 1 with sym: 0.6 gives 0.8, hence w = 3.04·s. Since h is half of
  // w, the nose, mouth and philtrum terms below grow with the square of s.
  const double w = 3.8 * s * (0.5 * (1.0 - f.sym) + f.sym);
  const double h = 0.5 * w;
  // Ratios of 0.8 and above count as full weight; 0.6 gives 0.75.
  const double sigma_a = std::min(1.0, f.rA / 0.8), sigma_b = std::min(1.0, f.rB / 0.8);

  // Points 1 to 6 take side B and points 8 to 13 side A, so the half-face shortened by a head turn
  // moves less. The chin tip has no side. These fifteen rows and the five calls after them must
  // stay within the group's limit of 24.
  static constexpr Row kRows[] = {
      {1, 27, 0.001, 0.3, Form::Stretch, Side::B},
      {13, 31, 0.001, 0.3, Form::Stretch, Side::A},
      {kP1q, kP13q, 0.0025, 0.3, Form::Stretch, Side::B},
      {kP13q, kP1q, 0.0025, 0.3, Form::Stretch, Side::A},
      {2, 36, 0.006, 0.8, Form::Stretch, Side::B},
      {12, 42, 0.006, 0.8, Form::Stretch, Side::A},
      {3, kN, 0.01, 0.6, Form::Stretch, Side::B},
      {11, kN, 0.01, 0.6, Form::Stretch, Side::A},
      {4, 39, 0.01, 0.5, Form::Stretch, Side::B},
      {10, 39, 0.01, 0.5, Form::Stretch, Side::A},
      {5, 12, 0.0045, 0.4, Form::Stretch, Side::B},
      {9, 2, 0.0045, 0.4, Form::Stretch, Side::A},
      {6, 10, 0.01, 0.8, Form::Stretch, Side::B},
      {8, 4, 0.01, 0.8, Form::Stretch, Side::A},
      {7, kN, 0.012, 0.8},
  };
  // Radii are in units of E here, while the nose, mouth and philtrum calls below use S.
  AddRows(g, f, kRows, w, f.E, sigma_a, sigma_b);

  const double eta = 0.225 * s * h;
  g.Stretch(P[41], P[36] - P[41], 0.088 * eta * std::min(1.f, side10 / side4), 0.44 * f.S);
  g.Stretch(P[37], P[42] - P[37], 0.088 * eta * std::min(1.f, side4 / side10), 0.44 * f.S);

  // Changes sign at s = 0.5, so the mouth is enlarged below that and narrowed above it. With s = 1
  // and sym = 1, h is 1.9 and mu is 0.1425.
  const double mu = 0.15 * (s - 0.5) * h;
  const vec2 upper = Mid(f, 50, 54), lower = Mid(f, 48, 56);
  const glm::vec3 mouth_axis = fw.get_coff_from_two_point(upper, lower);
  const vec2 m2 = 0.55f * Mid(f, 54, 56) + 0.45f * Mid(f, 48, 50);
  const float width = Len(P[52] - P[46]), height = Len(P[54] - P[50]);
  g.NarrowOval(1.25 * width, 0.5 * height, m2, 1.272 * f.S, 0.172 * std::max(mu, 0.0), mouth_axis, 1.2f);
  g.EnlargeOval(1.2 * width, 0.5 * height, m2, 1.272 * f.S, 0.172 * std::max(-mu, 0.0), mouth_axis, 1.2f);

  const vec2 philtrum = Mid(f, 59, 62);
  // The negative factor reverses the direction passed at the end, so this works against the line
  // from the philtrum to the nose.
  g.StretchOval(0.5 * width, 0.65 * height, philtrum, 1.5 * f.S, -0.4 * f.sym * s * h,
                fw.get_coff_from_two_point(P[61], P[63]), 1.65f, Mid(f, 37, 41) - philtrum);
}

namespace {

// The twelve rows shared by groups 17 to 19; each group has its own factor column.
struct SharedRow {
  uint8_t c, to;
  double r;
  double k[3];
};

constexpr SharedRow kSharedRows[] = {
    {0, 14, 0.7, {0.003, 0.006, 0.005}},  {14, 0, 0.7, {0.003, 0.006, 0.005}},
    {1, 13, 0.8, {0.003, 0.006, 0.005}},  {13, 1, 0.8, {0.003, 0.006, 0.005}},
    {2, kN, 0.9, {0.02, 0.02, 0.02}},     {12, kN, 0.9, {0.02, 0.02, 0.02}},
    {4, 64, 0.8, {0.05, 0.05, 0.04}},     {10, 64, 0.8, {0.05, 0.05, 0.04}},
    {5, kC7, 0.6, {0.05, 0.05, 0.08}},    {9, kC7, 0.6, {0.05, 0.05, 0.08}},
    {6, 8, 0.6, {0.05, 0.05, 0.1}},       {8, 6, 0.6, {0.05, 0.05, 0.1}},
};

// The column picks the factor set: 0 for GroupFaceV, 1 for GroupFaceLong, 2 for GroupFaceCircle.
// Radii are the same in all three.
void AddSharedRows(WarpGroup& g, const Type4Frame& f, float v, int column) {
  for (const SharedRow& row : kSharedRows) {
    g.Stretch(f.P[row.c], f.P[row.to] - f.P[row.c], row.k[column] * v, row.r * f.S);
  }
}

// The chin of groups 18 and 19: a stretch towards P64 limited to the band between the chin
// tip and its mirror image about P64. A horizontal chin axis has no band slope; the group is
// then skipped by the non-finite slope.
void AddChinBand(WarpGroup& g, const Type4Frame& f, float v, double factor) {
  const vec2* P = f.P;
  // Slope of the perpendicular to the line from P64 to P7. An upright chin has equal x values; the
  // inner quotient is then infinite and the slope comes out as 0, a level band.
  const float slope = -1.f / ((P[7].y - P[64].y) / (P[7].x - P[64].x));
  const float b2 = P[7].y - slope * P[7].x;
  // Intercept of the parallel line through 2·P64 − P7. With P64 = (0.5, 0.6) and P7 = (0.5, 0.8),
  // the band runs from b1 = 0.4 to b2 = 0.8.
  const float b1 = (2.f * P[64].y - P[7].y) - slope * (2.f * P[64].x - P[7].x);
  // The target lies only a fraction of the way to P64: factor 0.15 at full strength gives 15 %.
  const vec2 t = P[7] + static_cast<float>(factor * v) * (P[64] - P[7]);
  g.Stretch3(P[7], t, 1.35 * f.S, b1, b2, slope, 1.35 * f.S);
}

}  // namespace

void GroupFaceV(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  AddSharedRows(g, f, v, 0);
  // The plain stretch has no band limit, so this chin move needs no slope and also works with a
  // horizontal chin axis.
  g.Stretch(f.P[7], f.P[64] - f.P[7], 0.05 * v, 1.35 * f.S);
}

void GroupFaceLong(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  AddSharedRows(g, f, v, 1);
  AddChinBand(g, f, v, 0.15);
}

void GroupFaceCircle(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  AddSharedRows(g, f, v, 2);
  AddChinBand(g, f, v, 0.1);
}

void GroupFaceNarrow(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  // Points 4 and 10 appear twice on purpose of reach: the second pair adds a weaker pull over a
  // wider radius. The twenty rows leave space for four more calls in a group.
  static constexpr Row kRows[] = {
      {0, 14, 0.012, 0.8},        {14, 0, 0.012, 0.8},      {1, 13, 0.005, 0.8}, {13, 1, 0.005, 0.8},
      {2, kN, 0.06, 1.1},         {12, kN, 0.06, 1.1},      {3, kN, 0.03, 1.1},  {11, kN, 0.03, 1.1},
      {4, 64, 0.015, 0.8},        {10, 64, 0.015, 0.8},     {4, 64, 0.012, 1.2}, {10, 64, 0.012, 1.2},
      {5, 9, 0.012, 1.2},         {9, 5, 0.012, 1.2},       {6, 8, 0.03, 0.6},   {8, 6, 0.03, 0.6},
      {37, 41, 0.04, 0.4},        {41, 37, 0.04, 0.4},      {kM35_36, 42, 0.04, 0.4},
      {kM42_43, 36, 0.04, 0.4},
  };
  AddRows(g, f, kRows, v, f.S);
}

void GroupFaceNarrowV2(FaceWarp& fw, const Type4Frame& f, float, WarpGroup& g) {
  fw.g_intensity_face_narrow_v2 = static_cast<float>(fw.g_intensity_face_narrow_v2 * 3.5);
  // Rows are mirrored, so paired points approach each other or the shared point kN. T1 and T2
  // carry the narrowing above the landmark outline.
  static constexpr Row kRows[] = {
      {kT1, kT2, 0.001, 0.3},         {kT2, kT1, 0.001, 0.3},       {0, 14, 0.004, 0.3},
      {14, 0, 0.004, 0.3},            {1, 13, 0.006, 0.4},          {13, 1, 0.006, 0.4},
      {2, kN, 0.009, 0.4},            {12, kN, 0.009, 0.4},         {3, 11, 0.004, 0.4},
      {11, 3, 0.004, 0.4},            {kM3_4, kM10_11, 0.003, 0.4}, {kM10_11, kM3_4, 0.003, 0.4},
      {4, 10, 0.002, 0.4},            {10, 4, 0.002, 0.4},          {kM4_5, kM9_10, 0.0025, 0.4},
      {kM9_10, kM4_5, 0.0025, 0.4},   {5, 9, 0.008, 0.35},          {9, 5, 0.008, 0.35},
      {6, 8, 0.008, 0.35},            {8, 6, 0.008, 0.35},
  };
  AddRows(g, f, kRows, fw.g_intensity_face_narrow_v2, f.S);
}

void GroupFaceSmall(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  // The chin row is by far the strongest: at v = 1 it covers 18 % of the way to P64, against 1.5 %
  // for points 4 and 10.
  static constexpr Row kRows[] = {
      {1, 13, 0.01, 0.5},  {13, 1, 0.01, 0.5},  {2, kN, 0.01, 0.9}, {12, kN, 0.01, 0.9},
      {3, kN, 0.005, 0.9}, {11, kN, 0.005, 0.9}, {4, 64, 0.015, 1.0}, {10, 64, 0.015, 1.0},
      {5, 9, 0.005, 1.0},  {9, 5, 0.005, 1.0},   {7, 64, 0.18, 1.35},
  };
  AddRows(g, f, kRows, v, f.S);
}

void GroupFaceShort(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  struct ShortRow {
    int c;
    double f, r;
  };
  static constexpr ShortRow kRows[] = {{3, 0.005, 0.9},  {11, 0.005, 0.9}, {4, 0.007, 1.2},
                                       {10, 0.007, 1.2}, {5, 0.0085, 1.2}, {9, 0.0085, 1.2},
                                       {6, 0.007, 0.6},  {8, 0.007, 0.6},  {7, 0.007, 1.2}};
  // One displacement serves all nine points, so the lower outline shifts as a whole instead of
  // converging. Row cannot express this, as it derives the displacement from its own pair of
  // points.
  const vec2 d = f.P[kN] - f.P[7];
  for (const ShortRow& row : kRows) g.Stretch(f.P[row.c], d, row.f * 2.2 * v, row.r * f.E);
}

void GroupFaceSmallV2(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  g.Require(f.turn_ok);
  if (!f.turn_ok) return;
  // The side weights drop only when a half-face is under half the length of the other: a ratio of
  // 0.4 gives 0.8. std::min would turn a NaN ratio into 1, which is why turn_ok is tested first.
  const double tau_b = std::min(1.0, 2.0 * f.rB), tau_a = std::min(1.0, 2.0 * f.rA);
  static constexpr Row kRows[] = {
      {1, 13, 0.0035, 0.3, Form::Stretch, Side::B}, {13, 1, 0.0035, 0.3, Form::Stretch, Side::A},
      {2, 12, 0.0025, 0.3, Form::Stretch, Side::B}, {12, 2, 0.0025, 0.3, Form::Stretch, Side::A},
      {0, 14, 0.003, 0.4, Form::Stretch, Side::B},  {14, 0, 0.003, 0.4, Form::Stretch, Side::A},
      {3, kN, 0.012, 0.5, Form::Stretch, Side::B},  {11, kN, 0.012, 0.5, Form::Stretch, Side::A},
      {4, kN, 0.009, 0.6, Form::Stretch, Side::B},  {10, kN, 0.009, 0.6, Form::Stretch, Side::A},
      {5, kN, 0.007, 0.4, Form::Stretch, Side::B},  {9, kN, 0.007, 0.4, Form::Stretch, Side::A},
      {6, kN, 0.008, 0.8, Form::Stretch, Side::B},  {8, kN, 0.008, 0.8, Form::Stretch, Side::A},
      {7, kN, 0.008, 1.2},
  };
  AddRows(g, f, kRows, 2.6 * v, f.E, tau_a, tau_b);
}

void GroupFaceOval(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  // The Smooth rows revisit points already stretched, with smaller factors and radii, and the chin
  // comes last. Reordering changes the shape, since every call starts from the points the previous
  // one moved.
  static constexpr Row kRows[] = {
      {1, 13, 0.01, 0.5},
      {13, 1, 0.01, 0.5},
      {2, kN, 0.02, 1.0},
      {12, kN, 0.02, 1.0},
      {4, 64, 0.03, 1.1},
      {10, 64, 0.03, 1.1},
      {5, kC7, 0.03, 1.1},
      {9, kC7, 0.03, 1.1},
      {5, kC5, 0.02, 0.6, Form::Smooth},
      {9, kC5, 0.02, 0.6, Form::Smooth},
      {4, 64, 0.006, 0.6, Form::Smooth},
      {10, 64, 0.006, 0.6, Form::Smooth},
      {kM3_4, 64, 0.01, 0.6, Form::Smooth},
      {kM10_11, 64, 0.01, 0.6, Form::Smooth},
      {7, 64, 0.06, 1.35},
  };
  AddRows(g, f, kRows, v, f.S);
}

}  // namespace kelo::face_warp
