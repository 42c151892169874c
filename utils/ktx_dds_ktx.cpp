// KTX 1.1 reader.
#include <algorithm>
#include <cstring>
#include <memory>

#include "utils/ktx_dds_image.h"
#include "utils/log.h"

namespace imgTool {
namespace {

constexpr uint8_t kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                     0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
// A file written in the other byte order reads as 0x01020304 here and is refused, so no field is
// ever swapped.
constexpr uint32_t kLittleEndian = 0x04030201;
constexpr size_t kHeaderEnd = 64;

// Copies instead of casting the pointer, since key/value data of odd length can leave a level's
// size field unaligned.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Height, depth, array elements, faces and levels may be 0, which later steps raise to 1 or read
// as an absent dimension; width may not.
bool HeaderInRange(const ktx_header10& h) {
  using S = TextureLinearStorage;
  return h.pixelWidth >= 1 && h.pixelWidth <= S::kMaxExtent && h.pixelHeight <= S::kMaxExtent &&
         h.pixelDepth <= S::kMaxExtent && h.numberOfArrayElements <= S::kMaxLayers &&
         (h.numberOfFaces <= 1 || h.numberOfFaces == 6) && h.numberOfMipmapLevels <= S::kMaxLevels;
}

}  // namespace

// Zero marks an absent dimension, so the order matters: faces, then array elements, then height,
// then depth. Six faces with 0 elements give 0x8513, with 1 element 0x9009; one face with no
// elements and height 0 gives 0x0DE0 whatever the depth.
int getHeaderTarget(const ktx_header10& h) {
  if (h.numberOfFaces >= 2) return h.numberOfArrayElements > 0 ? 0x9009 : 0x8513;
  if (h.numberOfArrayElements > 0) return h.pixelHeight != 0 ? 0x8C1A : 0x8C18;
  if (h.pixelHeight == 0) return 0x0DE0;
  if (h.pixelDepth > 0) {
    KLOG_UNGATED(1, "TARGET_3D\n");
    return 0x806F;
  }
  KLOG_UNGATED(1, "TARGET_2D\n");
  return 0x0DE1;
}

KTXDDSImage* loadKTXImage(const uint8_t* bytes, size_t size, LoadQuality quality) {
  if (!bytes || size < sizeof(kIdentifier) || std::memcmp(bytes, kIdentifier, sizeof(kIdentifier)))
    return nullptr;
  if (size < kHeaderEnd) {
    KLOGW(LOG_MODULE_PIPE, "{}: header truncated ({} bytes)", "loadKTXImage", size);
    return nullptr;
  }
  ktx_header10 h;
  std::memcpy(&h, bytes + sizeof(kIdentifier), sizeof(h));
  if (h.endianness != kLittleEndian) {
    KLOGW(LOG_MODULE_PIPE, "{}: endianness 0x{:08x} not supported", "loadKTXImage", h.endianness);
    return nullptr;
  }
  if (!HeaderInRange(h)) {
    KLOGW(LOG_MODULE_PIPE, "{}: header out of range ({} x {} x {}, {} layers, {} faces, {} levels)",
          "loadKTXImage", h.pixelWidth, h.pixelHeight, h.pixelDepth, h.numberOfArrayElements,
          h.numberOfFaces, h.numberOfMipmapLevels);
    return nullptr;
  }
  // Added in 64 bits, since a length near 0xFFFFFFFF plus 64 would wrap in 32 and pass the test
  // below.
  const uint64_t dataStart = uint64_t{kHeaderEnd} + h.bytesOfKeyValueData;
  if (dataStart > size) {
    KLOGW(LOG_MODULE_PIPE, "{}: key/value data of {} bytes runs past the end", "loadKTXImage",
          h.bytesOfKeyValueData);
    return nullptr;
  }

  const int fileLevels = std::max<int>(1, static_cast<int>(h.numberOfMipmapLevels));
  const int drop = std::clamp(static_cast<int>(quality), 0, 2);
  // Drops up to two of the largest levels but keeps one: 10 levels with a drop of 2 keep 8, while
  // 2 levels keep 1 and skip 1. The first level left becomes level 0, its width and height the
  // file's shifted right by skipped.
  const int kept = std::max(1, fileLevels - drop);
  const int skipped = fileLevels - kept;
  const int width = static_cast<int>(h.pixelWidth >> skipped);
  const int height = static_cast<int>(h.pixelHeight >> skipped);
  const int layers = std::max<int>(1, static_cast<int>(h.numberOfArrayElements));
  const int faces = std::max<int>(1, static_cast<int>(h.numberOfFaces));

  auto image = std::make_unique<KTXDDSImage>();
  image->internalFormat = static_cast<int32_t>(h.glInternalFormat);
  image->format = static_cast<int32_t>(h.glFormat);
  image->type = static_cast<int32_t>(h.glType);
  image->maxLayer = layers - 1;
  image->maxFace = faces - 1;
  image->maxLevel = kept - 1;
  // The largest levels are already left out of storage, so an upload has none left to skip.
  image->skipLevels = 0;
  // The target follows the reduced size, but a 2D texture stays 2D when its height halves to 0.
  ktx_header10 reduced = h;
  reduced.pixelWidth = static_cast<uint32_t>(std::max(1, width));
  reduced.pixelHeight = h.pixelHeight != 0 ? static_cast<uint32_t>(std::max(1, height)) : 0;
  reduced.numberOfMipmapLevels = static_cast<uint32_t>(kept);
  image->target = getHeaderTarget(reduced);

  const glm::ivec3 extent(std::max(1, width), std::max(1, height),
                          std::max<int>(1, static_cast<int>(h.pixelDepth)));
  if (!image->storage.initialize(image->internalFormat, extent, layers, faces, kept,
                                 static_cast<int64_t>(size - dataStart))) {
    KLOGW(LOG_MODULE_PIPE, "{}: layout does not fit the file", "loadKTXImage");
    return nullptr;
  }

  uint64_t offset = dataStart;
  // Walks dropped levels too, because where a level starts is known only from the sizes before it.
  // With one skipped, file level 0 maps to -1 and is stepped over, and file level 1 fills stored
  // level 0.
  for (int fileLevel = 0; fileLevel < fileLevels; ++fileLevel) {
    if (offset + 4 > size) {
      KLOGW(LOG_MODULE_PIPE, "{}: file ends before level {}", "loadKTXImage", fileLevel);
      return nullptr;
    }
    const uint32_t imageSize = ReadU32(bytes + offset);
    offset += 4;
    const int level = fileLevel - skipped;
    // A kept level must be as large as the layout computed for it; otherwise the offset, which
    // steps by imageSize, would drift from what is stored.
    if (level >= 0 && imageSize != static_cast<uint32_t>(image->storage.getImageMemorySize(level))) {
      KLOG_UNGATED(3, "layer face level error!!!!!! {}, {}\n",
                   image->storage.getImageMemorySize(level), imageSize);
      return nullptr;
    }
    for (int layer = 0; layer < layers; ++layer) {
      for (int face = 0; face < faces; ++face) {
        // Checked for dropped levels as well, so offset never passes size and the sum stays clear
        // of 64-bit wrap.
        if (offset + imageSize > size) {
          KLOGW(LOG_MODULE_PIPE, "{}: level {} runs past the end of the file", "loadKTXImage",
                fileLevel);
          return nullptr;
        }
        if (level >= 0 &&
            !image->storage.CopyData(layer, face, level, bytes, size, static_cast<size_t>(offset)))
          return nullptr;
        offset += imageSize;
      }
    }
  }
  return image.release();
}

KTXDDSImage* loadKTXImage(const std::vector<unsigned char>& bytes, LoadQuality quality) {
  return loadKTXImage(bytes.data(), bytes.size(), quality);
}

}  // namespace imgTool
