// Split view read back against a reference computed here: vkRenderBundlesSplitView over a table
// of records (the avatar frame of the main input beside the second image), and DrawSubRect_Impl
// alone; the host's framebuffer and viewport afterwards, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/api/kelo_cxx_api.h"
#include "core/frame/split_view.h"
#include "tests/core/frame/split_view_record.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_bundles.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Draws coloured pictures through the library and compares the pixels read back with colours
// worked out on the CPU. Blocks paints the sources, and Reference takes an output pixel back
// through the turn and the texture window to its texel; the whole split view and the
// single-rectangle draw are both judged by it. The fixture keeps the two pictures constant, and
// the split-view cases hand out copies, so no call can alter what the reference reads. In the
// composing test the host's framebuffer and viewport are set just before the call and checked
// right after it, before other GL work could hide a change.
constexpr int kSide = 16;   // both pictures are kSide x kSide
// Reference rounds to multiples of this size to find block edges. With 16 texels a side there are
// 4 x 4 blocks, and each keeps texels far enough from its edges to be compared.
constexpr int kBlock = 4;   // of kBlock x kBlock texel blocks of one colour each

// Rows bottom first, as GL and the host buffers of these tests hold them.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  // There is no bounds check: x must lie in 0..w-1 and y in 0..h-1. The cast comes before the
  // multiplication so that the offset is computed in size_t.
  Rgba At(int x, int y) const {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Red steps by 50 per block column and green by 55 per block row, so a picture that is shifted,
// turned or mirrored gives other colours. The salt moves red up and blue down, which tells the two
// pictures apart at the same block. With salts 0 and 17 no channel leaves a byte: red reaches at
// most 40 + 150 + 17 = 207, blue at least 200 - 17 - 60 - 30 = 93.
Picture Blocks(int salt) {
  Picture p{kSide, kSide, std::vector<uint8_t>(size_t(kSide) * kSide * 4)};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int bx = x / kBlock, by = y / kBlock;
      uint8_t* q = &p.px[(size_t(y) * kSide + x) * 4];
      q[0] = uint8_t(40 + bx * 50 + salt);
      q[1] = uint8_t(30 + by * 55);
      q[2] = uint8_t(200 - salt - bx * 20 - by * 10);
      q[3] = 255;
    }
  return p;
}

// What the sub-rectangle draw gives at the centre of output pixel (x, y) of the rectangle, or
// nothing where the sample falls near a block edge or the picture's border (filtering decides).
std::optional<Rgba> Reference(const Picture& tex, const SubRect& r, int x, int y, const std::vector<float>& rot,
                              const glm::vec4& ratio, bool bgra) {
  // The half moves to the pixel's centre, and the range becomes -0.5..0.5 so that the turn is
  // about the rectangle's middle. For a rectangle 16 wide starting at 0, x = 5 gives 5.5 / 16 -
  // 0.5 = -0.15625; with no turn and the whole picture shown, u is 0.34375 and the texel position
  // 5.5.
  const float sx = (float(x - r[0]) + 0.5f) / float(r[2]) - 0.5f;
  const float sy = (float(y - r[1]) + 0.5f) / float(r[3]) - 0.5f;
  // Column-major, as GLSL reads the uniform.
  const float u = (rot[0] * sx + rot[4] * sy + 0.5f) * ratio.z + ratio.x;
  const float v = (rot[1] * sx + rot[5] * sy + 0.5f) * ratio.w + ratio.y;
  const float tu = u * float(tex.w), tv = v * float(tex.h);
  // Measures the distance in texels to the nearest block boundary and to both borders. Position
  // 5.5 is 1.5 from the boundary at 4 and is kept; 4.5 is only 0.5 away and is skipped. At one
  // texel per pixel this keeps the middle two of each four pixels along an axis.
  auto near_edge = [](float t, int n) {
    const float b = t - std::round(t / kBlock) * kBlock;
    return std::abs(b) < 0.55f || std::abs(t) < 0.55f || std::abs(t - float(n)) < 0.55f;
  };
  if (near_edge(tu, tex.w) || near_edge(tv, tex.h)) return std::nullopt;
  // Outside the picture the draw leaves opaque black, as beside a fitted picture. Alpha 255 sets
  // it apart from the cleared margin, whose alpha is 0.
  if (u < 0.f || u > 1.f || v < 0.f || v > 1.f) return Rgba{0, 0, 0, 255};
  // Truncation gives a valid texel here: positions within 0.55 of either border have already
  // returned, and so have those outside the picture.
  Rgba c = tex.At(int(tu), int(tv));
  if (bgra) std::swap(c[0], c[2]);
  return c;
}

