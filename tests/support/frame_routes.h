// The paths a host's frame can take through the public render calls: the item path, the full path
// and the bundle path, each one RGBA frame in and out.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"

namespace kelo::test {

enum class Route { kItem, kFull, kBundle };

inline const char* RouteName(Route route) {
  switch (route) {
    case Route::kItem: return "item";
    case Route::kFull: return "full";
    case Route::kBundle: return "bundle";
  }
  return "";
}

// One frame of the items over the input (RGBA, w x h) on the path: what it hands back.
inline std::vector<uint8_t> RenderOn(Route route, const std::vector<int>& items, const std::vector<uint8_t>& input,
                                     int w, int h, int frame_id) {
  constexpr int kRouteFlags = 0x1F0;
  std::vector<uint8_t> out(input.size(), 0), in = input;
  std::vector<int> list = items;
  const int n = int(list.size());
  switch (route) {
    case Route::kItem:
      vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, frame_id,
                       list.data(), n, kRouteFlags, nullptr);
      break;
    case Route::kFull:
      vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, frame_id, list.data(),
               n, kRouteFlags, nullptr);
      break;
    case Route::kBundle:
      vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, frame_id,
                      list.data(), n);
      break;
  }
  return out;
}

}  // namespace kelo::test
