// Input and output conversion beyond the pixel table: the CPU description, refusals, matrix
// synchronisation, the two rings, texture and host outputs, letterboxing and the crop pass.
#include <gtest/gtest.h>

#include <cstring>

#include "core/api/kelo_c_api.h"
#include "core/api/kelo_cxx_api.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Fixture for the default context with two helpers that chain into a full round trip: Frame
// converts an input and draws it, and Bgra reads the resulting target back as host bytes.
class FrameIO : public FrameIOFixture<GLTest> {
 protected:
  // Input then the default frame draw, at the frame size; returns the main frame target.
  std::shared_ptr<GLRenderTarget> Frame(int in_format, void* in, int w, int h, int out_format = 0, void* out = nullptr) {
    // Size and viewport have to be in place before InputProcess, which works from them. A refused
    // input yields a null target, so tests that go on to dereference the result assert it first.
    vkSetOutputImageSize(w, h);
    g_context.m_host_viewport = {0, 0, w, h};
    if (!InputProcess(in_format, in, out_format, out, w, h, true, true)) return nullptr;
    return DrawRawIntoMainTarget();
  }
  static std::vector<uint8_t> Bgra(const std::shared_ptr<GLRenderTarget>& target, int w, int h) {
    // The 0x11 fill makes bytes that the output step leaves unwritten visible in a comparison.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0x11);
    EXPECT_EQ(OutputProcess(FRAME_FORMAT_BGRA_BUFFER, out.data(), w, h, target), 1);
    return out;
  }
};

TEST_F(FrameIO, BgraInBgraOutIsByteIdentical) {
  const Image img = PatternImage(64, 48, 5);
  std::vector<uint8_t> bgra = SwapRB(img.px);
  EXPECT_EQ(Bgra(Frame(FRAME_FORMAT_BGRA_BUFFER, bgra.data(), 64, 48), 64, 48), bgra);
  vkSetInputCameraTextureMatrix(TRANSFORM_TURN_0);  // a vertical flip in, the default orientation flips back
  EXPECT_EQ(Bgra(Frame(FRAME_FORMAT_BGRA_BUFFER, bgra.data(), 64, 48), 64, 48), bgra);
}

