// One technique over a whole named target: the target's filtering and format by the options,
// which binding it leaves, the first uniform map alone reaching the shader; and the spot-removal
// face mask drawn with it from a stand-in face's AI images at the size list's scaled size.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "modules/beautify/beautify_image.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "tests/modules/beautify/beautify_fixture.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

using Maps = std::vector<BeautifyImage::FloatUniformMap>;

// The shaders here write the uniforms and images they receive as colours, so one pixel read back
// tells which values reached the draw. The first test runs PreciousBeautyRender over a table of
// options and checks the target it made and the target left current. The second loads a made-up AI
// model, runs Infer so that a spot-removal result exists, and lets
// BeautifyPreprocessDelSpotFaceMask draw from it. The AI harness is started after the GL set-up
// and stopped before the GL tear-down.
const std::string kVS = "varying vec2 texc;\nvoid main(){ texc = Pquad; gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0); }";
// Neither v nor Pquad is declared in these sources, so the render call has to supply the
// declarations. The term texc.x * 0.0 keeps the varying in use without changing the colour.
const std::string kValueFS = "varying vec2 texc;\nvoid main(){ gl_FragColor = vec4(v, texc.x * 0.0, 0.5, 1.0); }";

class PreciousRender : public BeautifyFixture<GLTest>, public WrapperHarness {
 protected:
  void SetUp() override {
    BeautifyFixture<GLTest>::SetUp();
    Start();
  }
  // Reverse of SetUp: the harness stops while the GL fixture is still up.
  void TearDown() override {
    Stop();
    BeautifyFixture<GLTest>::TearDown();
  }
  // level picks the query: the internal format belongs to a mip level, the filter to the texture
  // as a whole. The helper leaves texture 0 bound to GL_TEXTURE_2D, so a caller that needs a
  // binding must set it again.
  static GLint TextureParameter(uint32_t texture, GLenum name, bool level) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    if (level)
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    else
      glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
  }
};

TEST_F(PreciousRender, OptionsShapeTheTargetAndItsBinding) {
  struct Case {
    const char* name;
    bool halfFloat, nearest, bindOnly;
    GLint format, filter;
  };
  const Case cases[] = {
      {"the library's options", false, false, true, GL_RGBA8, GL_LINEAR},
      {"nearest", false, true, true, GL_RGBA8, GL_NEAREST},
      {"half float", true, false, true, GL_RGBA16F, GL_LINEAR},
      {"bound as current", false, false, false, GL_RGBA8, GL_LINEAR},
  };
  // A target distinct from the outputs, so the CurRtt check can tell "restored" from "left on the
  // drawn target".
  GLRenderTarget& before = *g_context.CheckAndCreateRTT("precious_before", 4, 4, 0, 0, false, GL_RGBA8);
  // The second map's value reaches no shader.
  const Maps maps = {{{"v", {0.25f}}}, {{"v", {0.75f}}}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    before.bind();
    // A new name for each case means that format and filter come from this call and not from a
    // target an earlier case made.
    const std::string target = "precious_out_" + std::to_string(n++);
    ASSERT_TRUE(BeautifyImage::PreciousBeautyRender(8, 4, {kVS, kValueFS}, "precious_probe", maps, target, false,
                                                    c.bindOnly, c.halfFloat, c.nearest, 0));
    const GLRenderTarget* drawn = Named(target);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(SizeOf(target), (std::array<int, 2>{8, 4}));
    EXPECT_EQ(TextureParameter(drawn->getTex(), GL_TEXTURE_INTERNAL_FORMAT, true), c.format);
    EXPECT_EQ(TextureParameter(drawn->getTex(), GL_TEXTURE_MIN_FILTER, false), c.filter);
    // bindOnly decides what stays current: true brings the caller's target back, false leaves the
    // drawn one.
    EXPECT_EQ(GLRenderTarget::CurRtt, c.bindOnly ? &before : drawn);
    const Rgba px = PixelOf(*drawn, 5, 2);
    // 0.25 x 255 = 63.75, read as 64; the second map's 0.75 would give 191. Blue is the constant
    // 0.5, about 128.
    EXPECT_NEAR(px[0], 64, 1);
    EXPECT_NEAR(px[2], 128, 1);
  }
}

