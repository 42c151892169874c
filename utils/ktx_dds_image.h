// KTX 1.1 and DDS texture containers read into GL target, formats, ranges and image bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/load_quality.h"
#include "utils/texture_storage.h"

namespace imgTool {

// A KTX or DDS texture as read; immutable once its reader returns.
struct KTXDDSImage {
  int32_t target = 0;
  int32_t internalFormat = 0;
  int32_t format = 0;  // 0 for compressed formats
  int32_t type = 0;    // 0 for compressed formats
  int32_t baseLayer = 0, maxLayer = 0;
  int32_t baseFace = 0, maxFace = 0;
  int32_t baseLevel = 0, maxLevel = 0;
  int32_t skipLevels = 0;  // DDS only: largest levels the cube-map upload leaves out
  TextureLinearStorage storage;
};

// The 13 fields after the 12-byte KTX identifier, in file order.
struct ktx_header10 {
  uint32_t endianness;
  uint32_t glType;
  uint32_t glTypeSize;
  uint32_t glFormat;
  uint32_t glInternalFormat;
  uint32_t glBaseInternalFormat;
  uint32_t pixelWidth;
  uint32_t pixelHeight;
  uint32_t pixelDepth;
  uint32_t numberOfArrayElements;
  uint32_t numberOfFaces;
  uint32_t numberOfMipmapLevels;
  uint32_t bytesOfKeyValueData;
};

struct DDSPixelFormat {
  uint32_t size;
  uint32_t flags;
  uint32_t fourCC;
  uint32_t rgbBitCount;
  uint32_t rBitMask, gBitMask, bBitMask, aBitMask;
};

// The 124 bytes after the magic.
struct DDSHeader {
  uint32_t size;
  uint32_t flags;
  uint32_t height;
  uint32_t width;
  uint32_t pitchOrLinearSize;
  uint32_t depth;
  uint32_t mipMapCount;
  uint32_t reserved1[11];
  DDSPixelFormat format;
  uint32_t caps, caps2, caps3, caps4;
  uint32_t reserved2;
};

struct DDSHeader10 {
  uint32_t dxgiFormat;
  uint32_t resourceDimension;
  uint32_t miscFlag;
  uint32_t arraySize;
  uint32_t miscFlags2;
};

static_assert(sizeof(ktx_header10) == 52 && sizeof(DDSPixelFormat) == 32 &&
              sizeof(DDSHeader) == 124 && sizeof(DDSHeader10) == 20);

// One row of the DDS translation table and the GL format it stands for (same row number).
struct DDSInternalFormat {
  uint32_t ddsPixelFormat;
  uint32_t fourCC;
  uint32_t dxgiFormat;
  uint32_t rMask, gMask, bMask, aMask;
};
struct GLFormatDesc {
  int32_t internalFormat;
  int32_t externalFormat;
  int32_t type;
  int32_t properties;
};

// Readers: a new image the caller owns, or null (with a logged reason for anything but a wrong
// identifier). Every header field, offset and image size is checked against `size`.
KTXDDSImage* loadKTXImage(const uint8_t* bytes, size_t size, LoadQuality quality);
KTXDDSImage* loadKTXImage(const std::vector<unsigned char>& bytes, LoadQuality quality);
KTXDDSImage* loadDDSImage(const uint8_t* bytes, size_t size, LoadQuality quality);
KTXDDSImage* loadDDSImage(const std::vector<unsigned char>& bytes, LoadQuality quality);

int getHeaderTarget(const ktx_header10& header);
int getTarget(const DDSHeader& header, const DDSHeader10& header10);

// Format numbers count table rows from 1; -1 when no row matches.
int findGLFormat(int fourCC);
int findGLFormat10(int ignored, int dxgiFormat);
bool ISBITMASK(const DDSPixelFormat& pf, int format);
bool ISBITMASSeperate(const DDSPixelFormat& pf, uint32_t r, uint32_t g, uint32_t b, uint32_t a);

// The two 209-row tables, filled once on first use.
void initializeDDSTranslateTable();
void initializeGLFormatDescTable();
void pushInternalTable(uint32_t flags, uint32_t fourCC, uint32_t dxgi, uint32_t r, uint32_t g,
                       uint32_t b, uint32_t a);
void pushGLFormatDesc(int32_t internalFormat, int32_t externalFormat, int32_t type,
                      int32_t properties);
const std::vector<DDSInternalFormat>& ddsTranslateTable();
const std::vector<GLFormatDesc>& glFormatDescTable();

}  // namespace imgTool
