/* Two work buffers that an image is turned and mirrored into through vkRotateImage. The input is
   packed BGRA (format 0) or RGBA (4) with four bytes a pixel, or contiguous two-plane 4:2:0 (8)
   of even size; the result is in mData, mWidth x mHeight. One holder is used from one thread at a
   time. Part of libkelo_objc.so. */
#pragma once

#import <Foundation/NSObject.h>

@interface VKRotatedImage : NSObject {
  int _mWidth;
  int _mHeight;
  int _mBuffSize;
  unsigned char* _mData;
  unsigned char* _mData1;
  unsigned char* _mData2;
}
@property(nonatomic, assign) int mWidth;
@property(nonatomic, assign) int mHeight;
@property(nonatomic, assign) int mBuffSize;
@property(nonatomic, assign) unsigned char* mData;
@property(nonatomic, assign) unsigned char* mData1;
@property(nonatomic, assign) unsigned char* mData2;

/* Turns by rotationMode (1 clockwise, 2 half, 3 counter-clockwise quarter turns), then mirrors
   left-right (flipX) and top-bottom (flipY). 1 when an image was produced; 0 with no operation to
   do (only the size changes), for a refused size or format, or when the rotation failed. The
   buffers grow to the largest image seen and never shrink. */
- (int)rotate:(const unsigned char*)input
      inFormat:(int)format
         width:(int)width
        height:(int)height
  rotationMode:(int)rotationMode
         flipX:(BOOL)flipX
         flipY:(BOOL)flipY;
@end