// The far sides are exclusive, so adjoining rectangles share no pixel and one of zero width or
// height holds none.
bool Inside(const SubRect& r, int x, int y) {
  return x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
}

// Pixels compared and the first mismatch, over the whole output.
struct Comparison {
  // Lets the caller reject a run in which nearly every pixel was skipped, since an empty mismatch
  // alone would also come from comparing nothing.
  int compared = 0;
  std::string mismatch;
};

class SplitView : public LibraryGLTest {
 protected:
  // The split-view output against the reference: the avatar rectangle shows the main input, the
  // image rectangle the second image, the rest is cleared.
  Comparison Compare(const SplitViewLayout& layout, const std::vector<uint8_t>& out) {
    Comparison c;
    const VKSplitViewInfo& v = layout.info;
    const std::vector<float> rot = SplitViewRotation(layout.rotation);
    Picture output{v.outWidth, v.outHeight, out};
    for (int y = 0; y < v.outHeight; ++y)
      for (int x = 0; x < v.outWidth; ++x) {
        // Starts as the cleared colour, so margin pixels are compared as well. It becomes empty
        // only where Reference declines to judge the pixel.
        std::optional<Rgba> want = Rgba{0, 0, 0, 0};
        for (const auto& [rect, picture] : {std::pair{layout.avatar, &main_}, std::pair{layout.image, &second_}}) {
          if (!Inside(rect, x, y)) continue;
          // Turn, crop and fit come from the layout, that is, from the record as the library has
          // read it. The numbers of SubRectRatio itself are checked in split_view_test.cpp.
          const glm::vec4 ratio =
              SubRectRatio(rect[2], rect[3], kSide, kSide, layout.rotation, v.cropPosition, v.fitMode);
          want = Reference(*picture, rect, x, y, rot, ratio, false);
        }
        if (!want) continue;
        ++c.compared;
        // Only the first mismatch is described, but the count goes on over the whole output.
        if (c.mismatch.empty() && !ColorNear(output.At(x, y), *want))
          c.mismatch = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                       std::string(ColorNear(output.At(x, y), *want).message());
      }
    return c;
  }

  const Picture main_ = Blocks(0), second_ = Blocks(17);
};

TEST_F(SplitView, RecordsComposeBothPicturesAsTheReferenceDoes) {
  struct Case {
    const char* name;
    VKSplitViewInfo info;
  };
  // After the size come the ratio, the margin, vertical, image first, the turn, fit and crop. In
  // the 64 x 16 records without margin each picture gets a 32 x 16 rectangle, so a square picture
  // must be either fitted or cut.
  const Case cases[] = {
      {"side by side", SplitRecord(36, 16, 0.5f, 4, 0, 0, 0, 0, 0.f)},
      {"stacked, image first", SplitRecord(16, 34, 0.5f, 2, 1, 1, 0, 0, 0.f)},
      {"ratio 0: the image alone, filled", SplitRecord(36, 16, 0.f, 4, 0, 0, 0, 0, 0.5f)},
      {"ratio 1: the avatar alone, fitted", SplitRecord(36, 16, 1.f, 4, 0, 0, 0, 1, 0.f)},
      {"one quarter turn", SplitRecord(36, 16, 0.5f, 4, 0, 0, 1, 0, 0.f)},
      {"three quarter turns", SplitRecord(36, 16, 0.5f, 4, 0, 1, 3, 0, 0.f)},
      {"four turns are none", SplitRecord(36, 16, 0.5f, 4, 0, 0, 4, 0, 0.f)},
      {"minus one is none", SplitRecord(36, 16, 0.5f, 4, 0, 0, -1, 0, 0.f)},
      {"turned 2:1 rectangles, fitted", SplitRecord(64, 16, 0.5f, 0, 0, 0, 1, 1, 0.f)},
      {"fit, square in 2:1", SplitRecord(64, 16, 0.5f, 0, 0, 0, 0, 1, 0.f)},
      {"fill at 0", SplitRecord(64, 16, 0.5f, 0, 0, 0, 0, 0, 0.f)},
      {"fill at 0.5", SplitRecord(64, 16, 0.5f, 0, 0, 1, 0, 0, 0.5f)},
      {"fill at 0.5, tall", SplitRecord(16, 64, 0.5f, 0, 1, 0, 0, 0, 0.5f)},
  };
  TestFramebuffer host(20, 20);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> main = main_.px, second = second_.px;
    VKSplitViewInfo info = k.info;
    info.image = second.data();
    // No expected colour has a channel of 7, so bytes the call never wrote stand out.
    std::vector<uint8_t> out(size_t(info.outWidth) * info.outHeight * 4, 7);
    host.Bind();
    // An off-origin viewport that matches neither the host's framebuffer nor an output size, so
    // one left behind by the library's drawing would show below.
    glViewport(1, 2, 13, 11);
    const int result = vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER,
                                                main.data(), kSide, kSide, 1, nullptr, 0, kFrameDefaultFlags,
                                                nullptr, &info);
    EXPECT_EQ(BoundFramebuffer(), int(host.fbo()));
    EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{1, 2, 13, 11}));
    // The call returns the texture name of this render target, which the context keeps under a
    // fixed name.
    const std::shared_ptr<GLRenderTarget> split = g_context.QueryRtt("g_rtt_context_split_view");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(result, int(split->getTex()));
    SplitViewLayout layout;
    ASSERT_TRUE(MakeSplitViewLayout(info, layout));
    const Comparison c = Compare(layout, out);
    // For the first record, 576 pixels, the bound is 115. The margin gives 64 and each 16 x 16
    // picture 8 x 8 = 64 away from block edges, 192 in all.
    EXPECT_GT(c.compared, info.outWidth * info.outHeight / 5);
    EXPECT_EQ(c.mismatch, "");
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

