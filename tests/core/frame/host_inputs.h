// The host's frame in each input format that carries an image, with everything its pointer
// leads to and the picture it holds, and in the formats without one, for tests that drive frames
// format by format.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "core/api/frame_formats.h"
#include "tests/core/frame/frame_io_support.h"

namespace kelo::test {

inline constexpr int kHostInputW = 8, kHostInputH = 6;

// A host frame in one input format, with everything its pointer leads to.
struct HostInput {
  int format = 0;
  void* ptr = nullptr;
  Image reference;          // what the frame holds, at the frame size
  bool yuv = false;         // decoded from 4:2:0: colours within a rounding step
  bool transformed = true;  // the texture matrix reaches the rendered frame
  std::vector<uint8_t> bytes, bytes2;
  PixelBufferFrame pixel{};
  NV12PlanesFrame planes{};
  TextureAndBufferFrame both{};
  GLuint texture = 0;
  ~HostInput() {
    if (texture) glDeleteTextures(1, &texture);
  }
};

using InputMaker = std::function<void(HostInput&)>;

struct InputCase {
  const char* name;
  InputMaker make;
};

inline std::vector<uint8_t> PaddedRows(const uint8_t* src, int row, int rows, int stride) {
  std::vector<uint8_t> out(static_cast<size_t>(stride) * rows, 0xEE);
  for (int r = 0; r < rows; ++r) std::memcpy(&out[static_cast<size_t>(r) * stride], src + static_cast<size_t>(r) * row, row);
  return out;
}

// The packed 4:2:0 layout as a texture: rows of 4 * w4 bytes.
inline GLuint PackedTexture(const Yuv& yuv) {
  const int w4 = (yuv.w + 3) / 4, rows = yuv.h + (yuv.h + 1) / 2, aligned = 4 * w4, cr = (yuv.w + 1) & ~1;
  std::vector<uint8_t> packed(static_cast<size_t>(aligned) * rows, 0);
  for (int r = 0; r < yuv.h; ++r) std::memcpy(&packed[static_cast<size_t>(r) * aligned], &yuv.bytes[static_cast<size_t>(r) * yuv.w], yuv.w);
  for (int r = 0; r < (yuv.h + 1) / 2; ++r)
    std::memcpy(&packed[static_cast<size_t>(yuv.h + r) * aligned], &yuv.bytes[yuv.luma() + static_cast<size_t>(r) * cr], cr);
  Image img{w4, rows, packed};
  return MakeTexture(img);
}

inline const InputCase kHostInputs[] = {
    {"bgra", [](HostInput& in) {
       in.format = FRAME_FORMAT_BGRA_BUFFER;
       in.reference = PatternImage(kHostInputW, kHostInputH, 11);
       in.bytes = SwapRB(in.reference.px);
       in.ptr = in.bytes.data();
     }},
    {"rgba", [](HostInput& in) {
       in.format = FRAME_FORMAT_RGBA_BUFFER;
       in.reference = PatternImage(kHostInputW, kHostInputH, 12);
       in.bytes = in.reference.px;
       in.ptr = in.bytes.data();
     }},
    {"texture", [](HostInput& in) {
       in.format = FRAME_FORMAT_TEXTURE;
       in.reference = PatternImage(kHostInputW, kHostInputH, 13);
       in.texture = MakeTexture(in.reference);
       in.ptr = &in.texture;
       in.transformed = false;  // the host's texture stays the raw input
     }},
    {"nv21", [](HostInput& in) {
       in.format = FRAME_FORMAT_NV21_BUFFER;
       Yuv yuv = PatternYuv(kHostInputW, kHostInputH, 0, 14);
       in.reference = DecodeYuv(yuv);
       in.bytes = yuv.bytes;
       in.ptr = in.bytes.data();
       in.yuv = true;
     }},
    {"i420", [](HostInput& in) {
       in.format = FRAME_FORMAT_I420_BUFFER;
       Yuv yuv = PatternYuv(kHostInputW, kHostInputH, 2, 15);
       in.reference = DecodeYuv(yuv);
       in.bytes = yuv.bytes;
       in.ptr = in.bytes.data();
       in.yuv = true;
     }},
    {"nv12_planes_padded", [](HostInput& in) {
       in.format = FRAME_FORMAT_NV12_PLANES;
       Yuv yuv = PatternYuv(kHostInputW, kHostInputH, 1, 16);
       in.reference = DecodeYuv(yuv);
       in.bytes = PaddedRows(yuv.bytes.data(), kHostInputW, kHostInputH, kHostInputW + 4);
       in.bytes2 = PaddedRows(yuv.bytes.data() + yuv.luma(), kHostInputW, kHostInputH / 2, kHostInputW + 6);
       in.planes = {in.bytes.data(), in.bytes2.data(), kHostInputW + 4, kHostInputW + 6};
       in.ptr = &in.planes;
       in.yuv = true;
     }},
    {"pixel_buffer_texture", [](HostInput& in) {
       in.format = FRAME_FORMAT_PIXEL_BUFFER;
       in.reference = PatternImage(kHostInputW, kHostInputH, 17);
       in.texture = MakeTexture(in.reference);
       in.bytes = PatternYuv(kHostInputW, kHostInputH, 0).bytes;
       in.pixel = {in.bytes.data(), in.texture, 0};
       in.ptr = &in.pixel;
     }},
    {"pixel_buffer_packed_nv21", [](HostInput& in) {
       in.format = FRAME_FORMAT_PIXEL_BUFFER;
       Yuv yuv = PatternYuv(kHostInputW, kHostInputH, 0, 18);
       in.reference = DecodeYuv(yuv);
       in.texture = PackedTexture(yuv);
       in.bytes = yuv.bytes;
       in.pixel = {in.bytes.data(), in.texture, PIXEL_BUFFER_TEXTURE_NV21 | PIXEL_BUFFER_TEXTURE_EXTERNAL};
       in.ptr = &in.pixel;
       in.yuv = true;
     }},
    {"texture_and_buffer", [](HostInput& in) {
       in.format = FRAME_FORMAT_TEXTURE_AND_BUFFER;
       in.reference = PatternImage(kHostInputW, kHostInputH, 19);
       in.texture = MakeTexture(in.reference);
       in.bytes = SwapRB(in.reference.px);
       in.both = {in.bytes.data(), nullptr, nullptr, 4 * kHostInputW, 0, 0, in.texture, 0};
       in.ptr = &in.both;
     }},
};

// The input formats without an image: the frame keeps the raw input it has.
inline AvatarInfoFrame& NoPose() {
  static AvatarInfoFrame record{};
  return record;
}
inline const InputCase kImagelessHostInputs[] = {
    {"none", [](HostInput& in) { in.format = FRAME_FORMAT_NONE; }},
    {"avatar_info",
     [](HostInput& in) {
       in.format = FRAME_FORMAT_AVATAR_INFO;
       in.ptr = &NoPose();
     }},
};

}  // namespace kelo::test
