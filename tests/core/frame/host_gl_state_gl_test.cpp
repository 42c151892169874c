// One item's gl calls stay with that item: the host gets back the GL state it had, the next item's
// callbacks and later frames start from the library's default state, and raw numbers never
// delete the library's objects.
#include <array>

#include "core/gl/gl_api.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using HostGLState = IsolationTest;

// The state a host may have set for its own drawing, read back as one record.
struct HostState {
  std::array<GLboolean, 4> color_mask{};
  GLboolean depth_mask = 0;
  std::array<GLint, 4> scissor{};
  GLboolean scissor_test = 0, depth_test = 0, cull_face = 0, blend = 0, stencil_test = 0;
  GLint depth_func = 0, cull_mode = 0, blend_eq_rgb = 0, blend_eq_alpha = 0, blend_src = 0, blend_dst = 0;
  GLint stencil_mask = 0, unpack_row_length = 0, program = 0;

  static HostState Read() {
    HostState s;
    glGetBooleanv(GL_COLOR_WRITEMASK, s.color_mask.data());
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissor.data());
    s.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    s.cull_face = glIsEnabled(GL_CULL_FACE);
    s.blend = glIsEnabled(GL_BLEND);
    s.stencil_test = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depth_func);
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cull_mode);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blend_eq_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blend_eq_alpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencil_mask);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &s.unpack_row_length);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    return s;
  }
  bool operator==(const HostState&) const = default;
};

// A host that draws with its own unusual state.
void SetHostState() {
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(3, 4, 5, 6);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0x0F);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
}

void ResetHostState() {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(~0u);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// An item whose every callback leaves GL in a state that would spoil any later drawing.
constexpr const char kSpoiler[] = R"JS(({
  spoil: function () {
    gl.colorMask(false, false, false, false);
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(0, 0, 1, 1);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.NEVER);
    gl.depthMask(false);
    gl.enable(gl.CULL_FACE);
    gl.cullFace(gl.FRONT_AND_BACK);
    gl.enable(gl.BLEND);
    gl.blendEquation(gl.FUNC_REVERSE_SUBTRACT);
    gl.blendFunc(gl.ZERO, gl.ZERO);
    gl.enable(gl.STENCIL_TEST);
    gl.stencilFunc(gl.NEVER, 1, 0xFF);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 8);
    gl.pixelStorei(0x0CF2, 7);
    gl.enable(0x8C89);
  },
  OnUpdate: function () { this.spoil(); },
  RenderNonFace: function () { this.spoil(); }
}))JS";

TEST_P(HostGLState, TheHostGetsItsStateBackAndLaterItemsAndFramesAreRight) {
  const int spoiler = CreateItem({{"script.js", kSpoiler}});
  ASSERT_GT(spoiler, 0);
  ASSERT_TRUE(InvertingItemIsRight());

  // The host's own state reaches neither the library's drawing nor the items'...
  SetHostState();
  const HostState host = HostState::Read();
  EXPECT_TRUE(FrameGives({invert_}, Inverted(input_)));
  EXPECT_TRUE(HostState::Read() == host);
  // ...and is given back, whatever an item set.
  EXPECT_TRUE(FrameGives({spoiler, invert_}, Inverted(input_)));
  EXPECT_TRUE(HostState::Read() == host);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(HostState::Read() == host);

  ResetHostState();
  const HostState plain = HostState::Read();
  // The spoiler's state stays with its own callbacks: the item after it draws, later frames too.
  RenderRgba(input_, kW, kH, {spoiler});
  EXPECT_TRUE(HostState::Read() == plain);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_TRUE(FrameGives({spoiler, invert_, spoiler}, Inverted(input_)));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(HostGLState, RawNumbersDeleteNothingOfTheLibrary) {
  ASSERT_TRUE(InvertingItemIsRight());  // its programs, targets and buffers exist now
  const int deleter = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    var refused = 0, tries = 0;
    var kinds = ['deleteProgram', 'deleteTexture', 'deleteFramebuffer', 'deleteBuffer', 'deleteShader',
                 'deleteRenderbuffer'];
    for (var k = 0; k < kinds.length; k++) {
      for (var n = 1; n <= 300; n++) {
        tries++;
        try { gl[kinds[k]](n); }
        catch (e) { if (/is no \w+ this item's scripts created with gl/.test(e.message)) refused++; }
      }
    }
    attempt('refused', function () { return refused + '/' + tries; });
    attempt('own', function () {
      var t = gl.createTexture(), p = gl.createProgram(), f = gl.createFramebuffer(), b = gl.createBuffer();
      gl.deleteTexture(t); gl.deleteProgram(p); gl.deleteFramebuffer(f); gl.deleteBuffer(b);
      try { gl.deleteTexture(t); return 'deleted twice'; } catch (e) { return 'ok'; }
    });
    attempt('zero', function () { gl.deleteTexture(0); gl.deleteProgram(0); return 'ok'; });
    attempt('update', function () { return ngl.UpdateVBO(1, 0, 4, new Uint8Array(4)); });
    attempt('own_update', function () {
      var b = ngl.CheckAndCreateVBO('fuzz_own_vbo', new Float32Array(4), 16, gl.STATIC_DRAW);
      return ngl.UpdateVBO(b, 0, 16, new Float32Array(4));
    });)JS")}});
  ASSERT_GT(deleter, 0);
  LogCapture log;
  RenderRgba(input_, kW, kH, {deleter});
  EXPECT_EQ(ItemText(deleter, "refused"), "1800/1800");
  EXPECT_EQ(ItemText(deleter, "own"), "ok");
  EXPECT_EQ(ItemText(deleter, "zero"), "ok");
  EXPECT_EQ(ItemText(deleter, "update").rfind("error: ngl.UpdateVBO: ", 0), 0u) << ItemText(deleter, "update");
  EXPECT_EQ(ItemText(deleter, "own_update"), "0");
  // The library's programs and targets are intact: its items draw as before.
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(FrameGives({deleter, invert_}, Inverted(input_)));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

KELO_ISOLATION_CONTEXTS(HostGLState);

}  // namespace
}  // namespace kelo::test