// A buffer output comes top row first, as every frame of the library: stacked, the first
// rectangle is the top band and the second the bottom one; side by side, the first is on the left.
TEST_F(SplitView, TheFirstRectangleIsTheTopBandOrTheLeftOfABufferOutput) {
  constexpr Rgba kMain{200, 40, 40, 255}, kSecond{40, 40, 200, 255}, kGap{0, 0, 0, 0};
  std::vector<uint8_t> main(size_t(kSide) * kSide * 4), second(main.size());
  // The index modulo 4 picks the channel, so each picture is one solid colour. Filtering cannot
  // change that, and every pixel can be compared without skipping edges.
  for (size_t i = 0; i < main.size(); ++i) main[i] = kMain[i % 4], second[i] = kSecond[i % 4];
  struct Case {
    const char* name;
    int vertical, image_first;
    Rgba first, second;
  } cases[] = {
      {"stacked, the avatar first", 1, 0, kMain, kSecond},
      {"stacked, the image first", 1, 1, kSecond, kMain},
      {"side by side, the avatar first", 0, 0, kMain, kSecond},
      {"side by side, the image first", 0, 1, kSecond, kMain},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Along the split the output is 34 long: half of 34 - 2 is 16 for each picture, so the first
    // covers 0..15, the margin 16..17 and the second 18..33.
    const int w = k.vertical ? kSide : 2 * kSide + 2, h = k.vertical ? 2 * kSide + 2 : kSide;
    VKSplitViewInfo info = SplitRecord(w, h, 0.5f, 2, k.vertical, k.image_first, 0);
    std::vector<uint8_t> main_in = main, second_in = second;
    info.image = second_in.data();
    std::vector<uint8_t> out(size_t(w) * h * 4, 7);
    ASSERT_NE(vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, main_in.data(),
                                       kSide, kSide, 1, nullptr, 0, kFrameDefaultFlags, nullptr, &info),
              0);
    const Picture output{w, h, out};
    // Offsets along the split: the first rectangle, the margin, the second, in buffer order.
    for (int along = 0; along < 2 * kSide + 2; ++along) {
      const Rgba& want = along < kSide ? k.first : along < kSide + 2 ? kGap : k.second;
      for (int across = 0; across < kSide; ++across) {
        const int x = k.vertical ? across : along, y = k.vertical ? along : across;
        ASSERT_TRUE(ColorNear(output.At(x, y), want)) << "buffer row " << y << ", column " << x;
      }
    }
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(SplitView, RecordsTheOutputCannotHoldDrawNothing) {
  LogCapture log;
  std::vector<uint8_t> main = main_.px, second = second_.px;
  // The first margin, 40, is longer than the 36 pixels it must fit in; the second record has no
  // width. Both must return 0 and leave every byte at 7.
  for (VKSplitViewInfo info : {SplitRecord(36, 16, 0.5f, 40, 0, 0, 0, 0, 0.f), SplitRecord(0, 16, 0.5f, 0, 0, 0, 0, 0, 0.f)}) {
    info.image = second.data();
    std::vector<uint8_t> out(36 * 16 * 4, 7);
    EXPECT_EQ(vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, main.data(),
                                       kSide, kSide, 1, nullptr, 0, kFrameDefaultFlags, nullptr, &info),
              0);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 7));
  }
  EXPECT_EQ(vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, main.data(), FRAME_FORMAT_RGBA_BUFFER, main.data(),
                                     kSide, kSide, 1, nullptr, 0, kFrameDefaultFlags, nullptr, nullptr),
            0);
  // A main input without area leaves no frame to show.
  VKSplitViewInfo info = SplitRecord(36, 16, 0.5f, 4, 0, 0, 0);
  info.image = second.data();
  std::vector<uint8_t> out(36 * 16 * 4, 7);
  EXPECT_EQ(vkRenderBundlesSplitView(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, main.data(), 0,
                                     kSide, 1, nullptr, 0, kFrameDefaultFlags, nullptr, &info),
            0);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 7));
  EXPECT_TRUE(log.Has("vkRenderBundlesSplitView: size 0x16 refused, each side must be 1 to")) << log.text();
  EXPECT_TRUE(log.Has("vkRenderBundlesSplitView: margin for the length (40, 36), nothing drawn"));
  EXPECT_TRUE(log.Has("vkRenderBundlesSplitView: null split-view record"));
  // The refusals come before the render target is made: after all of them the context still has
  // none under this name.
  EXPECT_EQ(g_context.QueryRtt("g_rtt_context_split_view"), nullptr);
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(SplitView, DrawSubRectAloneDrawsOneTextureIntoItsRectangle) {
  const GLuint texture = RgbaTexture(kSide, kSide, main_.px.data());
  TestFramebuffer target(40, 24);
  static const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    SubRect rect;
    int rotation, fit;
    float crop;
    bool bgra;
  };
  // The fitted case shows the square in the middle 16 of 32 columns, x 12..27, with opaque black
  // on both sides. Its swapped channels are expected from Reference too.
  const Case cases[] = {
      {"fill, wide", {4, 2, 32, 16}, 0, 0, 0.5f, false},
      {"fit, wide, red and blue swapped", {4, 2, 32, 16}, 0, 1, 0.f, true},
      {"turned, fit", {4, 2, 32, 16}, 1, 1, 0.f, false},
      {"turned three times, fill at 1", {8, 4, 12, 20}, 3, 0, 1.f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    target.Bind();
    ClearColor(0.f, 0.f, 0.f, 0.f);
    const std::vector<float> rot = SplitViewRotation(k.rotation);
    DrawSubRect_Impl(texture, {k.rect.begin(), k.rect.end()}, kIdentity, rot, kSide, kSide, k.rotation, k.crop, k.fit,
                     k.bgra);
    const Picture out{40, 24, ReadPixels(0, 0, 40, 24)};
    const glm::vec4 ratio = SubRectRatio(k.rect[2], k.rect[3], kSide, kSide, k.rotation, k.crop, k.fit);
    int compared = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 40; ++x) {
        // Pixels outside the rectangle must keep the clear colour, so a draw that spills over its
        // bounds fails as well.
        const std::optional<Rgba> want =
            Inside(k.rect, x, y) ? Reference(main_, k.rect, x, y, rot, ratio, k.bgra) : Rgba{0, 0, 0, 0};
        if (!want) continue;
        ++compared;
        ASSERT_TRUE(ColorNear(out.At(x, y), *want)) << x << ", " << y;
      }
    EXPECT_GT(compared, 40 * 24 / 5);
  }
  // A rectangle without area, or the wrong number of values, draws nothing.
  target.Bind();
  ClearColor(0.f, 0.f, 0.f, 0.f);
  DrawSubRect_Impl(texture, {4, 2, 0, 16}, kIdentity, kIdentity, kSide, kSide, 0, 0.f, 0, false);
  DrawSubRect_Impl(texture, {4, 2, 32}, kIdentity, kIdentity, kSide, kSide, 0, 0.f, 0, false);
  DrawSubRect_Impl(texture, {4, 2, 32, 16}, {1, 0, 0, 1}, kIdentity, kSide, kSide, 0, 0.f, 0, false);
  // An exact comparison over all three refused calls: one changed byte anywhere in the target
  // fails it.
  EXPECT_EQ(ReadPixels(0, 0, 40, 24), std::vector<uint8_t>(40 * 24 * 4, 0));
  glDeleteTextures(1, &texture);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
