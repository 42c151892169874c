// The native makeup layer passes and the working targets on the 3.3 compatibility and core
// contexts: the ping-pong between the two frame targets, the off-screen occlusion and copy
// passes, the vertex layouts and uniforms the probe shaders see, the eyelash copy, refusals, and
// the canvas a makeup run starts from.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "makeup_pass_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Uniforms = std::map<std::string, uniform_native>;

// Runs ordinary and named layers through the native pass. The layer name picks the destination:
// "occu_pass" and "copy_pass" have targets of their own, while the other names used here draw into
// whichever frame target is not current.
template <class Base>
class LayerPass : public MakeupPassTest<Base> {
 protected:
  void Layer(const Mesh& mesh, const std::string& fs, const std::string& name = "face_makeup",
             const Uniforms& uniforms = {}) {
    CMakeup::Instance()->MakeupFilterPassKELO_Native(kLayerVertex, fs, uniforms, mesh.vertices, mesh.indices, 0, name,
                                                     {});
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Registers the suite once per context type, so the same expectations have to hold on both. Base
// is a template parameter, which is why the tests reach inherited members through this->.
TYPED_TEST_SUITE(LayerPass, Contexts);

TYPED_TEST(LayerPass, PingPongAlternatesAndLeavesPixelsOutsideTheMesh) {
  // Pair leaves context 5 red and current and context 9 blue, so the colour of a pixel tells which
  // target a layer read and which one it wrote.
  this->Pair();
  // The quad spans x from 0 to 0.5, which is columns 0 to 31 of the 64 pixel wide frame: column 8
  // gets the source's red and column 48 keeps the blue of context 9.
  this->Layer(Mesh().Quad(0, 0, 0.5f, 1), kSourceProbe);  // into 9, reading red 5
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());
  EXPECT_EQ(this->Pixel(*this->nine, 8, 16), kRed);
  EXPECT_EQ(this->Pixel(*this->nine, 48, 16), kBlue);

  // Only the upper half is drawn, rows 16 to 31. Blue at (48, 24) can come only from context 9,
  // because context 5 was red all over before this layer.
  this->Layer(Mesh().Quad(0, 0.5f, 1, 1), kSourceProbe, "eye_makeup");  // into 5, reading 9
  EXPECT_EQ(GLRenderTarget::CurRtt, this->five.get());
  EXPECT_EQ(this->Pixel(*this->five, 8, 24), kRed);
  EXPECT_EQ(this->Pixel(*this->five, 48, 24), kBlue);
  EXPECT_EQ(this->Pixel(*this->five, 48, 4), kRed);  // outside the mesh: untouched
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(LayerPass, TextureCoordinatesStartHalfWayAndTheOrientationCanBeReplaced) {
  this->Pair();
  // Texture coordinates follow the positions of all vertices, so with 8 vertices they begin at
  // value 16 of the array. An offset fixed for a single quad would read positions instead. The
  // probe shows u and v as red and green: 0.25 * 255 = 63.75 gives 64, and 0.75 * 255 = 191.25
  // gives 191.
  this->Layer(Mesh().Quad(0, 0, 0.5f, 1, 0.25f, 0.75f).Quad(0.5f, 0, 1, 1, 0.25f, 0.75f), kUvProbe);
  EXPECT_TRUE(ColorNear(this->Pixel(*this->nine, 8, 8), {64, 191, 0, 255}));
  EXPECT_TRUE(ColorNear(this->Pixel(*this->nine, 56, 8), {64, 191, 0, 255}));

  // Maps a range of -1 to 1 onto a colour. The expected 255, 128, 128, 255 is the default (1, 0,
  // 0, 1), the identity, which applies when the uniform map has no "armat".
  const std::string armat = "void main(){ gl_FragColor = armat * 0.5 + 0.5; }";
  this->Layer(Mesh().Quad(0, 0, 1, 1), armat);  // into 5
  EXPECT_TRUE(ColorNear(this->Pixel(*this->five, 8, 8), {255, 128, 128, 255}));
  uniform_native turned;
  // An entry in the uniform map replaces the default: (0, 1, -1, 0) becomes (0.5, 1, 0, 0.5), read
  // back as 128, 255, 0, 128.
  turned.values = {0, 1, -1, 0};
  this->Layer(Mesh().Quad(0, 0, 1, 1), armat, "face_makeup", {{"armat", turned}});  // into 9
  EXPECT_TRUE(ColorNear(this->Pixel(*this->nine, 8, 8), {128, 255, 0, 128}));
}

TYPED_TEST(LayerPass, OffscreenPassesDrawIntoTheirOwnTargetsAndGiveTheBindingBack) {
  // Odd sizes show how the occlusion target's half size is rounded: 1281 / 2 gives 640 and 721 / 2
  // gives 360.
  this->Frame(1281, 721);
  this->Pair();
  // A viewport unlike that of any target here. It must be back after the off-screen pass, and if
  // the pass drew with it, the pixel at (639, 359) would stay uncovered.
  glViewport(3, 4, 50, 60);
  const Mesh full = Mesh().Quad(0, 0, 1, 1), corner = Mesh().Quad(0, 0, 0.1f, 0.1f);
  this->Layer(full, kSourceProbe, "occu_pass");
  auto occu = g_context.QueryRtt("fbo_occu_pass");
  ASSERT_TRUE(occu);
  EXPECT_EQ(occu->width, 640);
  EXPECT_EQ(occu->height, 360);
  EXPECT_EQ(this->Pixel(*occu, 639, 359), kRed);  // the viewport covered the whole target
  // Reuses the target that the full quad has just turned red. The corner quad covers about 64 x 36
  // pixels, so transparent black at (600, 300) proves a clear before the draw.
  this->Layer(corner, kSourceProbe, "occu_pass");
  EXPECT_EQ(this->Pixel(*occu, 600, 300), (Rgba{0, 0, 0, 0}));  // cleared first
  EXPECT_EQ(this->Pixel(*occu, 10, 10), kRed);
  // The GL binding and the tracked CurRtt are separate pieces of state, and both must name context
  // 5 again, or the next layer would read or write the wrong target.
  EXPECT_EQ(BoundFramebuffer(), int(this->five->getFBO()));
  EXPECT_EQ(GLRenderTarget::CurRtt, this->five.get());
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{3, 4, 50, 60}));

