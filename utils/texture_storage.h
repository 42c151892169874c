// Block-aware storage of every image of a texture (layers, faces, mip levels) in one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace imgTool {

// Bytes of one block, and the pixels one block covers; plain formats have 1x1x1 blocks.
int getBlockSize(int format);
glm::ivec3 getBlockExtent(int format);
// Whether GL drivers decode the format to RGBA8 when they take it (Mesa's always does, and
// desktop hardware rarely reads these formats itself), so a texture of it holds four bytes a texel.
bool DriverDecodes(int format);

class TextureLinearStorage {
 public:
  static constexpr int kMaxExtent = 16384;
  static constexpr int kMaxLevels = 15;  // a full chain of a 16384 texture
  static constexpr int kMaxLayers = 2048;
  static constexpr int kMaxFaces = 6;

  // Lays out and allocates the buffer. Refuses (false, nothing changed) out-of-range
  // arguments and layouts larger than maxBytes, so a reader can bound the allocation by
  // the bytes its input really holds before anything is allocated.
  bool initialize(int format, glm::ivec3 extent, int layers, int faces, int levels,
                  int64_t maxBytes = INT32_MAX);

  int getCacheIndex(int layer, int face, int level) const;
  int baseOffset(int layer, int face, int level) const;
  int getSizeByLevel(int level) const;
  int getImageMemorySize(int level) const;
  // Null (size 0) for an image outside the initialized ranges.
  uint8_t* getData(int layer, int face, int level, int& size);
  const uint8_t* getData(int layer, int face, int level, int& size) const;
  // Copies the image's bytes from source + sourceOffset; false when the source is too short.
  bool CopyData(int layer, int face, int level, const uint8_t* source, size_t sourceSize,
                size_t sourceOffset);
  bool CopyData(int layer, int face, int level, const std::vector<unsigned char>& source,
                size_t sourceOffset);
  int getFaceSize(int baseLevel, int maxLevel) const;
  // What a GL driver keeps of every image here once uploaded: the stored bytes, or four bytes a
  // texel for the compressed formats drivers decode as they take them (ETC and ASTC).
  uint64_t KeptBytes() const;
  int getLayerSize(int baseFace, int maxFace, int baseLevel, int maxLevel) const;
  glm::ivec3 getBlockCountByLevel(int level) const;
  glm::ivec3 getExtentByLevel(int level) const;

  int32_t layers = 0;
  int32_t faces = 0;
  int32_t levels = 0;
  int32_t blockSize = 0;
  glm::ivec3 blockCount{0};
  glm::ivec3 blockExtent{0};
  glm::ivec3 extent{0};
  std::vector<uint8_t> data;
  std::vector<int32_t> imageOffsets;
  std::vector<int32_t> levelSizes;
  int32_t totalSize = 0;
  bool decoded = false;  // a format DriverDecodes

 private:
  bool ValidImage(int layer, int face, int level) const;
};

}  // namespace imgTool
