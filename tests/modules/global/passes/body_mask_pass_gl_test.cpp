// The body-mask bracket from scripts: the mask drawn into its own target and copied back, the
// BGRA flag, the technique kept per key, the lookup texture, and the calls it refuses.
#include <stb/stb_image_write.h>

#include <string>

#include "common/zip_file.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/global/passes/body_mask_pass.h"
#include "pass_fixture.h"
#include "support/zip_writer.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// Fragment bodies as script globals. They use tex, st, is_bgra and lookup_tex without declaring
// them, so the pass has to supply the declarations. BROKEN reads an undeclared name, so it cannot
// compile.
constexpr const char kShaders[] =
    "var INVERT = 'void main(){ gl_FragColor = vec4(1.0 - texture2D(tex, st).rgb, 1.0); }';"
    "var BGRA = 'void main(){ gl_FragColor = vec4(is_bgra, 0.0, 0.0, 1.0); }';"
    "var GREEN = 'void main(){ gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }';"
    "var LOOKUP = 'void main(){ gl_FragColor = texture2D(lookup_tex, vec2(0.25, 0.25)); }';"
    "var BROKEN = 'void main(){ gl_FragColor = nothing; }';";

// The tests call the pass through its script functions and judge it by return value, bound target
// and pixels read back. RenderBodyMask gives 1 when it drew, 0 when it refused or failed to draw,
// and undefined when there is no current target.
class BodyMaskTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    EvalOnModules(kShaders);
    // The mask takes its size from these two fields, not from the current target. 16 x 16 matches
    // the frames most tests make; the size test overrides it.
    g_context.g_image_w = 16;
    g_context.g_image_h = 16;
  }
  void TearDown() override {
    // A test that already closed its bracket is unaffected, since closing with none open draws
    // nothing.
    RenderBodyMaskBackDo();  // no bracket stays open for the next test
    PassTest::TearDown();
  }
};

TEST_F(BodyMaskTest, BracketDrawsTheMaskAndCopiesItBack) {
  GLRenderTarget* frame = Solid("frame", 16, 16, {200, 100, 0, 255});
  // A rectangle unlike the whole target, so the restore check at the end cannot pass by chance. It
  // covers x 1 to 5 and y 2 to 7, so the mask reaches pixel 8, 8 only if the opening call sets a
  // viewport of its own.
  glViewport(1, 2, 5, 6);
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_invert', INVERT, undefined, {})"), 1);
  GLRenderTarget* mask = Named("g_rtt_body_mask");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(GLRenderTarget::CurRtt, mask);  // left bound for the script
  EXPECT_EQ(BoundFramebuffer(), GLint(mask->fbo));
  // INVERT over 200 100 0 gives 255 - 200 = 55, 255 - 100 = 155 and 255 - 0 = 255.
  EXPECT_TRUE(ColorNear(PixelOf(*mask, 8, 8), {55, 155, 255, 255}));

  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 1);
  EXPECT_TRUE(ColorNear(PixelOf(*frame, 8, 8), {55, 155, 255, 255}));
  EXPECT_EQ(BoundFramebuffer(), GLint(frame->fbo));
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
  EXPECT_EQ(CurrentViewport(), (std::array<GLint, 4>{1, 2, 5, 6}));
}

TEST_F(BodyMaskTest, BgraFlagFollowsTheFramePixelOrder) {
  // Only 1 and 4 mean BGRA. 4.7 has to count as 4, and null, undefined and NaN as not BGRA.
  struct Case {
    const char* value;
    bool bgra;
  } cases[] = {{"1", true}, {"4", true}, {"4.7", true}, {"0", false}, {"2", false},
               {"3", false}, {"null", false}, {"undefined", false}, {"NaN", false}};
  for (const Case& c : cases) {
    Solid("frame", 16, 16, {0, 0, 0, 255});
    // u is a script global so that it can be read after the call: the pass writes is_bgra into the
    // caller's own uniforms object.
    EvalOnModules(std::string("Vantelisk.m_is_bgra = ") + c.value + "; var u = {};");
    EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_bgra', BGRA, undefined, u)"), 1) << c.value;
    EXPECT_EQ(EvalOnModules("u.is_bgra").as_bool(), c.bgra) << c.value;
    // The shader puts the flag in red, so this shows that the value reached the GPU as well as the
    // script object.
    EXPECT_TRUE(ColorNear(PixelOf(*Named("g_rtt_body_mask"), 4, 4), {uint8_t(c.bgra ? 255 : 0), 0, 0, 255}))
        << c.value;
    EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 1);
  }
}