TEST_F(FrameIO, DescriptionOfEachFormat) {
  std::vector<uint8_t> data(4096, 7);
  uint8_t* p = data.data();
  PixelBufferFrame pb{p, 0, 0};
  GLuint tex = MakeTexture(PatternImage(6, 4));
  pb.texture = tex;
  // Both strides are wider than the 8-pixel rows, so the expected values show that the host's
  // strides are carried over and not recomputed from the width.
  NV12PlanesFrame planes{p, p + 1000, 9, 12};
  // With the last field 1 the description takes the luma and chroma planes at 100 and 200; with 0,
  // as in the refusal test further down, the BGRA plane is the one examined.
  TextureAndBufferFrame both{p, p + 100, p + 200, 40, 11, 14, tex, 1};
  struct Case {
    const char* name;
    int format;
    void* in;
    int w, h;
    uint32_t pb_flags;
    int ai, planar;
    std::array<long, 3> offsets;  // from data, -1 for none
    std::array<int, 3> strides;
  };
  // Chroma sizes round up for odd dimensions. NV21 at 5 x 4 has 5 * 4 = 20 luma bytes, so chroma
  // starts at 20 with rows of 2 * 3 = 6 bytes. I420 at 3 x 3 has 9 luma bytes and two 2 x 2 chroma
  // planes, at 9 and 13. When a pixel buffer carries both the I420 and RGBA flags, I420 wins.
  const Case cases[] = {
      {"bgra", 0, p, 6, 4, 0, AI_IMAGE_BGRA, 0, {0, -1, -1}, {24, 0, 0}},
      {"rgba", 4, p, 6, 4, 0, AI_IMAGE_RGBA, 0, {0, -1, -1}, {24, 0, 0}},
      {"nv21 odd width", 2, p, 5, 4, 0, AI_IMAGE_NV21, 1, {0, 20, -1}, {5, 6, 0}},
      {"i420 3x3", 13, p, 3, 3, 0, AI_IMAGE_I420, 1, {0, 9, 13}, {3, 2, 2}},
      {"nv12 planes", 8, &planes, 8, 4, 0, AI_IMAGE_NV12, 1, {0, 1000, -1}, {9, 12, 0}},
      {"pixel buffer nv21", 7, &pb, 6, 4, 0, AI_IMAGE_NV21, 1, {0, 24, -1}, {6, 6, 0}},
      {"pixel buffer nv12", 7, &pb, 5, 4, PIXEL_BUFFER_DATA_NV12, AI_IMAGE_NV12, 1, {0, 20, -1}, {5, 6, 0}},
      {"pixel buffer rgba", 7, &pb, 6, 4, PIXEL_BUFFER_DATA_RGBA, AI_IMAGE_RGBA, 0, {0, -1, -1}, {24, 0, 0}},
      {"pixel buffer i420", 7, &pb, 3, 3, PIXEL_BUFFER_DATA_I420 | PIXEL_BUFFER_DATA_RGBA, AI_IMAGE_I420, 1, {0, 9, 13}, {3, 2, 2}},
      {"texture and buffer yuv", 9, &both, 8, 4, 0, AI_IMAGE_NV12, 1, {100, 200, -1}, {11, 14, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings from the previous format must not leak into the next one, since the expected values
    // assume untouched matrices and sizes.
    ResetFrameSettings();
    pb.flags = c.pb_flags;
    vkSetOutputImageSize(c.w, c.h);
    ASSERT_TRUE(InputProcess(c.format, c.in, 0, nullptr, c.w, c.h, false, false));
    const KeloContext& k = g_context;
    EXPECT_EQ(k.m_ai_format, c.ai);
    EXPECT_EQ(k.m_ai_planar, c.planar);
    EXPECT_EQ(k.m_ai_width, c.w);
    EXPECT_EQ(k.m_ai_height, c.h);
    for (int i = 0; i < 3; ++i) {
      // Absent planes are null, and subtracting p from null has no meaning, so they are mapped to
      // -1 first.
      EXPECT_EQ(k.m_ai_planes[i] ? k.m_ai_planes[i] - p : -1, c.offsets[i]) << "plane " << i;
      EXPECT_EQ(k.m_ai_strides[i], c.strides[i]) << "stride " << i;
    }
    // Flags are recorded for pixel buffers alone; the other formats must leave 0 even though
    // pb.flags is assigned in every round.
    EXPECT_EQ(k.m_ai_input_flags, c.format == FRAME_FORMAT_PIXEL_BUFFER ? int(c.pb_flags) : 0);
    const TDetectorInputImage& image = *g_context.GetTDetecInputImage();
    EXPECT_EQ(image.format, c.ai);
    EXPECT_EQ(image.width, c.w);
    // Planar formats, I420 included, are checked through the semi.y view, and packed ones through
    // packed.data; the third I420 plane is checked separately below.
    EXPECT_EQ(c.planar ? image.semi.y : image.packed.data, p + c.offsets[0]);
    if (c.ai == AI_IMAGE_I420) {
      EXPECT_EQ(image.planar.v, p + c.offsets[2]);
    }
  }
  glDeleteTextures(1, &tex);
}

TEST_F(FrameIO, TextureInputReadsBackTheWorkingSize) {
  const Image img = PatternImage(8, 6);
  GLuint tex = MakeTexture(img);
  // The working size of 4 x 3 differs from the 8 x 6 frame, so the description has to come from a
  // scaled read-back: 4 * 4 = 16 bytes per row and 48 bytes in total.
  vkSetOutputResolution(4, 3);
  vkSetOutputImageSize(8, 6);
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_TEXTURE, &tex, 0, nullptr, 8, 6, true, true));
  EXPECT_EQ(g_context.m_texid_raw_input, tex);  // the host's texture stays the raw input
  EXPECT_EQ(g_context.m_ai_width, 4);
  EXPECT_EQ(g_context.m_ai_height, 3);
  EXPECT_EQ(g_context.m_ai_strides[0], 16);
  EXPECT_EQ(g_context.m_ai_format, AI_IMAGE_RGBA);
  const Image expected = Resample(img, 4, 3, Orient{});
  EXPECT_TRUE(BytesNear(std::vector<uint8_t>(g_context.m_ai_planes[0], g_context.m_ai_planes[0] + 48), expected.px, 2));
  glDeleteTextures(1, &tex);
}

