// The render methods: raw buffers, 4:2:0 planes and pixel buffers through the C API's render
// calls, and the GL preparation of avatar programs.
#import "platform/vk_renderer_internal.h"

#include <limits.h>
#include <string.h>

#include "core/api/kelo.h"

static BOOL IsSetUp(VKRenderer* renderer) {
  if (renderer.isSetupSuccess) return YES;
  NSLog(@"kelo not setup");
  return NO;
}

// rows of row_bytes from src to dst, in one block where neither side has padding
static void CopyRows(uint8_t* dst, size_t dst_stride, const uint8_t* src, size_t src_stride, size_t row_bytes,
                     size_t rows) {
  if (dst_stride == row_bytes && src_stride == row_bytes) {
    memcpy(dst, src, row_bytes * rows);
    return;
  }
  for (size_t r = 0; r < rows; ++r) memcpy(dst + r * dst_stride, src + r * src_stride, row_bytes);
}

// A pixel buffer locked for one render, as the C call takes it (as its input and its output).
typedef struct PixelFrame {
  CVPixelBufferRef buffer;  // NULL until locked
  int format;               // FRAME_FORMAT_BGRA_BUFFER or FRAME_FORMAT_NV12_PLANES
  void* ptr;
  int width, height;
  NV12PlanesFrame planes;
  uint8_t* rows;  // the buffer's own BGRA rows when they have padding: ptr is a tight copy
  size_t bytes_per_row;
} PixelFrame;

static void ClosePixelFrame(PixelFrame* f) {
  if (!f->buffer) return;
  const size_t tight = (size_t)f->width * 4;
  if (f->rows) CopyRows(f->rows, f->bytes_per_row, f->ptr, tight, tight, (size_t)f->height);
  CVPixelBufferUnlockBaseAddress(f->buffer, 0);
  f->buffer = NULL;
}

// A 'BGRA' buffer renders at its width; padded rows are packed tight first, since the C call reads
// rows of exactly width pixels. Any other buffer must have the two planes of 4:2:0.
static BOOL OpenPixelFrame(PixelFrame* f, CVPixelBufferRef buffer) {
  memset(f, 0, sizeof *f);
  const size_t width = CVPixelBufferGetWidth(buffer), height = CVPixelBufferGetHeight(buffer);
  const OSType type = CVPixelBufferGetPixelFormatType(buffer);
  if (width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX ||
      CVPixelBufferLockBaseAddress(buffer, 0) != kCVReturnSuccess) {
    NSLog(@"VKRenderer: pixel buffer %zux%zu could not be locked", width, height);
    return NO;
  }
  f->buffer = buffer;
  f->width = (int)width;
  f->height = (int)height;
  if (type == kCVPixelFormatType_32BGRA) {
    uint8_t* base = CVPixelBufferGetBaseAddress(buffer);
    const size_t bytes_per_row = CVPixelBufferGetBytesPerRow(buffer), tight = width * 4;
    f->format = FRAME_FORMAT_BGRA_BUFFER;
    f->ptr = bytes_per_row == tight ? base : VKScratch(tight * height);
    if (base && f->ptr && bytes_per_row >= tight) {
      if (f->ptr != base) {
        CopyRows(f->ptr, tight, base, bytes_per_row, tight, height);
        f->rows = base;
        f->bytes_per_row = bytes_per_row;
      }
      return YES;
    }
  } else {
    uint8_t* y = CVPixelBufferGetBaseAddressOfPlane(buffer, 0);
    uint8_t* uv = CVPixelBufferGetBaseAddressOfPlane(buffer, 1);
    const size_t y_stride = CVPixelBufferGetBytesPerRowOfPlane(buffer, 0);
    const size_t uv_stride = CVPixelBufferGetBytesPerRowOfPlane(buffer, 1);
    if (y && uv && y_stride <= INT_MAX && uv_stride <= INT_MAX) {
      f->planes = (NV12PlanesFrame){y, uv, (int32_t)y_stride, (int32_t)uv_stride};
      f->format = FRAME_FORMAT_NV12_PLANES;
      f->ptr = &f->planes;
      return YES;
    }
  }
  NSLog(@"VKRenderer: pixel buffer of format 0x%08x refused: neither BGRA nor two-plane 4:2:0", (unsigned)type);
  ClosePixelFrame(f);
  return NO;
}

// The common frame of the pixel-buffer methods: the buffer back, or NULL when it is NULL, there is
// no set-up, it is refused or render says NO.
static CVPixelBufferRef RenderPixelFrame(VKRenderer* renderer, CVPixelBufferRef buffer,
                                         BOOL (^render)(const PixelFrame* f)) {
  VK_LOCKED_SCOPE;
  if (!buffer || !IsSetUp(renderer)) return NULL;
  PixelFrame f __attribute__((cleanup(ClosePixelFrame)));
  if (!OpenPixelFrame(&f, buffer)) return NULL;
  VK_SWITCHED_SCOPE;
  return render(&f) ? buffer : NULL;
}

