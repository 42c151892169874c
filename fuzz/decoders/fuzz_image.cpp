// Sniffing and the dispatch to every picture decoder, as texture loading does it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "utils/image_decode.h"
#include "utils/ktx_dds_image.h"
#include "utils/webp_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int n = static_cast<int>(size);
  // Taken from the size, so an input replays with the same quality: 7 bytes give 7 % 3 = 1.
  const auto quality = static_cast<imgTool::LoadQuality>(size % 3);
  switch (getPicFormat(data, size)) {
    case PIC_FORMAT_KTX:
      delete imgTool::loadKTXImage(data, size, quality);
      break;
    case PIC_FORMAT_DDS:
      delete imgTool::loadDDSImage(data, size, quality);
      break;
    case PIC_FORMAT_WEBP: {
      imgTool::CPNGImage img = imgTool::LoadWebP(data, n);
      if (img.animation) {
        // The rate stays within 1 to 60 and is never zero: 120 bytes give 1 + 0.
        WebpAnimSetFPS(img.animation, 1 + static_cast<int>(size % 60));
        const int ticks = WebpAnimGetFrameCount(img.animation);
        // The cap of 16 bounds the time one input with many frames can take.
        for (int t = 0; t < ticks && t < 16; ++t) WebpAnimGetFrameData(img.animation, t);
        // Asks for an index below the first frame too, before the animation is freed.
        WebpAnimGetFrameData(img.animation, -1);
        WebpAnimDelete(img.animation);
      }
      break;
    }
    default:
      imgTool::LoadImage(data, n);
      break;
  }
  return 0;
}
