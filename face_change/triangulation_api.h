/* Triangulation of a point set for warp meshes: the Delaunay triangulation of the points, whose
   output vertices are the input points in input order (no point is added). Installed with
   <kelo/kelo.h>. */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The triangulator's record of arrays and counts. Arrays are allocated with malloc and released
   with free (reset_triangle_struct). Triangles list numberofcorners vertex indices each,
   counter-clockwise. */
struct triangulateio {
  double* pointlist;
  double* pointattributelist;
  int* pointmarkerlist;
  int numberofpoints;
  int numberofpointattributes;

  int* trianglelist;
  double* triangleattributelist;
  double* trianglearealist;
  int* neighborlist;
  int numberoftriangles;
  int numberofcorners;
  int numberoftriangleattributes;

  int* segmentlist;
  int* segmentmarkerlist;
  int numberofsegments;

  double* holelist;
  int numberofholes;

  double* regionlist;
  int numberofregions;

  int* edgelist;
  int* edgemarkerlist;
  double* normlist;
  int numberofedges;
};
typedef struct triangulateio triangulateio;

/* Every array pointer null, every count 0. */
KELO_API void init_trianglulateio(triangulateio* io);
/* Frees every array the record holds, then clears it as init_trianglulateio does. */
KELO_API void reset_triangle_struct(triangulateio* io);

/* Triangulates 4n border points evenly spaced along a size[0] x size[1] rectangle centred on the
   origin (clockwise from its top-left corner, each corner once) followed by the m contour points.
   Writes counts[0] = 4n + m vertices, the vertices as float pairs in that order, counts[1] = the
   triangle count and three zero-based vertex indices per triangle; a duplicate point keeps its
   place and triangles use its first copy. vertices holds 4n + m points and triangles
   2 (4n + m) - 5 triangles. min_angle and max_area go into the triangulator's switches; neither
   can add a point. Returns 0, or -1 with counts (0, 0) and nothing else written for negative n or
   m, fewer than three distinct points, points all on one line, a point that is not a number, or a
   maximum area that prints as 0.000000 or less. */
KELO_API int trianglePlaneWithHole(const float* size, int m, const float* contour, float max_area, int* counts, int n,
                                   float* vertices, int* triangles, int min_angle);

#ifdef __cplusplus
}
#endif
