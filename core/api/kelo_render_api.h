/* Render calls: one call is one frame, from the host's input to its output. */
#pragma once

#include <stdint.h>

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Frame flags of the wrappers: 0x1F0 the default stages, 0x20 beautify only. The result is the
   final texture of the frame, or the tracked-face count when the frame has no final target;
   0 when the call could not render. masks: null, or one face mask per active item. */
KELO_API int vkRenderItemsEx2(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                              int frame_id, int* items, int item_count, int flags, const uint32_t* masks);
KELO_API int vkRenderItemsEx(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count);
KELO_API int vkRenderItemsMasked(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                 int frame_id, int* items, int item_count, const uint32_t* masks);
KELO_API int vkBeautifyImage(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count);
/* texture non-zero: texture in, the processed frame's texture returned; texture 0: the BGRA
   image is processed in place and 0 returned. */
KELO_API int vkRenderItems(int texture, void* image, int width, int height, int frame_id, int* items,
                           int item_count);

/* The full path: the item path's stages plus the listed items' scene entities (sprites, animation
   curves, entity scripts, 2-D collisions), the avatar controller's frame and multisampling. Same
   arguments and result as vkRenderItemsEx2; vkRender forwards to the full-path driver,
   vkRenderItemsEx2_Impl (kelo_cxx_api.h). */
KELO_API int vkRender(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height, int frame_id,
                      int* items, int item_count, int flags, const uint32_t* masks);
/* The clock of the full path's "deltatime" and entity steps, in microseconds: a host that drives
   its scenes by its own frames gives its source; null puts the steady clock back. */
KELO_API void vkSetFrameClock(uint64_t (*now_microseconds)(void));

#ifdef __cplusplus
}
#endif
