// kelo-objc-render: a small Objective-C host. VKRenderer sets the library up on a GL context of its
// own, the packages become items, and the input image is rendered through them as a BGRA pixel
// buffer (rows padded as CoreVideo pads them); the result is written as PNG.
#import <Foundation/Foundation.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#import "platform/VKRenderer.h"

static int Usage(void) {
  fprintf(stderr, "usage: kelo-objc-render --input IMAGE [--output OUT.png] [--frames N] ITEM_PACKAGE...\n");
  return 2;
}

static int Fail(const char* what, const char* detail) {
  fprintf(stderr, "kelo-objc-render: %s%s\n", what, detail ? detail : "");
  return 1;
}

// RGBA to the buffer's BGRA rows and back.
static void CopyPixels(CVPixelBufferRef buffer, unsigned char* rgba, int width, int height, BOOL toBuffer) {
  CVPixelBufferLockBaseAddress(buffer, 0);
  unsigned char* base = CVPixelBufferGetBaseAddress(buffer);
  const size_t stride = CVPixelBufferGetBytesPerRow(buffer);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* b = base + (size_t)y * stride + (size_t)x * 4;
      unsigned char* p = rgba + ((size_t)y * (size_t)width + (size_t)x) * 4;
      unsigned char* to = toBuffer ? b : p;
      const unsigned char* from = toBuffer ? p : b;
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  CVPixelBufferUnlockBaseAddress(buffer, 0);
}

static int Run(int argc, char** argv) {
  const char* input = NULL;
  const char* output = "kelo-objc-render.png";
  int frames = 1;
  int firstItem = argc;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--input") == 0 && i + 1 < argc) {
      input = argv[++i];
    } else if (strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = atoi(argv[++i]);
      if (frames < 1) return Usage();
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      firstItem = i;
      break;
    }
  }
  if (!input) return Usage();

  int width = 0, height = 0, channels = 0;
  unsigned char* rgba = stbi_load(input, &width, &height, &channels, 4);
  if (!rgba) return Fail("cannot read input image ", input);

  VKRenderer* renderer = [VKRenderer shareRenderer];
  if (![renderer setupWithData:NULL dataSize:0 ardata:NULL shouldCreateContext:YES]) {
    stbi_image_free(rgba);
    return Fail("set-up failed", NULL);
  }
  const int count = argc - firstItem;
  int* items = calloc((size_t)(count > 0 ? count : 1), sizeof(int));
  int status = 0;
  for (int k = 0; k < count && status == 0; ++k) {
    items[k] = [VKRenderer itemWithContentsOfFile:[NSString stringWithUTF8String:argv[firstItem + k]]];
    if (items[k] <= 0) status = Fail("item package refused: ", argv[firstItem + k]);
  }

  CVPixelBufferRef buffer = NULL;
  if (status == 0 && CVPixelBufferCreate(NULL, (size_t)width, (size_t)height, kCVPixelFormatType_32BGRA, NULL,
                                         &buffer) != kCVReturnSuccess)
    status = Fail("no pixel buffer", NULL);
  if (status == 0) {
    for (int f = 0; f < frames && status == 0; ++f) {
      CopyPixels(buffer, rgba, width, height, YES);
      if (![renderer renderPixelBuffer:buffer withFrameId:f items:items itemCount:count]) status = Fail("render failed", NULL);
    }
    CopyPixels(buffer, rgba, width, height, NO);
    if (status == 0 && !stbi_write_png(output, width, height, 4, rgba, width * 4)) status = Fail("cannot write ", output);
  }
  CVPixelBufferRelease(buffer);
  free(items);
  stbi_image_free(rgba);
  [VKRenderer keloLibDestroy];
  return status;
}

int main(int argc, char** argv) {
  int status;
  @autoreleasepool {
    status = Run(argc, argv);
  }
  return status;
}
