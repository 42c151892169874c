// One package image straight into a texture object: sniffing, decoding and construction.
#pragma once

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

}  // namespace imgTool
