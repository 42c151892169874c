/* Face-swap geometry: the similarity (rotation, uniform scale, translation) fitted from one list of
   2-D face points onto another, a point-in-triangles test, and colour statistics of a face region.
   Points are interleaved single-precision x, y pairs; counts count points. Images are RGBA bytes,
   4 per pixel, rows of width x 4 bytes. The functions keep no state; they return 0, or -1 when they
   refuse their input, in which case the outputs keep what they held. Installed with <kelo/kelo.h>;
   crossProduct and SeparateChannels, whose symbols are C++, are in face_pose_cxx_api.h. */
#pragma once

#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The least-squares similarity from the n points of first onto the n points of second as a 4 x 4
   row-major matrix T (translation at 3, 7 and 11), written with the off-diagonal elements of its
   3 x 3 block negated; elements 12, 13 and 14 are not written. Refused: fewer than two distinct
   points in first, or a fit that is not finite. */
KELO_API int CalcPNP(const float* first, const float* second, int n, float* out);
/* The same fit; all 16 elements of T, row-major, as they are. */
KELO_API int CalcPNPTrans(const float* first, const float* second, int n, float* out);

/* Whether the point lies in one of the triangles made of consecutive triples of the corner list
   (edges count as inside; a triangle without area holds no point). */
KELO_API bool isInFace(const float* point, const float* corners, int corner_count);

/* Six floats in 0 to 1: a low (out[0..2]) and a high (out[3..5]) level of channels 0, 1 and 2,
   taken around the low_fraction and 1 - high_fraction positions of the 5 x 5-pixel block means
   inside the bounding box of the points. Fractions are clamped to 0 to 1. A null out writes
   nothing and returns 0. Refused: no block of enough lit pixels, or a window with no block in it. */
KELO_API int CalcFaceColorRange(const unsigned char* image, int width, int height, const float* points,
                                int point_count, float* out, float low_fraction, float high_fraction);
/* Three floats in 0 to 1: the mean of channels 0, 1 and 2 over the 4 x 4 pixels around each point,
   trimmed by the two fractions (clamped to 0 to 1) in the order of the points' brightness. The
   image is only read. Refused: nothing left between the two fractions. */
KELO_API int CalcFaceColorAverage(const unsigned char* image, int width, int height, const float* points,
                                  int point_count, float* out, float low_fraction, float high_fraction);

#ifdef __cplusplus
}
#endif
