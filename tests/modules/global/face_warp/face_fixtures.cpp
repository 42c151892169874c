/*
 * Builds the landmark sets that the warp tests feed in. One hand-placed template in face units is
 * scaled to pixels to give the frontal face, and the other well-formed faces are derived from it
 * by squeezing, turning or mirroring. Two more sets are degenerate on purpose: all points on one
 * pixel, and a level chin axis. The derived faces keep the landmark numbering, so a change to the
 * template reaches every set except the coincident one. The grid helpers at the end create an
 * unwarped grid and compare or check grids.
 */
#include "face_fixtures.h"

#include <algorithm>
#include <cmath>

namespace kelo::test {

namespace {

// The face in its own units: u across (left negative), v down from the eye line.
struct UV {
  double u, v;
};

// Fills all 75 slots. The index is the landmark number, so the order of the points is part of the
// fixture.
std::vector<UV> Template() {
  std::vector<UV> f(75);
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= 14; ++k) {
    const double t = pi * k / 14.0;
    // Half an ellipse from the left side to the right. Point 0 is at (-0.9, -0.1), the chin P7 at
    // (0, 0.9), and point 14 at (0.9, -0.1).
    f[k] = {-0.9 * std::cos(t), -0.1 + std::sin(t)};
  }
  for (int k = 0; k < 6; ++k) {
    // Both brows run from left to right, this one from u = 0.15 to 0.70 and the next from -0.70 to
    // -0.15.
    f[15 + k] = {0.15 + 0.11 * k, -0.33 - 0.02 * std::sin(k * 0.6)};  // brow with 18
    f[21 + k] = {-0.7 + 0.11 * k, -0.33 - 0.02 * std::sin(k * 0.6)};  // brow with 24
  }
  f[27] = {-0.62, 0.0};  // outer corner
  f[28] = {-0.42, -0.08};
  f[29] = {-0.22, 0.01};  // inner corner, beside the bridge P35
  f[30] = {-0.42, 0.07};
  f[31] = {0.62, 0.0};
  f[32] = {0.42, -0.08};
  f[33] = {0.22, 0.01};
  f[34] = {0.42, 0.07};
  const UV nose[9] = {{-0.12, 0.02}, {-0.2, 0.42}, {-0.13, 0.38}, {-0.06, 0.44}, {0.0, 0.40},
                      {0.06, 0.44},  {0.13, 0.38}, {0.2, 0.42},   {0.12, 0.02}};
  for (int k = 0; k < 9; ++k) f[35 + k] = nose[k];
  f[44] = {-0.36, 0.6};
  f[45] = {0.36, 0.6};
  f[46] = {-0.3, 0.62};
  const UV upper[5] = {{-0.2, 0.57}, {-0.1, 0.55}, {0.0, 0.56}, {0.1, 0.55}, {0.2, 0.57}};
  for (int k = 0; k < 5; ++k) f[47 + k] = upper[k];
  f[52] = {0.3, 0.62};
  // Listed from right to left, so that points 46 to 57 go once around the mouth: left corner,
  // upper edge, right corner, lower edge.
  const UV lower[5] = {{0.2, 0.68}, {0.1, 0.70}, {0.0, 0.71}, {-0.1, 0.70}, {-0.2, 0.68}};
  for (int k = 0; k < 5; ++k) f[53 + k] = lower[k];
  const UV inner[6] = {{-0.15, 0.62}, {0.0, 0.60}, {0.15, 0.62}, {0.1, 0.63}, {0.0, 0.645}, {-0.1, 0.63}};
  for (int k = 0; k < 6; ++k) f[58 + k] = inner[k];
  f[64] = {0.0, 0.3};
  for (int k = 65; k <= 72; ++k) f[k] = {0.05 * (k - 68), -0.2};
  f[73] = {-0.42, 0.0};
  f[74] = {0.42, 0.0};
  return f;
}

// Placed so that no band or box edge of the fixtures falls exactly on a grid row.
constexpr double kCx = 640.0, kCy = 303.0, kScale = 250.0;

// Writes x and y alternately, so landmark k is at 2k and 2k + 1. P7 at (0, 0.9) becomes (640, 303
// + 225) = (640, 528).
std::vector<float> ToPixels(const std::vector<UV>& f) {
  std::vector<float> out;
  for (const UV& p : f) {
    out.push_back(static_cast<float>(kCx + kScale * p.u));
    out.push_back(static_cast<float>(kCy + kScale * p.v));
  }
  return out;
}

}  // namespace

