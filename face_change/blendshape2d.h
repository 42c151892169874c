// Two-dimensional blendshapes of a mesh: the base vertices and up to 47 displacement sets.
#pragma once

#include <vector>

#include "face_change/mesh_blendshape_api.h"
#include "face_change/point_d.h"

struct blendshape2D {
  std::vector<PointD> base;                 // mesh vertices, pixels
  std::vector<std::vector<PointD>> deltas;  // one set per expression index; empty until computed
  int width = 0;                            // divisors back to unit coordinates
  int height = 0;

  blendshape2D() : deltas(KELO_BLENDSHAPE2D_SETS) {}

  // Computes set exp from the control-point pairs (a vertex near from[k] moves toward to[k]);
  // negated displacements when negate is non-zero. 0 for a new set, 1 for a recomputed one or an
  // error (printed).
  int mls(const std::vector<PointD>& from, const std::vector<PointD>& to, int exp, int negate);
  // The base and base + set exp, in unit coordinates (4 floats a vertex).
  int getDeformedMesh(int exp, float* out) const;
  // The base and base + set 0 + sum of weights[k - 1] (set k - set 0) for k from 1 to count - 1.
  int getDeformedMesh(const float* weights, int count, float* out) const;
};