TEST_F(FrameIO, RefusedInputLogsAndLeavesAnEmptyDescription) {
  LogCapture log;
  std::vector<uint8_t> data(256, 9);
  GLuint zero = 0;
  PixelBufferFrame noData{nullptr, 5, 0};
  // A luma stride of 7 cannot hold rows of 8 pixels. The BGRA record below fails for the same
  // reason, with 16 bytes where 8 * 4 = 32 are needed.
  NV12PlanesFrame narrow{data.data(), data.data() + 64, 7, 8};
  NV12PlanesFrame noChroma{data.data(), nullptr, 8, 8};
  const GLuint texture = RgbaTexture(8, 4, nullptr);
  TextureAndBufferFrame narrowBgra{data.data(), nullptr, nullptr, 16, 0, 0, texture, 0};
  struct Case {
    int format;
    void* in;
    int w, h;
    const char* line;
  };
  const Case cases[] = {{0, nullptr, 8, 4, "null input"},
                        {4, data.data(), 0, 4, "non-positive frame size"},
                        {2, data.data(), 8, -1, "non-positive frame size"},
                        {1, &zero, 8, 4, "texture name 0"},
                        {7, &noData, 8, 4, "pixel buffer without data"},
                        {8, &narrow, 8, 4, "stride too small"},
                        {8, &noChroma, 8, 4, "null plane"},
                        {9, &narrowBgra, 8, 4, "bgra plane null or stride too small"},
                        {15, data.data(), 8, 4, "unknown input format"},
                        {-1, data.data(), 8, 4, "unknown input format"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Neighbouring cases expect the same line, so without clearing, a case that logged nothing
    // would pass on its predecessor's text.
    log.Clear();
    vkSetOutputImageSize(8, 4);
    // An arbitrary name that must survive the refusal: the CPU description is emptied, but the raw
    // input texture stays as it was.
    g_context.m_texid_raw_input = 77;
    EXPECT_FALSE(InputProcess(c.format, c.in, 0, nullptr, c.w, c.h, true, true));
    EXPECT_TRUE(log.Has(c.line));
    EXPECT_EQ(g_context.m_ai_planes[0], nullptr);
    EXPECT_EQ(g_context.m_ai_width, 0);
    EXPECT_EQ(g_context.GetTDetecInputImage()->packed.data, nullptr);
    EXPECT_EQ(g_context.m_texid_raw_input, 77u);
  }
  glDeleteTextures(1, &texture);
}

// Where GL gives a conversion no target (a working size beyond its textures), the input is
// refused rather than left as the packed or unconverted texture.
TEST_F(FrameIO, AConversionGLGivesNoTargetIsRefused) {
  // An 8 x 6 NV21 frame takes 48 + 24 = 72 bytes, which is 9 rows of 8 bytes. Packed four bytes to
  // a texel, that makes a texture 2 wide and 9 high.
  Yuv yuv = PatternYuv(8, 6, 0);
  std::vector<uint8_t> packed_rows(static_cast<size_t>(8) * 9);
  std::memcpy(packed_rows.data(), yuv.bytes.data(), yuv.bytes.size());
  GLuint packed = MakeTexture(Image{2, 9, packed_rows});
  PixelBufferFrame pb{yuv.bytes.data(), packed, PIXEL_BUFFER_TEXTURE_NV21};
  std::vector<uint8_t> rgba(static_cast<size_t>(8) * 6 * 4, 3);
  const struct {
    const char* name;
    int format;
    void* in;
    int ring;
  } cases[] = {{"packed pixel buffer", FRAME_FORMAT_PIXEL_BUFFER, &pb, 0},
               {"rgba through the multi-buffer ring", FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    vkSetUseMultiBuffer(k.ring, 0);
    // 1 << 20 is 1048576, wider than GL implementations allow for a texture, so creating the
    // conversion target fails and the log names that size.
    vkSetOutputImageSize(1 << 20, 6);
    LogCapture log;
    EXPECT_FALSE(InputProcess(k.format, k.in, 0, nullptr, 8, 6, true, true));
    EXPECT_TRUE(log.Has("not created at 1048576x6")) << log.text();
  }
  // Returns the ring switch and the size to ordinary values after the oversized request.
  vkSetUseMultiBuffer(0, 0);
  vkSetOutputImageSize(8, 6);
  glDeleteTextures(1, &packed);
}

TEST_F(FrameIO, BufferWithoutPrepareWritesTheDescriptionOnly) {
  std::vector<uint8_t> bgra(8 * 4 * 4, 1);
  vkSetOutputImageSize(8, 4);
  g_context.m_texid_raw_input = 55;
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_BGRA_BUFFER, bgra.data(), 0, nullptr, 8, 4, false, true));
  EXPECT_EQ(g_context.m_texid_raw_input, 55u);
  // The description points straight at the host's buffer, with no copy made, so the host has to
  // keep that memory alive for as long as the description is used.
  EXPECT_EQ(g_context.m_ai_planes[0], bgra.data());
}

