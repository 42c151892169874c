#include "modules/vkai_wrapper/vkai_mask_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelo::ai {

std::shared_ptr<unsigned char> MaskToGreyRGBA(const float* mask, size_t count) {
  std::shared_ptr<unsigned char> pixels(new unsigned char[std::max<size_t>(count, 1) * 4],
                                        std::default_delete<unsigned char[]>());
  unsigned char* out = pixels.get();
  for (size_t i = 0; i < count; ++i) {
    const float v = std::isnan(mask[i]) ? 0.0f : std::clamp(mask[i] * 255.0f, 0.0f, 255.0f);
    std::memset(out + 4 * i, int(v), 4);
  }
  return pixels;
}

}  // namespace kelo::ai
