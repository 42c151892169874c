/* Two-dimensional mesh blendshapes: displacement sets of a mesh's vertices, one per expression
   index 0 to 46, computed from control-point pairs by the affine moving-least-squares deformation
   and blended into a deformed mesh. Two process-wide meshes exist: the triangle mesh keeps its
   vertices and its sets across calls, the grid mesh is made anew by every grid call. Results and
   messages on standard output as below; the calls are serialised. Installed with <kelo/kelo.h>. */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KELO_BLENDSHAPE2D_SETS 47

struct blendshape2D;
/* Null until MLSMesh makes them. */
KELO_API extern struct blendshape2D* g_triangle_mesh;
KELO_API extern struct blendshape2D* g_grid_mesh;

/* Computes set exp of a mesh of vertex_count vertices (x, y pairs in fractions of width and
   height) from the n control points, moving vertices near P[k] toward Q[k] (with reverse the other
   way round, negated). triangle_mesh non-zero: the triangle mesh, made by its first call and kept;
   else a new grid mesh. 0 when the set was new; 1 when it was computed again ("blendshape2D ---
   mls: the NO %d blendshape has been processed!!!") and on refusal, which leaves every mesh as it
   was: an exp outside 0 to 46, no vertices ("please init first!!!"), a vertex count other than the
   triangle mesh's, sizes below 1. */
KELO_API int MLSMesh(int width, int height, const float* P, const float* Q, int n, const float* vertices,
                     int vertex_count, const void* unused, int exp, int triangle_mesh, int reverse);
/* Writes 4 x vertex-count floats: the mesh's vertices, then the deformed vertices, both in
   fractions of width and height. exp 0: set 0 plus weights[k - 1] times (set k - set 0) for k
   from 1 to count - 1; any other exp: that set alone. 0 and nothing written when the mesh does not
   exist; 1 with a message when a set is missing or count or exp is out of range. */
KELO_API int GetDeformedMesh(const float* weights, int count, int exp, float* out, int triangle_mesh);

#ifdef __cplusplus
}
#endif
