/* Exports of libkelo.so that come with its bundle path, split view and GL preparation, bound
   weakly: until the libkelo.so loaded beside this library has them they are NULL, and the methods
   that forward to them log once and fail. Once the library declares them in its headers, these
   declarations and the NULL tests go. */
#pragma once

#include <stdint.h>

struct VKSplitViewInfo;

__attribute__((weak)) int vkRenderBundles(int out_format, void* out_ptr, int in_format, void* in_ptr, int width,
                                          int height, int frame_id, int* items, int item_count);
__attribute__((weak)) int vkRenderBundlesSplitView(int out_format, void* out_ptr, int in_format, void* in_ptr,
                                                   int width, int height, int frame_id, int* items, int item_count,
                                                   int flags, const uint32_t* masks, struct VKSplitViewInfo* info);
__attribute__((weak)) void vkPrepareGLResource(int* items, int item_count);
__attribute__((weak)) int vkIsGLPrepared(int* items, int item_count);

/* Whether the export is there; logs "<name> is not in this libkelo.so" the first time it is not. */
#define VK_HAS_EXPORT(fn) VKHasExport((void*)(fn), #fn)
int VKHasExport(void* fn, const char* name);