TEST_F(FrameIO, BufferInputCopiesTheBufferMatrixIntoTheTextureMatrix) {
  std::vector<uint8_t> rgba(8 * 4 * 4, 1);
  // The buffer matrix is the one set here; the texture matrix receives the same transform while
  // the input is processed, so that the drawn image and the CPU data agree in orientation.
  vkSetInputCameraBufferMatrix(TRANSFORM_FLIP_X_TURN_1);
  ASSERT_TRUE(Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 8, 4));
  EXPECT_EQ(g_context.m_tex_mat.enabled, 1);
  EXPECT_EQ(g_context.m_tex_mat.transform(), TRANSFORM_FLIP_X_TURN_1);
  EXPECT_EQ(g_context.m_buf_mat.transform(), TRANSFORM_FLIP_X_TURN_1);
  EXPECT_EQ(g_context.m_tex_mat.flag, 1);  // applied this frame
  EXPECT_EQ(g_context.g_image_w, 4);       // odd buffer turn: width and height exchanged
}

TEST_F(FrameIO, PackedPixelBufferTextureIsConvertedAndNoLongerExternal) {
  Yuv yuv = PatternYuv(8, 6, 0);
  std::vector<uint8_t> packedRows(static_cast<size_t>(8) * 9);
  std::memcpy(packedRows.data(), yuv.bytes.data(), yuv.bytes.size());
  GLuint packed = MakeTexture(Image{2, 9, packedRows});
  PixelBufferFrame pb{const_cast<uint8_t*>(yuv.bytes.data()), packed, PIXEL_BUFFER_TEXTURE_NV21 | PIXEL_BUFFER_TEXTURE_EXTERNAL};
  std::shared_ptr<GLRenderTarget> target = Frame(FRAME_FORMAT_PIXEL_BUFFER, &pb, 8, 6);
  ASSERT_TRUE(target);
  EXPECT_FALSE(g_context.m_texid_raw_input_is_external);
  // The raw input now names the library's own conversion target instead of the host's packed
  // texture, which is why the external mark has to be dropped: the new texture is an ordinary one.
  EXPECT_EQ(g_context.m_texid_raw_input, g_context.QueryRtt("g_rtt_context_internal")->getTex());
  EXPECT_TRUE(BytesNear(ReadTexture(target->getTex(), 8, 6), DecodeYuv(yuv).px, 2));
  glDeleteTextures(1, &packed);
}

