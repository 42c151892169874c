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

/* Orientation states, the rotation mode and the device orientation. The setters take the global
   mutex, so a frame never sees one change halfway. */
KELO_API void vkSetInputCameraMatrix(int flip_x, int flip_y, int rotation_mode);
KELO_API void vkSetInputCameraTextureMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetInputCameraTextureMatrixState(bool enable);
KELO_API void vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetInputCameraBufferMatrixState(bool enable);
KELO_API void vkSetOutputMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetOutputMatrixState(bool enable);
KELO_API void vkSetDefaultRotationMode(int mode);
KELO_API int vkGetCurrentRotationMode(void);
/* 0 to 3 is stored and returned; anything else gives -1. */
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
