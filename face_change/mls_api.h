/* Image deformation by control points (moving least squares) and the small numeric functions that
   come with it. Control points are interleaved single-precision x, y pairs: P in the source, Q
   where they are to appear. Images are 4 bytes a pixel with a row stride in bytes. The functions
   keep no state and print their few diagnostics on standard output. They return 0 unless stated;
   -1 when they refuse their input, in which case nothing is written. Installed with <kelo/kelo.h>. */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* MLS methods. */
#define KELO_MLS_AFFINE 0
#define KELO_MLS_SIMILARITY 1
#define KELO_MLS_RIGID 2 /* also any other value */

/* inv = the inverse of the n x n row-major matrix a (Gauss-Jordan with full pivoting); a is not
   changed. 1, after printing "err**not inv", when the matrix is singular; inv then holds a partly
   reduced matrix. */
KELO_API int f_GaussInverseMatrix(const double* a, double* inv, int n);
/* c (m x k) = a (m x n) times b (n x k), row-major; c overlaps neither. */
KELO_API int f_matrixMul(const double* a, const double* b, int m, int n, int k, double* c);

/* Fills the tar_w x tar_h output so that the neighbourhood of each P[k] of the source appears
   around Q[k]: the deformation (KELO_MLS_*) is evaluated at grid nodes step pixels apart (and at
   the last row and column) and the source is resampled through the displacement, scaled by
   transfer_ratio. pre_scale matches the sizes of the two point sets first (similarity and rigid).
   Refused: a step below 1, sizes below 1, strides below 4 x width, n below 0. */
KELO_API int MLS(const unsigned char* src, int src_w, int src_h, int src_stride, unsigned char* dst, int tar_w,
                 int tar_h, int dst_stride, const float* P, const float* Q, int n, int pre_scale, int step, int method,
                 double transfer_ratio);
/* The output pixel (x, y) takes the source, bilinearly, at (x, y) + transfer_ratio x the
   displacement interpolated between the grid nodes of dx and dy (tar_w x tar_h doubles each,
   entry y x tar_w + x, read at the nodes only). A tar_h below 1 writes nothing. Refused: a step
   below 1, source sizes below 1, strides below 4 x width. */
KELO_API int GetNewImg(const unsigned char* src, int src_w, int src_h, int src_stride, unsigned char* dst, int tar_w,
                       int tar_h, int dst_stride, int step, const double* dx, const double* dy, double transfer_ratio);
/* Warps the image in place by kernel regression so that the pixel at each P[k] shows the source at
   Q[k], marking the P (white) and Q (red) positions with small squares. Costs two n x n inversions
   a pixel: for small images and few points. A pixel whose matrices do not invert is left as it
   was. Refused: sizes below 1, a stride below 4 x width, n below 0. */
KELO_API int MLSR(unsigned char* image, int width, int height, int stride, const float* P, const float* Q, int n);
/* The foot of the perpendicular from (px, py) onto the line through A and B into out[0], out[1];
   returns 1. When A and B lie less than 5 apart in both x and y it returns 0 with out = A. */
KELO_API int GetFootOfPerpendicular(float* out, float px, float py, float ax, float ay, float bx, float by);

#ifdef __cplusplus
}
#endif
