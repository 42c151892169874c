/*
 * Recognises picture bytes by their signature and turns them into RGBA pixels or an animation
 * handle. getPicFormat looks at the first twelve bytes, and DecodedImageBytes builds on it to work
 * out the decoded size from the header alone. LoadImage and LoadWebP do not consult the kind, so
 * the caller picks the loader. Both hold a still picture to kMaxImageDimension before decoding it,
 * and report failure with a log line and an empty CPNGImage.
 */
#include "utils/image_decode.h"

#include <cstring>
#include <limits>

#include <stb/stb_image.h>
#include <webp/decode.h>

#include "utils/log.h"
#include "utils/webp_anim.h"

namespace {

// Does no bounds check: offset + length must stay within the twelve bytes getPicFormat has made
// sure of.
bool Matches(const uint8_t* bytes, size_t offset, const char* magic, size_t length) {
  return std::memcmp(bytes + offset, magic, length) == 0;
}

int VectorSize(const std::vector<unsigned char>& bytes) {
  // Larger inputs are refused, never wrapped into a small positive count.
  return bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())
             ? -1
             : static_cast<int>(bytes.size());
}

}  // namespace

PicFormat getPicFormat(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 12) return PIC_FORMAT_OTHER;
  if (Matches(bytes, 0, "\xAB\x4B\x54\x58\x20", 5)) return PIC_FORMAT_KTX;
  if (Matches(bytes, 0, "DDS ", 4)) return PIC_FORMAT_DDS;
  if (Matches(bytes, 8, "WEBP", 4)) return PIC_FORMAT_WEBP;
  if (Matches(bytes, 0, "\x89\x50\x4E\x47", 4)) return PIC_FORMAT_PNG;
  // Only JPEGs with a JFIF header match. One that starts with an Exif segment is OTHER, though
  // LoadImage can still decode it.
  if (Matches(bytes, 6, "JFIF", 4)) return PIC_FORMAT_JPEG;
  return PIC_FORMAT_OTHER;
}

PicFormat getPicFormat(const std::vector<uint8_t>& bytes) {
  return getPicFormat(bytes.data(), bytes.size());
}

namespace imgTool {

bool CPNGImage::AllocImage(int newWidth, int newHeight, int newChannels) {
  if (newWidth <= 0 || newHeight <= 0 || newChannels <= 0) return false;
  // Multiplied in 64 bits so the limit test sees the real product: 16384 x 16384 x 4 is 1073741824
  // and passes.
  const int64_t bytes = int64_t{newWidth} * newHeight * newChannels;
  if (bytes > std::numeric_limits<int32_t>::max()) return false;
  width = newWidth;
  height = newHeight;
  channels = newChannels;
  data.reset(new uint8_t[static_cast<size_t>(bytes)]);
  return true;
}

uint64_t DecodedImageBytes(const uint8_t* bytes, size_t size) {
  const PicFormat kind = getPicFormat(bytes, size);
  if (kind == PIC_FORMAT_KTX || kind == PIC_FORMAT_DDS) return size;
  if (!bytes || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  int width = 0, height = 0, channels = 0;
  const bool header = kind == PIC_FORMAT_WEBP ? WebPGetInfo(bytes, size, &width, &height) != 0
                                              : stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height,
                                                                      &channels) != 0;
  if (!header || width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension) return 0;
  // Four bytes whatever the file's channel count, because LoadImage asks stb_image for four: a 100
  // x 50 grey PNG counts as 20000.
  return uint64_t(width) * uint64_t(height) * 4;
}

CPNGImage LoadImage(const uint8_t* bytes, int size) {
  CPNGImage image;
  int width = 0, height = 0, channels = 0;
  // The header is checked first, so a lying size never reaches the pixel allocation.
  const bool header = bytes && size > 0 && stbi_info_from_memory(bytes, size, &width, &height, &channels);
  if (header && (width > kMaxImageDimension || height > kMaxImageDimension)) {
    KLOGW(LOG_MODULE_PIPE, "{}: {} x {} exceeds {} x {}", "LoadImage", width, height,
          kMaxImageDimension, kMaxImageDimension);
  } else if (header) {
    stbi_uc* pixels = stbi_load_from_memory(bytes, size, &width, &height, &channels, 4);
    if (pixels) {
      // The pixels come from stb_image's allocator, so they must be released with stbi_image_free
      // and not the default delete[].
      image.data = std::shared_ptr<uint8_t[]>(pixels, [](uint8_t* p) { stbi_image_free(p); });
      image.width = width;
      image.height = height;
      image.channels = channels;
      return image;
    }
  }
  // Reached by a bad header, an oversized picture and a failed decode alike; the image is still
  // empty in each case.
  KLOG_UNGATED(3, "load png image failed!!!!\n");
  return image;
}

CPNGImage LoadImage(const std::vector<unsigned char>& bytes) {
  return LoadImage(bytes.data(), VectorSize(bytes));
}

CPNGImage LoadWebP(const uint8_t* bytes, int size) {
  CPNGImage image;
  // The animation decoder gets the first try; a null handle means going on as a still picture.
  // With a handle, data stays null and channels 0.
  if (void* anim = WebpAnimNew(bytes, size)) {
    image.animation = anim;
    image.width = WebpAnimGetWidth(anim);
    image.height = WebpAnimGetHeight(anim);
    return image;
  }
  int width = 0, height = 0;
  if (bytes && size > 0 && WebPGetInfo(bytes, static_cast<size_t>(size), &width, &height) &&
      width <= kMaxImageDimension && height <= kMaxImageDimension &&
      image.AllocImage(width, height, 4)) {
    const size_t stride = static_cast<size_t>(width) * 4;
    if (WebPDecodeRGBAInto(bytes, static_cast<size_t>(size), image.data.get(),
                           stride * static_cast<size_t>(height), static_cast<int>(stride))) {
      return image;
    }
  }
  KLOG_UNGATED(3, "load webp image failed!!!!\n");
  // A fresh image, because the local one may already hold the buffer and size set by AllocImage.
  return CPNGImage{};
}

CPNGImage LoadWebP(const std::vector<unsigned char>& bytes) {
  return LoadWebP(bytes.data(), VectorSize(bytes));
}

}  // namespace imgTool