  // Context 9 is blue and now current, so a red copy can come only from context 5.
  this->nine->bind();  // the copy pass reads context 5 whichever target is current
  this->Layer(full, kSourceProbe, "copy_pass");
  auto copy = g_context.QueryRtt("fbo_copy_pass");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->width, 1281);
  EXPECT_EQ(copy->height, 721);
  EXPECT_EQ(this->Pixel(*copy, 1000, 700), kRed);
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());

  // The name is compared case-sensitively. With context 9 current, the ordinary layer goes into
  // context 5 and makes it current.
  this->Layer(corner, kSourceProbe, "Occu_pass");  // an ordinary layer
  EXPECT_FALSE(g_context.QueryRtt("fbo_Occu_pass"));
  EXPECT_EQ(GLRenderTarget::CurRtt, this->five.get());
}

TYPED_TEST(LayerPass, RefusedLayersDrawNothing) {
  this->Pair();
  // These states are switched on first so that the checks below show the pass turning them off
  // even when it refuses the layer.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  LogCapture log;
  this->Layer(Mesh().Quad(0, 0, 1, 1), "");
  EXPECT_TRUE(log.Has("invalid shader\n"));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  // Starts as true, so a query that wrote nothing would fail the check.
  GLboolean depthWrites = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_FALSE(depthWrites);

  // A quad has vertices 0 to 3, so index 4 is the first one past the end. It has to be caught
  // before the draw, since GL would read beyond the vertex buffer.
  Mesh outside = Mesh().Quad(0, 0, 1, 1);
  outside.indices = {0, 1, 4};
  this->Layer(outside, kSourceProbe);
  EXPECT_TRUE(log.Has("triangle index 4 is outside the 4 vertices"));
  Mesh ragged = Mesh().Quad(0, 0, 1, 1);
  // A vertex takes four values, two for its position and two for its texture coordinates. 15
  // values are not a whole number of vertices.
  ragged.vertices.pop_back();
  this->Layer(ragged, kSourceProbe);
  EXPECT_TRUE(log.Has("15 vertex values"));
  // Without a frame target the pass has to refuse even a valid mesh.
  CMakeup::Instance()->m_frameRtt = nullptr;
  this->Layer(Mesh().Quad(0, 0, 1, 1), kSourceProbe);
  EXPECT_TRUE(log.Has("not ready"));
  // Both targets still have the colours Pair gave them, and no vertex buffer is registered under
  // the layer's name, so the refusals come before buffers are made.
  EXPECT_EQ(this->Pixel(*this->nine, 8, 8), kBlue);
  EXPECT_EQ(this->Pixel(*this->five, 8, 8), kRed);
  EXPECT_FALSE(g_context.m_vbos.count("face_makeup"));
}