TEST_F(FrameIO, MultiBufferRingRendersThePreviousInput) {
  g_context.m_use_multibuffer = true;
  // The reset mark makes the first frame show its own input, as there is no earlier one in the
  // ring. From then on the output lags by one frame.
  g_context.m_input_reset = true;  // as after vkDestroyAllItems
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t seed : {1u, 2u, 3u}) frames.push_back(SwapRB(PatternImage(8, 4, seed).px));
  EXPECT_EQ(Bgra(Frame(0, frames[0].data(), 8, 4), 8, 4), frames[0]);  // its own input
  EXPECT_EQ(Bgra(Frame(0, frames[1].data(), 8, 4), 8, 4), frames[0]);
  EXPECT_EQ(Bgra(Frame(0, frames[2].data(), 8, 4), 8, 4), frames[1]);
}

TEST_F(FrameIO, PixelPackRingDeliversThePreviousFrame) {
  // The delayed read needs pixel buffer objects, and without them the expectations below would not
  // apply.
  ASSERT_TRUE(IS_SUPPORT_PBO);
  USE_PBO = true;
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) frames.push_back(SwapRB(PatternImage(8, 4, seed).px));
  // The first read after the pair is made waits for its own frame rather than hand out unfilled bytes.
  EXPECT_EQ(Bgra(Frame(0, frames[0].data(), 8, 4), 8, 4), frames[0]);
  EXPECT_EQ(Bgra(Frame(0, frames[1].data(), 8, 4), 8, 4), frames[0]);
  EXPECT_EQ(Bgra(Frame(0, frames[2].data(), 8, 4), 8, 4), frames[1]);
  // A new size makes a new pair, which starts over.
  std::vector<uint8_t> small = SwapRB(PatternImage(4, 4, 9).px);
  EXPECT_EQ(Bgra(Frame(0, small.data(), 4, 4), 4, 4), small);
  // The recorded size is in bytes: 4 * 4 * 4 = 64.
  EXPECT_EQ(g_context.m_bgra_pbo_size, 64);
  // With a turned output matrix the read is 480 x 640 for a 640 x 480 frame, through the ring too.
  vkSetOutputMatrix(TRANSFORM_TURN_1);
  std::vector<uint8_t> big(640 * 480 * 4, 3);
  std::vector<uint8_t> out(640 * 480 * 4);
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_BGRA_BUFFER, out.data(), 640, 480, Frame(0, big.data(), 640, 480)), 1);
  // The byte count is the same for 480 x 640 and 640 x 480, so it cannot show the turn by itself;
  // the target width checked next does.
  EXPECT_EQ(g_context.m_bgra_pbo_size, 480 * 640 * 4);
  EXPECT_EQ(g_context.QueryRtt("g_rtt_context_internal2")->width, 480);
}

TEST_F(FrameIO, TextureOutputIsTheTargetOrTheAsyncCopy) {
  const Image img = PatternImage(8, 4);
  std::vector<uint8_t> rgba = img.px;
  std::shared_ptr<GLRenderTarget> target = Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 8, 4);
  uint32_t name = 0;
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_TEXTURE, &name, 8, 4, target), 1);
  EXPECT_EQ(name, target->getTex());
  g_context.m_tex_async = true;
  // In the asynchronous mode the host gets the name of a separate target holding a copy, so its
  // pixels are compared as well as its name.
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_TEXTURE, &name, 8, 4, target), 1);
  EXPECT_EQ(name, g_context.QueryRtt("g_async_rtt_context")->getTex());
  EXPECT_EQ(ReadTexture(name, 8, 4), img.px);
}

