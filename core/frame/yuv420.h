// 4:2:0 frames (NV21, NV12, I420) through a quarter-width RGBA texture: the CPU side of the
// upload and the read-back, and the plain RGBA upload texture.
#pragma once

#include <cstdint>

// Sizes of the packed layout of a w x h image: w4 texels per row, luma rows then h2 chroma
// rows; each texel holds four consecutive bytes.
struct Packed420 {
  int w4, h2, rows, aligned, chroma_row;
  explicit Packed420(int w, int h)
      : w4((w + 3) / 4), h2((h + 1) / 2), rows(h + (h + 1) / 2), aligned((w + 3) & ~3), chroma_row((w + 1) & ~1) {}
};

// The converted RGBA texture of the frame (the internal input target's), 0 when the planes,
// sizes or strides are refused. uv is the chroma block (for I420, U with V right behind it).
uint32_t RenderFrom420(unsigned char* y, int y_stride, int width, int height, unsigned char* uv, int uv_stride,
                       int mode);

// Packs texture (width x height after the output orientation) and reads the planes back;
// false when the planes, sizes or strides are refused.
bool RenderTo420AndReadBack(unsigned int texture, int width, int height, int mode, unsigned char* y, int y_stride,
                            unsigned char* uv, int uv_stride);

// Whether a host's 4:2:0 planes can be read for a width x height image.
bool Check420Planes(const char* who, const unsigned char* y, int y_stride, int width, int height,
                    const unsigned char* uv, int uv_stride);
