/* The still-image beauty family. None of it is built on this platform: every export returns its
   constant (0 or -1) whatever its arguments, null pointers included, and touches no state.
   vkImageBeautyGetResultImpl has a C++ symbol (kelo_cxx_api.h). */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0. */
KELO_API int vkImageBeautyCreateTexture(const void* rgba, int width, int height);
KELO_API int vkImageBeautyGetParam(const char* name);
/* 0, after a debug line. */
KELO_API int vkImageBeautyGetInfo(const char* key, void* out, int count);
/* Nothing. */
KELO_API void vkImageBeautyPreProcessForImageInfo(void* info);
/* -1. */
KELO_API int vkImageBeautyPreProcess(int texture, int width, int height);
KELO_API int vkImageBeautyPreview(int texture, int width, int height);
KELO_API int vkImageBeautyGetResult(void* out, const char* key, const int* items, int count);
KELO_API int vkImageBeautySaveResultToPath(const char* path);
KELO_API int vkImageBeautyConvertRGBA2NV21(const void* rgba, void* nv21, int width, int height);
KELO_API int vkImageBeautySetParam(const char* name, double value);
KELO_API int vkImageBeautySetAttributePath(const char* path);
KELO_API int vkImageBeautySetFaceBeautyPath(const char* path);
KELO_API int vkImageBeautySetCacheDir(const char* dir);
KELO_API int vkImageBeautySaveCache(void);
KELO_API int vkImageBeautyLoadCache(void);
KELO_API int vkImageBeautyGetLastResultTexture(void);
KELO_API int vkImageBeautyGetOriginTexture(void);
KELO_API int vkImageBeautySetUndoRedoMode(int mode);
KELO_API int vkImageBeautyCreateTextureCoverPreview(int texture, int width, int height);
KELO_API int vkImageBeautyClearMemory(void);

#ifdef __cplusplus
}
#endif
