// Point kernels and the grid forms that apply them to the part of the warp grid they reach.
#include <algorithm>
#include <cmath>

#include "core/kelo_context.h"
#include "modules/global/face_warp/face_warp.h"
#include "modules/global/face_warp/face_warp_checks.h"

namespace kelo {

using glm::vec2;
using glm::vec3;
using namespace face_warp;

namespace {

float Len(vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The argument order decides what NaN becomes: both comparisons with it are false, so the result
// is hi. Swapping the arguments of min would let NaN through.
float Clamp(float x, float lo, float hi) { return std::max(lo, std::min(hi, x)); }

// The normal (a, b) is not unit length; it is as long as the distance between the points. Points
// (0, 0) and (10, 0) give (0, -10, 0), and two equal points give a zero normal, which the callers
// treat as no line.
vec3 Line(vec2 p1, vec2 p2) { return vec3(p2.y - p1.y, p1.x - p2.x, p2.x * p1.y - p1.x * p2.y); }

// Dividing by a² + b² makes the result independent of the normal's length. For the line (0, -10,
// 0) and p = (3, 4), d is 100 and the foot is (3, 0).
vec2 Foot(vec2 p, vec3 l) {
  const float a = l.x, b = l.y, c0 = l.z;
  const float d = a * a + b * b;
  if (d == 0.f) return p;  // no line: p is its own foot
  return vec2((b * b * p.x - a * b * p.y - a * c0) / d, (a * a * p.y - a * b * p.x - b * c0) / d);
}

bool OvalShape(float ra, float rb, vec3 l) { return ra > 0.f && rb > 0.f && (l.x != 0.f || l.y != 0.f); }

struct OvalPos {
  float e;   // oval distance, 1 on the oval
  float dC;  // centre to the foot of p, along the line
};

// ra is the semi-axis along the line and rb the one across it. With ra = 40 and rb = 20, a foot 24
// from c and a point 16 off the line give 0.6 and 0.8, so e = 1. The oval is centred on c only
// when the line passes through c, since dC is measured from c itself.
OvalPos Oval(vec2 p, vec2 c, vec3 l, float ra, float rb) {
  const vec2 f = Foot(p, l);
  const float dP = Len(p - f);
  const float dC = Len(c - f);
  const float a = dC / ra, b = dP / rb;
  return {std::sqrt(a * a + b * b), dC};
}

// Full weight inside the oval, then a linear fade to 0 at e = m: with m = 2, e = 1.25 gives 0.75.
// An m of 1 or less never reaches the division, so the weight simply drops to 0 outside the oval.
float Falloff(float e, float m) {
  if (e <= 1.f) return 1.f;
  if (e <= m) return static_cast<float>(1.0 - (double(e) - 1.0) / (double(m) - 1.0));
  return 0.f;
}

// Grid points are sampling positions, so they move against t - c to make the picture appear to
// move towards t. With c = (100, 100), t = (110, 100) and r = 50, the point (125, 100) has weight
// 0.5 and lands on (120, 100).
vec2 Stretch(vec2 p, vec2 c, vec2 t, float r) {
  const vec2 d = p - c;
  // Written as !(r > 0) so that a NaN radius is caught too.
  if (!(r > 0.f) || d.x * d.x + d.y * d.y > r * r) return p;
  const float w = Clamp(1.f - Len(c - p) / r, 0.f, 1.f);
  return p - w * (t - c);
}

vec2 Enlarge(vec2 p, vec2 c, float r, float k) {
  const vec2 d = p - c;
  if (!(r > 0.f) || d.x * d.x + d.y * d.y > r * r) return p;
  const double q = Len(c - p) / r;
  // Sampling closer to c magnifies. Halfway out (q = 0.5) with k = 0.2 the scale is 1 - 0.75 · 0.2
  // = 0.85; at the rim it is 1, so the edge doesn't tear. A negative k would scale above 1 and is
  // clamped to no change.
  const float s = Clamp(static_cast<float>(1.0 - (1.0 - q * q) * double(k)), 0.f, 1.f);
  if (s >= 1.f) return p;
  return c + s * (p - c);
}

// Scale towards c of the two oval enlarge/narrow kernels, before clamping.
float OvalScale(vec2 p, float ra, float rb, vec2 c, float r, float k, vec3 l, float m) {
  const OvalPos o = Oval(p, c, l, ra, rb);
  const double q = Len(c - p) / r;
  // Three weights multiply k: distance from c, distance along the line, and the oval fade. With q
  // = 0.5, dC half of ra, full fade weight and k = 0.4, the scale is 1 - 0.75 · 0.5 · 0.4 = 0.85.
  return static_cast<float>(1.0 - (1.0 - q * q) * (1.0 - double(o.dC) / double(ra)) * double(Falloff(o.e, m)) *
                                      double(k));
}

vec2 EnlargeOval(vec2 p, float ra, float rb, vec2 c, float r, float k, vec3 l, float m) {
  if (!(r > 0.f) || !OvalShape(ra, rb, l)) return p;
  const float s = Clamp(OvalScale(p, ra, rb, c, r, k, l, m), 0.f, 1.f);
  if (s >= 1.f) return p;
  return c + s * (p - c);
}

vec2 NarrowOval(vec2 p, float ra, float rb, vec2 c, float r, float k, vec3 l, float m) {
  if (!(r > 0.f) || !OvalShape(ra, rb, l)) return p;
  // The scale divides here, so samples move outwards and the area shrinks: at 0.8 a point 40 from
  // c samples 50 away. The floor of 0.0001 keeps the division finite.
  const float s = Clamp(OvalScale(p, ra, rb, c, r, k, l, m), 0.0001f, 1.f);
  if (s >= 1.f) return p;
  return c + (p - c) / s;
}

vec2 StretchOval(vec2 p, float ra, float rb, vec2 c, float k, vec3 l, float m, vec2 v) {
  if (!OvalShape(ra, rb, l)) return p;
  // Adds the offset, where the other stretches subtract theirs, so positions move along v. With
  // full weight, k = 0.5 and v = (10, 0), the shift is 0.25.
  return p + 0.05f * (Falloff(Oval(p, c, l, ra, rb).e, m) * k) * v;
}

vec2 StretchCircle(vec2 p, vec3 l, float ra, float rb, vec2 c, vec2 t, float k, float m) {
  if (!OvalShape(ra, rb, l)) return p;
  // The whole inside of the oval shifts by the same k · (t - c); only the ring between e = 1 and e
  // = m tapers off.
  return p - k * (Falloff(Oval(p, c, l, ra, rb).e, m) * (t - c));
}

vec2 RotateBox(vec2 p, vec2 c, vec3 l, float ra, float rb, float alpha, bool mirrored) {
  if (!OvalShape(ra, rb, l)) return p;
  const float e = Oval(p, c, l, ra, rb).e;
  float w;
  if (e <= 1.f) {
    w = 1.f;
  } else if (e <= 1.5f) {
    // Fades from 1 at e = 1 to 0 at e = 1.5 along a sine; e = 1.25 gives about 0.29. Both ends
    // meet the neighbouring branches without a jump.
    w = static_cast<float>(1.0 + std::sin((double(e) - 1.0) * -1.5707963 * 2.0));
  } else {
    return p;
  }
  // 0.5235987 radians is 30 degrees, so alpha = 1 turns the inside of the oval by -30 degrees
  // before any mirroring.
  float phi = -(w * 0.5235987f) * alpha;
  if (mirrored) phi = -phi;
  if (phi == 0.f) return p;
  const float s = std::sin(phi), co = std::cos(phi);
  const float dx = p.x - c.x, dy = p.y - c.y;
  return vec2(c.x + dx * co - dy * s, c.y + dx * s + dy * co);
}

// A mirrored input camera turns the eyes the other way.
bool CameraMirrorsX() { return g_context.m_buf_mat.enabled && g_context.m_buf_mat.flip_x != 0; }

// Both ends are inclusive: i0..i1 are columns and j0..j1 are rows.
struct Box {
  int i0, i1, j0, j1;
};

// Truncates a whole-valued float to an index without overflow; far-off values stay off the grid.
int ToIndex(float f, int n) {
  // The negated test also sends NaN to -1. Range checks must come before the cast, since
  // converting an out-of-range float to int is undefined.
  if (!(f > -1.f)) return -1;
  if (f > float(n + 1)) return n + 1;
  return static_cast<int>(f);
}

// Finds indices from the undisturbed layout i/n, not from positions earlier warps left. With n =
// 10, dims.x = 500, c.x = 250 and h = 50, columns 4 to 6 are visited. On false, b may be only
// partly filled and must not be used.
bool SquareBox(vec2 c, float h, int n, vec2 dims, Box& b) {
  const float fn = float(n);
  b.i0 = std::max(ToIndex(std::floor((c.x - h) * fn / dims.x), n), 0);
  b.i1 = std::min(ToIndex(std::ceil((c.x + h) * fn / dims.x), n), n);
  if (b.i0 > b.i1) return false;
  b.j0 = std::max(ToIndex(std::floor((c.y - h) * fn / dims.y), n), 0);
  b.j1 = std::min(ToIndex(std::ceil((c.y + h) * fn / dims.y), n), n);
  return b.j0 <= b.j1;
}

// Box of the rectangle with half-extent `across` along the line's normal and `along` the line.
bool RectBox(vec2 c, vec3 l, float across, float along, int n, vec2 dims, Box& b) {
  // u is the unit normal and v the direction of the line, so the rectangle turns with the line.
  // The box then encloses its four corners.
  vec2 u(l.x, l.y);
  const float norm = Len(u);
  if (norm > 1e-6f) u = u / norm;
  const vec2 v(-u.y, u.x);
  const vec2 corners[4] = {c + across * u + along * v, c + across * u - along * v, c - across * u + along * v,
                           c - across * u - along * v};
  const float fn = float(n);
  // Starts inside out, so the first corner sets both ends of each range.
  b = {n, 0, n, 0};
  for (const vec2& k : corners) {
    const float x = k.x * fn / dims.x, y = k.y * fn / dims.y;
    // Corners are clamped onto the grid, so a rectangle wholly outside it yields a border row or
    // column instead of an empty box; the kernel still decides whether those points move.
    b.i0 = std::min(b.i0, std::clamp(ToIndex(std::floor(x), n), 0, n));
    b.i1 = std::max(b.i1, std::clamp(ToIndex(std::ceil(x), n), 0, n));
    b.j0 = std::min(b.j0, std::clamp(ToIndex(std::floor(y), n), 0, n));
    b.j1 = std::max(b.j1, std::clamp(ToIndex(std::ceil(y), n), 0, n));
  }
  return b.i0 <= b.i1 && b.j0 <= b.j1;
}

// Every point of the box goes through the kernel in dims units and back, clamped into [0, 1].
template <typename Kernel>
void Visit(WarpGrid& grid, int n, vec2 dims, const Box& b, Kernel&& kernel) {
  // Kernels run in dims units so that a radius means the same length in x and y even when the
  // image isn't square.
  const float iw = 1.f / dims.x, ih = 1.f / dims.y;
  for (int i = b.i0; i <= b.i1; ++i) {
    vec2* column = grid.data() + static_cast<size_t>(i) * static_cast<size_t>(n + 1);
    for (int j = b.j0; j <= b.j1; ++j) {
      vec2& g = column[j];
      // i and j are passed as well, for kernels that need the point's original place and not just
      // its current one.
      const vec2 q = kernel(vec2(g.x * dims.x, g.y * dims.y), i, j);
      g = vec2(Clamp(q.x * iw, 0.f, 1.f), Clamp(q.y * ih, 0.f, 1.f));
    }
  }
}

}  // namespace

vec3 FaceWarp::get_coff_from_two_point(vec2 p1, vec2 p2) const { return Line(p1, p2); }

vec2 FaceWarp::pedal_from_point(vec2 p, vec3 line) const { return Foot(p, line); }

vec2 FaceWarp::stretchFun(vec2 p, vec2 c, vec2 t, float r) const { return Stretch(p, c, t, r); }

vec2 FaceWarp::enlargeFun(vec2 p, vec2 c, float r, float k) const { return Enlarge(p, c, r, k); }

vec2 FaceWarp::faceStretch(vec2 p, vec2 c, vec2 t, float r) const {
  const vec2 d = t - c;
  const float len = Len(d);
  if (!(len > 0.f) || !(r > 0.f)) return vec2(0.f);
  // Returns the offset alone, its length capped at r. For p = c, t - c = (30, 40) and r = 25, the
  // length 50 is halved and the result is (15, 20).
  return Clamp(1.f - Len(c - p) / r, 0.f, 1.f) * (std::min(r, len) / len) * d;
}

vec2 FaceWarp::stretchFun_circle(vec2 p, vec3 line, float ra, float rb, vec2 c, vec2 t, float k, float m) const {
  return StretchCircle(p, line, ra, rb, c, t, k, m);
}

vec2 FaceWarp::enlargeOfOvalFun(vec2 p, float ra, float rb, vec2 c, float r, float k, vec3 line, float m) const {
  return EnlargeOval(p, ra, rb, c, r, k, line, m);
}

vec2 FaceWarp::narrowOfOvalFun(vec2 p, float ra, float rb, vec2 c, float r, float k, vec3 line, float m) const {
  return NarrowOval(p, ra, rb, c, r, k, line, m);
}

vec2 FaceWarp::stretchOfOvalFun(vec2 p, float ra, float rb, vec2 c, float /*r*/, float k, vec3 line, float m,
                                vec2 v) const {
  return StretchOval(p, ra, rb, c, k, line, m, v);
}

vec2 FaceWarp::rotateFun_box(vec2 p, vec2 c, vec3 line, float ra, float rb, float /*unused*/, float alpha) const {
  return RotateBox(p, c, line, ra, rb, alpha, CameraMirrorsX());
}

void FaceWarp::grid_stretch(WarpGrid& grid, int n, const vec2& c, const vec2& t, float r) const {
  Box b;
  // These tests must precede SquareBox, which divides by dims, and Visit, which indexes the grid
  // without checking its size.
  if (!UsableGrid(grid, n) || !UsableDims(dims) || !AllFinite(c, t) || !PositiveRadius(r)) return;
  if (!SquareBox(c, r, n, dims, b)) return;
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return Stretch(q, c, t, r); });
}

