// The image-beautify functions of "Vantelisk" on the 3.3 compatibility and core contexts: their
// registration, the argument rules, the background-filter records, the green-screen mask passes
// and the mask a script reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "modules/global/passes/segmentation_passes.h"
#include "modules/global/passes/warp_grid.h"
#include "tests/modules/beautify/beautify_fixture.h"

namespace kelo::test {
namespace {

// Script names looked up on "Vantelisk" by the registration test. The test's name says twenty, so
// a function added or removed here changes that name too.
const char* const kNames[] = {"ImagePreprocess",         "ImagePreprocessPingpong",  "PrepareRemovePouchResource",
                              "InsertImageFilter",       "InsertSegmentFilter",      "InsertGreenScreenFilterV2",
                              "InsertGreenScreenFilterV3", "InsertSegmentFilterV2",  "InsertGreenScreenFilter",
                              "DeleteGreenScreenFilter", "DeleteSegmentFilter",      "GetGreenScreenMask",
                              "InsertNonReplaceImageFilter", "EyeBrightenPass",      "BeautifyPreprocess",
                              "BeautifyPreprocessMY",    "BeautifyPreprocessEXT",    "RunBodyBeautify",
                              "Update2DBodyBuffer",      "Update2DBodyBufferDebug"};

// st and P_quad are not declared in this text, so the pass has to supply their declarations.
// P_quad runs from 0 to 1 and is stretched to the clip range -1 to 1, which covers the whole
// target.
const std::string kMaskVS = "void main(){st = P_quad;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";
// 1 where the input is green, 0 elsewhere; reads the size uniform so it is declared.
const std::string kGreenKeyFS =
    "void main(){vec4 c = texture2D(tex_src, st); float k = c.g > 0.5 ? 1.0 : 0.0;"
    "gl_FragColor = vec4(vec3(k * w_scale / w_scale), 1.0);}";
// The same key with 1 and 0 swapped. It goes in under the same role as the green key, so a
// programme reused for the role without comparing texts would show up as an unswapped mask.
const std::string kInverseKeyFS =
    "void main(){vec4 c = texture2D(tex_src, st); float k = c.g > 0.5 ? 0.0 : 1.0;"
    "gl_FragColor = vec4(vec3(k * w_scale / w_scale), 1.0);}";

template <class Base>
class BeautifyScript : public BeautifyFixture<Base> {
 protected:
  // The textures go first, while the base fixture still has its GL context. They are kept in a
  // list of their own because the base's list is private.
  void TearDown() override {
    for (GLuint t : inputs_) glDeleteTextures(1, &t);
    BeautifyFixture<Base>::TearDown();
  }
  // 8 x 4, the left half green and the right half red, as the context's raw input.
  void HalfGreenInput() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        for (uint8_t c : {uint8_t(x < 4 ? 0 : 255), uint8_t(x < 4 ? 255 : 0), uint8_t(0), uint8_t(255)}) px.push_back(c);
    inputs_.push_back(TexelTexture(8, 4, px));
    g_context.m_texid_raw_input = inputs_.back();
  }
  // The two shader texts are passed as script strings, while uniforms is spliced in as script
  // source, so a caller gives an object literal such as {w_scale: 8, h_scale: 4}.
  static void InsertGreen(const std::string& vs, const std::string& fs, const std::string& uniforms) {
    EvalOnModules("Vantelisk.InsertGreenScreenFilterV2(" + Quoted(vs) + "," + Quoted(fs) + "," + uniforms + ");");
  }
  // Nothing is escaped: a text with a single quote, a backslash or a line break would break the
  // script or change the shader. The shader constants above are therefore written without them.
  static std::string Quoted(const std::string& s) { return "'" + s + "'"; }
  // The mask's red channel by column, 255 or 0 when the whole column agrees, else -1.
  static std::vector<int> MaskColumns() {
    const GLRenderTarget* mask = BeautifyScript::Named("pre_greenscreen_fbo");
    // An empty list equals no expected column list, so a target that was never created fails the
    // comparison instead of being dereferenced.
    if (!mask) return {};
    std::vector<Rgba> px = BeautifyScript::Pixels(*mask);
    std::vector<int> out;
    for (int x = 0; x < mask->width; ++x) {
      // Pixels are stored row by row, so index x is the bottom row and y * width + x is the same
      // column higher up. Once v is -1 it stays so, because no byte value equals -1.
      int v = px[size_t(x)][0];
      for (int y = 1; y < mask->height; ++y)
        if (px[size_t(y * mask->width + x)][0] != v) v = -1;
      out.push_back(v);
    }
    return out;
  }
  // The split is at w / 2 in whole numbers: a width of 12 gives six left and six right values, and
  // an odd width would give its extra column to the right.
  static std::vector<int> HalfAndHalf(int w, int left, int right) {
    std::vector<int> out(size_t(w), right);
    for (int x = 0; x < w / 2; ++x) out[size_t(x)] = left;
    return out;
  }

