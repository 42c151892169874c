// Warp programme 4: thirty-two strength groups of grid forms, each run only when its strength
// is away from neutral.
#include <algorithm>
#include <cmath>

#include "modules/global/face_warp/face_warp_checks.h"
#include "modules/global/face_warp/face_warp_timer.h"
#include "modules/global/face_warp/face_warp_type4_groups.h"
#include "utils/log.h"

namespace kelo {

using glm::vec2;
using namespace face_warp;

namespace {

// Reshapes a warp grid from 75 face landmarks and the strength members of FaceWarp. The entry
// point checks its input, derives a frame of extra points, lengths and turn ratios, and walks a
// table that pairs a strength with a guard and a builder. A builder does not touch the grid: it
// queues calls in a fresh WarpGroup, which then runs over the grid as a unit or is skipped. Groups
// therefore act in table order on the grid their predecessors left.
enum class Guard { Unit, Centred, Positive };

// The strength is a pointer to a FaceWarp member, so one loop can read every strength from the
// object it runs on.
struct GroupEntry {
  float FaceWarp::*strength;
  Guard guard;
  GroupBuilder build;
};

// The order is part of the result, since a later group works on points already moved by earlier
// ones. The index plus one is the group number in the log.
constexpr GroupEntry kGroups[] = {
    {&FaceWarp::g_intensity_eye, Guard::Unit, GroupEye},
    {&FaceWarp::g_intensity_eye_v2, Guard::Unit, GroupEyeV2},
    {&FaceWarp::g_intensity_eye_circle, Guard::Unit, GroupEyeCircle},
    {&FaceWarp::g_intensity_nose, Guard::Unit, GroupNose},
    {&FaceWarp::g_intensity_nose_v2, Guard::Unit, GroupNoseV2},
    {&FaceWarp::g_intensity_mouth, Guard::Centred, GroupMouth},
    {&FaceWarp::g_intensity_mouth_v2, Guard::Centred, GroupMouthV2},
    {&FaceWarp::g_intensity_eye_height, Guard::Centred, GroupEyeHeight},
    {&FaceWarp::g_intensity_philtrum, Guard::Centred, GroupPhiltrum},
    {&FaceWarp::g_intensity_long_nose, Guard::Centred, GroupLongNose},
    {&FaceWarp::g_intensity_eye_space, Guard::Centred, GroupEyeSpace},
    {&FaceWarp::g_intensity_smile, Guard::Unit, GroupSmile},
    {&FaceWarp::g_intensity_eye_rotate, Guard::Centred, GroupEyeRotate},
    {&FaceWarp::g_intensity_canthus, Guard::Unit, GroupCanthus},
    {&FaceWarp::g_intensity_face, Guard::Positive, GroupFace},
    {&FaceWarp::g_intensity_face_v2, Guard::Positive, GroupFaceV2},
    {&FaceWarp::g_intensity_face_v, Guard::Positive, GroupFaceV},
    {&FaceWarp::g_intensity_face_long, Guard::Positive, GroupFaceLong},
    {&FaceWarp::g_intensity_face_circle, Guard::Positive, GroupFaceCircle},
    {&FaceWarp::g_intensity_face_narrow, Guard::Positive, GroupFaceNarrow},
    {&FaceWarp::g_intensity_face_narrow_v2, Guard::Positive, GroupFaceNarrowV2},
    {&FaceWarp::g_intensity_face_small, Guard::Positive, GroupFaceSmall},
    {&FaceWarp::g_intensity_face_short, Guard::Positive, GroupFaceShort},
    {&FaceWarp::g_intensity_face_small_v2, Guard::Positive, GroupFaceSmallV2},
    {&FaceWarp::g_intensity_face_oval, Guard::Positive, GroupFaceOval},
    {&FaceWarp::g_intensity_chin, Guard::Centred, GroupChin},
    {&FaceWarp::g_intensity_chin_v2, Guard::Centred, GroupChinV2},
    {&FaceWarp::g_intensity_forehead, Guard::Centred, GroupForehead},
    {&FaceWarp::g_intensity_forehead_v2, Guard::Centred, GroupForeheadV2},
    {&FaceWarp::g_intensity_lip_thick, Guard::Centred, GroupLipThick},
    {&FaceWarp::g_intensity_cheekbones, Guard::Unit, GroupCheekbones},
    {&FaceWarp::g_intensity_lower_jaw, Guard::Unit, GroupLowerJaw},
};

bool Passes(Guard guard, float v) {
  const double d = v;
  switch (guard) {
    case Guard::Unit: return d > 0.001 && d < 1.01;
    case Guard::Centred: return std::fabs(d - 0.5) > 0.001 && d > -0.001 && d < 1.001;
    case Guard::Positive: return v > 0.f;
  }
  return false;
}

// Needs 75 landmark pairs and a non-zero h, both checked by the caller. x and y are both divided
// by the height, which keeps distances and angles true on images that are not square.
void BuildFrame(std::span<const float> lm, float h, float s, Type4Frame& f) {
  for (int k = 0; k < kFaceWarpLandmarksType4; ++k) f.P[k] = vec2(lm[2 * k] / h, lm[2 * k + 1] / h);
  const vec2* P = f.P;
  f.S = s;
  f.P[kN] = Mid(f, 36, 42);
  f.P[kQ] = Mid(f, 35, 43);
  f.P[kC7] = P[64] + 0.7f * (P[7] - P[64]);
  f.P[kC5] = P[64] + 0.5f * (P[7] - P[64]);
  f.P[kM3_4] = Mid(f, 3, 4);
  f.P[kM10_11] = Mid(f, 10, 11);
  f.P[kM4_5] = Mid(f, 4, 5);
  f.P[kM9_10] = Mid(f, 9, 10);
  f.P[kM35_36] = Mid(f, 35, 36);
  f.P[kM42_43] = Mid(f, 42, 43);
  f.P[kP1q] = 0.75f * P[1] + 0.25f * P[0];
  f.P[kP13q] = 0.75f * P[13] + 0.25f * P[14];
  const vec2 m0_14 = Mid(f, 0, 14);
  // Continues the line from P39 through the midpoint of P0 and P14 by another 30 % of its length;
  // T1 and T2 then lie on opposite sides of that point.
  const vec2 forehead = m0_14 + 0.3f * (m0_14 - P[39]);
  f.P[kT1] = forehead + 1.2f * (P[73] - P[74]);
  f.P[kT2] = forehead + 1.2f * (P[74] - P[73]);
  // Reads kQ, so it has to follow the derived points above.
  f.E = 1.5f * Len(f.P[kQ] - P[39]);
  f.E1 = Mid(f, 27, 29);
  f.E2 = Mid(f, 31, 33);
  // Compares the two half-faces as a measure of head turn. With to4 = 0.4 and to10 = 0.5, rA is
  // capped at 1, rB is 0.8 and sym is 0.8; equal sides give 1 for all three.
  const float to4 = Len(P[39] - P[4]), to10 = Len(P[39] - P[10]);
  f.turn_ok = to4 > 0.f && to10 > 0.f;
  if (f.turn_ok) {
    f.rA = std::min(1.f, to10 / to4);
    f.rB = std::min(1.f, to4 / to10);
    f.sym = std::min(f.rA, f.rB);
  } else {
    // NaN marks the ratios as unusable. Builders that use them must test turn_ok first, because a
    // later std::min or std::max can hide a NaN.
    f.rA = f.rB = f.sym = std::nanf("");
  }
  f.chin_ok = Len(P[7] - P[64]) > 0.f;
}

}  // namespace

bool FaceWarp::ProcessFaceWarp_Type4_optimized(WarpGrid& grid, int n, std::span<const float> landmarks) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "FaceWarp::ProcessFaceWarp begin");
  ProfileTimer timer("timer_cpu_facewarp_type4");
  const float h = image_size.y, w = image_size.x;
  // All checks come before any member is written, so a refused call leaves chin_dir and dims as
  // they were. The quotient w / h is tested separately because two finite values can still
  // overflow when divided.
  if (!UsableGrid(grid, n) || landmarks.size() < 2 * static_cast<size_t>(kFaceWarpLandmarksType4) ||
      !std::isfinite(h) || !std::isfinite(w) || h == 0.f || w == 0.f || !PositiveRadius(standardLength) ||
      !AllFinite(w / h)) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "face warp: refused grid of {} points (n {}), {} landmark floats, image {}x{}, "
          "standard length {}", grid.size(), n, landmarks.size(), w, h, standardLength);
    KLOGD(LOG_MODULE_KELO_BEAUTY, "FaceWarp::ProcessFaceWarp end");
    return false;
  }

  Type4Frame frame;
  BuildFrame(landmarks, h, standardLength, frame);
  const vec2 to_chin = frame.P[7] - frame.P[64];
  // The zero vector stands in when P7 and P64 coincide, where normalising would be 0/0.
  chin_dir = frame.chin_ok ? to_chin / Len(to_chin) : vec2(0.f);
  // Set before the loop because builders and Run receive this object. The pair is the image size
  // in units of its height: 1920x1080 gives about (1.778, 1).
  dims = vec2(w / h, 1.f);

  for (size_t i = 0; i < std::size(kGroups); ++i) {
    const GroupEntry& entry = kGroups[i];
    const float v = this->*entry.strength;
    if (!Passes(entry.guard, v)) continue;
    WarpGroup group;
    entry.build(*this, frame, v, group);
    // A skipped group costs only its own effect: the loop goes on and the function still returns
    // true.
    if (!group.Run(*this, grid, n)) {
      KLOGD(LOG_MODULE_KELO_BEAUTY, "face warp group {} skipped: degenerate landmarks", i + 1);
    }
  }

  KLOGD(LOG_MODULE_KELO_BEAUTY, "FaceWarp::ProcessFaceWarp end");
  return true;
}