void FaceWarp::grid_enlargeFun(WarpGrid& grid, int n, vec2 c, float r, float k) const {
  Box b;
  if (!UsableGrid(grid, n) || !UsableDims(dims) || !AllFinite(c, k) || !PositiveRadius(r)) return;
  if (!SquareBox(c, r, n, dims, b)) return;
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return Enlarge(q, c, r, k); });
}

void FaceWarp::grid_stretch_smooth(WarpGrid& grid, int n, const vec2& c, const vec2& t, float k, float r) const {
  Box b;
  if (!UsableGrid(grid, n) || !UsableDims(dims) || !AllFinite(c, t, k) || !PositiveRadius(r)) return;
  if (!SquareBox(c, r, n, dims, b)) return;
  Visit(grid, n, dims, b, [&](vec2 q, int, int) {
    const vec2 d = q - c;
    if (d.x * d.x + d.y * d.y > r * r) return q;
    const float w = Clamp(1.f - Len(c - q) / r, 0.f, 1.f);
    // The two c terms cancel, leaving w · k · (t - q): the pull depends on each point's own
    // distance to t and vanishes at t. For q = c = (100, 100), t = (120, 100) and k = 0.5, the
    // point moves to (90, 100).
    return q - w * ((c + k * (t - q)) - c);
  });
}

