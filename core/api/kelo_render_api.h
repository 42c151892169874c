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
/* The bundle path, for avatar items: the camera image is drawn by the driver, or by the avatar
   controller when a controller item is listed, and the avatar scene is rendered when the
   controller item's RenderNonFace pass calls ControllerRender. vkRenderBundles runs flags 0x1F0
   without masks; vkRenderBundlesEx takes the caller's. Flags here: 0x1 no inference and no camera
   image, 0x40 the RenderNonFace passes, 0x4000 no clear; with flags 0 no item names its passes.
   The result is the frame's texture, or the tracked-face count when the frame was drawn straight
   into the host's framebuffer (output format 3); 0 when nothing could be drawn. */
KELO_API int vkRenderBundles(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count);
KELO_API int vkRenderBundlesEx(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                               int frame_id, int* items, int item_count, int flags, const uint32_t* masks);

/* Split view: the bundle path's frame of the main input and a second image of the same size, in
   two rectangles of an outWidth x outHeight output. viewRatio (clamped to [0, 1]) is the first
   rectangle's share of the length left after the margin; isVertical > 0 stacks them, else side
   by side; isImageFirst > 0 puts the image first. The first rectangle starts at the output's
   first row and column: a buffer output comes top row first, as every frame of the library, so
   stacked, the first rectangle is the top band, and side by side the left one. viewRotation 1 to
   3 turns both pictures by quarter turns (other values: none); fitMode > 0 shows each picture
   whole with black bars, else fills its rectangle, cropped at cropPosition (0 start, 1 end). */
typedef struct VKSplitViewInfo {
  void* image;
  int32_t imageFormat;
  int32_t outWidth;
  int32_t outHeight;
  float viewRatio;
  int32_t marginInPixel;
  int32_t isVertical;
  int32_t isImageFirst;
  int32_t viewRotation;
  float cropPosition;
  int32_t fitMode;
} VKSplitViewInfo;

/* The texture of the composed output, delivered in out_format; 0 when the record or the frame is
   refused (an output side of 0 or less, a margin below 0 or wider than the output, a null
   record). */
KELO_API int vkRenderBundlesSplitView(int out_format, void* out_ptr, int in_format, void* in_ptr, int width,
                                      int height, int frame_id, int* items, int item_count, int flags,
                                      const uint32_t* masks, VKSplitViewInfo* info);

/* The clock of the full path's "deltatime" and entity steps, in microseconds: a host that drives
   its scenes by its own frames gives its source; null puts the steady clock back. */
KELO_API void vkSetFrameClock(uint64_t (*now_microseconds)(void));

#ifdef __cplusplus
}
#endif
