// Geometry helpers of the makeup controller, exported with C++ symbols (kelo_cxx_api.h).
#pragma once

#include <vector>

#include "utils/kelo_api.h"

// One midpoint per pair of point numbers (x, y interleaved); an odd last number, a pair naming a
// point outside points, or fewer than two numbers add nothing.
KELO_API std::vector<float> calcInterpolatePoints(const std::vector<float>& points, const std::vector<int>& pairs);
// The y component of v rotated by the quaternion q (x, y, z, w), not normalised; 0 for an empty q
// or a v of fewer than three values.
KELO_API float RotateVector(std::vector<float> v, std::vector<float> q);
// The same for a v of three values, read in place (the library's own per-frame callers).
float RotateVectorOf(const float v[3], const std::vector<float>& q);
// The angle that turns a into b, in [0, 6.283185]; 0 when either has fewer than two values.
KELO_API float calcAngle(const std::vector<float>& a, const std::vector<float>& b);
// The distance between (a, c) and (b, d).
KELO_API float makeup_distanceP(float a, float b, float c, float d);
// The corners of a w x h half-extent rectangle about (p[2], p[3]) turned by angle in a p[0] x p[1]
// area: the four x values, then the four y values. Zeros for a p of fewer than four values or a
// zero p[0] or p[1].
KELO_API std::vector<float> makeupPointsCalc(float angle, float w, float h, std::vector<float> p);
