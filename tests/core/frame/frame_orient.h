// The eight transforms written out from their definitions, for tests to check pixels and
// matrices against.
#pragma once

namespace kelo::test {

// ---- orientation, written out from the transform definitions ---------------------------

// st' - 0.5 = Rot(theta) * diag(flip_x ? -1 : 1, -1) * (st - 0.5), theta = -2a for the state's
// half angle a (0, 3pi/4, pi/2, pi/4 for rotation modes 0..3).
struct Orient {
  bool on = false;
  int m[4] = {1, 0, 0, 1};  // row-major 2x2
};

inline Orient OrientOf(int flip_x, int rotation) {
  static constexpr int kCosSin[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const int c = kCosSin[rotation][0], s = kCosSin[rotation][1];
  const int sx = flip_x ? -1 : 1, sy = -1;
  return Orient{true, {c * sx, -s * sy, s * sx, c * sy}};
}

// The flip_x and rotation mode each state operation stores.
inline Orient InputOrient(int t) {
  static constexpr int kRows[8][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 0}, {1, 3}, {1, 1}};
  return OrientOf(kRows[t][0], kRows[t][1]);
}
inline Orient OutputOrient(int t) {
  static constexpr int kRows[8][2] = {{1, 2}, {1, 1}, {1, 0}, {1, 3}, {0, 0}, {0, 2}, {0, 3}, {0, 1}};
  return OrientOf(kRows[t][0], kRows[t][1]);
}
inline bool OddTurn(int t, bool output) {
  static constexpr int kIn[8] = {0, 1, 2, 3, 2, 0, 3, 1}, kOut[8] = {2, 1, 0, 3, 0, 2, 3, 1};
  return (output ? kOut[t] : kIn[t]) % 2 == 1;
}
inline Orient VerticalFlip() { return Orient{true, {1, 0, 0, -1}}; }

}  // namespace kelo::test
