/*
 * Moves single points with free functions and whole grids with the GridForms methods, which pick a
 * box of grid points and run a point function or a formula of their own over it. Grid points are
 * stored in 0..1 and scaled by dims for the arithmetic, so centres, targets and radii must be
 * given in the scaled space. Each grid call changes the grid in place and the next one starts from
 * the moved points, so the order of calls affects the result.
 */
#include "warp_reference.h"

#include <algorithm>
#include <cmath>

namespace kelo::test::ref {

namespace {

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

struct OvalDist {
  double e, dc;
};

// Measures p against an ellipse with half-axis ra along l and rb across it; c should lie on l,
// since dc is taken from c to the foot of p. With ra = 4, rb = 2, c at the origin and l the x
// axis, (4, 0) and (0, 2) both give e = 1 and (4, 2) gives 1.41.
OvalDist Oval(D2 p, D2 c, D3 l, double ra, double rb) {
  const D2 f = Foot(p, l);
  const double dp = Len(p - f), dc = Len(c - f);
  return {std::sqrt((dc / ra) * (dc / ra) + (dp / rb) * (dp / rb)), dc};
}

// Full weight inside the oval, then a straight fall to 0 at e = m: with m = 1.5, e = 1.25 gives
// 0.5. For m = 1 the dividing branch is never reached.
double Falloff(double e, double m) { return e <= 1 ? 1 : e <= m ? 1 - (e - 1) / (m - 1) : 0; }

// Gives 1 - k at the centre, so k = 0.3 yields 0.7 there. Past dc = ra or q = 1 a factor turns
// negative and the result can leave 0..1, which is why both callers clamp it.
double OvalScale(D2 p, double ra, double rb, D2 c, double r, double k, D3 l, double m) {
  const OvalDist o = Oval(p, c, l, ra, rb);
  const double q = Len(c - p) / r;
  return 1 - (1 - q * q) * (1 - o.dc / ra) * Falloff(o.e, m) * k;
}

struct Box {
  int i0, i1, j0, j1;
};

// Bounds are inclusive and rounded outwards: c.x = 0.5, h = 0.1, n = 64 and dims.x = 1 give
// columns 25 to 39. A square wholly off the grid leaves a lower bound above its upper one, so
// Apply visits nothing.
Box Square(D2 c, double h, int n, D2 dims) {
  return {std::max(int(std::floor((c.x - h) * n / dims.x)), 0), std::min(int(std::ceil((c.x + h) * n / dims.x)), n),
          std::max(int(std::floor((c.y - h) * n / dims.y)), 0), std::min(int(std::ceil((c.y + h) * n / dims.y)), n)};
}

Box Rect(D2 c, D3 l, double across, double along, int n, D2 dims) {
  // u is the normal of l and v its direction, so l must come from two distinct points; otherwise
  // its length is 0.
  const D2 u = D2(l.x, l.y) / Len(D2(l.x, l.y));
  const D2 v(-u.y, u.x);
  Box b{n, 0, n, 0};
  for (int sa : {-1, 1}) {
    for (int sb : {-1, 1}) {
      const D2 k = c + double(sa) * across * u + double(sb) * along * v;
      b.i0 = std::min(b.i0, std::clamp(int(std::floor(k.x * n / dims.x)), 0, n));
      b.i1 = std::max(b.i1, std::clamp(int(std::ceil(k.x * n / dims.x)), 0, n));
      b.j0 = std::min(b.j0, std::clamp(int(std::floor(k.y * n / dims.y)), 0, n));
      b.j1 = std::max(b.j1, std::clamp(int(std::ceil(k.y * n / dims.y)), 0, n));
    }
  }
  return b;
}

// The kernel also gets i and j, because p may already have been moved by an earlier call and
// Stretch3 needs the point's original place.
template <typename K>
void Apply(Grid& g, int n, D2 dims, const Box& b, K kernel) {
  for (int i = b.i0; i <= b.i1; ++i) {
    for (int j = b.j0; j <= b.j1; ++j) {
      D2& p = g[i * (n + 1) + j];
      const D2 q = kernel(p * dims, i, j) / dims;
      p = D2(Clamp01(q.x), Clamp01(q.y));
    }
  }
}

}  // namespace

double Len(D2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Coefficients of a*x + b*y + c = 0. The points (0, 1) and (2, 1) give (0, -2, 2), which is y = 1,
// and Foot then takes (5, 4) to (5, 1).
D3 Line(D2 p1, D2 p2) { return D3(p2.y - p1.y, p1.x - p2.x, p2.x * p1.y - p1.x * p2.y); }

D2 Foot(D2 p, D3 l) {
  const double a = l.x, b = l.y, c = l.z, d = a * a + b * b;
  return D2((b * b * p.x - a * b * p.y - a * c) / d, (a * a * p.y - a * b * p.x - b * c) / d);
}

// Moves p away from t, by the whole of t - c at the centre and by nothing at d = r, so there is no
// jump at the rim. Halfway out the shift is half of t - c.
D2 Stretch(D2 p, D2 c, D2 t, double r) {
  const double d = Len(p - c);
  if (d > r) return p;
  return p - Clamp01(1 - d / r) * (t - c);
}

D2 Enlarge(D2 p, D2 c, double r, double k) {
  const double d = Len(p - c);
  if (d > r) return p;
  const double q = d / r;
  return c + Clamp01(1 - (1 - q * q) * k) * (p - c);
}

D2 EnlargeOval(D2 p, double ra, double rb, D2 c, double r, double k, D3 l, double m) {
  return c + Clamp01(OvalScale(p, ra, rb, c, r, k, l, m)) * (p - c);
}

// Divides where EnlargeOval multiplies, so points move outwards: a scale of 0.8 stretches the
// offset 1.25 times. The lower clamp keeps the divisor above 0.
D2 NarrowOval(D2 p, double ra, double rb, D2 c, double r, double k, D3 l, double m) {
  return c + (p - c) / std::clamp(OvalScale(p, ra, rb, c, r, k, l, m), 0.0001, 1.0);
}

D2 StretchOval(D2 p, double ra, double rb, D2 c, double k, D3 l, double m, D2 v) {
  return p + 0.05 * Falloff(Oval(p, c, l, ra, rb).e, m) * k * v;
}

D2 StretchCircle(D2 p, D3 l, double ra, double rb, D2 c, D2 t, double k, double m) {
  return p - k * Falloff(Oval(p, c, l, ra, rb).e, m) * (t - c);
}

D2 RotateBox(D2 p, D2 c, D3 l, double ra, double rb, double alpha) {
  const double pi = std::acos(-1.0);
  const double e = Oval(p, c, l, ra, rb).e;
  const double w = e <= 1 ? 1 : e <= 1.5 ? 1 + std::sin(-pi * (e - 1)) : 0;
  const double phi = -w * (pi / 6) * alpha;
  const D2 d = p - c;
  return c + D2(d.x * std::cos(phi) - d.y * std::sin(phi), d.x * std::sin(phi) + d.y * std::cos(phi));
}

void GridForms::Stretch(Grid& g, D2 c, D2 t, double r) const {
  // ref:: is required: inside the method the plain name finds the member and hides the free
  // function.
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int, int) { return ref::Stretch(q, c, t, r); });
}

