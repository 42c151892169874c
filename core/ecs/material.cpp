/*
 * Packs a blending mode into a raster-state word when a material is built, and unpacks such a word
 * into separate fields for the GL side.
 */
#include "core/ecs/material.h"

#include <array>
#include <functional>

namespace kelo {

namespace {
// Bits 8-24 of the raster word per blending mode.
constexpr std::array<uint32_t, 7> kBlendingBits = {
    0x01001100, 0x00771100, 0x00111100, 0x01100100, 0x00771100, 0x00220000, 0x00331100,
};
// Clears bits 8-24 and keeps the rest: for Premultiplied, 0x10001102 becomes 0x10000002, then
// 0x10771102 once the mode's bits are added.
constexpr uint32_t kBlendingKeep = 0xFE0000FF;

uint32_t Field(uint32_t word, int shift, uint32_t mask) { return (word >> shift) & mask; }
uint32_t Factor(uint32_t word, int shift) {
  const uint32_t code = Field(word, shift, 0xF);
  return code <= 10 ? code : 0;
}
}  // namespace

RasterState RasterState::Decode(uint32_t w) noexcept {
  RasterState s{};
  s.cullFace = Field(w, 0, 0x3);
  s.colorEquation = Field(w, 2, 0x7);
  s.alphaEquation = Field(w, 5, 0x7);
  s.srcColor = Factor(w, 8);
  s.srcAlpha = Factor(w, 12);
  s.dstColor = Factor(w, 16);
  s.dstAlpha = Factor(w, 20);
  s.blending = (w & 0x00FFFFFC) != 0x00001100;
  s.depthWrite = Field(w, 24, 0x1) != 0;
  s.depthFunc = Field(w, 25, 0x7);
  // 0xC is depth function 6 (always) in bits 25-27 with the write bit 24 clear.
  s.depthTest = Field(w, 24, 0xF) != 0xC;
  s.colorWrite = Field(w, 28, 0x1) != 0;
  s.frontFaceClockwise = Field(w, 30, 0x1) != 0;
  return s;
}

Material::Material(const std::string& vertexSource, const std::string& fragmentSource, BlendingMode mode)
    : vertexSource_(vertexSource), fragmentSource_(fragmentSource), blendingMode_(mode) {
  // The value of std::hash depends on the standard library, so the key suits lookups within a
  // running process, not storage.
  techniqueKey_ = std::to_string(static_cast<uint64_t>(std::hash<std::string>{}(vertexSource_ + fragmentSource_))) + "*";
  const uint32_t m = static_cast<uint32_t>(mode);
  // A mode beyond the table leaves the default word unchanged.
  if (m < kBlendingBits.size()) rasterState_ = (rasterState_ & kBlendingKeep) | kBlendingBits[m];
}

}  // namespace kelo
