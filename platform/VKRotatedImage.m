#import "platform/VKRotatedImage.h"

#import <Foundation/NSString.h>

#include <limits.h>
#include <stdlib.h>

#include "core/api/frame_formats.h"
#include "utils/image_flip_rotate.h"

// vkRotateImage's own codes: four bytes a pixel (0, 1) and contiguous 4:2:0 (2, chroma pairs
// move as pairs, so NV12 turns as NV21 does).
enum { kRotatePacked = 0, kRotatePackedRgba = 1, kRotate420 = 2 };

@implementation VKRotatedImage

@synthesize mWidth = _mWidth, mHeight = _mHeight, mBuffSize = _mBuffSize;
@synthesize mData = _mData, mData1 = _mData1, mData2 = _mData2;

- (int)rotate:(const unsigned char*)input
      inFormat:(int)format
         width:(int)width
        height:(int)height
  rotationMode:(int)rotationMode
         flipX:(BOOL)flipX
         flipY:(BOOL)flipY {
  if (width <= 0 || height <= 0) {
    NSLog(@"image size error. widht: %d, heiht: %d", width, height);
    return 0;
  }
  const size_t pixels = (size_t)width * (size_t)height;
  size_t needed;
  int code;
  switch (format) {
    case FRAME_FORMAT_BGRA_BUFFER: needed = pixels * 4; code = kRotatePacked; break;
    case FRAME_FORMAT_RGBA_BUFFER: needed = pixels * 4; code = kRotatePackedRgba; break;
    case FRAME_FORMAT_NV12_PLANES: needed = (size_t)((double)pixels * 1.5); code = kRotate420; break;
    default: NSLog(@"invalid image format"); return 0;
  }
  if (needed > INT_MAX) {
    NSLog(@"image size error. widht: %d, heiht: %d", width, height);
    return 0;
  }
  // vkRotateImage turns only by modes 1 to 3.
  const BOOL turns = rotationMode >= 1 && rotationMode <= 3;
  const BOOL quarter = rotationMode == 1 || rotationMode == 3;
  _mWidth = quarter ? height : width;
  _mHeight = quarter ? width : height;
  if ((size_t)_mBuffSize < needed) {
    NSLog(@"VKRotatedImage resize buffer: %d", (int)needed);
    free(_mData1);
    free(_mData2);
    _mData1 = malloc(needed);
    _mData2 = malloc(needed);
    _mData = NULL;
    _mBuffSize = _mData1 && _mData2 ? (int)needed : 0;
    if (!_mBuffSize) {
      free(_mData1);
      free(_mData2);
      _mData1 = _mData2 = NULL;
      return 0;
    }
  }
  const int operations = turns + (flipX ? 1 : 0) + (flipY ? 1 : 0);
  if (operations == 0) return 0;
  _mData = operations % 2 == 1 ? _mData1 : _mData2;
  return vkRotateImage(input, code, width, height, rotationMode, flipX, flipY, _mData1, _mData2) == 0 ? 1 : 0;
}

- (void)dealloc {
  NSLog(@"dealloc");
  free(_mData1);
  free(_mData2);
  [super dealloc];
}

@end
