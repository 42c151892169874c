/* Exported frame input and output interface: transforms, rotation, working size, crop,
   multisampling and the upload and crop calls of the frame drivers. */
#pragma once

#include "core/api/frame_formats.h"
#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Orientation (the README's "Orientation: mirrored and turned cameras" has its tables). Three
   states turn and mirror the frame; each is off until its setter turns it on with a transform, and
   stays until its ...State(false) or a device loss (vkOnDeviceLost, vkOnDeviceLostSafe), which
   turns all three off: a host sets them again on its new context, and calls vkOnCameraChange at a
   turn or a camera switch, so that the first frame after it is a fresh start's. The input
   transform acts first, the output transform on what it gave. Of a buffer's picture (its top row
   first), as an input TURN_1 turns it a quarter counter-clockwise, TURN_2 a half turn, TURN_3 a
   quarter clockwise, FLIP_X mirrors it, FLIP_Y turns it upside down, FLIP_Y_TURN_1 turns it
   clockwise then mirrors it, FLIP_X_TURN_1 counter-clockwise then mirrors it; as the output matrix
   TURN_1 and TURN_3 turn the other way (TURN_1 clockwise) and so do the two mirrored turns. While
   an input matrix is on, the output transform counts rows from the bottom: TURN_0 and FLIP_Y,
   TURN_1 and FLIP_X_TURN_1, TURN_2 and FLIP_X, TURN_3 and FLIP_Y_TURN_1 trade places. The setters
   take the global mutex, so a frame never sees one change halfway. */
/* The texture matrix, as vkSetInputCameraTextureMatrix, by a mirror (flip_x, flip_y above 0) and
   a count of quarter turns 0 to 3: (0, 0, 0) is TURN_0, (1, 0, 0) FLIP_X, (1, 1, 0) TURN_2. */
KELO_API void vkSetInputCameraMatrix(int flip_x, int flip_y, int rotation_mode);
/* With a buffer input, the transform on the way in: the working size stays, so a quarter turn
   alone stretches. With a texture input the frame is the host's texture as it is, and the
   transform orients only the copy the AI library reads; a texture input copies it into the buffer
   matrix while that is off, which maps the results back. TURN_0 reads a texture GL drew (its
   bottom row first) top row first. */
KELO_API void vkSetInputCameraTextureMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetInputCameraTextureMatrixState(bool enable);
/* How the host's buffer lies: the transform on the way in, the AI library's results mapped through
   it, and a quarter turn exchanges the working size and the output's width and height (a 640 x 480
   frame is worked and written at 480 x 640). A buffer input copies it into the texture matrix
   while that is off. */
KELO_API void vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetInputCameraBufferMatrixState(bool enable);
/* The transform on the way out; a quarter turn exchanges the output's width and height, written
   into the same bytes (a 640 x 421 frame as 421 x 640 pixels, rows of 421). */
KELO_API void vkSetOutputMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetOutputMatrixState(bool enable);
/* Turns no pixel: tells the AI library, the items' scripts, their projections while the buffer
   matrix is off, the face records and a host framebuffer output whose record names no rotation
   that the picture lies turned `mode` quarters. */
KELO_API void vkSetDefaultRotationMode(int mode);
KELO_API int vkGetCurrentRotationMode(void);
/* 0 to 3 is stored and returned; anything else gives -1. It turns nothing. */
KELO_API int vkSetDeviceOrientation(int orientation);
/* Kept for old hosts: it does nothing, and vkGetCameraImageSize writes 0, 0. */
KELO_API void vkSetDefalutOrientation(void);
KELO_API void vkGetCameraImageSize(int* size);

/* Working size and crop; the setters take the global mutex. */
KELO_API void vkSetOutputResolution(int width, int height);
KELO_API void vkSetOutputImageSize(int width, int height);
KELO_API int vkSetCropState(int state);
/* 1 stored; 0 for a negative value or an empty rectangle. */
KELO_API int vkSetCropFreePixel(int x0, int y0, int x1, int y1);
/* The crop step of a frame; the frame drivers call it under the mutex their frame holds. */
KELO_API void RunCrop(void);

/* Multisampling of the avatar paths: 0 and 1 are off; negative values are stored as 0. */
KELO_API int vkSetMultiSamples(int samples);

/* The context's RGBA upload texture, filled with width x height pixels; 0 for bad arguments.
   Called by frame input, under the mutex its frame holds; it takes none itself. */
KELO_API unsigned int UpdateTextureRGBA(void* pixels, int width, int height);

#ifdef __cplusplus
}
#endif
