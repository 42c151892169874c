/*
 * Lays out every image of a texture in one buffer, by layer, then face, then level from the
 * largest down, each sized in whole blocks of its format. initialize has to succeed first: it sets
 * the dimensions that the size queries use, the buffer and the table of offsets. getData finds an
 * image through that table, and CopyData fills one through getData. A format the block table does
 * not list is taken as four bytes a pixel and not decoded.
 */
#include "utils/texture_storage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "utils/log.h"

namespace imgTool {
namespace {

struct BlockFormat {
  int format;
  int size;
  glm::ivec3 extent;
  bool decoded;  // drivers keep it as RGBA8
};

// Each row is the format, the bytes of a block, the pixels it covers and whether drivers decode
// it. The rows whose blocks cover more than one pixel are the ones marked decoded; KeptBytes
// counts those by texel rather than by block.
constexpr BlockFormat kBlockFormats[] = {
    {0x8058, 4, {1, 1, 1}, false},   {0x8814, 16, {1, 1, 1}, false},  {0x881A, 8, {1, 1, 1}, false},
    {0x881B, 6, {1, 1, 1}, false},   {0x8C3A, 4, {1, 1, 1}, false},   {0x93A1, 4, {1, 1, 1}, false},
    {0x8D64, 8, {4, 4, 1}, true},    {0x9274, 8, {4, 4, 1}, true},    {0x9278, 16, {4, 4, 1}, true},
    {0x93B0, 16, {4, 4, 1}, true},   {0x93B1, 16, {5, 4, 1}, true},   {0x93B2, 16, {5, 5, 1}, true},
    {0x93B3, 16, {6, 5, 1}, true},   {0x93B4, 16, {6, 6, 1}, true},   {0x93B5, 16, {8, 5, 1}, true},
    {0x93B6, 16, {8, 6, 1}, true},   {0x93B7, 16, {8, 8, 1}, true},   {0x93B8, 16, {10, 5, 1}, true},
    {0x93B9, 16, {10, 6, 1}, true},  {0x93BA, 16, {10, 8, 1}, true},  {0x93BB, 16, {10, 10, 1}, true},
    {0x93BC, 16, {12, 10, 1}, true}, {0x93BD, 16, {12, 12, 1}, true},
};

const BlockFormat* FindBlockFormat(int format) {
  for (const BlockFormat& f : kBlockFormats)
    if (f.format == format) return &f;
  return nullptr;
}

// Rounds up, for a value and divisor of at least 1: 6 pixels in blocks of 4 give (6 + 3) / 4 = 2.
int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

int getBlockSize(int format) {
  KLOGD(LOG_MODULE_PIPE, "{}: format ={}", "getBlockSize", format);
  const BlockFormat* f = FindBlockFormat(format);
  return f ? f->size : 4;
}

glm::ivec3 getBlockExtent(int format) {
  const BlockFormat* f = FindBlockFormat(format);
  return f ? f->extent : glm::ivec3(1, 1, 1);
}

bool DriverDecodes(int format) {
  const BlockFormat* f = FindBlockFormat(format);
  return f && f->decoded;
}

// Checks and sizes everything in locals before the first member is assigned, which is what leaves
// the object unchanged on refusal. For 6 x 6 x 1 pixels in 8-byte blocks of 4 x 4, three levels
// take 32, 8 and 8 bytes, so a face takes 48 and six faces of one layer 288.
bool TextureLinearStorage::initialize(int format, glm::ivec3 newExtent, int newLayers,
                                      int newFaces, int newLevels, int64_t maxBytes) {
  KLOGD(LOG_MODULE_PIPE, "{}: format = {}", "initialize", format);
  for (int axis = 0; axis < 3; ++axis) {
    if (newExtent[axis] < 1 || newExtent[axis] > kMaxExtent) {
      KLOGE(LOG_MODULE_PIPE, "{}: extent {} x {} x {} out of range", "initialize", newExtent.x,
            newExtent.y, newExtent.z);
      return false;
    }
  }
  if (newLayers < 1 || newLayers > kMaxLayers || newFaces < 1 || newFaces > kMaxFaces ||
      newLevels < 1 || newLevels > kMaxLevels) {
    KLOGE(LOG_MODULE_PIPE, "{}: layers {}, faces {}, levels {} out of range", "initialize",
          newLayers, newFaces, newLevels);
    return false;
  }
  const int newBlockSize = getBlockSize(format);
  const glm::ivec3 newBlockExtent = getBlockExtent(format);
  KLOGD(LOG_MODULE_PIPE, "{}: blocksize = {}, block_extent= [{}, {}, {}]", "initialize",
        newBlockSize, newBlockExtent.x, newBlockExtent.y, newBlockExtent.z);

  // Edge blocks are partial: a 6-pixel-wide ETC level needs two block columns.
  std::vector<int64_t> sizes(newLevels);
  int64_t faceSize = 0;
  for (int l = 0; l < newLevels; ++l) {
    int64_t bytes = newBlockSize;
    for (int axis = 0; axis < 3; ++axis)
      bytes *= CeilDiv(std::max(1, newExtent[axis] >> l), newBlockExtent[axis]);
    sizes[l] = bytes;
    faceSize += bytes;
  }
  // Cannot overflow 64 bits: the extent, layer, face and level limits checked above keep it below
  // 2^61.
  const int64_t total = faceSize * newFaces * newLayers;
  // The INT32_MAX bound holds whatever maxBytes allows, because offsets and sizes are kept as
  // 32-bit integers; the narrowing casts below rely on it.
  if (total > maxBytes || total > INT32_MAX) {
    KLOGE(LOG_MODULE_PIPE, "{}: {} bytes needed, {} allowed", "initialize", total,
          std::min<int64_t>(maxBytes, INT32_MAX));
    return false;
  }

  decoded = DriverDecodes(format);
  layers = newLayers;
  faces = newFaces;
  levels = newLevels;
  blockSize = newBlockSize;
  blockExtent = newBlockExtent;
  extent = newExtent;
  for (int axis = 0; axis < 3; ++axis) blockCount[axis] = CeilDiv(extent[axis], blockExtent[axis]);
  totalSize = static_cast<int32_t>(total);
  KLOGD(LOG_MODULE_PIPE, "{}: total Size  = {}", "initialize", totalSize);
  // When an object is initialized again, resize keeps the bytes already there and zeroes only
  // those it adds.
  data.resize(static_cast<size_t>(totalSize));
  levelSizes.assign(sizes.begin(), sizes.end());
  imageOffsets.resize(static_cast<size_t>(layers) * faces * levels);
  const int32_t face = static_cast<int32_t>(faceSize);
  for (int layer = 0; layer < layers; ++layer) {
    for (int f = 0; f < faces; ++f) {
      // In the 48-byte face above, the levels of face 1 start at 48, 80 and 88.
      int32_t offset = (layer * faces + f) * face;
      for (int l = 0; l < levels; ++l) {
        imageOffsets[getCacheIndex(layer, f, l)] = offset;
        offset += levelSizes[l];
      }
    }
  }
  return true;
}

// Level varies fastest, then face, then layer: with 6 faces and 3 levels, layer 1, face 2, level 1
// is (1 * 6 + 2) * 3 + 1 = 25. The arguments are not checked here; getData does that before it
// asks.
int TextureLinearStorage::getCacheIndex(int layer, int face, int level) const {
  return (layer * faces + face) * levels + level;
}

// Works the offset out from the level sizes instead of reading imageOffsets, and agrees with it
// for a valid image. At level 0 the last term sums an empty range and adds nothing.
int TextureLinearStorage::baseOffset(int layer, int face, int level) const {
  const int faceSize = getFaceSize(0, levels - 1);
  return layer * faces * faceSize + face * faceSize + getFaceSize(0, level - 1);
}

// Each axis is halved per level but held at one pixel, so a 16 x 2 image at level 3 is 2 x 1
// pixels and still fills a whole block.
glm::ivec3 TextureLinearStorage::getBlockCountByLevel(int level) const {
  glm::ivec3 count;
  for (int axis = 0; axis < 3; ++axis)
    count[axis] = CeilDiv(std::max(1, extent[axis] >> level), blockExtent[axis]);
  return count;
}

glm::ivec3 TextureLinearStorage::getExtentByLevel(int level) const {
  return glm::ivec3(std::max(1, extent.x >> level), std::max(1, extent.y >> level),
                    std::max(1, extent.z >> level));
}

int TextureLinearStorage::getSizeByLevel(int level) const {
  const glm::ivec3 count = getBlockCountByLevel(level);
  return count.x * count.y * count.z * blockSize;
}

// Reads the size recorded by initialize and gives 0 outside the levels, where getSizeByLevel
// computes it from the extent.
int TextureLinearStorage::getImageMemorySize(int level) const {
  if (level < 0 || level >= static_cast<int>(levelSizes.size())) return 0;
  return levelSizes[level];
}

int TextureLinearStorage::getFaceSize(int baseLevel, int maxLevel) const {
  int sum = 0;
  for (int l = baseLevel; l <= maxLevel; ++l) sum += getSizeByLevel(l);
  return sum;
}

// For the 6 x 6 example in a decoded format, a face has 36 + 9 + 1 = 46 texels and counts as 184
// bytes, against 48 stored.
uint64_t TextureLinearStorage::KeptBytes() const {
  uint64_t face = 0;
  for (int l = 0; l < levels; ++l) {
    const glm::ivec3 e = getExtentByLevel(l);
    face += decoded ? uint64_t(e.x) * uint64_t(e.y) * uint64_t(e.z) * 4 : uint64_t(levelSizes[size_t(l)]);
  }
  return face * uint64_t(faces) * uint64_t(layers);
}

int TextureLinearStorage::getLayerSize(int baseFace, int maxFace, int baseLevel,
                                       int maxLevel) const {
  if (baseLevel > maxLevel) return 0;
  // Both ends are included: faces 0 to 5 count as six.
  return (maxFace - baseFace + 1) * getFaceSize(baseLevel, maxLevel);
}

bool TextureLinearStorage::ValidImage(int layer, int face, int level) const {
  return layer >= 0 && layer < layers && face >= 0 && face < faces && level >= 0 &&
         level < levels;
}

const uint8_t* TextureLinearStorage::getData(int layer, int face, int level, int& size) const {
  size = 0;
  if (!ValidImage(layer, face, level)) return nullptr;
  const int index = getCacheIndex(layer, face, level);
  const int32_t offset = imageOffsets[index];
  // An image ends where the next one in the table starts; the last has no next entry and ends at
  // totalSize.
  const bool last = index + 1 == static_cast<int>(imageOffsets.size());
  size = (last ? totalSize : imageOffsets[index + 1]) - offset;
  return data.data() + offset;
}

uint8_t* TextureLinearStorage::getData(int layer, int face, int level, int& size) {
  // as_const selects the const overload; without it this would call itself.
  return const_cast<uint8_t*>(std::as_const(*this).getData(layer, face, level, size));
}

bool TextureLinearStorage::CopyData(int layer, int face, int level, const uint8_t* source,
                                    size_t sourceSize, size_t sourceOffset) {
  int size = 0;
  uint8_t* target = getData(layer, face, level, size);
  if (!target) return false;
  if (size == 0) return true;
  // The offset is compared before the subtraction, which would otherwise wrap. A source longer
  // than needed is accepted and its remaining bytes are left unread.
  if (!source || sourceOffset > sourceSize || sourceSize - sourceOffset < static_cast<size_t>(size)) {
    KLOGE(LOG_MODULE_PIPE, "{}: source holds {} bytes past offset {}, image needs {}", "CopyData",
          sourceOffset > sourceSize ? 0 : sourceSize - sourceOffset, sourceOffset, size);
    return false;
  }
  std::memcpy(target, source + sourceOffset, static_cast<size_t>(size));
  return true;
}

bool TextureLinearStorage::CopyData(int layer, int face, int level,
                                    const std::vector<unsigned char>& source, size_t sourceOffset) {
  return CopyData(layer, face, level, source.data(), source.size(), sourceOffset);
}

}  // namespace imgTool
