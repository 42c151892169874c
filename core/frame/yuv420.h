// 4:2:0 frames (NV21, NV12, I420) through a quarter-width RGBA texture: the CPU side of the
// upload and the read-back, and the plain RGBA upload texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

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

// Why a host's 4:2:0 planes cannot be read or written for a width x height image; empty when
// they can.
std::string Planes420Refusal(const unsigned char* y, int y_stride, int width, int height, const unsigned char* uv,
                             int uv_stride);
// Whether they can; otherwise one line naming `who` and why.
bool Check420Planes(const char* who, const unsigned char* y, int y_stride, int width, int height,
                    const unsigned char* uv, int uv_stride);

class GLRenderTarget;

namespace kelo {

// A 4:2:0 buffer's unpacking into the internal input target may wait for its first reader.
// m_texid_raw_input names that target's texture either way (the name scripts see does not
// change); while the unpacking waits, its pixels are those of an earlier frame. The frame
// driver turns waiting on and resolves it before any item runs, so only a frame without items
// waits, and there the plain copy into the frame target reads the planes directly, sparing the
// full-size unpacking pass. The packed planes are overwritten by the output conversion, so
// whatever has not been unpacked by then is dropped.
void SetDefer420Unpack(bool on);
// The raw input for packed (width x height, mode as RenderFrom420's): unpacked now, or left
// waiting when waiting is on and the multi-buffer ring is off.
uint32_t Defer420Unpack(uint32_t packed, int width, int height, int mode);
// Unpacks the waiting planes now, keeping the bound framebuffer and viewport.
void ResolveRawInput();
void DropPendingRawInput();
// Draws the waiting raw input straight from its planes into the bound target, turned by ar_mat
// (the input pass's quarter-turn matrix), when input names it and every output pixel maps onto
// one pixel of the internal target and that onto one source pixel; false (nothing drawn) else.
bool DrawPendingRawInput(uint32_t input, const glm::vec4& ar_mat);

// 4:2:0 output of an even height packed by one draw over pairs of rows: each fragment reads its
// four columns of two rows once for both rows' luma and their chroma. Every target holds RGBA
// texels of four bytes, height / 2 rows: the chroma rows, the even and the odd luma rows, each
// width / 4 texels a row; for I420 (width divisible by 8) a second draw splits the chroma into
// the stream's first and second plane, width / 8 texels a row. False (targets null) for other
// sizes, or where GL cannot draw into three targets at once.
struct RowPairTargets {
  std::shared_ptr<GLRenderTarget> chroma, even, odd, first_plane, second_plane;
};
bool PackRowPairs(uint32_t texture, int width, int height, int mode, RowPairTargets& out);

}  // namespace kelo
