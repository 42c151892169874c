// A two-dimensional point of the face-change library.
#pragma once

struct PointD {
  float x = 0;
  float y = 0;
};
