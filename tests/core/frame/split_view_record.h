// A split-view record of the main input's size and an RGBA second image (set by the caller).
#pragma once

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"

namespace kelo::test {

inline VKSplitViewInfo SplitRecord(int out_w, int out_h, float ratio, int margin, int vertical, int image_first,
                                   int rotation, int fit = 0, float crop = 0.f) {
  VKSplitViewInfo v{};
  v.imageFormat = FRAME_FORMAT_RGBA_BUFFER;
  v.outWidth = out_w;
  v.outHeight = out_h;
  v.viewRatio = ratio;
  v.marginInPixel = margin;
  v.isVertical = vertical;
  v.isImageFirst = image_first;
  v.viewRotation = rotation;
  v.fitMode = fit;
  v.cropPosition = crop;
  return v;
}

}  // namespace kelo::test
