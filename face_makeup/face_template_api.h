/* Landmark template geometry: template point lists carried onto a tracked face by the similarity
   that takes two template anchors onto two image anchors, and the brow outline built from the
   landmarks. Points are interleaved single-precision x, y pairs; counts count points. The
   functions keep no state and allocate nothing; they return 0, or -1 when they refuse their input,
   in which case nothing is written. Installed with <kelo/kelo.h>; the two exports with C++ symbols
   (distanceP, calcAngle) are in face_template_cxx_api.h. */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* calcBrowData keeps its working rows in fixed storage: n + 4 + m points at most, m midpoints at
   most, and at least 7 brow points (it reads points 5 and 6). */
#define KELO_BROW_MAX_POINTS 120
#define KELO_BROW_MAX_MIDPOINTS 100
#define KELO_BROW_MIN_POINTS 7

/* Maps each of the count points of uv by angles and distances: the similarity that takes the
   template anchors uv_a, uv_b onto the image anchors img_a, img_b, scaled by scale. With direction
   -1 a mirror of 0 or less keeps the template's handedness and a mirror of 1 or more reflects the
   result about the line through img_a towards img_b. landmarks, index_map, width and height are
   not read. A count below 1 writes nothing; coincident or non-finite anchors are refused. */
KELO_API int CalcPosFromUV(float* out, const float* uv, int count, const float* landmarks, int mirror,
                           const int* index_map, const float* uv_a, const float* uv_b, const float* img_a,
                           const float* img_b, int direction, float width, float height, float scale);

/* The direct similarity that takes uv_a onto img_a and uv_b onto img_b, without a trigonometric
   call per point. Only out, uv, count and the four anchors are read. A count below 1 writes
   nothing; coincident or non-finite anchors are refused. */
KELO_API int CalcPosFromUV2(float* out, const float* uv, int count, const float* landmarks, int mirror,
                            const int* index_map, const float* uv_a, const float* uv_b, const float* img_a,
                            const float* img_b, int direction, int flag, float width, float height, float scale);

/* Output point k is the midpoint of points pairs[2k] and pairs[2k + 1]. A count below 1 writes
   nothing. */
KELO_API int CalcInterpolatePoints(float* out, const float* points, const int* pairs, int pair_count);

/* One brow's warp points: the n landmarks index[i] + index_offset (P), the same points moved by
   radius[i] times the brow length along angle[i] and the head's roll from landmarks 73 and 74 (Q),
   four points placed from template points 13 to 16 by the similarity of template points 0 and 5
   onto P0 and P5 (mirrored when mirror is non-zero), then the m midpoints of the index pairs of
   pairs in each row. Writes 4 (n + 4 + m) floats: the n + 4 + m points of P, then those of Q.
   Refused: n below KELO_BROW_MIN_POINTS, m below 0 or above KELO_BROW_MAX_MIDPOINTS, n + 4 + m
   above KELO_BROW_MAX_POINTS, a negative landmark index, a pair index outside 0 .. n + 3, and
   coincident template points 0 and 5 or brow points 0 and 5. The template holds at least 17
   points and the landmark array at least 75. */
KELO_API int calcBrowData(float* out, int n, const float* template_points, const float* radius, const float* angle,
                          const int* index, int index_offset, const float* landmarks, int mirror, const int* pairs,
                          int m);

#ifdef __cplusplus
}
#endif
