/* The pixel buffer a macOS host gets from CoreVideo, as far as hosts and the Objective-C classes
   use it: a reference-counted image in host memory, packed with four bytes a pixel ('BGRA',
   'RGBA') or two-plane 4:2:0 ('420v', '420f': a luma plane, then interleaved Cb Cr pairs). Rows
   are padded to 64 bytes, as CoreVideo pads them. Its pixels are reached only between a lock and
   an unlock of the base address: the address getters give NULL outside. Part of
   libkelo_frameworks.so. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t CVReturn;
enum {
  kCVReturnSuccess = 0,
  kCVReturnError = -6660,
  kCVReturnInvalidArgument = -6661,
  kCVReturnAllocationFailed = -6662,
  kCVReturnInvalidPixelFormat = -6680,
  kCVReturnInvalidSize = -6681,
};

typedef uint32_t OSType;
typedef uint64_t CVOptionFlags;

enum {
  kCVPixelFormatType_32BGRA = 0x42475241,                        /* 'BGRA' */
  kCVPixelFormatType_32RGBA = 0x52474241,                        /* 'RGBA' */
  kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 0x34323076,  /* '420v' */
  kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = 0x34323066,   /* '420f' */
};

enum { kCVPixelBufferLock_ReadOnly = 0x1 };

typedef struct KeloCVPixelBuffer* CVPixelBufferRef;

/* A zeroed width x height buffer of the format, with a reference count of 1. The allocator and the
   attributes are accepted for CoreVideo's sake and not read. */
CVReturn CVPixelBufferCreate(const void* allocator, size_t width, size_t height, OSType pixelFormatType,
                             const void* pixelBufferAttributes, CVPixelBufferRef* pixelBufferOut);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
/* Frees the buffer with its last reference; NULL is ignored. */
void CVPixelBufferRelease(CVPixelBufferRef buffer);

/* Locks nest: each lock needs its unlock; an unlock without a lock is an error. */
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags);

OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
/* Of plane 0 for a two-plane buffer. */
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);

/* Planes: 0 for a packed buffer, 2 for a two-plane one; out-of-range planes give 0 and NULL. */
int CVPixelBufferIsPlanar(CVPixelBufferRef buffer);
size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer);
void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t planeIndex);
size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t planeIndex);
/* In samples: plane 1 of a 4:2:0 buffer is half the width (Cb Cr pairs) and half the height. */
size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t planeIndex);
size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t planeIndex);

#ifdef __cplusplus
}
#endif