TEST_F(BodyMaskTest, AKeyDrawsEachTextItIsGiven) {
  Solid("frame", 16, 16, {10, 10, 10, 255});
  NumberOf("Vantelisk.RenderBodyMask('m_key', GREEN, undefined, {})");
  EXPECT_TRUE(ColorNear(PixelOf(*Named("g_rtt_body_mask"), 2, 2), {0, 255, 0, 255}));
  NumberOf("Vantelisk.RenderBodyMaskBack()");  // the green mask is now the frame
  // Same key, new text. A program looked up by key alone would draw green again; inverting the
  // green frame gives 255 0 255.
  NumberOf("Vantelisk.RenderBodyMask('m_key', INVERT, undefined, {})");
  EXPECT_TRUE(ColorNear(PixelOf(*Named("g_rtt_body_mask"), 2, 2), {255, 0, 255, 255}));
}

TEST_F(BodyMaskTest, OnlyTextureObjectsBindTheLookup) {
  // Four equal blue texels, so neither the image's orientation nor filtering can change what
  // LOOKUP samples.
  const unsigned char rgba[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  std::string png;
  // The lambda captures nothing, as a C callback requires, and gets the string through the context
  // pointer. The last argument is the row stride: 2 pixels of 4 bytes.
  stbi_write_png_to_func([](void* out, void* data, int size) { static_cast<std::string*>(out)->append(
                                                                    static_cast<const char*>(data), size_t(size)); },
                         &png, 2, 2, 4, rgba, 8);
  ZipWriter zip;
  zip.Add("lut.png", png);
  auto item = std::make_shared<CRawItem>(
      std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish())));
  // The context is handed a raw pointer while this test keeps ownership, so it must be reset to
  // null before item goes out of scope.
  g_context.switchCurrentItem(item.get());
  Solid("frame", 16, 16, {10, 10, 10, 255});
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_lut', LOOKUP, Vantelisk.LoadTexture('lut.png', 0, 0), {})"), 1);
  EXPECT_TRUE(ColorNear(PixelOf(*Named("g_rtt_body_mask"), 3, 3), {0, 0, 255, 255}));
  NumberOf("Vantelisk.RenderBodyMaskBack()");
  // A plain object is no texture: the draw still happens, without a lookup texture.
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_lut', LOOKUP, {x: 1}, {})"), 1);
  NumberOf("Vantelisk.RenderBodyMaskBack()");
  g_context.switchCurrentItem(nullptr);
  duk_gc(g_context.m_jscontext.get(), 0);  // the texture object goes while its context is current
  // Duktape may need a second collection to free objects whose finalizers ran in the first.
  duk_gc(g_context.m_jscontext.get(), 0);
}

TEST_F(BodyMaskTest, MaskHasTheFrameSizeAndDrawsOverTheEntryTarget) {
  // Two sizes at once: the mask must be 24 x 20, while the viewport follows the 8 x 8 entry
  // target. Pixel 4, 4 is therefore drawn and 20, 16 keeps the clear colour.
  g_context.g_image_w = 24;
  g_context.g_image_h = 20;
  Solid("small", 8, 8, {0, 0, 0, 255});
  NumberOf("Vantelisk.RenderBodyMask('m_green', GREEN, undefined, {})");
  GLRenderTarget* mask = Named("g_rtt_body_mask");
  EXPECT_EQ(mask->width, 24);
  EXPECT_EQ(mask->height, 20);
  EXPECT_EQ(CurrentViewport(), (std::array<GLint, 4>{0, 0, 8, 8}));
  EXPECT_TRUE(ColorNear(PixelOf(*mask, 4, 4), {0, 255, 0, 255}));
  EXPECT_TRUE(ColorNear(PixelOf(*mask, 20, 16), {0, 0, 0, 255}));  // cleared, outside the draw
}

