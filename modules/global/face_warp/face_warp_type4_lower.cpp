// Type-4 groups 26 to 32: chin, forehead, lip thickness, cheekbones and lower jaw.
#include <algorithm>
#include <cmath>

#include "modules/global/face_warp/face_warp_type4_groups.h"

namespace kelo::face_warp {

using glm::vec2;

// Pulls at P[7] and at a point on each side of it share the signed strength m, which is 0 at v =
// 0.5, so that value moves nothing.
void GroupChin(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g) {
  g.Require(f.chin_ok);
  const vec2* P = f.P;
  // The gain differs by side: v = 1 gives 0.375, v = 0 gives -0.25.
  const float m = static_cast<float>(v > 0.5f ? (v - 0.5) * 0.75 : (v - 0.5) * 0.5);
  const vec2 eyes = Mid(f, 73, 74);
  g.Stretch(P[7], fw.chin_dir, 0.115 * f.S * m, 0.35 * f.S);
  const vec2 c2 = P[7] + 0.15f * (P[4] - P[10]);
  const vec2 c3 = P[7] + 0.15f * (P[10] - P[4]);
  g.Stretch(c2, c2 - eyes, 0.055 * m, 0.35 * f.S);
  g.Stretch(c3, c3 - eyes, 0.055 * m, 0.35 * f.S);
}

void GroupChinV2(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const float chin_len = Len(P[64] - P[7]), lip_to_chin = Len(P[55] - P[7]);
  const float to45 = Len(P[7] - P[45]), to44 = Len(P[7] - P[44]);
  // These four lengths are divisors below; g is told the result before the return, so a refusal
  // reaches it too.
  const bool ok = f.turn_ok && chin_len > 0.f && lip_to_chin > 0.f && to45 > 0.f && to44 > 0.f;
  g.Require(ok);
  if (!ok) return;

  const double sym = f.sym;
  const double gs = std::pow(sym, 0.8);
  float omega_a = 1.f, omega_b = 1.f;
  // On a low f.sym each side fades by its own ratio: rA = 0.2 gives 0.5^6 = 0.0156, and squaring
  // in wa leaves about 0.00024.
  if (f.sym <= 0.4f) {
    omega_a = std::min(std::pow(f.rA / 0.4f, 6.f), 1.f);
    omega_b = std::min(std::pow(f.rB / 0.4f, 6.f), 1.f);
  }
  // Smoothstep over a length ratio of 0.1 to 0.4, held at 0.5 or more: a ratio of 0.25 gives j =
  // 0.5 and hs = 0.5, so the floor decides below that.
  const double j = std::clamp((Len(f.P[kQ] - P[64]) / chin_len - 0.1) / 0.3, 0.0, 1.0);
  const double hs = std::max(0.5, (3.0 - 2.0 * j) * j * j);
  const double m = v > 0.5f ? (v - 0.5) * 1.5 : (v - 0.5) * 3.0;
  const double u = 1.0 + 0.8 * std::max(sym - 0.35, 0.0) / -0.65;
  const double q = std::max(1.0, (Len(P[39] - P[55]) / lip_to_chin) / 1.5);
  // Unit directions, so their strengths are multiplied by len; the P[7] - P[39] pull needs no such
  // factor, as that vector is len long.
  const vec2 dir_a = (P[7] - P[45]) / to45, dir_b = (P[7] - P[44]) / to44;
  const double len = Len(P[7] - P[39]);
  const double reach = std::max(0.75, sym) * q;
  const double wa = double(omega_a) * omega_a, wb = double(omega_b) * omega_b;

  if (v > 0.5f) {
    g.Stretch(P[7], P[7] - P[39], 0.05616 * u * hs * m, lip_to_chin * reach);
    g.Stretch(P[8], dir_a, 0.0432 * wa * len * hs * m * gs, Len(P[8] - P[52]) * reach);
    g.Stretch(P[6], dir_b, 0.0432 * wb * len * hs * m * gs, Len(P[6] - P[46]) * reach);
  } else {
    g.Stretch(P[7], P[7] - P[39], 0.0432 * u * hs * m * gs, 0.8 * lip_to_chin * reach);
    g.Stretch(P[8], dir_a, 0.03 * wa * len * hs * m * gs, 0.8 * Len(P[8] - P[52]) * reach);
    g.Stretch(P[6], dir_b, 0.03 * wb * len * hs * m * gs, 0.8 * Len(P[6] - P[46]) * reach);
    // m is negative in this branch, so the negative factor makes a positive strength: v = 0 gives
    // m = -1.5 and 0.0054 before wb and hs.
    g.Stretch(P[5], P[12] - P[5], -0.0036 * wb * hs * m, 0.72 * Len(P[5] - P[46]) * reach);
    g.Stretch(P[9], P[2] - P[9], -0.0036 * wa * hs * m, 0.72 * Len(P[9] - P[52]) * reach);
  }
}

void GroupForehead(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const vec2 q = f.P[kQ];
  const vec2 f1 = q + 1.65f * (q - P[39]);
  const vec2 f2 = q + 1.3f * (q - P[39]);
  // Positive below 0.5 and negative above it: 0.045 at v = 0, along the vectors to q and the side
  // landmarks, and -0.045 at v = 1, against them.
  const double k = 0.09 * (0.5 - v);
  g.Stretch(f1, q - f1, k, 0.8 * f.S);
  const vec2 a = f2 + 0.8f * (P[73] - P[74]), b = f2 + 0.8f * (P[74] - P[73]);
  g.Stretch(a, P[24] - a, k, 0.5 * f.S);
  g.Stretch(b, P[18] - b, k, 0.5 * f.S);
}

void GroupForeheadV2(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const bool lower = v < 0.5f;
  // The two halves meet at 0, since each strength has the factor 0.5 - v; the centre reaches 0.025
  // at v = 0 and -0.045 at v = 1.
  const double a = lower ? 0.05 : 0.06, b = lower ? 1.0 : 1.5, e = lower ? 0.055 : 0.06;
  const vec2 q = f.P[kQ];
  const vec2 f1 = q + 1.65f * (q - P[39]);
  const vec2 f3 = q + 1.6f * (q - P[39]);
  g.Stretch(f1, q - f1, a * b * (0.5 - v), 0.8 * f.E);
  const vec2 c1 = f3 + 2.8f * (P[43] - P[35]), c2 = f3 + 2.8f * (P[35] - P[43]);
  g.Stretch(c1, P[24] - c1, 0.45 * e * b * (0.5 - v), 0.8 * f.E);
  g.Stretch(c2, P[18] - c2, 0.45 * e * b * (0.5 - v), 0.8 * f.E);
}

void GroupLipThick(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const float nose_to_chin = Len(P[7] - P[39]);
  const bool ok = f.turn_ok && nose_to_chin > 0.f;
  g.Require(ok);
  if (!ok) return;
  const double sym = f.sym;
  // Zero at sym 0 and at sym 1, so the effect lives between them: v = 1 and sym = 0.5 give 0.3 *
  // 0.875 * 0.5 = 0.131.
  const float psi = static_cast<float>(0.6 * (v - 0.5) * (1.0 - std::pow(sym, 3.0))) * f.sym;
  const double j = std::clamp(-2.0 * (Len(P[39] - f.P[kQ]) / nose_to_chin - 2.0), 0.0, 1.0);
  const double hl = (3.0 - 2.0 * j) * j * j;
  const double e = 1.0 + std::max(0.2 * (Len(P[39] - P[10]) / Len(P[39] - P[4]) - 1.0), 0.0);
  const double lip = Len(P[7] - P[55]);
  // Opposite vectors with one sign of psi part the two rows; v below 0.5 turns psi negative and
  // closes them.
  const vec2 down = P[7] - P[39], up = P[39] - P[7];
  struct LipRow {
    int c;
    bool widened;  // scaled by e
  };
  static constexpr LipRow kLower[] = {{55, false}, {53, true}, {57, true}, {54, true}, {56, true}};
  static constexpr LipRow kUpper[] = {{49, false}, {51, true}, {47, true}, {50, true}, {48, true}};
  for (const LipRow& row : kLower) {
    g.Stretch(P[row.c], down, 0.045 * (row.widened ? e : 1.0) * hl * psi, 0.3 * lip);
  }
  for (const LipRow& row : kUpper) {
    g.Stretch(P[row.c], up, 0.045 * (row.widened ? e : 1.0) * hl * psi, 0.4 * lip);
  }
}

// v is used unshifted, so 0 is the neutral value here, not 0.5.
void GroupCheekbones(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  const vec2* P = f.P;
  const vec2 m13_14 = Mid(f, 13, 14), m0_1 = Mid(f, 0, 1), m12_13 = Mid(f, 12, 13), m1_2 = Mid(f, 1, 2);
  const vec2 right = P[74] - P[73], left = P[73] - P[74];
  const vec2 out14 = P[14] + 0.4f * (P[14] - P[13]);
  const vec2 out0 = P[0] + 0.5f * (P[0] - P[1]);
  struct Move {
    vec2 c, t;
    double k, r;
  };
  // Rows pair up across the face, but partners differ in places (0.013 against 0.015, 0.08 against
  // 0.05), so one side cannot be derived from the other.
  const Move moves[] = {
      {m13_14, m0_1, 0.013, 0.3},
      {m0_1, m13_14, 0.015, 0.3},
      {out14, P[42], 0.022, 0.275},
      {m12_13, P[41], 0.037, 0.4},
      {out0, P[36], 0.015, 0.25},
      {m1_2, P[37], 0.035, 0.4},
      {out14 + 0.25f * right, P[14], 0.08, 0.275},
      {m13_14 + 0.3f * right, m12_13, 0.08, 0.32},
      {m12_13 + 0.15f * right, P[52], 0.01, 0.25},
      {out0 + 0.25f * left, P[0], 0.08, 0.275},
      {m0_1 + 0.3f * left, m1_2, 0.05, 0.32},
      {m1_2 + 0.15f * left, P[7], 0.01, 0.25},
  };
  for (const Move& mv : moves) g.Stretch(mv.c, mv.t - mv.c, mv.k * v, mv.r * f.S);
}

void GroupLowerJaw(FaceWarp&, const Type4Frame& f, float v, WarpGroup& g) {
  // Rows come in pairs of equal constants, all with 64 as their second entry; change both of a
  // pair to keep the sides even.
  static constexpr Row kRows[] = {
      {4, 64, 0.0235, 0.35},     {10, 64, 0.0235, 0.35},    {3, 64, 0.015, 0.3},      {11, 64, 0.015, 0.3},
      {kM3_4, 64, 0.02, 0.35},   {kM10_11, 64, 0.02, 0.35}, {kM4_5, 64, 0.0175, 0.3}, {kM9_10, 64, 0.0175, 0.3},
      {5, 64, 0.005, 0.15},      {9, 64, 0.005, 0.15},
  };
  AddRows(g, f, kRows, v, f.S);
}

}  // namespace kelo::face_warp
