// The landmark-geometry exports with C++ symbols, declared for C++ hosts through kelo_cxx_api.h.
#pragma once

#include "utils/kelo_api.h"

// The distance between the points (x1, y1) and (x2, y2); the arguments come x1, x2, y1, y2.
KELO_API float distanceP(float x1, float x2, float y1, float y2);

// The angle that turns vector a into vector b, in [0, 6.283185]: counter-clockwise with y up.
KELO_API float calcAngle(const float* a, const float* b);