void GridForms::Enlarge(Grid& g, D2 c, double r, double k) const {
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int, int) { return ref::Enlarge(q, c, r, k); });
}

void GridForms::Smooth(Grid& g, D2 c, D2 t, double k, double r) const {
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int, int) {
    const double d = Len(q - c);
    return d > r ? q : q - Clamp01(1 - d / r) * k * (t - q);
  });
}

void GridForms::Stretch3(Grid& g, D2 c, D2 t, double r, double b1, double b2, double slope, double wb,
                         D2 point) const {
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int i, int j) {
    const double x = dims.x * i / n, y = dims.y * j / n;
    const double lo = std::min(slope * x + b1, slope * x + b2), hi = std::max(slope * x + b1, slope * x + b2);
    if (y >= lo && y <= hi) return ref::Stretch(q, c, t, r);
    // Distance from the line through `point` perpendicular to the band, in the form that
    // also holds for a horizontal band.
    const double across = std::fabs((x - point.x) + slope * (y - point.y)) / std::sqrt(slope * slope + 1);
    // g1 and g2 are smoothsteps. g2 falls from 1 at the band's edge to 0 at distance wb, while 1 +
    // g1 raises the shift up to twofold at distance r across.
    const double u = Clamp01(across / r);
    const double g1 = u * u * (3 - 2 * u);
    const double dmin = std::min(std::fabs(y - slope * x - b1), std::fabs(y - slope * x - b2)) /
                        std::sqrt(slope * slope + 1);
    const double v = Clamp01(1 - dmin / wb);
    const double g2 = v * v * (3 - 2 * v);
    return q + (ref::Stretch(q, c, t, 0.5 * r) - q) * g2 * (1 + g1);
  });
}

void GridForms::EnlargeOval(Grid& g, double ra, double rb, D2 c, double r, double k, D3 l, double m) const {
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int, int) { return ref::EnlargeOval(q, ra, rb, c, r, k, l, m); });
}

void GridForms::NarrowOval(Grid& g, double ra, double rb, D2 c, double r, double k, D3 l, double m) const {
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int, int) { return ref::NarrowOval(q, ra, rb, c, r, k, l, m); });
}

void GridForms::StretchOval(Grid& g, double ra, double rb, D2 c, double r, double k, D3 l, double m, D2 v) const {
  Apply(g, n, dims, Square(c, r, n, dims), [&](D2 q, int, int) { return ref::StretchOval(q, ra, rb, c, k, l, m, v); });
}

void GridForms::Circle(Grid& g, D3 l, double ra, double rb, D2 c, D2 t, double k, double m) const {
  Apply(g, n, dims, Rect(c, l, m * rb, m * ra, n, dims),
        [&](D2 q, int, int) { return ref::StretchCircle(q, l, ra, rb, c, t, k, m); });
}

void GridForms::Rotate(Grid& g, D2 c, D3 l, double ra, double rb, double alpha) const {
  // The factor 1.5 matches the point where RotateBox's weight reaches 0; a smaller box would cut
  // the turn off abruptly.
  Apply(g, n, dims, Rect(c, l, 1.5 * rb, 1.5 * ra, n, dims),
        [&](D2 q, int, int) { return ref::RotateBox(q, c, l, ra, rb, alpha); });
}

Grid FromFloat(const std::vector<glm::vec2>& g) {
  Grid out;
  for (const glm::vec2& p : g) out.push_back(D2(p.x, p.y));
  return out;
}

std::vector<glm::vec2> ToFloat(const Grid& g) {
  std::vector<glm::vec2> out;
  for (const D2& p : g) out.push_back(glm::vec2(float(p.x), float(p.y)));
  return out;
}

}  // namespace kelo::test::ref