@implementation VKRenderer (Rendering)

- (int)renderItems:(void*)inPtr
          inFormat:(int)inFormat
            outPtr:(void*)outPtr
         outFormat:(int)outFormat
             width:(int)width
            height:(int)height
           frameId:(int)frameId
             items:(int*)items
         itemCount:(int)itemCount
             flipx:(BOOL)flipx {
  VK_LOCKED_SCOPE;
  if (!IsSetUp(self)) return 0;
  VK_SWITCHED_SCOPE;
  if (flipx)
    return vkRenderItemsEx2(outFormat, outPtr, inFormat, inPtr, width, height, frameId, items, itemCount,
                            kVKFrameMirrored, NULL);
  return vkRenderItemsEx(outFormat, outPtr, inFormat, inPtr, width, height, frameId, items, itemCount);
}

- (int)renderBundles:(void*)inPtr
            inFormat:(int)inFormat
              outPtr:(void*)outPtr
           outFormat:(int)outFormat
               width:(int)width
              height:(int)height
             frameId:(int)frameId
               items:(int*)items
           itemCount:(int)itemCount {
  VK_LOCKED_SCOPE;
  if (!IsSetUp(self)) return 0;
  VK_SWITCHED_SCOPE;
  return vkRenderBundles(outFormat, outPtr, inFormat, inPtr, width, height, frameId, items, itemCount);
}

- (int)renderBundlesSplitView:(void*)inPtr
                     inFormat:(int)inFormat
                       outPtr:(void*)outPtr
                    outFormat:(int)outFormat
                        width:(int)width
                       height:(int)height
                      frameId:(int)frameId
                        items:(int*)items
                    itemCount:(int)itemCount
             splitViewInfoPtr:(struct VKSplitViewInfo*)splitViewInfoPtr {
  VK_LOCKED_SCOPE;
  if (!IsSetUp(self)) return 0;
  VK_SWITCHED_SCOPE;
  return vkRenderBundlesSplitView(outFormat, outPtr, inFormat, inPtr, width, height, frameId, items, itemCount,
                                  kVKFrameDefault, NULL, splitViewInfoPtr);
}

// Packed exactly as FRAME_FORMAT_I420_BUFFER reads it: the Y plane in rows of width bytes, then U
// and V in rows of (width + 1) / 2 bytes, (height + 1) / 2 rows each.
- (void)renderFrame:(uint8_t*)y
                  u:(uint8_t*)u
                  v:(uint8_t*)v
            ystride:(int)ystride
            ustride:(int)ustride
            vstride:(int)vstride
              width:(int)width
             height:(int)height
            frameId:(int)frameId
              items:(int*)items
          itemCount:(int)itemCount
              flipx:(BOOL)flipx {
  VK_LOCKED_SCOPE;
  if (width <= 0 || height <= 0) return;
  if (!IsSetUp(self)) return;
  const size_t w = (size_t)width, h = (size_t)height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  if (!y || !u || !v || (size_t)ystride < w || ustride < 0 || (size_t)ustride < cw || vstride < 0 ||
      (size_t)vstride < cw) {
    NSLog(@"VKRenderer renderFrame: planes or strides refused");
    return;
  }
  uint8_t* packed = VKScratch(w * h + 2 * cw * ch);
  if (!packed) return;
  uint8_t* pu = packed + w * h;
  uint8_t* pv = pu + cw * ch;
  CopyRows(packed, w, y, (size_t)ystride, w, h);
  CopyRows(pu, cw, u, (size_t)ustride, cw, ch);
  CopyRows(pv, cw, v, (size_t)vstride, cw, ch);
  {
    VK_SWITCHED_SCOPE;
    if (flipx)
      vkRenderItemsEx2(FRAME_FORMAT_I420_BUFFER, packed, FRAME_FORMAT_I420_BUFFER, packed, width, height, frameId,
                       items, itemCount, kVKFrameMirrored, NULL);
    else
      vkRenderItemsEx(FRAME_FORMAT_I420_BUFFER, packed, FRAME_FORMAT_I420_BUFFER, packed, width, height, frameId,
                      items, itemCount);
  }
  CopyRows(y, (size_t)ystride, packed, w, w, h);
  CopyRows(u, (size_t)ustride, pu, cw, cw, ch);
  CopyRows(v, (size_t)vstride, pv, cw, cw, ch);
}

- (void)renderFrame:(uint8_t*)y
                  u:(uint8_t*)u
                  v:(uint8_t*)v
            ystride:(int)ystride
            ustride:(int)ustride
            vstride:(int)vstride
              width:(int)width
             height:(int)height
            frameId:(int)frameId
              items:(int*)items
          itemCount:(int)itemCount {
  [self renderFrame:y
                  u:u
                  v:v
            ystride:ystride
            ustride:ustride
            vstride:vstride
              width:width
             height:height
            frameId:frameId
              items:items
          itemCount:itemCount
              flipx:NO];
}

