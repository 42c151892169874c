// One package image straight into a texture object: sniffing, decoding and construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/load_quality.h"

class GLTexture;
struct zipWrapper;

namespace imgTool {

// A new texture the caller owns, or null (logged) when the bytes hold no usable image; an
// animated WebP is not taken here.
GLTexture* LoadImage_Fast(std::vector<uint8_t>& bytes, const std::string& name, int wrapMode, int mipmap,
                          LoadQuality quality);
GLTexture* LoadImage_Fast(zipWrapper& entry, const std::string& name, int wrapMode, int mipmap, LoadQuality quality);

// What a texture made from the picture holds, as the GL driver keeps it, found without decoding
// its pixels: every image of a KTX or DDS file (decoded where the driver decodes its format), the
// canvas of any other picture, and of an animation also the two canvases its decoder keeps; 0
// for bytes that hold no picture.
uint64_t PictureTextureBytes(const uint8_t* bytes, size_t size, LoadQuality quality);

}  // namespace imgTool
