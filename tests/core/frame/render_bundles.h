// Frames through the bundle path on the test context: the library set up once, the avatar
// controller made by a controller item whose RenderNonFace renders the scene, ordinary items from
// in-memory packages, and the output read back as host buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "core/frame/frame_flags.h"
#include "tests/core/frame/full_path_scene.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {

// The controller item as an avatar package's would be: it makes the controller and draws the
// scene from its non-face pass; GetParam("log") reads the passes it was given.
inline constexpr const char kRenderingController[] =
    "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {}, log: [],\n"
    "  RenderNonFace: function(f) { this.log.push('RenderNonFace'); Vantelisk.ControllerRender(); },\n"
    "  GetParam: function(n) { if (n == 'log') { var s = this.log.join(','); this.log = []; return s; } } }; })()";

// One RGBA frame in and out through vkRenderBundlesEx; returns the output pixels.
inline std::vector<uint8_t> RenderBundles(const std::vector<uint8_t>& input, int w, int h, std::vector<int> items,
                                          int flags = kFrameDefaultFlags, int frame_id = 1, int* result = nullptr) {
  std::vector<uint8_t> out(input.size(), 0);
  std::vector<uint8_t> in = input;
  const int r = vkRenderBundlesEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h,
                                  frame_id, items.data(), int(items.size()), flags, nullptr);
  if (result) *result = r;
  return out;
}

// Every pixel within the tolerance of the colour.
inline ::testing::AssertionResult AllNear(const std::vector<uint8_t>& px, Rgba colour, int tolerance = 2) {
  for (size_t i = 0; i < px.size(); i += 4) {
    const Rgba p{px[i], px[i + 1], px[i + 2], px[i + 3]};
    if (!ColorNear(p, colour, tolerance)) return ColorNear(p, colour, tolerance) << " at byte " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kelo::test
