// Image files from package bytes: kind sniffing and decoding of PNG, JPEG (stb_image) and WebP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum PicFormat : int32_t {
  PIC_FORMAT_KTX = 0,
  PIC_FORMAT_DDS = 1,
  PIC_FORMAT_WEBP = 2,
  PIC_FORMAT_PNG = 3,
  PIC_FORMAT_JPEG = 4,
  PIC_FORMAT_OTHER = 5,
};

// The kind by content, never by name; inputs shorter than the 12 bytes it looks at are OTHER.
PicFormat getPicFormat(const uint8_t* bytes, size_t size);
PicFormat getPicFormat(const std::vector<uint8_t>& bytes);

namespace imgTool {

// A decoded image (RGBA8 from the decoders here) or the handle of an animated WebP. An image
// with an animation handle does not own it: whoever takes the image keeps the handle or calls
// WebpAnimDelete.
struct CPNGImage {
  std::shared_ptr<uint8_t[]> data;
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  void* animation = nullptr;

  // Replaces the buffer with an uncleared one of width * height * channels bytes; false (and
  // nothing changed) for a non-positive size or one beyond 2^31 - 1 bytes.
  bool AllocImage(int width, int height, int channels);
};

// Largest width and height a decoded picture may have.
constexpr int kMaxImageDimension = 16384;

// The bytes a picture decodes to, from its header alone: four a pixel of what LoadImage and
// LoadWebP make (an animation's canvas), the file's own size for a KTX or DDS texture (uploaded as
// stored); 0 for what none of them would decode.
uint64_t DecodedImageBytes(const uint8_t* bytes, size_t size);

// Any picture stb_image reads, as RGBA8; `channels` reports the file's own channel count.
CPNGImage LoadImage(const uint8_t* bytes, int size);
CPNGImage LoadImage(const std::vector<unsigned char>& bytes);

// A still WebP as RGBA8, or an animated one as its decoder handle with the canvas size.
CPNGImage LoadWebP(const uint8_t* bytes, int size);
CPNGImage LoadWebP(const std::vector<unsigned char>& bytes);

}  // namespace imgTool