 private:
  std::vector<GLuint> inputs_;
};
TYPED_TEST_SUITE(BeautifyScript, Contexts);

TYPED_TEST(BeautifyScript, TwentyFunctionsAreRegistered) {
  for (const char* name : kNames)
    EXPECT_EQ(EvalOnModules(std::string("typeof Vantelisk.") + name).as_string(), "function") << name;
  // Each gives exactly one result; with no arguments its operation runs with empty values.
  EXPECT_EQ(RunOnModules("return Vantelisk.DeleteSegmentFilter();"), "0");
  EXPECT_EQ(RunOnModules("return Vantelisk.GetGreenScreenMask();"), "0");
}

TYPED_TEST(BeautifyScript, ArgumentRules) {
  struct Case {
    const char* mask;
    double expected;
  };
  // A number is cut towards zero, then wrapped or capped to 32 unsigned bits: -1.5 becomes -1 and
  // wraps to 4294967295, while 1e30 is capped at that same value. Strings are not parsed, so '12'
  // gives 0, unlike the script language's own number conversion. The expected values are doubles
  // because 4294967295 does not fit a signed int.
  for (const Case& c : {Case{"-1", 4294967295.0}, Case{"-1.5", 4294967295.0}, Case{"7.9", 7}, Case{"true", 1},
                        Case{"'12'", 0}, Case{"NaN", 0}, Case{"1e30", 4294967295.0}, Case{"undefined", 0}}) {
    SCOPED_TRACE(c.mask);
    // The case text is pasted in as source, so the quotes in '12' make it a string argument and
    // undefined is the real undefined value.
    EvalOnModules(std::string("Vantelisk.InsertSegmentFilter('w', 'v', ") + c.mask + ", {});");
    EXPECT_EQ(double(g_context.m_bg_seg_filter.mask_tex), c.expected);
  }

  this->GradientInput(4);
  EvalOnModules("Vantelisk.ImagePreprocess(true, 72.9);");
  // true counts as width 1 and 72.9 is cut to 72, so both sides are usable and the target is made
  // at that size.
  EXPECT_EQ(this->SizeOf("g_rtt_context2"), (std::array<int, 2>{1, 72}));
  {
    LogTap log;
    // The width is a string and so becomes 0, which is the 0 in the refused size; the height alone
    // is valid.
    EvalOnModules("Vantelisk.ImagePreprocess('16', 16);");
    EXPECT_NE(log.Text().find("size 0x16 refused"), std::string::npos);
  }
  {
    // The eye pass's sizes go through single precision: 2^24 + 1 becomes 2^24, 2.9 becomes 2.
    LogTap log;
    // Eight box values are the fewest the pass accepts, so this call gets past the count check and
    // on to reporting its sizes.
    EvalOnModules("Vantelisk.EyeBrightenPass('', 'e', undefined, [0,0,1,1,2,2,3,3], 16777217, 2.9);");
    EXPECT_NE(log.Text().find("w:16777216,h:2"), std::string::npos);
  }
  {
    // Five arguments: eight shader entries and nine sets reach the operation, which refuses only the size.
    LogTap log;
    EvalOnModules("Vantelisk.BeautifyPreprocessMY(0, 0, 'a', 'b', 'c');");
    EXPECT_EQ(log.Text().find("shaders and"), std::string::npos);
    // This message also shows that the operation ran, which the absence of the shader-count
    // message could not show by itself.
    EXPECT_NE(log.Text().find("BeautifyPreprocessMY: size 0x0 refused"), std::string::npos);
  }
}

TYPED_TEST(BeautifyScript, EyePassWithTooFewBoxValuesWarnsAndReturns) {
  LogTap log;
  // Seven values are one short. The result is a plain "0" and not a "caught: " text, so the script
  // goes on without an exception.
  EXPECT_EQ(RunOnModules("return Vantelisk.EyeBrightenPass('', 'e', {}, [1, 2, 3, 4, 5, 6, 7], 8, 8);"), "0");
  EXPECT_NE(log.Text().find("7 box values, 8 needed"), std::string::npos);
}

TYPED_TEST(BeautifyScript, FilterRecordsReplaceTheirUniforms) {
  EvalOnModules("Vantelisk.InsertSegmentFilter('w', 'v', 3, {a: 1});");
  EvalOnModules("Vantelisk.InsertSegmentFilter('w', 'v', 3, {b: 2});");
  const auto& bg = g_context.m_bg_seg_filter;
  // One entry named b means the second insert replaced the whole set; merging would have left both
  // a and b.
  ASSERT_EQ(bg.uniforms.size(), 1u);
  EXPECT_EQ(bg.uniforms.begin()->first, "b");
  EXPECT_EQ(bg.strength[0], 1.0f);
  EXPECT_EQ(bg.shaders[BgSegFilterState::kWarpFS], "w");
  // The second form takes six texts and a mask but no uniforms, so it clears those of the earlier
  // insert. It marks strength[1], while the first form marks strength[0]; the two are switched
  // separately, as the delete below shows.
  EvalOnModules("Vantelisk.InsertSegmentFilterV2('1', '2', '3', '4', '5', '6', 9);");
  EXPECT_TRUE(bg.uniforms.empty());
  EXPECT_EQ(bg.strength[1], 1.0f);
  EXPECT_EQ(bg.shaders[BgSegFilterState::kErodeFS], "6");
  EXPECT_EQ(bg.mask_tex, 9u);
  EvalOnModules("Vantelisk.DeleteSegmentFilter();");
  EXPECT_EQ(bg.strength[0], 0.0f);
  EXPECT_EQ(bg.strength[1], 1.0f);  // the second form still runs once

  const auto& green = g_context.m_green_screen_filter;
  EvalOnModules("Vantelisk.InsertGreenScreenFilter('1', '2', '3', '4', '5', {k: 1});");
  EXPECT_EQ(green.strength[0], 1.0f);
  EXPECT_EQ(green.shaders[4], "5");
  EXPECT_EQ(green.mask_tex, 0u);  // draws nothing
  EvalOnModules("Vantelisk.InsertGreenScreenFilterV3(); Vantelisk.DeleteGreenScreenFilter();");
  EXPECT_EQ(green.strength[0], 0.0f);
  EXPECT_EQ(green.strength[2], 1.0f);  // only the read-back turns the third form off
  EXPECT_TRUE(green.uniforms.empty());
}

TYPED_TEST(BeautifyScript, GreenKeyingMaskAtTheUniformsSize) {
  this->HalfGreenInput();
  struct Case {
    const char* uniforms;
    int w, h;
  };
  // The mask target takes its size from the uniforms and not from the 8 x 4 input. Fractions are
  // cut, so 12.9 gives a width of 12.
  for (const Case& c : {Case{"{w_scale: 32, h_scale: 16}", 32, 16}, Case{"{w_scale: 12.9, h_scale: 2}", 12, 2}}) {
    SCOPED_TRACE(c.uniforms);
    this->InsertGreen(kMaskVS, kGreenKeyFS, c.uniforms);
    EXPECT_EQ(this->SizeOf("pre_greenscreen_fbo"), (std::array<int, 2>{c.w, c.h}));
    // The edge falls exactly in the middle even if the input is sampled with blending. At width
    // 32, column 15 samples at 15.5 / 32 * 8 = 3.875 texels, which blends to 0.625 green and keys
    // to 1; column 16 blends to 0.375 and keys to 0.
    EXPECT_EQ(this->MaskColumns(), this->HalfAndHalf(c.w, 255, 0));
    EXPECT_EQ(g_context.m_green_screen_filter.mask_tex, this->Named("pre_greenscreen_fbo")->getTex());
  }
  // Another text under the same role draws with its own programme.
  this->InsertGreen(kMaskVS, kInverseKeyFS, "{w_scale: 32, h_scale: 16}");
  EXPECT_EQ(this->MaskColumns(), this->HalfAndHalf(32, 0, 255));
  // The third form: the fragment text alone over the built-in vertex shader.
  EvalOnModules("Vantelisk.InsertGreenScreenFilterV3();");
  // The vertex argument is not valid GLSL, so a correct mask can only come from the built-in
  // vertex shader. The third form has to be switched on before this call, since the insert is what
  // draws.
  this->InsertGreen("not used", kGreenKeyFS, "{w_scale: 16, h_scale: 4}");
  EXPECT_EQ(this->MaskColumns(), this->HalfAndHalf(16, 255, 0));
}

TYPED_TEST(BeautifyScript, GreenMaskPublishedOnlyWhenDrawn) {
  this->HalfGreenInput();
  this->InsertGreen(kMaskVS, kGreenKeyFS, "{w_scale: 8, h_scale: 4}");
  const uint32_t good = g_context.m_green_screen_filter.mask_tex;
  ASSERT_NE(good, 0u);
  // Set by hand so that a failed draw that cleared the flag would be noticed below.
  g_context.m_green_screen_filter.mask_ready = true;
  for (const char* uniforms : {"{w_scale: 0, h_scale: 4}", "{w_scale: 'x', h_scale: 4}"}) {
    SCOPED_TRACE(uniforms);
    this->InsertGreen(kMaskVS, kGreenKeyFS, uniforms);
    EXPECT_EQ(g_context.m_green_screen_filter.mask_tex, good);
  }
  {
    LogTap log;
    this->InsertGreen(kMaskVS, "void main(){ not glsl }", "{w_scale: 8, h_scale: 4}");
    EXPECT_EQ(g_context.m_green_screen_filter.mask_tex, good);
    EXPECT_TRUE(g_context.m_green_screen_filter.mask_ready);
    EXPECT_NE(log.Text().find("InsertGreenScreenFilterV2: draw failed"), std::string::npos);
  }
}

// What a script reads back after the frame's own mask warp: the warp target written last, turn
// about; a fresh mask until the frame warps it; the last mask after a delete.
TYPED_TEST(BeautifyScript, GreenScreenMaskReadBackAfterTheFramesWarp) {
  auto& green = g_context.m_green_screen_filter;
  EXPECT_EQ(NumberOf("Vantelisk.GetGreenScreenMask()"), 0.0);
  this->HalfGreenInput();
  g_context.g_image_w = 8;
  g_context.g_image_h = 4;
  const glm::vec4 upright(1.f, 0.f, 0.f, 1.f);
  auto warp = [&] { DoBackSegment_GreenScreen(0, warp_grid::kQuadVertexShader, upright, 0, 0, true); };
  // Reading is not free of effects: it also switches the mask warp off, so the order of read() and
  // warp() calls in this test matters.
  auto read = [] { return uint32_t(NumberOf("Vantelisk.GetGreenScreenMask()")); };
  // Finds the target by its texture name and takes the red channel of row 1. An unknown texture
  // gives an empty list, which fails the comparison.
  auto columns = [](uint32_t texture) {
    const GLRenderTarget* t = g_context.m_rtt_by_tex.count(texture) ? g_context.m_rtt_by_tex.at(texture) : nullptr;
    std::vector<int> out;
    if (t)
      for (int x = 0; x < t->width; ++x) out.push_back(BeautifyScript<TypeParam>::PixelOf(*t, x, 1)[0]);
    return out;
  };

  EvalOnModules("Vantelisk.InsertGreenScreenFilterV3();");
  this->InsertGreen(kMaskVS, kGreenKeyFS, "{w_scale: 8, h_scale: 4}");
  const uint32_t mask = green.mask_tex;
  ASSERT_NE(mask, 0u);
  warp();
  const uint32_t first = this->Named("green_warp_rtt1") ? this->Named("green_warp_rtt1")->getTex() : 0;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(read(), first);
  EXPECT_EQ(columns(first), this->HalfAndHalf(8, 255, 0)) << "the warped mask is the keyed input";
  // The read turned the warp off: another frame leaves the targets alone.
  warp();
  // The warp writes its two targets in turn, so a second warp that really drew would have created
  // this one.
  EXPECT_EQ(this->Named("green_warp_rtt2"), nullptr);
  EXPECT_EQ(read(), first);

  // A fresh mask wins until the frame warps it, into the other target.
  this->InsertGreen(kMaskVS, kInverseKeyFS, "{w_scale: 8, h_scale: 4}");
  // The same texture name as after the first insert: a mask of unchanged size is redrawn into the
  // existing target.
  EXPECT_EQ(read(), mask);
  // Inserted again because the read just above switched the warp off. Without this the next warp()
  // would leave the second target uncreated.
  this->InsertGreen(kMaskVS, kInverseKeyFS, "{w_scale: 8, h_scale: 4}");
  warp();
  ASSERT_NE(this->Named("green_warp_rtt2"), nullptr);
  const uint32_t second = this->Named("green_warp_rtt2")->getTex();
  EXPECT_EQ(read(), second);
  EXPECT_EQ(columns(second), this->HalfAndHalf(8, 0, 255));
  // Deleting the filter keeps the last mask readable.
  EvalOnModules("Vantelisk.DeleteGreenScreenFilter();");
  EXPECT_EQ(read(), second);
}

TYPED_TEST(BeautifyScript, ThrowingOperationGivesTheBindingBack) {
  g_context.g_image_w = 16;
  g_context.g_image_h = 8;
  // The reference does not own the target, so it depends on the context keeping it under its name
  // until the test ends.
  GLRenderTarget& host = *g_context.CheckAndCreateRTT("host_target", 32, 32, 0, 0, false, GL_RGBA8);
  host.bind();
  // Values that match neither the 32 x 32 target nor the 16 x 8 frame, so a viewport reset to
  // either size cannot pass for a restored one.
  glViewport(3, 4, 5, 6);
  LogTap log;
  // The uniform is a getter that throws when it is read, so the script error is raised while the
  // native operation is already under way.
  const std::string result = RunOnModules(
      "Vantelisk.RunBodyBeautify('t', 'vec2 shader_main(vec2 st){return st;}',"
      " {get frame() { throw new Error('no frame'); }});");
  EXPECT_EQ(result.rfind("caught: ", 0), 0u) << result;
  EXPECT_NE(result.find("no frame"), std::string::npos) << result;
  GLint fbo = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(GLuint(fbo), host.fbo);
  // CurRtt is the library's own record of the bound target and has to agree with the GL binding
  // checked above.
  EXPECT_EQ(GLRenderTarget::CurRtt, &host);
  EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
            (std::array<GLint, 4>{3, 4, 5, 6}));
  EXPECT_NE(log.Text().find("RunBodyBeautify_interface: "), std::string::npos);
}