- (CVPixelBufferRef)renderBundlesWithPixelBuffer:(CVPixelBufferRef)pixelBuffer
                                     withFrameId:(int)frameId
                                           items:(int*)items
                                       itemCount:(int)itemCount {
  return RenderPixelFrame(self, pixelBuffer, ^BOOL(const PixelFrame* f) {
    vkRenderBundles(f->format, f->ptr, f->format, f->ptr, f->width, f->height, frameId, items, itemCount);
    return YES;
  });
}

- (CVPixelBufferRef)renderBundlesSplitViewWithPixelBuffer:(CVPixelBufferRef)pixelBuffer
                                              withFrameId:(int)frameId
                                                    items:(int*)items
                                                itemCount:(int)itemCount
                                         splitViewInfoPtr:(struct VKSplitViewInfo*)splitViewInfoPtr {
  return RenderPixelFrame(self, pixelBuffer, ^BOOL(const PixelFrame* f) {
    vkRenderBundlesSplitView(f->format, f->ptr, f->format, f->ptr, f->width, f->height, frameId, items, itemCount,
                             kVKFrameDefault, NULL, splitViewInfoPtr);
    return YES;
  });
}

- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                 flag:(BOOL)flag
                                 flip:(BOOL)flip
                                masks:(const uint32_t*)masks
                             readBack:(BOOL)readBack
                           customSize:(NSSize)customSize
                             useAlpha:(BOOL)useAlpha {
  (void)readBack;
  (void)customSize;
  (void)useAlpha;
  return RenderPixelFrame(self, pixelBuffer, ^BOOL(const PixelFrame* f) {
    if (flag) {
      vkBeautifyImage(f->format, f->ptr, f->format, f->ptr, f->width, f->height, frameId, items, itemCount);
    } else {
      // Masks address an image's faces; the two-plane path takes none.
      vkRenderItemsEx2(f->format, f->ptr, f->format, f->ptr, f->width, f->height, frameId, items, itemCount,
                       flip ? kVKFrameMirrored : kVKFrameDefault, f->format == FRAME_FORMAT_BGRA_BUFFER ? masks : NULL);
    }
    return YES;
  });
}

- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount {
  return [self renderPixelBuffer:pixelBuffer withFrameId:frameId items:items itemCount:itemCount flipx:NO masks:NULL];
}

- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx {
  return [self renderPixelBuffer:pixelBuffer withFrameId:frameId items:items itemCount:itemCount flipx:flipx masks:NULL];
}

- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx
                                masks:(const uint32_t*)masks {
  return [self renderPixelBuffer:pixelBuffer
                     withFrameId:frameId
                           items:items
                       itemCount:itemCount
                            flag:NO
                            flip:flipx
                           masks:masks
                        readBack:YES
                      customSize:NSMakeSize(0, 0)
                        useAlpha:NO];
}

- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx
                           customSize:(NSSize)customSize {
  return [self renderPixelBuffer:pixelBuffer
                     withFrameId:frameId
                           items:items
                       itemCount:itemCount
                           flipx:flipx
                      customSize:customSize
                        useAlpha:NO];
}

- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx
                           customSize:(NSSize)customSize
                             useAlpha:(BOOL)useAlpha {
  return [self renderPixelBuffer:pixelBuffer
                     withFrameId:frameId
                           items:items
                       itemCount:itemCount
                            flag:NO
                            flip:flipx
                           masks:NULL
                        readBack:NO
                      customSize:customSize
                        useAlpha:useAlpha];
}

- (CVPixelBufferRef)renderToInternalPixelBuffer:(CVPixelBufferRef)pixelBuffer
                                    withFrameId:(int)frameId
                                          items:(int*)items
                                      itemCount:(int)itemCount {
  return [self renderPixelBuffer:pixelBuffer
                     withFrameId:frameId
                           items:items
                       itemCount:itemCount
                            flag:NO
                            flip:NO
                           masks:NULL
                        readBack:NO
                      customSize:NSMakeSize(0, 0)
                        useAlpha:NO];
}

- (CVPixelBufferRef)beautifyPixelBuffer:(CVPixelBufferRef)pixelBuffer withBeautyItem:(int)item {
  return [self renderPixelBuffer:pixelBuffer
                     withFrameId:0
                           items:&item
                       itemCount:1
                            flag:YES
                            flip:NO
                           masks:NULL
                        readBack:YES
                      customSize:NSMakeSize(0, 0)
                        useAlpha:NO];
}

- (void)prepareGLResource:(id)unused :(int*)items itemCount:(int)itemCount {
  (void)unused;
  VK_LOCKED_SCOPE;
  if (!self.isSetupSuccess) NSLog(@"kelo not setup");
  VK_SWITCHED_SCOPE;
  vkPrepareGLResource(items, itemCount);
}

- (int)isGLPrepared:(id)unused :(int*)items itemCount:(int)itemCount {
  (void)unused;
  VK_LOCKED_SCOPE;
  if (!IsSetUp(self)) return 0;
  VK_SWITCHED_SCOPE;
  return vkIsGLPrepared(items, itemCount);
}

@end
