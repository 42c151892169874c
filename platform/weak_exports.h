/* Exports of libkelo.so that come with its GL preparation, bound weakly: until the libkelo.so
   loaded beside this library has them they are NULL, and the methods that forward to them log
   once and fail. Once the library declares them in its headers, these declarations and the NULL
   tests go. */
#pragma once

#include <stdint.h>

__attribute__((weak)) void vkPrepareGLResource(int* items, int item_count);
__attribute__((weak)) int vkIsGLPrepared(int* items, int item_count);

/* Whether the export is there; logs "<name> is not in this libkelo.so" the first time it is not. */
#define VK_HAS_EXPORT(fn) VKHasExport((void*)(fn), #fn)
int VKHasExport(void* fn, const char* name);
