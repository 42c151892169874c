// Mirrors and quarter turns of tightly packed images in host memory.
//
// Every function reads a width x height source (rows top to bottom, no padding) and writes a
// separate destination of the same byte size: the rotate_90/rotate_270 results are height wide
// and width tall. Buffer sizes: width * height * bytes-per-pixel, or width * height * 3 / 2 for
// NV21 (a luma plane followed by (h/2) rows of (w/2) V,U pairs). Non-positive or overflowing
// sizes, odd NV21 sizes, null or overlapping buffers are refused: nothing is written.
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

KELO_API void flip_x_8(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void flip_x_16(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void flip_x_32(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void flip_x_nv21(const unsigned char* src, unsigned char* dst, int width, int height);

KELO_API void flip_y_8(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void flip_y_16(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void flip_y_32(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void flip_y_nv21(const unsigned char* src, unsigned char* dst, int width, int height);

// Clockwise quarter turn: the top row becomes the right-hand column.
KELO_API void rotate_90_8(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_90_16(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_90_32(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_90_nv21(const unsigned char* src, unsigned char* dst, int width, int height);

KELO_API void rotate_180_8(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_180_16(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_180_32(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_180_nv21(const unsigned char* src, unsigned char* dst, int width, int height);

// Counter-clockwise quarter turn.
KELO_API void rotate_270_8(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_270_16(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_270_32(const unsigned char* src, unsigned char* dst, int width, int height);
KELO_API void rotate_270_nv21(const unsigned char* src, unsigned char* dst, int width, int height);

// Turn (rotationMode 1: clockwise, 2: half, 3: counter-clockwise; others none), then mirror
// left-right (flipX) and top-bottom (flipY) of a packed 4-byte (format 0 or 1) or NV21 (2) image.
// Each performed step writes the next of out1, out2, out1: the result is in out1 when the number
// of steps is odd, in out2 when it is even, and in `in` when there is none. Both buffers hold the
// whole image. Returns 0, or -1 (nothing written) for a bad format, size or buffer.
KELO_API int vkRotateImage(const unsigned char* in, int format, int width, int height, int rotationMode,
                           int flipX, int flipY, unsigned char* out1, unsigned char* out2);

#ifdef __cplusplus
}
#endif