// Buffers are kept by layer name. The second call brings 8 vertices and 12 indices to a name first
// used with 4 and 6; buffers left at the first size would lose the second quad.
TYPED_TEST(LayerPass, ALaterLargerMeshGrowsTheBuffersOfItsName) {
  this->Pair();
  this->Layer(Mesh().Quad(0, 0, 0.25f, 0.25f, 0, 1), kUvProbe, "lip_makeup");  // into 9
  this->Layer(Mesh().Quad(0, 0, 0.25f, 0.25f, 0, 1).Quad(0.5f, 0.5f, 1, 1, 0, 1), kUvProbe, "lip_makeup");
  // The coordinates are u = 0 and v = 1 on both quads, which the probe draws as green. The pixel
  // at (56, 28) lies in the second quad, and the one at (56, 4) lies in neither and keeps the red
  // of context 5.
  const Rgba green = {0, 255, 0, 255};
  EXPECT_EQ(this->Pixel(*this->five, 4, 4), green);
  EXPECT_EQ(this->Pixel(*this->five, 56, 28), green);
  EXPECT_EQ(this->Pixel(*this->five, 56, 4), kRed);
}

TYPED_TEST(LayerPass, LeftAndRightLayoutAndIntensities) {
  this->Pair();
  // Positions have three components here, and the third reaches the fragment shader as lar. With N
  // = 4 vertices the texture coordinates begin at byte 48; an offset meant for two-component
  // positions would turn position values into uv.
  const std::string vs =
      "void main(){ stf = Ps.xy; uv = UV; lar = Ps.z; gl_Position = vec4(Ps.xy * 2.0 - 1.0, 0.0, 1.0); }";
  const std::string fs = "void main(){ gl_FragColor = vec4(leftIntensity, rightIntensity, uv.y * lar, 1.0); }";
  // Four vertices of (x, y, 1), then their texture coordinates (0, 0.75): UV from byte 12N.
  const std::vector<float> v = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0.75f, 0, 0.75f, 0, 0.75f, 0, 0.75f};
  const std::vector<int> quad = {0, 1, 2, 0, 2, 3};
  CMakeup& m = *CMakeup::Instance();
  m.MakeupFilterPassKELO_NativeWithLeftAndRight(vs, fs, {}, v, quad, 0, "brow_makeup", 0.3f, 0.7f, {});
  // 0.3 * 255 = 76.5 gives 77, 0.7 * 255 = 178.5 gives 179, and uv.y * lar = 0.75 * 1 gives 191.
  EXPECT_TRUE(ColorNear(this->Pixel(*this->nine, 8, 8), {77, 179, 191, 255}));
  uniform_native one;
  one.value = 1.0f;
  // The uniform map wins over the argument: rightIntensity becomes 1.0 in place of 0.7, while
  // leftIntensity, which is not in the map, stays at 0.3.
  m.MakeupFilterPassKELO_NativeWithLeftAndRight(vs, fs, {{"rightIntensity", one}}, v, quad, 0, "occu_pass", 0.3f,
                                                0.7f, {});  // an ordinary layer in this form
  EXPECT_TRUE(ColorNear(this->Pixel(*this->five, 8, 8), {77, 255, 191, 255}));
  EXPECT_FALSE(g_context.QueryRtt("fbo_occu_pass"));
}

