// Body slimming and the joint-buffer refusals on the 3.3 compatibility and core contexts: the
// identity warp copies the frame exactly (red and blue swapped for the BGRA orders), the debug
// discs, a name keeps its first warp, a broken warp leaves the frame alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "modules/webgl/script_gl_names.h"
#include "tests/modules/beautify/beautify_fixture.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 32;
// shader_main gets the output position and returns the position to read, so returning st copies.
// Keep these texts on one line and free of single quotes, because Run pastes them into a quoted
// script string.
const std::string kIdentity = "vec2 shader_main(vec2 st){return st;}";
const std::string kMirror = "vec2 shader_main(vec2 st){return vec2(1.0 - st.x, st.y);}";

// The uniforms the built-in shader reads; the head at (hx, hy), every other point far off.
std::string Uniforms(float debug, float hx = -100.f, float hy = -100.f) {
  // The result is a script object literal, pasted unquoted into the call. Points at -100 lie much
  // farther from the frame than a disc's ten pixels, so they paint nothing in it.
  std::string u = "{HeadTop:[" + std::to_string(hx) + "," + std::to_string(hy) + "],";
  for (const char* p : {"RArmTop", "LArmTop", "RLegTop", "LLegTop", "RLegMid", "LLegMid", "RLegBot", "LLegBot"})
    u += std::string(p) + ":[-100,-100],";
  return u + "frame:[" + std::to_string(kW) + "," + std::to_string(kH) + "],deviceOrien:0,Debug:" +
         std::to_string(debug) + ",rotenable:0}";
}

// The values fit a byte: x * 4 reaches 252, y * 8 reaches 248 and blue falls to 137. No two pixels
// are alike, so a shifted read shows. Red equals blue only at x = 40, so a swap shows in the other
// columns.
Rgba Texel(int x, int y) { return {uint8_t(x * 4), uint8_t(y * 8), uint8_t(200 - x), 255}; }

template <class Base>
class BodyBeautify : public BeautifyFixture<Base> {
 protected:
  void SetUp() override {
    BeautifyFixture<Base>::SetUp();
    g_context.g_image_w = kW;
    g_context.g_image_h = kH;
  }
  // The frame target, current, holding Texel.
  GLRenderTarget& Frame() {
    GLRenderTarget& t = *g_context.CheckAndCreateRTT("body_frame", kW, kH, 0, 0, false, GL_RGBA8);
    std::vector<uint8_t> px;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (uint8_t c : Texel(x, y)) px.push_back(c);
    glBindTexture(GL_TEXTURE_2D, t.getTex());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Left bound on return, because Run names no target: the pass warps the current one.
    t.bind();
    glViewport(0, 0, kW, kH);
    return t;
  }
  static void Run(const std::string& name, const std::string& warp, const std::string& uniforms) {
    EvalOnModules("Vantelisk.RunBodyBeautify('" + name + "', '" + warp + "', " + uniforms + ");");
  }
  static std::vector<Rgba> Expected(bool swap) {
    std::vector<Rgba> out;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Rgba t = Texel(x, y);
        if (swap) std::swap(t[0], t[2]);
        out.push_back(t);
      }
    return out;
  }
};
TYPED_TEST_SUITE(BodyBeautify, Contexts);

TYPED_TEST(BodyBeautify, IdentityWarpCopiesTheFrame) {
  struct Case {
    int order;
    bool swap;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{4, true}}) {
    SCOPED_TRACE(c.order);
    // Refilled for each order, since the pass changes the frame in place and a swap left by one
    // round would carry into the next.
    GLRenderTarget& frame = this->Frame();
    this->SetGlobal("m_is_bgra", c.order);
    this->Run("slim", kIdentity, Uniforms(0.f));
    // The pass must hand back the target and viewport it found.
    EXPECT_EQ(GLRenderTarget::CurRtt, &frame);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kW);
    EXPECT_EQ(this->Pixels(frame), this->Expected(c.swap));
  }
}