TEST_F(FrameIO, RejectedOutputFormatsLogOneLineAndReturnOne) {
  LogCapture log;
  std::vector<uint8_t> rgba(8 * 4 * 4, 1), out(8 * 4 * 4, 0);
  std::shared_ptr<GLRenderTarget> target = Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 8, 4);
  for (int format : {5, 6, 7, 9, 11, 12, -1}) {
    log.Clear();
    // An unsupported format counts as handled and returns 1, leaving the log line as the sign that
    // nothing was delivered. The return value 0 is kept for the refused pointers and the missing
    // target below.
    EXPECT_EQ(OutputProcess(format, out.data(), 8, 4, target), 1);
    EXPECT_TRUE(log.Has("OutputProcess: invaild output format: " + std::to_string(format) + "\n")) << format;
    // Two newlines in a row would mean that the message was ended twice.
    EXPECT_FALSE(log.Has("\n\n")) << log.text();
  }
  // FRAME_FORMAT_NONE asks for no output.
  log.Clear();
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_NONE, out.data(), 8, 4, target), 1);
  EXPECT_FALSE(log.Has("invaild")) << log.text();
  // Refused host pointers and a missing target are failures.
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_BGRA_BUFFER, nullptr, 8, 4, target), 0);
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_BGRA_BUFFER, out.data(), 8, 4, nullptr), 0);
  // The luma stride of 4 is below the width of 8.
  NV12PlanesFrame narrow{out.data(), out.data() + 32, 4, 8};
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_NV12_PLANES, &narrow, 8, 4, target), 0);
  // One check covers the rejected and refused calls above: none of them wrote to the output
  // buffer, which still holds its initial zeros.
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), long(out.size()));
}

TEST_F(FrameIO, HostRenderTargetIsRenderedIntoDirectlyAndDroppedAfterwards) {
  TestFramebuffer host(8, 4);
  HostRenderTargetOutput rt{host.fbo(), host.texture()};
  const Image img = PatternImage(8, 4);
  std::vector<uint8_t> rgba = img.px;
  // The host's target has to be named at the input step, because that is where the frame's render
  // target is chosen. The output call then receives the same record and finds the picture already
  // in place.
  std::shared_ptr<GLRenderTarget> target = Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 8, 4, 10, &rt);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->getFBO(), host.fbo());
  EXPECT_EQ(g_context.m_rtt_by_fbo[host.fbo()], target.get());
  EXPECT_EQ(OutputProcess(10, &rt, 8, 4, target), 1);
  EXPECT_EQ(ReadTexture(host.texture(), 8, 4), img.px);
  // A later frame with another output format renders into a target of the library's own.
  std::shared_ptr<GLRenderTarget> next = Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 8, 4);
  EXPECT_NE(next->getFBO(), host.fbo());
  // Uses count because the index operator would insert an entry for the missing key. The entry has
  // to go, since the host may delete its framebuffer once the frame is over.
  EXPECT_EQ(g_context.m_rtt_by_fbo.count(host.fbo()), 0u);
}