namespace face_warp {

// Both eyes use the half-axes measured on P27 to P30, so they are enlarged over ovals of equal
// size, each about its own centre and axis.
void GroupEye(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const double ra = 0.8 * Len(P[27] - P[29]), rb = 0.5 * Len(P[30] - P[28]);
  g.EnlargeOval(ra, rb, f.E1, 0.35 * f.S, 0.195 * v, fw.get_coff_from_two_point(P[29], P[27]), 2.6f);
  g.EnlargeOval(ra, rb, f.E2, 0.35 * f.S, 0.195 * v, fw.get_coff_from_two_point(P[31], P[33]), 2.6f);
}

// Unlike GroupEye, measures each eye separately and sets the centre slightly off the middle,
// towards P29 and P31.
void GroupEyeV2(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  g.EnlargeOval(1.6 * Len(P[27] - P[29]), Len(P[30] - P[28]), 0.45f * P[27] + 0.55f * P[29], 0.35 * f.S, 0.135 * v,
                fw.get_coff_from_two_point(P[29], P[27]), 2.f);
  g.EnlargeOval(1.6 * Len(P[33] - P[31]), Len(P[34] - P[32]), 0.55f * P[33] + 0.45f * P[31], 0.35 * f.S, 0.135 * v,
                fw.get_coff_from_two_point(P[31], P[33]), 2.f);
}

void GroupEyeCircle(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  g.Enlarge(f.P[73], 0.3 * f.S, 0.1625 * v);
  g.Enlarge(f.P[74], 0.3 * f.S, 0.1625 * v);
}

// The rows come in opposite pairs, so the two sides of the nose move towards each other.
void GroupNose(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  static constexpr Row kRows[] = {
      {37, 41, 0.08, 0.28},
      {41, 37, 0.08, 0.28},
      {kM42_43, kM35_36, 0.08, 0.12},
      {kM35_36, kM42_43, 0.08, 0.12},
  };
  AddRows(g, f, kRows, v, f.S);
}

void GroupNoseV2(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const float side4 = Len(P[4] - P[37]), side10 = Len(P[10] - P[41]);
  // A failed requirement does not stop the code below. The float divisions may then give infinity
  // or NaN, but the group is already marked and will be skipped.
  g.Require(side4 > 0.f && side10 > 0.f);
  const vec2 a = 0.7f * P[41] + 0.3f * P[42], b = 0.7f * P[37] + 0.3f * P[36];
  // The side with the longer distance to the contour is weakened: side4 = 0.10 and side10 = 0.08
  // scale this call by 0.8 and leave the next at 1.
  g.Stretch(a, b - a, 0.088 * v * std::min(1.f, side10 / side4), 0.44 * f.S);
  g.Stretch(b, a - b, 0.088 * v * std::min(1.f, side4 / side10), 0.44 * f.S);
}

namespace {
struct MouthAxes {
  vec2 centre, centre_v2;
  glm::vec3 line;
  float width, height;
};

// Width and height are full extents; the callers turn them into half-axes with their own factors.
MouthAxes Mouth(const FaceWarp& fw, const Type4Frame& f) {
  const vec2* P = f.P;
  const vec2 upper = Mid(f, 50, 54), lower = Mid(f, 48, 56);
  return {0.5f * (upper + lower), 0.55f * Mid(f, 54, 56) + 0.45f * Mid(f, 48, 50),
          fw.get_coff_from_two_point(upper, lower), Len(P[52] - P[46]), Len(P[54] - P[50])};
}
}  // namespace

// Both calls are queued, but at most one has a non-zero factor. A strength of 0.7 narrows by
// 0.222·0.2 = 0.0444, and 0.2 enlarges by 0.172·0.3 = 0.0516.
void GroupMouth(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const MouthAxes m = Mouth(fw, f);
  g.NarrowOval(0.5 * m.width, 0.5 * m.height, m.centre, 0.53 * f.S, 0.222 * std::max(v - 0.5, 0.0), m.line, 1.65f);
  g.EnlargeOval(0.5 * m.width, 0.5 * m.height, m.centre, 0.53 * f.S, 0.172 * std::max(0.5 - v, 0.0), m.line, 1.65f);
}

void GroupMouthV2(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const MouthAxes m = Mouth(fw, f);
  g.NarrowOval(1.25 * m.width, 0.5 * m.height, m.centre_v2, 1.272 * f.S, 0.172 * std::max(v - 0.5, 0.0), m.line,
               1.2f);
  g.EnlargeOval(1.2 * m.width, 0.5 * m.height, m.centre_v2, 1.272 * f.S, 0.172 * std::max(0.5 - v, 0.0), m.line,
                1.2f);
}

void GroupEyeHeight(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  g.Require(f.turn_ok);
  // Returns at once because the ratios below divide by the distances that turn_ok vouches for.
  if (!f.turn_ok) return;
  const vec2* P = f.P;
  const double sym = f.sym;
  // Scales the strength by head turn: sym = 0.5 gives about 0.51. Near 0.95 the cubic dips just
  // under zero, and the lower clamp keeps k from changing sign there.
  const double factor =
      std::clamp(2.9678 * std::pow(sym, 3.0) - 4.5184 * sym * sym + 0.5742 * sym + 0.9806, 0.0, 1.0);
  const double k = 0.8 * (v - 0.5) * static_cast<float>(factor);
  const float to4 = Len(P[39] - P[4]), to10 = Len(P[39] - P[10]);
  struct Eye {
    int corner, far_corner, lid_a, lid_b, centre;
    float rho;
    glm::vec3 line;
  };
  const Eye eyes[2] = {{31, 33, 32, 34, 74, to10 / to4, fw.get_coff_from_two_point(P[31], P[33])},
                       {27, 29, 28, 30, 73, to4 / to10, fw.get_coff_from_two_point(P[29], P[27])}};
  for (const Eye& e : eyes) {
    // Positive for at most one eye, as the two ratios are reciprocal. With rho = 1.2, lambda is
    // 0.03, beta 1.02 and gamma 1.04: that eye's oval grows and its centre slides 3 % towards the
    // corner.
    const double over = e.rho - 1.0;
    const float lambda = static_cast<float>(std::max(0.15 * over, 0.0));
    const double beta = 1.0 + std::max(0.1 * over, 0.0), gamma = 1.0 + std::max(0.2 * over, 0.0);
    const float width = Len(P[e.far_corner] - P[e.corner]);
    const float lid = Len(P[e.lid_b] - P[e.lid_a]);
    // The 0.34·width floor keeps the oval open when the lids nearly meet.
    g.StretchOval(0.85 * width, beta * std::max(0.34 * width, 0.6 * lid), lambda * P[e.corner] + (1.f - lambda) * P[e.centre],
                  0.68 * gamma * width, k, e.line, 1.65f, P[7] - P[39]);
  }
}

// The factor is signed, from -1 to 1 across the strength range, so the two halves of the range
// move the content in opposite directions along the line to the nose.
void GroupPhiltrum(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const vec2 c = Mid(f, 59, 62);
  g.StretchOval(0.5 * Len(P[52] - P[46]), 0.65 * Len(P[54] - P[50]), c, 1.5 * f.S, 2.0 * (v - 0.5),
                fw.get_coff_from_two_point(P[61], P[63]), 1.65f, Mid(f, 37, 41) - c);
}

void GroupLongNose(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  // The weights add up to 1 (2·0.275 + 2·0.225), making this a true weighted mean of the four
  // points.
  const vec2 base = 0.275f * (P[41] + P[37]) + 0.225f * (P[36] + P[42]);
  const vec2 brow = Mid(f, 18, 24);
  g.Circle(fw.get_coff_from_two_point(base, brow), 1.2 * Len(P[39] - base),
           1.1 * std::min(Len(P[41] - base), Len(P[37] - base)), base, brow, 0.08 * (v - 0.5), 1.35f);
}

namespace {
// Distance of a lid point from the axis through the eye centre and Q.
float LidHeight(const FaceWarp& fw, vec2 lid, glm::vec3 axis) { return Len(lid - fw.pedal_from_point(lid, axis)); }
}  // namespace

void GroupEyeSpace(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const vec2 q = f.P[kQ];
  const glm::vec3 l2 = fw.get_coff_from_two_point(f.E2, q), l1 = fw.get_coff_from_two_point(f.E1, q);
  const float d2 = LidHeight(fw, P[32], l2), d1 = LidHeight(fw, P[28], l1);
  // The floor of 0.005 image heights keeps the second radius above zero when the lid point lies on
  // the axis, as with a closed eye.
  g.Circle(l2, 1.15 * Len(f.E2 - P[31]), 1.55 * std::max(d2, 0.005f), f.E2, q, 0.07 * (v - 0.5), 1.3f);
  g.Circle(l1, 1.15 * Len(f.E1 - P[29]), 1.55 * std::max(d1, 0.005f), f.E1, q, 0.07 * (v - 0.5), 1.3f);
}

// The displacement points away from P7, so at full strength each mouth point moves 4 % of its
// distance from the chin tip further out.
void GroupSmile(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  g.Stretch(P[52], P[52] - P[7], 0.04 * v, 0.4 * f.S);
  g.Stretch(P[46], P[46] - P[7], 0.04 * v, 0.4 * f.S);
}

void GroupEyeRotate(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const vec2 q = f.P[kQ];
  const glm::vec3 l2 = fw.get_coff_from_two_point(f.E2, q), l1 = fw.get_coff_from_two_point(f.E1, q);
  const float d2 = LidHeight(fw, P[32], l2), d1 = LidHeight(fw, P[28], l1);
  // The angles have opposite signs so that the eyes turn as mirror images, by 0.08 at either end
  // of the range. E1 is the midpoint of P27 and P29, so measuring to either one gives the same
  // radius.
  g.Rotate(f.E2, l2, 1.6 * Len(f.E2 - P[31]), 1.4 * std::max(d2, 0.005f), 0.16 * (v - 0.5));
  g.Rotate(f.E1, l1, 1.6 * Len(f.E1 - P[27]), 1.4 * std::max(d1, 0.005f), -0.16 * (v - 0.5));
}

void GroupCanthus(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  // The displacement runs from the eye point to a blend of two other landmarks, and full strength
  // covers 7 % of it.
  g.Stretch(P[29], 0.9f * P[35] + 0.1f * P[24] - P[29], 0.07 * v, 0.2 * f.S);
  g.Stretch(P[33], 0.9f * P[43] + 0.1f * P[18] - P[33], 0.07 * v, 0.2 * f.S);
}

}  // namespace face_warp
}  // namespace kelo
