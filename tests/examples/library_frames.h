// The library's own frames, with no item: the plain frame, the host's crop of the whole frame, the
// split view and the conversions between the host's formats, each of a w x h RGBA picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_render_api.h"
#include "core/frame/frame_flags.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/frame/split_view_record.h"

namespace kelo::test {

// Pairs a label for failure messages with a callable that renders a w x h picture through the
// library with no items and returns the output bytes. The bytes are in each entry's own output
// format, so a result compares only with another from the same entry. rgba must hold w * h * 4
// bytes, since some entries size their output from it.
struct LibraryFrame {
  const char* name;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& rgba, int w, int h)> render;
};

// The picture in one of the host's planar formats and out again in it.
inline std::vector<uint8_t> Converted(int format, const std::vector<uint8_t>& rgba, int w, int h) {
  std::vector<uint8_t> in(size_t(w) * size_t(h) * 3 / 2), out(in.size(), 0);
  // The RGBA bytes serve as plane data in order, with no colour conversion: a 4 x 2 picture gives
  // 12 bytes, the first 12 of its 32.
  for (size_t i = 0; i < in.size(); ++i) in[i] = rgba[i % rgba.size()];
  vkRenderItemsEx2(format, out.data(), format, in.data(), w, h, 1, nullptr, 0, kFrameDefaultFlags, nullptr);
  return out;
}

inline const std::vector<LibraryFrame>& LibraryFrames() {
  // Order matters: the item names test takes entry 1 as the crop. Being static, the list also
  // keeps references to its entries valid in callers' lambdas.
  static const std::vector<LibraryFrame> frames = {
      {"the frame with no item",
       [](const std::vector<uint8_t>& rgba, int w, int h) { return RenderRgba(rgba, w, h, {}); }},
      {"the crop of the whole frame",
       [](const std::vector<uint8_t>& rgba, int w, int h) {
         vkSetCropFreePixel(0, 0, w, h);
         vkSetCropState(1);
         std::vector<uint8_t> out = RenderRgba(rgba, w, h, {});
         // The crop state outlives the render call, so left on it would reach later frames.
         vkSetCropState(0);
         return out;
       }},
      {"the split view",
       [](const std::vector<uint8_t>& rgba, int w, int h) {
         std::vector<uint8_t> in = rgba, second = rgba, out(rgba.size(), 0);
         // Reverses bytes, not pixels, so channels swap too: 1, 2, 3, 4 becomes 4, 3, 2, 1.
         std::reverse(second.begin(), second.end());
         VKSplitViewInfo info = SplitRecord(w, h, 0.5f, 4, 0, 0, 0);
         // info only points at second's storage, which must stay alive through the render.
         info.image = second.data();
         vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, 1,
                                  nullptr, 0, kFrameDefaultFlags, nullptr, &info);
         return out;
       }},
      {"the NV21 conversions",
       [](const std::vector<uint8_t>& rgba, int w, int h) { return Converted(FRAME_FORMAT_NV21_BUFFER, rgba, w, h); }},
      {"the I420 conversions",
       [](const std::vector<uint8_t>& rgba, int w, int h) { return Converted(FRAME_FORMAT_I420_BUFFER, rgba, w, h); }},
      {"the BGRA conversion",
       [](const std::vector<uint8_t>& rgba, int w, int h) {
         std::vector<uint8_t> in = rgba, out(rgba.size(), 0);
         vkRenderItemsEx2(FRAME_FORMAT_BGRA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, 1, nullptr,
                          0, kFrameDefaultFlags, nullptr);
         return out;
       }},
  };
  return frames;
}

}  // namespace kelo::test