TYPED_TEST(LayerPass, EyelashPassesDrawOverAnExactCopyOfTheSource) {
  this->Pair();
  // Context 5: red below, green above, so a flipped copy shows.
  this->five->bindonly();
  // The scissor limits the clear to rows 16 to 31, so the lower half stays red.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 16, 64, 16);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Must be off before the layer runs, since the scissor test would also clip the copy and the
  // mesh.
  glDisable(GL_SCISSOR_TEST);
  CMakeup& m = *CMakeup::Instance();
  // No indices are passed, so no triangle covers the copy and context 9 must match context 5 pixel
  // for pixel.
  m.MakeupFilterPassKELO_NativeEyelash(kLayerVertex, kSourceProbe, {}, Mesh().Quad(0, 0, 1, 1).vertices, {}, 0,
                                       "eye_makeup_down", {});
  EXPECT_EQ(this->Pixels(*this->nine), this->Pixels(*this->five));

  // Left-and-right form: the mesh over the copy, which now comes from context 9.
  const std::vector<float> v = {0, 0, 1, 0.5f, 0, 1, 0.5f, 0.5f, 1, 0, 0.5f, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  // The mesh covers the lower left quarter. Its blue is lar * rightIntensity = 1 * 1, so it also
  // shows that the intensity argument arrives.
  m.MakeupFilterPassKELO_NativeWithLeftAndRightEyelash(
      "void main(){ stf = Ps.xy; uv = UV; lar = Ps.z; gl_Position = vec4(Ps.xy * 2.0 - 1.0, 0.0, 1.0); }",
      "void main(){ gl_FragColor = vec4(0.0, 0.0, lar * rightIntensity, 1.0); }", {}, v, {0, 1, 2, 0, 2, 3}, 0,
      "eye_makeup_up", 0.0f, 1.0f, {});
  EXPECT_EQ(this->Pixel(*this->five, 8, 8), kBlue);    // the mesh
  EXPECT_EQ(this->Pixel(*this->five, 48, 8), kRed);    // the copy
  EXPECT_EQ(this->Pixel(*this->five, 48, 24), (Rgba{0, 255, 0, 255}));
}

// Prepares the two frame targets from an input texture named by script globals, as a makeup run
// does, instead of from the plain colours of Pair.
template <class Base>
class WorkingTargets : public MakeupPassTest<Base> {
 protected:
  void SetUp() override {
    // The base must come first, because creating a texture needs its GL context. TearDown goes the
    // other way round and deletes the texture while the context still exists.
    MakeupPassTest<Base>::SetUp();
    std::vector<uint8_t> pixels;
    // Colours differ from texel to texel, so a shifted, flipped or rescaled input shows. The casts
    // do not wrap as long as the frame is at most 64 x 32: the last texel is then (252, 248).
    for (int y = 0; y < this->kH; ++y)
      for (int x = 0; x < this->kW; ++x) pixels.insert(pixels.end(), {uint8_t(4 * x), uint8_t(8 * y), 90, 255});
    input = TexelTexture(this->kW, this->kH, pixels);
    PointAtInput();
  }
  void TearDown() override {
    glDeleteTextures(1, &input);
    MakeupPassTest<Base>::TearDown();
  }
  // CheckRttAndRenderInput can redirect these globals to the texture of context 9, so they must be
  // set again before a run that is to start from the input.
  void PointAtInput() {
    EvalOnModules("Vantelisk.m_texid_raw_input = " + std::to_string(input) +
                  "; Vantelisk.m_texid_raw_input_is_external = 0; Vantelisk.m_texid_raw_input_is_rgba = 0;");
  }
  // One makeup run from nothing bound: the canvas, then a tinted layer over the left half.
  std::vector<uint8_t> MakeupFrame() {
    // Both the GL binding and CurRtt are cleared. A current context 9 would make the canvas step
    // skip the input pass.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLRenderTarget::CurRtt = nullptr;
    EXPECT_EQ(CMakeup::Instance()->CheckRttAndRenderInput(), 0);
    const Mesh half = Mesh().Quad(0, 0, 0.5f, 1);
    CMakeup::Instance()->MakeupFilterPassKELO_Native(
        kLayerVertex, "void main(){ gl_FragColor = texture2D(tex, stf) * vec4(0.5, 1.0, 1.0, 1.0); }", {},
        half.vertices, half.indices, 0, "face_makeup", {});
    // Reads whichever target the layer left current, so the result does not depend on the
    // direction of the ping-pong.
    return this->Pixels(*GLRenderTarget::CurRtt);
  }
  // Owned by the fixture. Zero until SetUp has made the texture, and glDeleteTextures ignores
  // zero.
  GLuint input = 0;
};
TYPED_TEST_SUITE(WorkingTargets, Contexts);

// Two routes through the canvas step. With nothing bound, the input is drawn into context 9, the
// globals are moved to that texture and context 5 gets a copy. With context 9 already current,
// only the copy is made. Both end with context 5 current, so the first layer goes into context 9.
TYPED_TEST(WorkingTargets, NothingBoundRendersTheInputIntoContext9AndCopiesItInto5) {
  LogCapture log;
  EXPECT_EQ(CMakeup::Instance()->CheckRttAndRenderInput(), 0);
  EXPECT_TRUE(log.Has("renderinput into context9"));
  auto five = g_context.QueryRtt("g_rtt_context5"), nine = g_context.QueryRtt("g_rtt_context9");
  ASSERT_TRUE(five && nine);
  EXPECT_EQ(five->width, this->kW);
  EXPECT_EQ(nine->height, this->kH);
  EXPECT_EQ(this->Pixels(*five), this->Pixels(*nine));
  // The input has (80, 24) in red and green at the first position and (12, 160) at the second,
  // whereas a cleared target would be equal at both.
  EXPECT_NE(this->Pixel(*nine, 20, 3), this->Pixel(*nine, 3, 20));  // the input, not a clear colour
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input"), double(nine->getTex()));
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input_is_external"), 0.0);
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input_is_rgba"), 1.0);
  EXPECT_EQ(CMakeup::Instance()->m_frameRtt, nine.get());
  EXPECT_EQ(GLRenderTarget::CurRtt, five.get());

  // Context 9 current: no input pass, the globals stay, context 5 gets what they name.
  log.Clear();
  // The first run left the globals on context 9's texture. Pointing them at the input again makes
  // it visible below that this route does not touch them.
  this->PointAtInput();
  nine->bind();
  EXPECT_EQ(CMakeup::Instance()->CheckRttAndRenderInput(), 0);
  EXPECT_FALSE(log.Has("renderinput into context9"));
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input"), double(this->input));
  EXPECT_EQ(CMakeup::Instance()->m_frameRtt, nine.get());
  EXPECT_EQ(GLRenderTarget::CurRtt, five.get());
}

TYPED_TEST(WorkingTargets, AFrameAfterAnOutputCropStillDrawsRight) {
  // The reference is taken before the targets are resized, so the second run has to bring them
  // back to the frame size by itself.
  const std::vector<uint8_t> plain = this->MakeupFrame();
  // The output crop leaves both targets at the crop's size.
  for (const char* name : {"g_rtt_context5", "g_rtt_context9"})
    g_context.CheckAndCreateRTT(name, 20, 12, 0, 0, false, GL_RGBA8);
  // The first run left the globals naming the texture of context 9, which the crop has since
  // resized. Both runs must start from the same input to be comparable.
  this->PointAtInput();
  EXPECT_EQ(this->MakeupFrame(), plain);
}

}  // namespace
}  // namespace kelo::test