TEST_F(FrameIO, HostFramebufferIsLetterboxed) {
  TestFramebuffer host(1280, 720);
  host.Bind();
  // Blue marks the area outside the letterbox, so the pixel checks at the end can tell the bars
  // from the picture.
  ClearColor(0.f, 0.f, 1.f, 1.f);
  g_context.m_host_fbo = static_cast<int>(host.fbo());
  vkSetOutputImageSize(720, 1280);
  g_context.m_host_viewport = {0, 0, 1280, 720};
  HostFramebufferOutput record{0, 0, {0, 0}, 0};
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_NONE, nullptr, FRAME_FORMAT_HOST_FRAMEBUFFER, &record, 720, 1280, true, true));
  EXPECT_EQ(Int(GL_FRAMEBUFFER_BINDING), GLint(host.fbo()));
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  // Fitting 720 x 1280 into 1280 x 720 scales by 720 / 1280 = 0.5625, giving a width of 405. The
  // left margin is (1280 - 405) / 2 = 437.5, cut to 437.
  EXPECT_EQ((std::array<int, 4>{vp[0], vp[1], vp[2], vp[3]}), (std::array<int, 4>{437, 0, 405, 720}));

  // A null record without tracking keeps the previous rotation: a quarter turn shows 1280 x 720.
  g_context.m_ar_rotation = 1;
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_NONE, nullptr, FRAME_FORMAT_HOST_FRAMEBUFFER, nullptr, 720, 1280, true, true));
  EXPECT_EQ(g_context.m_ar_rotation, 1);
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ((std::array<int, 4>{vp[0], vp[1], vp[2], vp[3]}), (std::array<int, 4>{0, 0, 1280, 720}));

  // Mode 1: the frame renders into the main target, is drawn into the letterbox and its name returned.
  record = HostFramebufferOutput{0, 1, {0, 0}, HOST_OUTPUT_TEXTURE};
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_NONE, nullptr, FRAME_FORMAT_HOST_FRAMEBUFFER, &record, 720, 1280, true, true));
  std::shared_ptr<GLRenderTarget> main = g_context.QueryRtt("g_rtt_context");
  ASSERT_TRUE(main);
  // In this mode the frame's passes must land in the library's target, so it has to be current
  // when InputProcess returns.
  EXPECT_EQ(GLRenderTarget::CurRtt, main.get());
  ClearColor(1.f, 0.f, 0.f, 1.f);  // stands for the frame's passes
  EXPECT_EQ(OutputProcess(FRAME_FORMAT_HOST_FRAMEBUFFER, &record, 720, 1280, main), 1);
  uint32_t name = 0;
  // The output step writes the texture name over the first four bytes of the host's record, so the
  // record must be writable and its first field no longer holds the input value.
  std::memcpy(&name, &record, sizeof name);
  EXPECT_EQ(name, main->getTex());
  host.Bind();
  EXPECT_EQ(ReadPixel(640, 360), (Rgba{255, 0, 0, 255}));
  // The picture covers columns 437 to 841, as 437 + 405 = 842 is the first column past it. The
  // checks on 436 and 842 catch a shift of a single pixel either way.
  EXPECT_EQ(ReadPixel(437, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(ReadPixel(436, 10), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(ReadPixel(842, 10), (Rgba{0, 0, 255, 255}));
}

TEST_F(FrameIO, CropZoomsTheRectangleTwice) {
  constexpr int W = 1280, H = 720;
  Image src = MakeImage(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = src.at(x, y);
      p[0] = uint8_t(x * 255 / (W - 1));
      p[1] = uint8_t(y * 255 / (H - 1));
      p[2] = uint8_t((x + y) % 7 * 30);
      // Any alpha other than 255 would do here; it makes visible that the crop pass sets alpha to
      // 1.
      p[3] = 40;
    }
  std::vector<uint8_t> rgba = src.px;
  std::shared_ptr<GLRenderTarget> target = Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), W, H);
  // The arguments are two corners and not a corner and a size: 960 - 320 = 640 and 540 - 180 =
  // 360, half the frame in both directions, hence the zoom of two.
  ASSERT_EQ(vkSetCropFreePixel(320, 180, 960, 540), 1);
  RunCrop();
  EXPECT_EQ(g_context.QueryRtt("g_rtt_context5")->width, 1280);
  EXPECT_EQ(g_context.QueryRtt("g_rtt_context9")->height, 720);
  // The crop goes through two further targets, but the result has to end up in the main one and
  // leave it current, as later steps draw into whatever is current.
  EXPECT_EQ(GLRenderTarget::CurRtt, target.get());
  const std::vector<uint8_t> got = ReadTexture(target->getTex(), W, H);
  // Pixel (i, j) shows source position (320 + (i + 0.5) / 2, 180 + (j + 0.5) / 2); alpha becomes 1.
  Image expected = MakeImage(W, H);
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      // Pixel centres are mapped and then normalised: column 0 reads at 320.25 / 1280, between two
      // source pixels, so the expected colour is an interpolated one.
      const auto v = Sample(src, (320 + (i + 0.5) / 2) / W, (180 + (j + 0.5) / 2) / H);
      for (int k = 0; k < 3; ++k) expected.at(i, j)[k] = uint8_t(std::lround(v[k]));
      expected.at(i, j)[3] = 255;
    }
  // Red and green are linear ramps (the zoom is exact on them up to rounding); blue has steps.
  std::vector<uint8_t> gotRG, expRG;
  for (size_t i = 0; i < got.size(); i += 4) {
    // Blue is left out so that its jumps do not force a loose tolerance on the ramps; the
    // comparison over all four channels allows 3 instead of 1.
    gotRG.insert(gotRG.end(), {got[i], got[i + 1], got[i + 3]});
    expRG.insert(expRG.end(), {expected.px[i], expected.px[i + 1], expected.px[i + 3]});
  }
  EXPECT_TRUE(BytesNear(gotRG, expRG, 1));
  EXPECT_TRUE(BytesNear(got, expected.px, 3));
}

