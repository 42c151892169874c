// An item draws its own geometry with gl as a WebGL page would, its own shaders, program and
// buffer, and the same pixels come out on a compatibility and a core context; a GL error of its
// own calls is its to read with gl.getError, and no line of the library's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using ItemGeometry = IsolationTest;

// A triangle over the lower left half of the frame in magenta; each frame's draw leaves what
// gl.getError gave after it, and the vertex array bound while it drew.
constexpr const char kTriangle[] = R"JS(({
  error: -1, vertex_array: -1,
  make: function () {
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, '#version 330 core\nin vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }');
    gl.compileShader(vs);
    var fs = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(fs, '#version 330 core\nout vec4 colour;\nvoid main() { colour = vec4(1.0, 0.0, 1.0, 1.0); }');
    gl.compileShader(fs);
    this.program = gl.createProgram();
    gl.attachShader(this.program, vs);
    gl.attachShader(this.program, fs);
    gl.bindAttribLocation(this.program, 0, 'p');
    gl.linkProgram(this.program);
    if (!gl.getProgramParameter(this.program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(this.program));
    this.buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1]), gl.STATIC_DRAW);
  },
  RenderNonFace: function () {
    if (!this.program) this.make();
    gl.useProgram(this.program);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.buffer);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    this.error = gl.getError();
    this.vertex_array = gl.getIntegerv(0x85B5);
  },
  GetParam: function (n) { return this[n]; }
}))JS";

size_t MagentaPixels(const std::vector<uint8_t>& px) {
  size_t n = 0;
  for (size_t i = 0; i < px.size(); i += 4) n += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
  return n;
}

TEST_P(ItemGeometry, AnItemsOwnTriangleDrawsHalfTheFrameOnEveryProfile) {
  constexpr int kW = 64, kH = 48;
  const std::vector<uint8_t> grey(size_t(kW) * kH * 4, 128);
  const int item = CreateItem({{"script.js", kTriangle}});
  ASSERT_GT(item, 0);
  LogCapture log;
  GLint vertex_array = -1;
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(MagentaPixels(RenderRgba(grey, kW, kH, {item}, 0x1F0, frame)), 1536u);
    EXPECT_EQ(vkItemGetParamd(item, "error"), 0);
    // A vertex array of the item's own where the profile needs one, the same in every frame.
    const GLint now = GLint(vkItemGetParamd(item, "vertex_array"));
    if (frame == 1) vertex_array = now;
    EXPECT_EQ(now, vertex_array);
  }
  EXPECT_EQ(vertex_array != 0, GetParam() == GLVariant::Core33);
  EXPECT_EQ(log.Count("glGetError"), 0u) << log.text();
  EXPECT_EQ(log.Count("glerror"), 0u) << log.text();
  // It goes with the item.
  vkDestroyItem(item);
  RenderRgba(grey, kW, kH, {});
  if (vertex_array != 0) {
    EXPECT_FALSE(glIsVertexArray(GLuint(vertex_array)));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A bad enum of the item's, then a library draw in the same call: the error waits for the item's
// gl.getError, whatever GL the library ran between.
TEST_P(ItemGeometry, AnItemsGLErrorIsItsOwnToRead) {
  const int item = CreateItem({{"script.js", R"JS(({
    seen: '',
    RenderNonFace: function () {
      gl.blendFunc(0x1234, 0x1234);
      Vantelisk.RenderScreenQuad("vec4 shader_main(){ return texture2D(tex_in, st); }",
                                 { tex_in: Vantelisk.m_texid_raw_input }, {});
      this.seen = gl.getError() + ',' + gl.getError();
    },
    GetParam: function (n) { return this.seen; } }))JS"}});
  ASSERT_GT(item, 0);
  LogCapture log;
  EXPECT_TRUE(FrameGives({item}, input_));
  EXPECT_EQ(ItemText(item, "seen"), "1280,0");
  EXPECT_EQ(log.Count("glGetError"), 0u) << log.text();
  EXPECT_EQ(log.Count("glerror"), 0u) << log.text();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

KELO_ISOLATION_CONTEXTS(ItemGeometry);

}  // namespace
}  // namespace kelo::test
