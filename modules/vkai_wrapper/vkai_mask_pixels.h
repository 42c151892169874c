// Grey RGBA bytes of a float mask, as the AI wrapper's mask textures hold them.
#pragma once

#include <cstddef>
#include <memory>

namespace kelo::ai {
// Every channel of pixel i is trunc(mask[i] * 255), clamped to 0..255 (NaN gives 0).
std::shared_ptr<unsigned char> MaskToGreyRGBA(const float* mask, size_t count);
}  // namespace kelo::ai
