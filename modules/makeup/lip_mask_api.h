/* The CPU lip segmenter: one 128 x 128 crop of the mouth (4 bytes a pixel, alpha the lip mask) in,
   the lip mask with its highlight and bright-lip marks out. One context, created by the first
   LipMaskRun and ended by LipMaskRelease; none of these functions may overlap with rendering.
   No exception leaves them: a failed allocation gives a null result. Installed with
   <kelo/kelo.h>. */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

struct LipContext;

/* The segmenter's one context; null while none exists. */
KELO_API extern struct LipContext* g_lip_context;

/* The side of the square crop: 128. Needs no context. */
KELO_API int LipMaskGetSize(void);

/* Segments pixels (128 * 128 * 4 bytes; byte 1 of every pixel is overwritten with the highlight
   value); byte 0 of the result is copied from reference (zeros when it is null). Returns the
   context's 65536-byte result, valid until the next run or release, or null when pixels is null
   or the context cannot be allocated. */
KELO_API unsigned char* LipMaskRun(void* pixels, int lipType, void* reference, int horizontal);

/* Frees the context and its buffers; nothing when there is none. */
KELO_API void LipMaskRelease(void);

/* The sum of squared differences of n doubles (no square root); 0 when n < 1. */
KELO_API double distance2(double* a, double* b, int n);
/* The sum of squared differences of n bytes; 0 when n < 1. */
KELO_API int distancev(unsigned char* a, unsigned char* b, int n);

/* size bytes aligned to alignment, a nonzero power of two; null for any other alignment, a size
   that overflows with the bookkeeping, or a failed allocation. Free with my_aligned_free. */
KELO_API void* my_aligned_malloc(unsigned long size, unsigned long alignment);
KELO_API void my_aligned_free(void* p);

#ifdef __cplusplus
}

/* A quarter of the luma, and I and Q offset by 128, of one pixel given as blue, green, red. */
extern "C" KELO_API void SRGB2YIQ(unsigned char b, unsigned char g, unsigned char r, double& Y, double& I,
                                  double& Q);
#endif
