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
  const char* name;  // the exported call, as its refusals name it
  int (*render_to)(int out_format, void* out, int in_format, void* in, int w, int h, std::vector<int>& items);
  // Into an RGBA buffer.
  int render(void* out, int in_format, void* in, int w, int h, std::vector<int>& items) const {
    return render_to(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, items);
  }
};

// The split view's second image, at the host inputs' size.
inline std::vector<uint8_t>& SplitSecondImage() {
  static std::vector<uint8_t> image = Gradient(kHostInputW, kHostInputH);
  return image;
}

// The split view over a record of the host inputs' size with the second image of that format.
inline int RenderSplitView(int out_format, void* out, int in_format, void* in, int w, int h, int image_format,
                           void* image, std::vector<int> items = {}) {
  VKSplitViewInfo info = SplitRecord(kHostInputW, kHostInputH, 0.5f, 0, 0, 0, 0);
  info.imageFormat = image_format;
  info.image = image;
  return vkRenderBundlesSplitView(out_format, out, in_format, in, w, h, 1, items.data(), int(items.size()),
                                  kFrameDefaultFlags, nullptr, &info);
}
inline int RenderSplitView(void* out, int in_format, void* in, int w, int h, int image_format, void* image) {
  return RenderSplitView(FRAME_FORMAT_RGBA_BUFFER, out, in_format, in, w, h, image_format, image);
}

inline const FrameCall kFrameCalls[] = {
    {"vkRenderItemsEx",
     [](int out_format, void* out, int in_format, void* in, int w, int h, std::vector<int>& items) {
       return vkRenderItemsEx(out_format, out, in_format, in, w, h, 1, items.data(), int(items.size()));
     }},
    {"vkRenderItemsEx2",
     [](int out_format, void* out, int in_format, void* in, int w, int h, std::vector<int>& items) {
       return vkRenderItemsEx2(out_format, out, in_format, in, w, h, 1, items.data(), int(items.size()),
                               kFrameDefaultFlags, nullptr);
     }},
    {"vkRender",
     [](int out_format, void* out, int in_format, void* in, int w, int h, std::vector<int>& items) {
       return vkRender(out_format, out, in_format, in, w, h, 1, items.data(), int(items.size()), kFrameDefaultFlags,
                       nullptr);
     }},
    {"vkRenderBundlesEx",
     [](int out_format, void* out, int in_format, void* in, int w, int h, std::vector<int>&) {
       return vkRenderBundlesEx(out_format, out, in_format, in, w, h, 1, nullptr, 0, kFrameDefaultFlags, nullptr);
     }},
    {"vkRenderBundlesSplitView",
     [](int out_format, void* out, int in_format, void* in, int w, int h, std::vector<int>&) {
       return RenderSplitView(out_format, out, in_format, in, w, h, FRAME_FORMAT_RGBA_BUFFER,
                              SplitSecondImage().data());
     }},
};

}  // namespace kelo::test
