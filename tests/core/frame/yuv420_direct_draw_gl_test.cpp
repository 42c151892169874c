// A 4:2:0 frame without items reads its planes straight into the frame target; with an item the
// planes are unpacked into the raw input first. Both must deliver the same bytes, and the
// unpacked raw input must hold the image when an item reads it.
#include <gtest/gtest.h>

#include "core/gl/gl_pass_counter.h"
#include "core/api/kelo_frame_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

using Yuv420DirectDraw = LibraryGLTest;

// Bytes that vary in every plane, so a chroma pair or row read from the wrong place shows.
std::vector<uint8_t> Planes(int w, int h) {
  std::vector<uint8_t> bytes(size_t(w) * h + size_t((w + 1) & ~1) * ((h + 1) / 2));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(16 + (i * 37 + i / 7) % 224);
  return bytes;
}

struct Frame {
  std::vector<uint8_t> out;
  uint64_t passes;
};

// A frame the buffer matrix turns a quarter comes out h x w, in as many bytes.
Frame Render(int format, std::vector<uint8_t>& in, int w, int h, std::vector<int> items, bool turned = false) {
  Frame f{std::vector<uint8_t>(in.size(), 0), 0};
  const int ow = turned ? h : w, oh = turned ? w : h;
  NV12PlanesFrame planes{in.data(), in.data() + size_t(w) * h, w, (w + 1) & ~1};
  NV12PlanesFrame planesOut{f.out.data(), f.out.data() + size_t(ow) * oh, ow, (ow + 1) & ~1};
  const bool nv12 = format == FRAME_FORMAT_NV12_PLANES;
  void* pin = nv12 ? static_cast<void*>(&planes) : in.data();
  void* pout = nv12 ? static_cast<void*>(&planesOut) : f.out.data();
  FramePassCounts() = PassCounts{};
  EXPECT_NE(vkRenderItemsEx2(format, pout, format, pin, w, h, 1, items.data(), int(items.size()), 0x1F0, nullptr), 0);
  f.passes = FramePassCounts().quad_passes;
  return f;
}

TEST_F(Yuv420DirectDraw, SameBytesAsThroughTheUnpackedRawInput) {
  const int inert = CreateItem({{"script.js", "({})"}});
  ASSERT_GT(inert, 0);
  const struct {
    const char* what;
    int format;
  } formats[] = {{"NV21", FRAME_FORMAT_NV21_BUFFER}, {"NV12", FRAME_FORMAT_NV12_PLANES}, {"I420", FRAME_FORMAT_I420_BUFFER}};
  const struct {
    int w, h;
  } sizes[] = {{64, 48}, {30, 18}, {12, 12}, {7, 5}};
  // -1: no input matrix; the others turn or flip the input on its way in.
  const int turns[] = {-1, 0, 1, 2, 3, 5, 6};
  for (const auto& fmt : formats)
    for (const auto& size : sizes)
      for (int turn : turns) {
        SCOPED_TRACE(std::string(fmt.what) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) + " turn " +
                     std::to_string(turn));
        g_context.m_buf_mat = mat_s{};
        g_context.m_tex_mat = mat_s{};
        if (turn >= 0) vkSetInputCameraBufferMatrix(static_cast<TRANSFORM_MATRIX>(turn));
        std::vector<uint8_t> in = Planes(size.w, size.h);
        const bool turned = turn == 1 || turn == 3 || turn == 6;
        Render(fmt.format, in, size.w, size.h, {}, turned);  // warm
        const Frame direct = Render(fmt.format, in, size.w, size.h, {}, turned);
        const Frame unpacked = Render(fmt.format, in, size.w, size.h, {inert}, turned);
        EXPECT_EQ(direct.out, unpacked.out);
        // The turns of a square frame, and every frame left as it is, skip the unpacking pass.
        if (turn < 0 || size.w == size.h) {
          EXPECT_EQ(direct.passes + 1, unpacked.passes);
        }
      }
  g_context.m_buf_mat = mat_s{};
  g_context.m_tex_mat = mat_s{};
  vkDestroyItem(inert);
}

// An item drawing from Vantelisk.m_texid_raw_input on a 4:2:0 frame sees the unpacked image.
TEST_F(Yuv420DirectDraw, ItemsReadTheUnpackedRawInput) {
  constexpr const char kCopyRaw[] =
      "({ RenderNonFace: function(f) { Vantelisk.RenderScreenQuad("
      "'vec4 shader_main(){ return texture2D(tex_raw, st); }', {tex_raw: Vantelisk.m_texid_raw_input}, {}); } })";
  const int copy = CreateItem({{"script.js", kCopyRaw}});
  ASSERT_GT(copy, 0);
  constexpr int kW = 32, kH = 16;
  std::vector<uint8_t> in = Planes(kW, kH);
  Render(FRAME_FORMAT_NV21_BUFFER, in, kW, kH, {});
  const Frame plain = Render(FRAME_FORMAT_NV21_BUFFER, in, kW, kH, {});
  Render(FRAME_FORMAT_NV21_BUFFER, in, kW, kH, {copy});
  const Frame viaRaw = Render(FRAME_FORMAT_NV21_BUFFER, in, kW, kH, {copy});
  EXPECT_EQ(viaRaw.out, plain.out);
  vkDestroyItem(copy);
}

}  // namespace
}  // namespace kelo::test