void FaceWarp::grid_stretch3(WarpGrid& grid, int n, const vec2& c, const vec2& t, float r, float b1, float b2,
                             float slope, float wb, vec2 point) const {
  Box b;
  if (!UsableGrid(grid, n) || !UsableDims(dims) || !AllFinite(c, t, b1, b2, slope, point) || !PositiveRadius(r) ||
      !PositiveRadius(wb)) {
    return;
  }
  if (!SquareBox(c, r, n, dims, b)) return;
  const float fn = float(n);
  // A band of slope 0 has a vertical perpendicular, whose slope −1/λ is not a number.
  const float perp = slope != 0.f ? -1.f / slope : 0.f;
  const float perp_norm = std::sqrt(perp * perp + 1.f);
  const float band_norm = std::sqrt(slope * slope + 1.f);
  const float half = 0.5f * r;
  Visit(grid, n, dims, b, [&](vec2 q, int i, int j) {
    // Band weights use the point's original grid place, while the stretch below acts on its
    // current position q. Earlier warps therefore don't change which points count as inside the
    // band.
    const float x = dims.x * float(i) / fn, y = dims.y * float(j) / fn;
    const float lo = slope * x + b1, hi = slope * x + b2;
    // Between the lines y = slope · x + b1 and y = slope · x + b2 the full stretch applies; min
    // and max let the two intercepts come in either order.
    if (y >= std::min(lo, hi) && y <= std::max(lo, hi)) return Stretch(q, c, t, r);
    // Distance from the perpendicular through `point`, in other words how far along the band the
    // point lies.
    const float across =
        slope != 0.f ? std::fabs(y - perp * x - (point.y - perp * point.x)) / perp_norm : std::fabs(x - point.x);
    const float u = Clamp(across / r, 0.f, 1.f);
    const float g1 = u * u * (3.f - 2.f * u);
    const float dmin = std::min(std::fabs(y - slope * x - b1), std::fabs(y - slope * x - b2)) / band_norm;
    // 1 on the nearer band line, 0 at wb or more away from it. With wb = 20 and dmin = 5, v is
    // 0.75 and the smoothed g2 is about 0.84.
    const float v = Clamp((dmin - wb) / (0.f - wb), 0.f, 1.f);
    const float g2 = v * v * (3.f - 2.f * v);
    const vec2 qs = Stretch(q, c, t, half);
    // Outside the band the stretch has half the radius, fades out with g2, and is raised by up to
    // a factor of 2 with distance along the band.
    return q + (qs - q) * g2 * (1.f + g1);
  });
}

