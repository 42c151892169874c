/*
 * Builds images whose planes all lie in one zeroed allocation, each plane found by its offset from
 * the start. Creation checks the size and format, lays the planes out one after another, and hands
 * out the buffer only once everything has succeeded. References and locks are separate atomic
 * counts: the first decides when the memory is freed, the second only whether the address getters
 * answer. The size and format getters need no lock and give 0 for NULL.
 */
#include "platform/frameworks/CVPixelBuffer.h"

#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>

enum { kRowAlignment = 64, kMaxPlanes = 2 };

typedef struct Plane {
  size_t offset;
  size_t width, height, bytes_per_row;
} Plane;

struct KeloCVPixelBuffer {
  atomic_int references;
  atomic_int locks;
  OSType format;
  size_t width, height;
  size_t plane_count;  /* 0 for packed formats, whose one image is planes[0] */
  Plane planes[kMaxPlanes];
  unsigned char* data;
};

static int IsPacked(OSType format) {
  return format == kCVPixelFormatType_32BGRA || format == kCVPixelFormatType_32RGBA;
}

static int IsBiPlanar(OSType format) {
  return format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange ||
         format == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange;
}

/* bytes per row padded to the alignment, and the plane's byte size after *total; 0 on overflow */
static int AddPlane(Plane* p, size_t width, size_t height, size_t pixel_bytes, size_t* total) {
  size_t row;
  /* The second test keeps the padding sum below from wrapping; the multiplication alone could fit
     and still leave no room for it. */
  if (__builtin_mul_overflow(width, pixel_bytes, &row) || row > SIZE_MAX - (kRowAlignment - 1)) return 0;
  p->width = width;
  p->height = height;
  /* Rounds up to the next multiple of 64: a packed row of 100 pixels is 400 bytes and becomes 448. */
  p->bytes_per_row = (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  p->offset = *total;
  size_t bytes;
  if (__builtin_mul_overflow(p->bytes_per_row, height, &bytes) || __builtin_add_overflow(*total, bytes, total))
    return 0;
  return 1;
}

CVReturn CVPixelBufferCreate(const void* allocator, size_t width, size_t height, OSType pixelFormatType,
                             const void* pixelBufferAttributes, CVPixelBufferRef* pixelBufferOut) {
  (void)allocator;
  (void)pixelBufferAttributes;
  if (!pixelBufferOut) return kCVReturnInvalidArgument;
  *pixelBufferOut = NULL;
  /* Refusing zero keeps the allocation size above zero, and the upper bound keeps width + 1 and
     height + 1 below from wrapping. */
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return kCVReturnInvalidSize;
  if (!IsPacked(pixelFormatType) && !IsBiPlanar(pixelFormatType)) return kCVReturnInvalidPixelFormat;

  struct KeloCVPixelBuffer* b = calloc(1, sizeof *b);
  if (!b) return kCVReturnAllocationFailed;
  b->format = pixelFormatType;
  b->width = width;
  b->height = height;
  size_t total = 0;
  int ok;
  if (IsPacked(pixelFormatType)) {
    ok = AddPlane(&b->planes[0], width, height, 4, &total);
  } else {
    b->plane_count = 2;
    /* Chroma sizes round up so that an odd last column or row still has its sample. For 5 x 3,
       plane 0 takes 3 rows of 64 bytes at offset 0, plane 1 is 3 x 2 at offset 192, and the total
       is 320. */
    ok = AddPlane(&b->planes[0], width, height, 1, &total) &&
         AddPlane(&b->planes[1], (width + 1) / 2, (height + 1) / 2, 2, &total);
  }
  if (!ok) {
    free(b);
    return kCVReturnInvalidSize;
  }
  b->data = calloc(1, total);
  if (!b->data) {
    free(b);
    return kCVReturnAllocationFailed;
  }
  atomic_init(&b->references, 1);
  atomic_init(&b->locks, 0);
  *pixelBufferOut = b;
  return kCVReturnSuccess;
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer) {
  if (buffer) atomic_fetch_add(&buffer->references, 1);
  return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer) {
  /* The subtraction returns the count before it, so 1 marks the last reference. The lock count is
     not consulted. */
  if (!buffer || atomic_fetch_sub(&buffer->references, 1) != 1) return;
  free(buffer->data);
  free(buffer);
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags) {
  (void)lockFlags;
  if (!buffer) return kCVReturnInvalidArgument;
  atomic_fetch_add(&buffer->locks, 1);
  return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags) {
  (void)unlockFlags;
  if (!buffer) return kCVReturnInvalidArgument;
  int locks = atomic_load(&buffer->locks);
  do {
    /* A failed exchange reloads locks, so zero is tested again before each attempt. A plain
       subtraction could reach -1, which PlaneAddress would take for locked. */
    if (locks == 0) return kCVReturnError;
  } while (!atomic_compare_exchange_weak(&buffer->locks, &locks, locks - 1));
  return kCVReturnSuccess;
}

OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer) { return buffer ? buffer->format : 0; }
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer) { return buffer ? buffer->width : 0; }
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer) { return buffer ? buffer->height : 0; }
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer) { return buffer ? buffer->planes[0].bytes_per_row : 0; }

static void* PlaneAddress(CVPixelBufferRef buffer, size_t index) {
  /* The index is not checked here: callers pass 0 or one that PlaneAt has accepted. The lock is
     tested only at the time of the call. */
  if (!buffer || atomic_load(&buffer->locks) == 0) return NULL;
  return buffer->data + buffer->planes[index].offset;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer) { return PlaneAddress(buffer, 0); }

int CVPixelBufferIsPlanar(CVPixelBufferRef buffer) { return buffer && buffer->plane_count > 0; }
size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer) { return buffer ? buffer->plane_count : 0; }

static const Plane* PlaneAt(CVPixelBufferRef buffer, size_t index) {
  /* A packed buffer has a plane count of 0, so even index 0 gives NULL here although planes[0] is
     filled. */
  return buffer && index < buffer->plane_count ? &buffer->planes[index] : NULL;
}

void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  return PlaneAt(buffer, planeIndex) ? PlaneAddress(buffer, planeIndex) : NULL;
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  const Plane* p = PlaneAt(buffer, planeIndex);
  return p ? p->bytes_per_row : 0;
}

size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  const Plane* p = PlaneAt(buffer, planeIndex);
  return p ? p->width : 0;
}

size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t planeIndex) {
  const Plane* p = PlaneAt(buffer, planeIndex);
  return p ? p->height : 0;
}
