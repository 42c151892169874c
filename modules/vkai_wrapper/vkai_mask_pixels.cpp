/*
 * Turns float masks into RGBA pixels with four equal bytes each, in new storage or in a buffer the
 * caller keeps.
 */
#include "modules/vkai_wrapper/vkai_mask_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelo::ai {

namespace {
void FillGreyRGBA(const float* mask, size_t count, unsigned char* out) {
  for (size_t i = 0; i < count; ++i) {
    // NaN is tested first because clamp would pass it on and its conversion to int is undefined;
    // 0.5 gives 127.
    const float v = std::isnan(mask[i]) ? 0.0f : std::clamp(mask[i] * 255.0f, 0.0f, 255.0f);
    std::memset(out + 4 * i, int(v), 4);
  }
}

std::shared_ptr<unsigned char> NewPixels(size_t count) {
  return std::shared_ptr<unsigned char>(new unsigned char[std::max<size_t>(count, 1) * 4],
                                        std::default_delete<unsigned char[]>());
}
}  // namespace

std::shared_ptr<unsigned char> MaskToGreyRGBA(const float* mask, size_t count) {
  std::shared_ptr<unsigned char> pixels = NewPixels(count);
  FillGreyRGBA(mask, count, pixels.get());
  return pixels;
}

std::shared_ptr<unsigned char>& MaskToGreyRGBA(const float* mask, size_t count, std::shared_ptr<unsigned char>& kept,
                                               size_t& kept_count) {
  // Another holder may still read the old pixels, so they are replaced, not overwritten.
  if (!kept || kept.use_count() != 1 || kept_count != count) {
    kept = NewPixels(count);
    kept_count = count;
  }
  FillGreyRGBA(mask, count, kept.get());
  return kept;
}

}  // namespace kelo::ai
