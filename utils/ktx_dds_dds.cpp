// DDS reader, with and without the DX10 header.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "utils/ktx_dds_image.h"
#include "utils/log.h"

namespace imgTool {
namespace {

constexpr uint32_t kFourCCFlag = 0x4;
constexpr uint32_t kMaskFlags = 0x1 | 0x2 | 0x40 | 0x200 | 0x20000;
constexpr uint32_t kDX10 = 0x30315844;  // "DX10"
constexpr uint32_t kHeightFlag = 0x2, kDepthFlag = 0x800000;
constexpr uint32_t kCubeMap = 0x200, kVolume = 0x200000;
// 4 bytes of magic and the 124-byte header end at 128; the 20-byte DX10 header, where there is
// one, moves the pixels to 148.
constexpr size_t kDataStart = 128, kDataStart10 = 148;

// The row picked from the format tables, counted from 1, with -1 for none, and whether red and
// blue trade places after the copy.
struct Choice {
  int format = -1;
  bool swapRedBlue = false;
};

struct MaskRow {
  uint32_t r, g, b, a;
  int format;
  bool swap;
};

// Returns the format of the first row whose four masks all equal the file's, so an extra or absent
// alpha mask is a miss. swap is written on a match and keeps its value otherwise.
int ByMasks(const DDSPixelFormat& pf, std::initializer_list<MaskRow> rows, bool& swap) {
  for (const MaskRow& m : rows) {
    if (ISBITMASSeperate(pf, m.r, m.g, m.b, m.a)) {
      swap = m.swap;
      return m.format;
    }
  }
  return -1;
}

// The bit-mask path by bit count; false when the count sends the file down the FourCC path.
bool MaskFormat(const DDSPixelFormat& pf, const DDSHeader10& h10, Choice& c) {
  // Returning true claims the file even with format still at -1: loadDDSImage then refuses it
  // instead of trying the FourCC. Just a bit count of 0 falls through to findGLFormat.
  switch (pf.rgbBitCount) {
    case 0:
      return false;
    case 8:
      c.format = ByMasks(pf, {{0, 0, 0, 0, 10, false}, {0x00FF0000, 0, 0, 0, 9, false}}, c.swapRedBlue);
      if (c.format < 0) KLOG_UNGATED(1, "not support 8 bpp format\n");
      return true;
    case 16:
      c.format = ByMasks(pf, {{0xFFFF, 0, 0, 0, 204, false}, {0, 0, 0, 0xFFFF, 205, false}}, c.swapRedBlue);
      if (c.format < 0) KLOG_UNGATED(1, "not support 16 bpp format\n");
      return true;
    case 24:
      c.format = ByMasks(pf, {{0xFF, 0xFF00, 0xFF0000, 0, 23, false},
                              {0xFF0000, 0xFF00, 0xFF, 0, 30, false}}, c.swapRedBlue);
      return true;
    case 32:
      // Format 37 holds red in the lowest byte. Masks 0xFF0000, 0xFF00, 0xFF with alpha 0xFF000000
      // describe blue there, so that row asks for the swap; the same colour masks without alpha go
      // to 207, kept in file order.
      c.format = ByMasks(pf, {{0xFF0000, 0xFF00, 0xFF, 0, 207, false},
                              {0xFF0000, 0xFF00, 0xFF, 0xFF000000, 37, true},
                              {0xFF, 0xFF00, 0xFF0000, 0xFF000000, 37, false},
                              {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 58, false},
                              {0xFFFFFFFF, 0, 0, 0, 100, false},
                              {0xFFFF, 0xFFFF0000, 0, 0, 77, false},
                              {0xFF, 0xFF00, 0xFF0000, 0, 37, false}}, c.swapRedBlue);
      return true;
    case 64:
      if (ISBITMASSeperate(pf, 0, 0, 0, 0) || pf.fourCC == 113 || h10.dxgiFormat == 10) c.format = 97;
      return true;
    case 128:
      if (h10.dxgiFormat == 2 || pf.fourCC == 116) c.format = 109;
      return true;
    default:
      return true;
  }
}

}  // namespace

// A cube map is settled before array size or depth are looked at, and plain 2D is what remains.
// Without a DX10 header h10 is all zero, which skips the array and dimension tests and leaves the
// header's own flags to decide.
int getTarget(const DDSHeader& h, const DDSHeader10& h10) {
  if (h.caps2 & kCubeMap) return h10.arraySize > 1 ? 0x9009 : 0x8513;
  if (h10.arraySize >= 2) return (h.flags & kHeightFlag) ? 0x8C1A : 0x8C18;
  if (h10.resourceDimension == 2) return 0x0DE0;
  if (h10.resourceDimension == 4) return 0x806F;
  if ((h.flags & kDepthFlag) || (h.caps2 & kVolume)) return 0x806F;
  return 0x0DE1;
}

KTXDDSImage* loadDDSImage(const uint8_t* bytes, size_t size, LoadQuality quality) {
  if (!bytes || size < 4 || std::memcmp(bytes, "DDS ", 4) != 0) return nullptr;
  if (size < kDataStart) {
    KLOGW(LOG_MODULE_PIPE, "{}: header truncated ({} bytes)", "loadDDSImage", size);
    return nullptr;
  }
  DDSHeader h;
  std::memcpy(&h, bytes + 4, sizeof(h));
  const DDSPixelFormat& pf = h.format;
  const bool hasDx10 = (pf.flags & kFourCCFlag) && pf.fourCC == kDX10;
  DDSHeader10 h10{};
  size_t start = kDataStart;
  if (hasDx10) {
    if (size < kDataStart10) {
      KLOGW(LOG_MODULE_PIPE, "{}: DX10 header truncated ({} bytes)", "loadDDSImage", size);
      return nullptr;
    }
    std::memcpy(&h10, bytes + kDataStart, sizeof(h10));
    start = kDataStart10;
  }
  KLOG_UNGATED(1, "bpp------------------{}\n", pf.rgbBitCount);

  Choice choice;
  const bool maskPath = (pf.flags & kMaskFlags) != 0;
  if (maskPath && MaskFormat(pf, h10, choice)) {
    // chosen by bit count and masks
  } else if (!maskPath && hasDx10) {
    choice.format = findGLFormat10(0, static_cast<int>(h10.dxgiFormat));
  } else {
    choice.format = findGLFormat(static_cast<int>(pf.fourCC));
  }
  // Covers -1 from either look-up and keeps the index format - 1 below from going negative.
  if (choice.format < 1) {
    KLOGD(LOG_MODULE_PIPE, "{}: pixel format not supported", "loadDDSImage");
    return nullptr;
  }

  const bool cube = (h.caps2 & kCubeMap) != 0, volume = (h.caps2 & kVolume) != 0;
  const uint32_t mips = std::max<uint32_t>(1, h.mipMapCount);
  using S = TextureLinearStorage;
  // Compared while still unsigned: a huge value such as 0xFFFFFFFF would turn negative in the int
  // casts below and slip past an upper bound.
  if (h.width > S::kMaxExtent || h.height > S::kMaxExtent || h.depth > S::kMaxExtent ||
      mips > S::kMaxLevels) {
    KLOGW(LOG_MODULE_PIPE, "{}: {} x {} x {} with {} levels out of range", "loadDDSImage", h.width,
          h.height, h.depth, mips);
    return nullptr;
  }
  const int levels = static_cast<int>(mips);
  const GLFormatDesc& gl = glFormatDescTable()[static_cast<size_t>(choice.format - 1)];
  auto image = std::make_unique<KTXDDSImage>();
  image->internalFormat = gl.internalFormat;
  image->format = gl.externalFormat;
  image->type = gl.type;
  image->target = getTarget(h, h10);
  image->maxLayer = volume ? std::max<int>(1, static_cast<int>(h.depth)) - 1 : 0;
  image->maxFace = cube ? 5 : 0;
  image->maxLevel = levels - 1;
  // At least one level is left: with 2 levels and a quality of 2, min(2, 1) skips 1. The skipped
  // levels are still read into storage.
  image->skipLevels = std::min(std::clamp(static_cast<int>(quality), 0, 2), levels - 1);

  const int faces = cube ? 6 : 1;
  const glm::ivec3 extent(std::max<int>(1, static_cast<int>(h.width)),
                          std::max<int>(1, static_cast<int>(h.height)),
                          cube ? 1 : std::max<int>(1, static_cast<int>(h.depth)));
  TextureLinearStorage& storage = image->storage;
  if (!storage.initialize(image->internalFormat, extent, 1, faces, levels,
                          static_cast<int64_t>(size - start))) {
    KLOGW(LOG_MODULE_PIPE, "{}: images do not fit the file", "loadDDSImage");
    return nullptr;
  }
  size_t offset = start;
  // The file holds a face's whole level chain before the next face, so offset runs on through both
  // loops. With 2 levels the order is face 0 level 0, face 0 level 1, face 1 level 0.
  for (int face = 0; face < faces; ++face) {
    for (int level = 0; level < levels; ++level) {
      const int n = storage.getSizeByLevel(level);
      if (!storage.CopyData(0, face, level, bytes, size, offset)) return nullptr;
      if (choice.swapRedBlue && n > 0) {
        int imageSize = 0;
        uint8_t* p = storage.getData(0, face, level, imageSize);
        // Works on 4-byte pixels in the stored copy; i + 3 < imageSize leaves an incomplete last
        // pixel alone.
        for (int i = 0; i + 3 < imageSize; i += 4) std::swap(p[i], p[i + 2]);
      }
      offset += static_cast<size_t>(n);
    }
  }
  return image.release();
}

KTXDDSImage* loadDDSImage(const std::vector<unsigned char>& bytes, LoadQuality quality) {
  return loadDDSImage(bytes.data(), bytes.size(), quality);
}

}  // namespace imgTool
