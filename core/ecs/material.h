// A shader pair with a blending mode and a raster-state word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GLTechniqueBase;

namespace kelo {

enum class BlendingMode : uint32_t {
  Opaque = 0,         // one, zero; depth write
  Premultiplied = 1,  // one, one minus source alpha
  Additive = 2,       // one, one
  KeepAlpha = 3,      // colour replaced, destination alpha kept; depth write
  Transparent = 4,    // as Premultiplied
  Multiply = 5,       // zero, source colour
  Screen = 6,         // one, one minus source colour
};

// The fields of a raster-state word, for the GL side to issue.
struct RasterState {
  uint32_t cullFace;        // 0 off, 1 front, 2 back, 3 front and back
  bool frontFaceClockwise;
  bool blending;            // false when bits 2-23 are exactly "add, add, one, one, zero, zero"
  uint32_t colorEquation;   // 1 subtract, 2 reverse subtract, 3 min, 4 max, else add
  uint32_t alphaEquation;
  uint32_t srcColor, srcAlpha, dstColor, dstAlpha;  // factor codes 0-10; 11-15 read as zero
  bool depthTest;           // false when bits 24-27 are exactly "always, no depth write"
  bool depthWrite;
  uint32_t depthFunc;       // 0 <=, 1 >=, 2 <, 3 >, 4 ==, 5 !=, 6 always, 7 never
  bool colorWrite;

  static RasterState Decode(uint32_t word) noexcept;
};

class Material {
 public:
  static constexpr uint32_t kDefaultRasterState = 0x10001102;

  Material(const std::string& vertexSource, const std::string& fragmentSource, BlendingMode mode);

  const std::string& vertexSource() const noexcept { return vertexSource_; }
  const std::string& fragmentSource() const noexcept { return fragmentSource_; }
  BlendingMode blendingMode() const noexcept { return blendingMode_; }
  uint32_t rasterState() const noexcept { return rasterState_; }
  // The context's technique-map key: every material of the same two texts shares one technique.
  const std::string& techniqueKey() const noexcept { return techniqueKey_; }

  // Issues the raster-state word: culling, front face, blending, depth and colour write.
  void setRasterState() const;

  // Held, not borrowed: the context may empty its technique map on a GL release. Filled from
  // the map by techniqueKey() on the first draw, and again once the device age has moved on.
  std::shared_ptr<GLTechniqueBase> technique;
  uint32_t techniqueAge = 0;  // the context's device age when `technique` was taken

 private:
  std::string vertexSource_;
  std::string fragmentSource_;
  BlendingMode blendingMode_;
  uint32_t rasterState_ = kDefaultRasterState;
  std::string techniqueKey_;
};

}  // namespace kelo
