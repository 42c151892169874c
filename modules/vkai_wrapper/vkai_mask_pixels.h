// Grey RGBA bytes of a float mask, as the AI wrapper's mask textures hold them.
#pragma once

#include <cstddef>
#include <memory>

namespace kelo::ai {
// Every channel of pixel i is trunc(mask[i] * 255), clamped to 0..255 (NaN gives 0).
std::shared_ptr<unsigned char> MaskToGreyRGBA(const float* mask, size_t count);
// The same pixels into kept, whose storage is reused while nothing else holds it (a texture lets
// go of its pixels once it has uploaded them); returns kept.
std::shared_ptr<unsigned char>& MaskToGreyRGBA(const float* mask, size_t count, std::shared_ptr<unsigned char>& kept,
                                               size_t& kept_count);
}  // namespace kelo::ai
