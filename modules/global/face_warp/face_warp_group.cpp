// The call list of one type-4 group: collected, checked as a whole, then run in order.
#include <cassert>
#include <cmath>

#include "modules/global/face_warp/face_warp_checks.h"
#include "modules/global/face_warp/face_warp_type4_groups.h"

namespace kelo::face_warp {

using glm::vec2;
using glm::vec3;

float Len(vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

vec2 Mid(const Type4Frame& f, int a, int b) { return 0.5f * (f.P[a] + f.P[b]); }

namespace {

// Shape arguments are worked out in double and narrowed once, as a call is recorded, so the checks
// see the very floats the grid forms receive.
float F(double v) { return static_cast<float>(v); }

// The same conditions under which the grid forms refuse a call.
bool Usable(const WarpCall& c) {
  // Every field is tested whatever the kind. That works because Add gives the fields a kind
  // doesn't use finite defaults; one NaN in any field refuses the whole group.
  if (!AllFinite(c.c, c.t, c.line, c.r, c.k, c.ra, c.rb, c.m, c.alpha, c.b1, c.b2, c.slope, c.wb)) return false;
  switch (c.kind) {
    case WarpCall::Kind::Stretch:
    case WarpCall::Kind::Enlarge:
    case WarpCall::Kind::StretchSmooth: return PositiveRadius(c.r);
    case WarpCall::Kind::Stretch3: return PositiveRadius(c.r) && PositiveRadius(c.wb);
    case WarpCall::Kind::EnlargeOval:
    case WarpCall::Kind::NarrowOval:
    case WarpCall::Kind::StretchOval:
      return PositiveRadius(c.r) && PositiveRadius(c.ra) && PositiveRadius(c.rb) && UsableLine(c.line);
    // These two kinds have no radius test: their reach comes from ra and rb, and r is only a
    // filler.
    case WarpCall::Kind::StretchCircle:
    case WarpCall::Kind::RotateBox: return PositiveRadius(c.ra) && PositiveRadius(c.rb) && UsableLine(c.line);
  }
  // Reached only by a kind with no case above, so a newly added kind is refused until its
  // conditions are listed here.
  return false;
}

}  // namespace

// Hands out the next slot for the caller to fill. When the list is full and asserts are off, the
// caller gets the last slot again and overwrites it; that does no harm, because ok_ is now false
// and Run refuses the group before reading a call.
WarpCall& WarpGroup::Add(WarpCall::Kind kind) {
  assert(count_ < kMaxCalls);
  if (count_ >= kMaxCalls) {
    ok_ = false;
    return calls_[kMaxCalls - 1];
  }
  WarpCall& c = calls_[count_++];
  // Resets the slot completely, by position, so this list must follow the field order of WarpCall.
  // The defaults pass Usable: radii are positive and the line has a non-zero normal.
  c = WarpCall{kind, vec2(0.f), vec2(0.f), vec3(1.f, 0.f, 0.f), 1.f, 0.f, 1.f, 1.f, 2.f, 0.f, 0.f, 0.f, 0.f, 1.f};
  return c;
}

// d is an offset from c, not a target: c = (100, 100), d = (20, 0) and k = 0.5 store t = (110,
// 100).
void WarpGroup::Stretch(vec2 c, vec2 d, double k, double r) {
  WarpCall& w = Add(WarpCall::Kind::Stretch);
  w.c = c;
  w.t = c + F(k) * d;
  w.r = F(r);
}

void WarpGroup::Enlarge(vec2 c, double r, double k) {
  WarpCall& w = Add(WarpCall::Kind::Enlarge);
  w.c = c;
  w.r = F(r);
  w.k = F(k);
}

// Here t is a target position and k stays separate, because the grid form measures the pull from
// each grid point to t rather than from c.
void WarpGroup::Smooth(vec2 c, vec2 t, double k, double r) {
  WarpCall& w = Add(WarpCall::Kind::StretchSmooth);
  w.c = c;
  w.t = t;
  w.k = F(k);
  w.r = F(r);
}

void WarpGroup::Stretch3(vec2 c, vec2 t, double r, float b1, float b2, float slope, double wb) {
  WarpCall& w = Add(WarpCall::Kind::Stretch3);
  w.c = c;
  w.t = t;
  w.r = F(r);
  w.b1 = b1;
  w.b2 = b2;
  w.slope = slope;
  w.wb = F(wb);
}

namespace {
void SetOval(WarpCall& w, double ra, double rb, vec2 c, double r, double k, vec3 line, float m) {
  w.ra = F(ra);
  w.rb = F(rb);
  w.c = c;
  w.r = F(r);
  w.k = F(k);
  w.line = line;
  w.m = m;
}
}  // namespace

void WarpGroup::EnlargeOval(double ra, double rb, vec2 c, double r, double k, vec3 line, float m) {
  SetOval(Add(WarpCall::Kind::EnlargeOval), ra, rb, c, r, k, line, m);
}

void WarpGroup::NarrowOval(double ra, double rb, vec2 c, double r, double k, vec3 line, float m) {
  SetOval(Add(WarpCall::Kind::NarrowOval), ra, rb, c, r, k, line, m);
}

void WarpGroup::StretchOval(double ra, double rb, vec2 c, double r, double k, vec3 line, float m, vec2 dir) {
  WarpCall& w = Add(WarpCall::Kind::StretchOval);
  SetOval(w, ra, rb, c, r, k, line, m);
  // For this kind t carries a direction, which Run passes on as v; c is not subtracted from it.
  w.t = dir;
}

void WarpGroup::Circle(vec3 line, double ra, double rb, vec2 c, vec2 t, double k, float m) {
  WarpCall& w = Add(WarpCall::Kind::StretchCircle);
  // 1.0 only fills r, which the circle form doesn't take; t below is a target position, from which
  // the kernel subtracts c.
  SetOval(w, ra, rb, c, 1.0, k, line, m);
  w.t = t;
}

void WarpGroup::Rotate(vec2 c, vec3 line, double ra, double rb, double alpha) {
  WarpCall& w = Add(WarpCall::Kind::RotateBox);
  // r, k and m are fillers here: the rotation has its own fixed fade width and takes its strength
  // from alpha.
  SetOval(w, ra, rb, c, 1.0, 0.0, line, 2.f);
  w.alpha = F(alpha);
}

// Checks every call before running the first, so a false return leaves the grid untouched rather
// than half warped. An empty group returns true.
bool WarpGroup::Run(const FaceWarp& fw, WarpGrid& grid, int n) const {
  if (!ok_) return false;
  for (int i = 0; i < count_; ++i) {
    if (!Usable(calls_[i])) return false;
  }
  // The order of the calls matters: each one moves the positions the previous one left in the
  // grid.
  for (int i = 0; i < count_; ++i) {
    const WarpCall& c = calls_[i];
    switch (c.kind) {
      case WarpCall::Kind::Stretch: fw.grid_stretch(grid, n, c.c, c.t, c.r); break;
      case WarpCall::Kind::Enlarge: fw.grid_enlargeFun(grid, n, c.c, c.r, c.k); break;
      case WarpCall::Kind::StretchSmooth: fw.grid_stretch_smooth(grid, n, c.c, c.t, c.k, c.r); break;
      case WarpCall::Kind::Stretch3:
        // The centre is passed a second time as `point`, so distance along the band is measured
        // from the stretch centre.
        fw.grid_stretch3(grid, n, c.c, c.t, c.r, c.b1, c.b2, c.slope, c.wb, c.c);
        break;
      case WarpCall::Kind::EnlargeOval:
        fw.grid_enlargeOfOvalFun(grid, n, c.ra, c.rb, c.c, c.r, c.k, c.line, c.m);
        break;
      case WarpCall::Kind::NarrowOval:
        fw.grid_narrowOfOvalFun(grid, n, c.ra, c.rb, c.c, c.r, c.k, c.line, c.m);
        break;
      case WarpCall::Kind::StretchOval:
        fw.grid_stretchOfOvalFun(grid, n, c.ra, c.rb, c.c, c.r, c.k, c.line, c.m, c.t);
        break;
      case WarpCall::Kind::StretchCircle:
        fw.grid_stretchFun_circle(grid, n, c.line, c.ra, c.rb, c.c, c.t, c.k, c.m);
        break;
      case WarpCall::Kind::RotateBox: fw.grid_rotateFun_box(grid, n, c.c, c.line, c.ra, c.rb, 0.f, c.alpha); break;
    }
  }
  return true;
}

// Turns table rows into calls: k is scaled by strength and the side's weight, r by base. With
// row.k = 0.2, strength 0.5 and weight_a 0.8, a side A row gets k = 0.08; row.r = 0.3 with base
// 200 gives a radius of 60.
void AddRows(WarpGroup& g, const Type4Frame& f, std::span<const Row> rows, double strength, double base,
             double weight_a, double weight_b) {
  for (const Row& row : rows) {
    const double weight = row.side == Row::Side::A ? weight_a : row.side == Row::Side::B ? weight_b : 1.0;
    const double k = row.k * strength * weight;
    const double r = row.r * base;
    if (row.form == Row::Form::Smooth) {
      g.Smooth(f.P[row.c], f.P[row.to], k, r);
    } else {
      // Stretch wants an offset, so the start landmark is subtracted; Smooth above takes the
      // target landmark itself.
      g.Stretch(f.P[row.c], f.P[row.to] - f.P[row.c], k, r);
    }
  }
}

}  // namespace kelo::face_warp