TEST_F(BodyMaskTest, RefusedCallsChangeNothing) {
  // No current target: undefined, and nothing bound.
  TestFramebuffer host(4, 4);
  // A framebuffer of the test's own is bound, so an unchanged binding can be told from a reset to
  // 0.
  host.Bind();
  GLRenderTarget::CurRtt = nullptr;
  {
    LogCapture log;
    EXPECT_EQ(RunOnModules("return Vantelisk.RenderBodyMask('m_green', GREEN, undefined, {});"), "undefined");
    EXPECT_TRUE(log.Has("debug----rtt not found"));
  }
  EXPECT_EQ(BoundFramebuffer(), GLint(host.fbo()));
  // Back with no bracket open draws nothing.
  GLRenderTarget* frame = Solid("frame", 16, 16, {70, 80, 90, 255});
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 0);
  EXPECT_TRUE(ColorNear(PixelOf(*frame, 1, 1), {70, 80, 90, 255}));
  // Uniforms that are no object are refused before any GL change.
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_green', GREEN, undefined, 5)"), 0);
  // The refusal comes before the mask target is even created, and it leaves no bracket open for
  // Back to close.
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
  EXPECT_EQ(Named("g_rtt_body_mask"), nullptr);
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 0);
}

// The mask target is never its own input; the bracket still returns to the frame.
TEST_F(BodyMaskTest, SecondOpenWhileTheMaskIsCurrentIsRefused) {
  GLRenderTarget* frame = Solid("frame", 16, 16, {0, 0, 0, 255});
  NumberOf("Vantelisk.RenderBodyMask('m_green', GREEN, undefined, {})");
  // Brackets do not nest: the refused call leaves the first one open, so a single Back closes it
  // and the frame turns green, not the inverted 255 0 255.
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_invert', INVERT, undefined, {})"), 0);
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 1);
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
  EXPECT_TRUE(ColorNear(PixelOf(*frame, 8, 8), {0, 255, 0, 255}));
}

// Passes that use the GL layer's save slot may run inside the bracket.
TEST_F(BodyMaskTest, BlurAndGreenScreenInsideTheBracket) {
  GLRenderTarget* frame = Solid("frame", 16, 16, {0, 0, 0, 255});
  NumberOf("Vantelisk.RenderBodyMask('m_green', GREEN, undefined, {})");
  EXPECT_EQ(NumberOf("Vantelisk.GaussianBlur(0.0)"), 1);
  // Maps the quad's 0 to 1 corners to clip space's -1 to 1 and passes them on as st.
  EvalOnModules("var VS = 'void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad; }';");
  EXPECT_NE(NumberOf("Vantelisk.GreenScreen(4, 4, VS, GREEN, {})"), 0);
  EXPECT_EQ(GLRenderTarget::CurRtt, Named("g_rtt_body_mask"));
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 1);
  // The bracket must remember its entry target apart from the slot the inner passes use, or Back
  // would return to the wrong target.
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
  EXPECT_EQ(BoundFramebuffer(), GLint(frame->fbo));
  EXPECT_TRUE(ColorNear(PixelOf(*frame, 8, 8), {0, 255, 0, 255}));
}

TEST_F(BodyMaskTest, FailedShaderCopiesOpaqueBlackAndReleaseClosesSafely) {
  GLRenderTarget* frame = Solid("frame", 16, 16, {90, 90, 90, 255});
  // Unlike a refusal, a shader failure returns 0 but still leaves the bracket open. Back then
  // returns 1 and copies the cleared mask over the grey frame.
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMask('m_broken', BROKEN, undefined, {})"), 0);
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 1);
  EXPECT_TRUE(ColorNear(PixelOf(*frame, 8, 8), {0, 0, 0, 255}));
  // A GL release inside an open bracket: Back touches no name that is gone.
  Solid("frame", 16, 16, {90, 90, 90, 255});
  NumberOf("Vantelisk.RenderBodyMask('m_green', GREEN, undefined, {})");
  // The release also ends the bracket, so the Back that follows reports 0 instead of copying from
  // deleted targets.
  g_context.ReleaseGLResources();
  EXPECT_EQ(NumberOf("Vantelisk.RenderBodyMaskBack()"), 0);
}

TEST_F(BodyMaskTest, RegistrationPutsTheFiveFunctionsOnTheGlobal) {
  // Only typeof is checked: a function that was not registered would give "undefined".
  for (const char* name : {"RenderBodyMask", "RenderBodyMaskBack", "GaussianBlur", "GreenScreen", "GreenScreenChange"})
    EXPECT_EQ(RunOnModules(std::string("return typeof Vantelisk.") + name + ";"), "function") << name;
}

}  // namespace
}  // namespace kelo::test