TEST_F(FrameIO, CropOutsideTheWorkingSizeIsSkipped) {
  LogCapture log;
  const Image img = PatternImage(64, 32);
  std::vector<uint8_t> rgba = img.px;
  std::shared_ptr<GLRenderTarget> target = Frame(FRAME_FORMAT_RGBA_BUFFER, rgba.data(), 64, 32);
  // The rectangle is one pixel wider than the frame. The setter still accepts it, and the fit is
  // judged when the crop runs, against the working size of that moment.
  ASSERT_EQ(vkSetCropFreePixel(0, 0, 65, 32), 1);
  RunCrop();
  EXPECT_TRUE(log.Has("does not fit the working size 64x32"));
  EXPECT_EQ(ReadTexture(target->getTex(), 64, 32), img.px);
}

TEST_F(FrameIO, AvatarInformationIsCopiedWithItsRotation) {
  float t[3] = {1, 2, 3}, r[4] = {0, 0, 0.6f, 0.8f}, e[46] = {}, rot = 3.7f, pupil[2] = {0.25f, 0.5f};
  e[45] = 9.f;
  AvatarInfoFrame info{t, r, e, &rot, pupil, 1};
  // A bit already set must survive: valid avatar data adds bit 0, turning 0x20 into 0x21.
  g_context.m_frame_flags = 0x20;
  g_context.m_texid_raw_input = 31;
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_AVATAR_INFO, &info, 0, nullptr, 8, 4, true, true));
  // The float 3.7 is cut to 3, not rounded to 4.
  EXPECT_EQ(g_context.m_rotation_mode, 3);
  EXPECT_EQ(g_context.m_frame_flags, 0x21);
  EXPECT_EQ(g_context.m_avatar_info.is_valid, 1);
  EXPECT_EQ(g_context.m_avatar_info.expression[45], 9.f);
  EXPECT_EQ(g_context.m_avatar_info.pupil_pos[1], 0.5f);
  EXPECT_EQ(g_context.m_texid_raw_input, 31u);
  EXPECT_EQ(g_context.m_ai_planes[0], nullptr);
  // The values were copied during InputProcess, so changing the source afterwards must not reach
  // the context.
  t[0] = 100;  // the host's memory is no longer read
  EXPECT_EQ(g_context.m_avatar_info.translation[0], 1.f);

  info.rotation_mode = nullptr;
  info.p_expression = nullptr;
  g_context.m_frame_flags = 0;
  // Missing parts do not make the input fail. With these two pointers null, the rotation mode
  // falls back to 0, the record is marked as not valid and bit 0 stays clear, so the validity mark
  // must be consulted and not the return value.
  ASSERT_TRUE(InputProcess(FRAME_FORMAT_AVATAR_INFO, &info, 0, nullptr, 8, 4, true, true));
  EXPECT_EQ(g_context.m_rotation_mode, 0);
  EXPECT_EQ(g_context.m_frame_flags, 0);
  EXPECT_EQ(g_context.m_avatar_info.is_valid, 0);
}

}  // namespace
}  // namespace kelo::test