std::vector<float> FrontalFace() { return ToPixels(Template()); }

std::vector<float> TurnedFace() {
  std::vector<UV> f = Template();
  for (UV& p : f) {
    // The squeeze must come before the shift, while the sign of u still tells the halves apart.
    // The jaw end at -0.9 goes to -0.495 + 0.08 = -0.415, and the one at 0.9 goes to 0.98.
    if (p.u < 0) p.u *= 0.55;
    p.u += 0.08;
  }
  return ToPixels(f);
}

std::vector<float> RotatedFace() {
  std::vector<float> f = FrontalFace();
  const double cx = kCx, cy = kCy + 0.3 * kScale;
  for (size_t k = 0; k < f.size(); k += 2) {
    // Both differences are taken before either coordinate is overwritten. About the centre (640,
    // 378), the chin (640, 528) has dy = 150 and lands on (490, 378).
    const double dx = f[k] - cx, dy = f[k + 1] - cy;
    f[k] = static_cast<float>(cx - dy);
    f[k + 1] = static_cast<float>(cy + dx);
  }
  return f;
}

std::vector<float> TiltedFace() {
  std::vector<float> f = FrontalFace();
  const double cx = kCx, cy = kCy + 0.3 * kScale, a = 20.0 * std::acos(-1.0) / 180.0;
  for (size_t k = 0; k < f.size(); k += 2) {
    const double dx = f[k] - cx, dy = f[k + 1] - cy;
    f[k] = static_cast<float>(cx + dx * std::cos(a) - dy * std::sin(a));
    f[k + 1] = static_cast<float>(cy + dx * std::sin(a) + dy * std::cos(a));
  }
  return f;
}

std::vector<float> MirroredFace() {
  std::vector<float> f = TurnedFace();
  // Only x changes, so landmarks numbered for the left half now lie on the right.
  for (size_t k = 0; k < f.size(); k += 2) f[k] = static_cast<float>(kImageW) - f[k];
  return f;
}

std::vector<float> CoincidentFace() {
  std::vector<float> f(150);
  for (size_t k = 0; k < f.size(); k += 2) {
    f[k] = 640.f;
    f[k + 1] = 360.f;
  }
  return f;
}

std::vector<float> HorizontalChinAxisFace() {
  std::vector<float> f = FrontalFace();
  // In the frontal face P64 is straight above P7. Here it moves to the same height, 60 pixels to
  // the right, which makes the line between them horizontal.
  f[2 * 64] = f[2 * 7] + 60.f;
  f[2 * 64 + 1] = f[2 * 7 + 1];
  return f;
}

std::vector<NamedFace> WellFormedFaces() {
  return {{"frontal", FrontalFace()}, {"turned", TurnedFace()}, {"tilted", TiltedFace()},
          {"rotated", RotatedFace()}, {"mirrored", MirroredFace()}};
}

// The first index runs along x and the second along y, with n + 1 points per side, so point (i, j)
// is at i * (n + 1) + j. n must not be zero.
std::vector<glm::vec2> IdentityGrid(int n) {
  std::vector<glm::vec2> g(static_cast<size_t>(n + 1) * (n + 1));
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) g[i * (n + 1) + j] = glm::vec2(float(i) / float(n), float(j) / float(n));
  }
  return g;
}

double MaxDiff(const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b) {
  double m = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
    m = std::max({m, std::fabs(double(a[k].x) - b[k].x), std::fabs(double(a[k].y) - b[k].y)});
  }
  // Grids of different sizes give infinity, so a check for a small difference fails instead of
  // passing on the common part.
  return a.size() == b.size() ? m : INFINITY;
}

bool AllFinite(const std::vector<glm::vec2>& grid) {
  return std::all_of(grid.begin(), grid.end(),
                     [](const glm::vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace kelo::test
