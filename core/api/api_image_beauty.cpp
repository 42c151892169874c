// The still-image beauty family: not built on this platform, so every export gives its constant.
#include "core/api/kelo_cxx_api.h"
#include "core/api/kelo_image_beauty_api.h"
#include "utils/log.h"

extern "C" {

// Answers each call with a fixed result, reading no argument and keeping no state, so the calls
// may come in any order and with null pointers. The first three exports give 0, the later ones
// with a result give -1.
KELO_API int vkImageBeautyCreateTexture(const void*, int, int) { return 0; }
KELO_API int vkImageBeautyGetParam(const char*) { return 0; }
// The buffer is left as the caller passed it, so 0 here does not mean that it was filled.
KELO_API int vkImageBeautyGetInfo(const char*, void*, int) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{} call begin", "vkImageBeautyGetInfo");
  return 0;
}
KELO_API void vkImageBeautyPreProcessForImageInfo(void*) {}
KELO_API int vkImageBeautyPreProcess(int, int, int) { return -1; }
KELO_API int vkImageBeautyPreview(int, int, int) { return -1; }
KELO_API int vkImageBeautyGetResult(void*, const char*, const int*, int) { return -1; }
KELO_API int vkImageBeautySaveResultToPath(const char*) { return -1; }
// Nothing is written to the destination; its old bytes remain.
KELO_API int vkImageBeautyConvertRGBA2NV21(const void*, void*, int, int) { return -1; }
KELO_API int vkImageBeautySetParam(const char*, double) { return -1; }
KELO_API int vkImageBeautySetAttributePath(const char*) { return -1; }
KELO_API int vkImageBeautySetFaceBeautyPath(const char*) { return -1; }
KELO_API int vkImageBeautySetCacheDir(const char*) { return -1; }
KELO_API int vkImageBeautySaveCache(void) { return -1; }
KELO_API int vkImageBeautyLoadCache(void) { return -1; }
// Kept in an unsigned GL name, -1 becomes 4294967295, so test the sign first.
KELO_API int vkImageBeautyGetLastResultTexture(void) { return -1; }
KELO_API int vkImageBeautyGetOriginTexture(void) { return -1; }
KELO_API int vkImageBeautySetUndoRedoMode(int) { return -1; }
KELO_API int vkImageBeautyCreateTextureCoverPreview(int, int, int) { return -1; }
KELO_API int vkImageBeautyClearMemory(void) { return -1; }

}  // extern "C"

// vkImageBeautyGetResult does not forward here; each returns its own -1.
KELO_API int vkImageBeautyGetResultImpl(VkImageView*, const char*, const int*, int, bool) { return -1; }