namespace {

// The oval grid forms: usable arguments and the square box around the circle of radius r.
bool OvalBox(const WarpGrid& grid, int n, const vec2& dims, float ra, float rb, vec2 c, float r, vec3 line, Box& b) {
  // SquareBox stays last, so it runs only once dims and r have passed. The box is sized by r
  // alone: grid points outside it stay put even where the oval's fade would still reach them.
  return UsableGrid(grid, n) && UsableDims(dims) && PositiveRadius(r) && PositiveRadius(ra) &&
         PositiveRadius(rb) && UsableLine(line) && SquareBox(c, r, n, dims, b);
}

}  // namespace

void FaceWarp::grid_enlargeOfOvalFun(WarpGrid& grid, int n, float ra, float rb, vec2 c, float r, float k,
                                     vec3 line, float m) const {
  Box b;
  if (!AllFinite(c, k, m) || !OvalBox(grid, n, dims, ra, rb, c, r, line, b)) return;
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return EnlargeOval(q, ra, rb, c, r, k, line, m); });
}

void FaceWarp::grid_narrowOfOvalFun(WarpGrid& grid, int n, float ra, float rb, vec2 c, float r, float k,
                                    vec3 line, float m) const {
  Box b;
  if (!AllFinite(c, k, m) || !OvalBox(grid, n, dims, ra, rb, c, r, line, b)) return;
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return NarrowOval(q, ra, rb, c, r, k, line, m); });
}

