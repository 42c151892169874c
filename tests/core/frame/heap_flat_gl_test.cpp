// A long run of frames with the stand-in AI library and no item keeps the heap flat: nothing the
// library or the stand-in keeps grows per frame. This test never turns the stand-in's call trace
// on, so it also shows that recording is off for a host that never asks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <vivazur_test.h>

#include "core/api/frame_formats.h"
#include "core/api/kelo_render_api.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/resident_bytes.h"

namespace kelo::test {
namespace {

using HeapFlat = LibraryGLTest;

TEST_F(HeapFlat, ThreeThousandFramesWithoutItems) {
  constexpr int w = 64, h = 48;
  const std::vector<uint8_t> input = Gradient(w, h);
  std::vector<uint8_t> in = input, out(input.size());
  int frame_id = 0;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      in = input;
      ASSERT_NE(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h,
                                ++frame_id, nullptr, 0),
                0);
    }
  };
  frames(300);  // warm-up: targets, programs, the timers' first reports
  const size_t before = AllocatedBytes();
  frames(3000);
  const size_t after = AllocatedBytes();
  EXPECT_EQ(out, input);
  EXPECT_LT(after, before + (size_t(1) << 20)) << "grew by " << (after - before) << " bytes";
  EXPECT_EQ(VKAITEST_TraceCount(), 0);
}

}  // namespace
}  // namespace kelo::test