TYPED_TEST(BodyBeautify, DebugPaintsDiscsOfTenPixels) {
  GLRenderTarget& frame = this->Frame();
  this->Run("slim", kIdentity, Uniforms(1.f, 20.f, 16.f));
  const std::vector<Rgba> px = this->Pixels(frame);
  const std::vector<Rgba> plain = this->Expected(false);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Distances are taken from the pixel centre, hence the 0.5. Pixel (29, 16) is about 9.51
      // away and red; (30, 16) is about 10.51 away and untouched. The ring between 9.9 and 10.1
      // goes unchecked, as rounding may decide it either way.
      const bool inside = std::hypot(x + 0.5 - 20.0, y + 0.5 - 16.0) < 9.9;
      const bool outside = std::hypot(x + 0.5 - 20.0, y + 0.5 - 16.0) > 10.1;
      const Rgba& p = px[size_t(y * kW + x)];
      if (inside) {
        EXPECT_EQ(p, (Rgba{255, 0, 0, 255})) << x << "," << y;
      } else if (outside) {
        EXPECT_EQ(p, plain[size_t(y * kW + x)]) << x << "," << y;
      }
    }
}

TYPED_TEST(BodyBeautify, ANameDrawsTheWarpItIsGivenAndBrokenWarpLeavesTheFrame) {
  GLRenderTarget& frame = this->Frame();
  this->Run("slim", kIdentity, Uniforms(0.f));
  EXPECT_EQ(this->Pixels(frame), this->Expected(false));
  // The same name given another warp draws that one, not the first.
  this->Run("slim", kMirror, Uniforms(0.f));
  // The identity run left the frame as filled, so column 0 now shows column 63: {252, 0, 137,
  // 255}.
  EXPECT_EQ(this->PixelOf(frame, 0, 0), Texel(kW - 1, 0));

  // Filled anew, as the frame is mirrored by now.
  GLRenderTarget& again = this->Frame();
  this->Run("broken", "vec2 shader_main(vec2 st){ not glsl }", Uniforms(0.f));
  EXPECT_EQ(this->Pixels(again), this->Expected(false));
  // A script's name cannot pick one of the library's techniques.
  EXPECT_FALSE(this->HasTechnique("broken"));
}

TYPED_TEST(BodyBeautify, JointBuffersOnlyOfTheItem) {
  GLuint own = 0, foreign = 0;
  glGenBuffers(1, &own);
  glGenBuffers(1, &foreign);
  // A generated name becomes a buffer object at its first bind. With both bound once, own and
  // foreign differ in that own alone is noted as the script's.
  glBindBuffer(GL_ARRAY_BUFFER, own);
  glBindBuffer(GL_ARRAY_BUFFER, foreign);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  webgl::NoteScriptName(webgl::ScriptGLKind::kBuffer, own);
  struct Case {
    std::string call;
    bool refused;
  };
  const std::string o = std::to_string(own), f = std::to_string(foreign);
  // The bad name stands in the first argument or in the second, next to a good one, so both have
  // to be checked.
  for (const Case& c : {Case{"Update2DBodyBuffer(0, " + o + ", 4, [], undefined)", true},
                        Case{"Update2DBodyBuffer(" + f + ", " + o + ", 4, [], undefined)", true},
                        Case{"Update2DBodyBuffer(" + o + ", 999999, 4, [], undefined)", true},
                        Case{"Update2DBodyBufferDebug(" + f + ", 4)", true},
                        Case{"Update2DBodyBuffer(" + o + ", " + o + ", 4, [], undefined)", false},
                        Case{"Update2DBodyBufferDebug(" + o + ", 4)", false}}) {
    SCOPED_TRACE(c.call);
    LogTap log;
    // The call returns 0 either way, so the log alone tells refusal from acceptance. The tap is
    // made anew for each case to keep earlier messages out.
    EXPECT_EQ(RunOnModules("return Vantelisk." + c.call + ";"), "0");
    EXPECT_EQ(log.Text().find("is not a buffer of the item") != std::string::npos, c.refused);
  }
  glDeleteBuffers(1, &own);
  glDeleteBuffers(1, &foreign);
}

}  // namespace
}  // namespace kelo::test
