/*
 * Loads the input as a DDS image once per load quality, 0 to 2, and stops at the first refusal.
 * For each image it gets, it reads the last byte of each non-empty layer, face and level.
 */
#include <cstddef>
#include <cstdint>
#include <memory>

#include "utils/ktx_dds_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int q = 0; q < 3; ++q) {
    std::unique_ptr<imgTool::KTXDDSImage> img(
        imgTool::loadDDSImage(data, size, static_cast<imgTool::LoadQuality>(q)));
    if (!img) return 0;
    // Touch every stored image the way an upload would.
    volatile uint8_t sink = 0;
    const imgTool::TextureLinearStorage& s = img->storage;
    for (int layer = 0; layer <= img->maxLayer; ++layer)
      for (int face = 0; face <= img->maxFace; ++face)
        for (int level = 0; level <= img->maxLevel; ++level) {
          int n = 0;
          const uint8_t* p = s.getData(layer, face, level, n);
          // The volatile sink keeps the compiler from dropping this read.
          if (p && n > 0) sink = sink + p[n - 1];
        }
  }
  return 0;
}