void FaceWarp::grid_stretchOfOvalFun(WarpGrid& grid, int n, float ra, float rb, vec2 c, float r, float k,
                                     vec3 line, float m, vec2 v) const {
  Box b;
  if (!AllFinite(c, k, m, v) || !OvalBox(grid, n, dims, ra, rb, c, r, line, b)) return;
  // The kernel takes no r; for this form the radius limits the effect only through the box.
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return StretchOval(q, ra, rb, c, k, line, m, v); });
}

void FaceWarp::grid_stretchFun_circle(WarpGrid& grid, int n, vec3 line, float ra, float rb, vec2 c, vec2 t,
                                      float k, float m) const {
  Box b;
  if (!UsableGrid(grid, n) || !UsableDims(dims) || !AllFinite(c, t, k, m) || !PositiveRadius(ra) ||
      !PositiveRadius(rb) || !UsableLine(line)) {
    return;
  }
  // The fade ends at e = m, so m times each semi-axis bounds the ring: ra = 40, rb = 20 and m = 2
  // give half-extents of 80 along the line and 40 across it.
  if (!RectBox(c, line, m * rb, m * ra, n, dims, b)) return;
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return StretchCircle(q, line, ra, rb, c, t, k, m); });
}

void FaceWarp::grid_rotateFun_box(WarpGrid& grid, int n, vec2 c, vec3 line, float ra, float rb, float /*unused*/,
                                  float alpha) const {
  Box b;
  if (!UsableGrid(grid, n) || !UsableDims(dims) || !AllFinite(c, alpha) || !PositiveRadius(ra) ||
      !PositiveRadius(rb) || !UsableLine(line)) {
    return;
  }
  // 1.5 is the oval distance at which RotateBox stops turning points; if one changes, the other
  // must follow, or the box cuts off the fade.
  if (!RectBox(c, line, 1.5f * rb, 1.5f * ra, n, dims, b)) return;
  // Read once, so one call turns all its points the same way.
  const bool mirrored = CameraMirrorsX();
  Visit(grid, n, dims, b, [&](vec2 q, int, int) { return RotateBox(q, c, line, ra, rb, alpha, mirrored); });
}

}  // namespace kelo