TYPED_TEST(BeautifyScript, PrepareRemovePouchResourceGivesTheTwoTextures) {
  this->GradientInput(16);
  GLRenderTarget& current = *g_context.CheckAndCreateRTT("pouch_current", 16, 16, 0, 0, false, GL_RGBA8);
  current.bind();
  // These texts carry their own single quotes because they are joined straight into the call
  // below, without Quoted.
  const std::string vs = "'void main(){ vUV = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }'";
  const std::string scaleFS = "'void main(){ gl_FragColor = texture2D(tex, vUV); }'";
  const std::string blurVS =
      "'void main(){ vUV = P_quad; textureShift_1 = textureShift_2 = textureShift_3 = textureShift_4 = vec4(0.0);"
      " gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }'";
  // The terms multiplied by 0.0 add nothing to the colour; they only make the shader refer to the
  // offsets and shifts.
  const std::string blurFS =
      "'void main(){ gl_FragColor = texture2D(tex, vUV) + 0.0 * vec4(widthOffset + heightOffset)"
      " + 0.0 * (textureShift_1 + textureShift_2 + textureShift_3 + textureShift_4); }'";
  // A number and a string are both tried as first argument, and the results expected are the same.
  for (const char* first : {"0", "'anything'"}) {
    SCOPED_TRACE(first);
    const std::string call = std::string("Vantelisk.PrepareRemovePouchResource(") + first + ", 16, 16, " + vs + "," +
                             scaleFS + "," + blurVS + "," + blurFS + ", 0.5, 0.5)";
    // Each evaluation of call runs the whole operation again, three times per round. The targets
    // looked up after the first run must therefore keep their textures in the later ones for the
    // comparisons to hold.
    EXPECT_EQ(NumberOf(call + ".length"), 2.0);
    const GLRenderTarget* scale = this->Named("g_scale_context");
    const GLRenderTarget* blur = this->Named("g_blur_context4");
    ASSERT_TRUE(scale && blur);
    EXPECT_EQ(NumberOf(call + "[0]"), double(scale->getTex()));
    EXPECT_EQ(NumberOf(call + "[1]"), double(blur->getTex()));
    EXPECT_NE(blur->getTex(), 0u);
  }
}

}  // namespace
}  // namespace kelo::test