TEST_F(PreciousRender, SpotRemovalFaceMaskAtTheScaledSize) {
  // The AI's 2 x 2 spot images and matrix for face 1.
  auto image = [](int value) {
    // 2 x 2 pixels of 4 channels make the 16 equal values.
    return nlohmann::json{{"width", 2}, {"height", 2}, {"channels", 4}, {"data", std::vector<int>(16, value)}};
  };
  const nlohmann::json face = {{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7},
                               {"landmarks", std::vector<float>(150, 4.f)}};
  // Read as two rows of three, the matrix is the identity. The vertex shader multiplies its use of
  // model by 0.0, so the matrix is needed by the programme but does not move the quad.
  const nlohmann::json spot = {{"input", image(40)}, {"output", image(200)}, {"matrix", {1, 0, 0, 0, 1, 0}}};
  std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", {face}}, {"delspot", {spot}}}}}});
  ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
  // The mask call below takes its images from this inference, so the model must be loaded and run
  // first, with the spot-removal bit set.
  ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_FACEPROCESSOR_DELSPOT)), nullptr);

  // The sizes it was given and the output image's, scaled down, beside the two images.
  const std::string vs = "varying vec2 texc;\nvoid main(){ texc = Pquad; gl_Position = model * vec4(0.0, 0.0, 0.0, 1.0)"
                         " * 0.0 + vec4(Pquad * 2.0 - 1.0, 0.0, 1.0); }";
  // The divisors bring the sizes into 0..1: 201 / 1000 x 255 = 51.3, 300 / 1000 x 255 = 76.5 and 2
  // / 10 x 255 = 51. Alpha carries the difference of the two images, which also shows that they
  // are not swapped.
  const std::string fs = "varying vec2 texc;\nvoid main(){ gl_FragColor = vec4(in_wh.x / 1000.0, in_wh.y / 1000.0,"
                         " out_wh.x / 10.0, texture2D(tex_out, texc).r - texture2D(tex_in, texc).r); }";
  GLRenderTarget& host = *g_context.CheckAndCreateRTT("precious_host", 16, 16, 0, 0, false, GL_RGBA8);
  host.bind();
  // A viewport that matches no target's full size, so that only a real restore passes the check at
  // the end.
  glViewport(1, 2, 3, 4);
  // in_wh receives the unscaled 201 x 300 although the target is drawn at half that size.
  const uint32_t mask =
      BeautifyImage::BeautifyPreprocessDelSpotFaceMask(0, 0, 1, 0.f, 0.5f, {0, 0, 201, 300}, vs, fs, "spot_mask",
                                                       "spot_mask_out");
  ASSERT_NE(mask, 0u);
  EXPECT_EQ(mask, Named("spot_mask_out")->getTex());
  EXPECT_EQ(SizeOf("spot_mask_out"), (std::array<int, 2>{100, 150}));  // 201 x 0.5, truncated
  const Rgba px = PixelOf(*Named("spot_mask_out"), 50, 75);
  EXPECT_NEAR(px[0], 51, 1);   // 201
  EXPECT_NEAR(px[1], 77, 1);   // 300
  EXPECT_NEAR(px[2], 51, 1);   // the output image is 2 wide
  EXPECT_NEAR(px[3], 160, 1);  // 200 - 40
  // The caller's framebuffer and viewport come back.
  GLint fbo = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(GLuint(fbo), host.getFBO());
  EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{1, 2, 3, 4}));
  // Without a spot-removal result there is no mask.
  ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
  EXPECT_EQ(BeautifyImage::BeautifyPreprocessDelSpotFaceMask(0, 0, 1, 0.f, 0.5f, {0, 0, 201, 300}, vs, fs,
                                                             "spot_mask", "spot_mask_out"),
            0u);
}

}  // namespace
}  // namespace kelo::test
