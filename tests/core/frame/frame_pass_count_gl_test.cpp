// What a warm frame costs in passes, uploads, copies and read-backs: the no-item frame, a
// colour-filter frame and the 4:2:0 frames in and out. A change that adds a pass shows here.
#include <gtest/gtest.h>

#include "core/gl/gl_pass_counter.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;
constexpr uint64_t kFrame = uint64_t(kW) * kH;
constexpr uint64_t kRowPairs = uint64_t(kW / 4) * (kH / 2);

constexpr const char kTint[] =
    "({ FilterType: 8, VideoFilters: function(p) { Vantelisk.RunVideoFilters('pc_tint',"
    " 'void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.rgb * vec3(1.0, 0.9, 0.8), 1.0); }',"
    " null, {}); } })";

using FramePassCount = LibraryGLTest;

struct Expected {
  uint64_t quad_passes, quad_pixels, uploads, copies, readbacks;
};

TEST_F(FramePassCount, WarmFramesCostTheirPasses) {
  const int tint = CreateItem({{"script.js", kTint}});
  ASSERT_GT(tint, 0);
  std::vector<uint8_t> rgba = Gradient(kW, kH), rgbaOut(rgba.size());
  std::vector<uint8_t> yuv(kFrame + kFrame / 2, 90), yuvOut(yuv.size());
  NV12PlanesFrame planes{yuv.data(), yuv.data() + kFrame, kW, kW}, planesOut{yuvOut.data(), yuvOut.data() + kFrame, kW, kW};
  struct Case {
    const char* what;
    int format;
    void* in;
    void* out;
    std::vector<int> items;
    Expected expected;
  };
  // RGBA: upload, the raw input drawn into the frame target, read-back. The colour filter adds
  // its filter pass and copies the result back without a shaded pass. 4:2:0: the planes drawn
  // straight into the frame target, then packed by one pass over pairs of rows; I420 splits its
  // chroma into the two planes by a pass of half that width.
  const Case cases[] = {
      {"no item", FRAME_FORMAT_RGBA_BUFFER, rgba.data(), rgbaOut.data(), {}, {1, kFrame, 1, 0, 1}},
      {"colour filter", FRAME_FORMAT_RGBA_BUFFER, rgba.data(), rgbaOut.data(), {tint}, {2, 2 * kFrame, 1, 1, 1}},
      {"NV21", FRAME_FORMAT_NV21_BUFFER, yuv.data(), yuvOut.data(), {}, {2, kFrame + kRowPairs, 1, 0, 1}},
      {"NV12", FRAME_FORMAT_NV12_PLANES, &planes, &planesOut, {}, {2, kFrame + kRowPairs, 1, 0, 1}},
      {"I420", FRAME_FORMAT_I420_BUFFER, yuv.data(), yuvOut.data(), {},
       {3, kFrame + kRowPairs + kRowPairs / 2, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto frame = [&](int id) {
      return vkRenderItemsEx2(c.format, c.out, c.format, c.in, kW, kH, id, const_cast<int*>(c.items.data()),
                              int(c.items.size()), 0x1F0, nullptr);
    };
    frame(1);
    frame(2);
    FramePassCounts() = PassCounts{};
    EXPECT_NE(frame(3), 0);
    const PassCounts& n = FramePassCounts();
    EXPECT_EQ(n.quad_passes, c.expected.quad_passes);
    EXPECT_EQ(n.quad_pixels, c.expected.quad_pixels);
    EXPECT_EQ(n.draws, c.expected.quad_passes);
    EXPECT_EQ(n.uploads, c.expected.uploads);
    EXPECT_EQ(n.copies, c.expected.copies);
    EXPECT_EQ(n.readbacks, c.expected.readbacks);
  }
  vkDestroyItem(tint);
}

}  // namespace
}  // namespace kelo::test
