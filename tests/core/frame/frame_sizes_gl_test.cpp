// Frame and target sizes GL cannot hold, from the host and from item scripts: refused with a log
// line and a failure result before any GL call, and the next normal frame is right.
#include <climits>

#include "core/api/frame_formats.h"
#include "core/gl/gl_api.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using FrameSizes = IsolationTest;

// Both tests ask for sizes no context can hold, the first through the host's render calls, the
// second from an item script that runs inside a frame. Normal frames with known pixels are drawn
// after the refusals, so state left behind by a refused call would show up as a wrong picture.
// Here one side is 33554432 or 2147483647 and the other is 1, so width and height are each put
// over the limit alone.
TEST_P(FrameSizes, HostFramesBeyondTheLimitAreRefused) {
  ASSERT_TRUE(InvertingItemIsRight());
  for (int side : {1 << 25, INT_MAX}) {
    for (bool wide : {true, false}) {
      SCOPED_TRACE(std::to_string(side) + (wide ? " wide" : " tall"));
      // Never read: the frame is refused first (a read past it would be caught by the sanitizers).
      std::vector<uint8_t> in(64, 7), out(64, 9);
      const int w = wide ? side : 1, h = wide ? 1 : side;
      LogCapture log;
      EXPECT_EQ(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), w, h, 2,
                                &invert_, 1),
                0);
      EXPECT_TRUE(log.Has("vkRenderItemsEx: size")) << log.text();
      // The 9s are still in place, so a refused frame leaves the host's output buffer unwritten.
      EXPECT_EQ(out, std::vector<uint8_t>(64, 9));
      // The texture path is given the same size with no items, so the refusal depends neither on
      // buffers nor on having something to draw.
      uint32_t texture = 0, result = 0;
      EXPECT_EQ(vkRenderItemsEx(FRAME_FORMAT_TEXTURE, &result, FRAME_FORMAT_TEXTURE, &texture, w, h, 3, nullptr, 0), 0);
      // GL keeps an error flag until it is read, so an oversized request that had reached GL could
      // still show here.
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      EXPECT_TRUE(NoItemFrameIsRight());
      EXPECT_TRUE(InvertingItemIsRight());
    }
  }
}

// Each attempt keeps its result or its error text under a name, which ItemText reads back after
// the frame. The level 3 attempt asks for (max >> 3) + 1: with a maximum of 8192 that is 1025
// where level 3 holds 1024, although the same width fits at level 0.
TEST_P(FrameSizes, ScriptTargetsAndTexturesBeyondTheLimitAreRefused) {
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    var max = gl.getIntegerv(gl.MAX_TEXTURE_SIZE);
    attempt('rtt_wide', function () { return ngl.CheckAndCreateRtt('t', 33554432, 1, 0); });
    attempt('rtt_tall', function () { return ngl.CheckAndCreateRtt('t', 1, 2147483647, 1); });
    attempt('rtt_zero', function () { return ngl.CheckAndCreateRtt('t', 0, 8, 0); });
    attempt('rtt_fits', function () { return typeof ngl.CheckAndCreateRtt('t', 8, 8, 0); });
    var t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    attempt('tex_wide', function () {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 33554432, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); });
    attempt('tex_level', function () {
      gl.texImage2D(gl.TEXTURE_2D, 3, gl.RGBA, (max >> 3) + 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); });
    attempt('tex_negative', function () {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, -4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); });
    attempt('tex_fits', function () {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); return gl.getError(); });
    attempt('copy', function () { gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 2147483647, 1, 0); });
    attempt('compressed', function () {
      gl.compressedTexImage2D(gl.TEXTURE_2D, 0, 0x83F1, 1, 33554432, 0, 8, new Uint8Array(8)); });
    gl.bindTexture(gl.TEXTURE_2D, 0);
    gl.deleteTexture(t);
    var rb = gl.createRenderbuffer();
    gl.bindRenderbuffer(gl.RENDERBUFFER, rb);
    attempt('renderbuffer', function () { gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA4, 33554432, 1); });
    gl.bindRenderbuffer(gl.RENDERBUFFER, 0);
    gl.deleteRenderbuffer(rb);
    Vantelisk.RenderScreenQuad("vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb, 1.0); }",
                               {tex_in: Vantelisk.m_texid_raw_input}, {});)JS")}});
  ASSERT_GT(item, 0);
  // Capture starts once the item exists, so the log line checked below comes from drawing the
  // frame.
  LogCapture log;
  // This frame runs the attempts, so the answers below exist only after it. The script's last step
  // draws 1.0 - c.rgb, and the inverted input appears only if the script got past every refused
  // call.
  EXPECT_TRUE(FrameGives({item}, Inverted(input_)));
  // A refused render target gives the script undefined, while the gl calls further down give an
  // error.
  EXPECT_EQ(ItemText(item, "rtt_wide"), "undefined");
  EXPECT_EQ(ItemText(item, "rtt_tall"), "undefined");
  EXPECT_EQ(ItemText(item, "rtt_zero"), "undefined");
  EXPECT_EQ(ItemText(item, "rtt_fits"), "object");
  EXPECT_EQ(ItemText(item, "tex_wide"), "error: gl.texImage2D: 33554432x1 at level 0 is no texture size of this context");
  // The width in this message follows the context's maximum, so only the fixed part is compared.
  EXPECT_NE(ItemText(item, "tex_level").find("at level 3 is no texture size"), std::string::npos)
      << ItemText(item, "tex_level");
  EXPECT_NE(ItemText(item, "tex_negative").find("error: gl.texImage2D: -4x4"), std::string::npos);
  // The script's own gl.getError() gave 0 after the 4x4 upload, which also speaks for the refused
  // texImage2D calls before it.
  EXPECT_EQ(ItemText(item, "tex_fits"), "0");
  EXPECT_NE(ItemText(item, "copy").find("error: gl.copyTexImage2D: 2147483647x1"), std::string::npos);
  EXPECT_NE(ItemText(item, "compressed").find("error: gl.compressedTexImage2D: 1x33554432"), std::string::npos);
  EXPECT_NE(ItemText(item, "renderbuffer").find("error: gl.renderbufferStorage: 33554432x1 is no renderbuffer size"),
            std::string::npos);
  EXPECT_TRUE(log.Has("CreateRTT2: size 33554432x1 refused")) << log.text();
  // The copy, compressed and renderbuffer attempts come after the script's getError, so this check
  // is the one that follows them.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
}

KELO_ISOLATION_CONTEXTS(FrameSizes);

}  // namespace
}  // namespace kelo::test
