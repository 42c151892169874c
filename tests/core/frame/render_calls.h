// Every render call a host makes for one frame, over an RGBA output of the host inputs' size, for
// tests that drive each call the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "core/frame/frame_flags.h"
#include "support/item_frame_harness.h"
#include "tests/core/frame/host_inputs.h"
#include "tests/core/frame/split_view_record.h"

namespace kelo::test {

struct FrameCall {
  const char* name;  // as its refusal of a frame size names it
  int (*render)(void* out, int in_format, void* in, int w, int h, std::vector<int>& items);
};

// The split view's second image, at the host inputs' size.
inline std::vector<uint8_t>& SplitSecondImage() {
  static std::vector<uint8_t> image = Gradient(kHostInputW, kHostInputH);
  return image;
}

// The split view over a record of the host inputs' size with the second image of that format.
inline int RenderSplitView(void* out, int in_format, void* in, int w, int h, int image_format, void* image) {
  VKSplitViewInfo info = SplitRecord(kHostInputW, kHostInputH, 0.5f, 0, 0, 0, 0);
  info.imageFormat = image_format;
  info.image = image;
  return vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, 1, nullptr, 0, kFrameDefaultFlags,
                                  nullptr, &info);
}

inline const FrameCall kFrameCalls[] = {
    {"vkRenderItemsEx2",
     [](void* out, int in_format, void* in, int w, int h, std::vector<int>& items) {
       return vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, 1, items.data(), int(items.size()));
     }},
    {"vkRenderItemsEx2",
     [](void* out, int in_format, void* in, int w, int h, std::vector<int>& items) {
       return vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, 1, items.data(), int(items.size()),
                               kFrameDefaultFlags, nullptr);
     }},
    {"vkRenderItemsEx2_Impl",
     [](void* out, int in_format, void* in, int w, int h, std::vector<int>& items) {
       return vkRender(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, 1, items.data(), int(items.size()),
                       kFrameDefaultFlags, nullptr);
     }},
    {"vkRenderBundles_Impl",
     [](void* out, int in_format, void* in, int w, int h, std::vector<int>&) {
       return vkRenderBundlesEx(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, 1, nullptr, 0, kFrameDefaultFlags,
                                nullptr);
     }},
    {"vkRenderBundlesSplitView",
     [](void* out, int in_format, void* in, int w, int h, std::vector<int>&) {
       return RenderSplitView(out, in_format, in, w, h, FRAME_FORMAT_RGBA_BUFFER, SplitSecondImage().data());
     }},
};

}  // namespace kelo::test
