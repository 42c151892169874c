// Skin smoothing by one batched draw or two direct draws: the scaled target sizes and the uniforms
// the shader sees, what is published (and that a failed or refused call publishes nothing), the
// technique keys, and the GL state left behind.
#include <cmath>
#include <limits>
#include <string>

#include "beautify_fixture.h"
#include "script/duk_value.h"

namespace kelo::test {
namespace {

// Writes the uniforms of the pass into the colour, scaled to be readable in 8 bits.
const std::string kProbe =
    "vec4 shader_main(sampler2D tex, vec2 st){return vec4(sizeInv.x*100.0, sizeInv.y*100.0, "
    "image_ratio_to_std_size, 1.0);}";
const std::string kCopy = "vec4 shader_main(sampler2D tex, vec2 st){return texture2D(tex, st);}";
// Halves alpha too, which kPsize hides again by writing an alpha of 1.
const std::string kHalf = "vec4 shader_main(sampler2D tex, vec2 st){return texture2D(tex, st)*0.5;}";
// Passes red and green through and puts half of psize_scale in blue, so a scale of 1 reads back as
// 128 and values up to 2 stay distinguishable.
const std::string kPsize = "vec4 shader_main(sampler2D tex, vec2 st){return vec4(texture2D(tex, st).rg, psize_scale*0.5, 1.0);}";

// Clamps first and then rounds, as a write to an 8-bit normalized target does: 100/641 gives 40
// and 100/481 gives 53.
uint8_t Byte(double v) { return uint8_t(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); }

// Base is a dependent type, so inherited members have to be reached through this->.
template <class Base>
class SkinSmoothing : public BeautifyFixture<Base> {
 protected:
  void SetUp() override {
    BeautifyFixture<Base>::SetUp();
    // An 8 x 8 gradient, the size the GradientTexel checks below pass as their last argument.
    input = this->GradientInput(8);
  }
  // Either the script global or the native field counts as published, so a false result proves
  // that both are unset.
  bool Published() const { return this->Has("m_texid_beautified") || g_context.m_texid_beautified != 0; }

  GLuint input = 0;
};
// Runs each test below once for each context type in Contexts.
TYPED_TEST_SUITE(SkinSmoothing, Contexts);

// Runs the same request through the native map and through a script value and expects the same
// outcome from both. The target, viewport, blend state and script scale are first set to unusual
// values, so that what the call restores or resets can be seen.
TYPED_TEST(SkinSmoothing, TheScaledTargetSeesTheFrameSizeAndIsPublished) {
  // A plain function pointer is enough because the lambdas capture nothing.
  struct Call {
    const char* what;
    void (*run)();
  };
  // The native map also holds a second scale value, 9, and an unknown key; since the expectations
  // are shared with the script call, neither may affect the result.
  const Call calls[] = {
      {"native map", [] { BeautifyImage::BeautifyPreprocessV2(641, 481, kProbe, {{"blur_input_scale", {0.5f, 9.f}},
                                                                                  {"image_ratio_to_std_size", {0.25f}},
                                                                                  {"other", {3.f}}}); }},
      {"script value", [] {
         BeautifyImage::BeautifyPreprocess(641, 481, kProbe,
                                           EvalOnModules("({blur_input_scale: 0.5, image_ratio_to_std_size: 0.25})"));
       }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    TestFramebuffer fb(5, 5);
    fb.Bind();
    glViewport(1, 2, 3, 4);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // A value the call has to overwrite: it must read 1 afterwards.
    EvalOnModules("Vantelisk.m_image_beautified_st_scale = 7;");
    c.run();
    EXPECT_EQ(GLErrorNow(), 0u);
    // 641 * 0.5 = 320.5 and 481 * 0.5 = 240.5, both cut down to whole pixels. The frame targets
    // below keep the unscaled size.
    EXPECT_EQ(this->SizeOf("g_blur_context1"), (std::array<int, 2>{320, 240}));
    for (const char* frame : {"g_rtt_context", "g_rtt_context2", "g_rtt_context3"})
      EXPECT_EQ(this->SizeOf(frame), (std::array<int, 2>{641, 481})) << frame;
    const GLRenderTarget& out = *this->Named("g_blur_context1");
    // The inverse size is that of the frame, not of the scaled target: red is 40, where 1/320
    // would give 80. Blue is the ratio, 0.25 * 255 rounded to 64.
    EXPECT_TRUE(ColorNear(this->PixelOf(out, 100, 100), {Byte(100.0 / 641), Byte(100.0 / 481), 64, 255}, 1));
    // Script numbers are doubles, hence the cast; the native field must hold the same texture.
    EXPECT_EQ(this->Global("m_texid_beautified"), double(out.getTex()));
    EXPECT_EQ(g_context.m_texid_beautified, out.getTex());
    EXPECT_EQ(this->Global("m_image_beautified_st_scale"), 1.0);
    EXPECT_EQ(BoundFramebuffer(), int(fb.fbo()));
    EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{1, 2, 3, 4}));
    // Unlike the framebuffer and viewport, blending and depth testing are not restored: they were
    // on before the call and must be off after it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND) || glIsEnabled(GL_DEPTH_TEST));
  }
}

// Covers a value that is no object, an object whose field is null and, natively, a key with an
// empty list. Each must act like a scale of 1.
TYPED_TEST(SkinSmoothing, MissingValuesGiveTheFullSizeAndRatioOne) {
  for (const char* script : {"undefined", "5", "({blur_input_scale: null})"}) {
    SCOPED_TRACE(script);
    BeautifyImage::BeautifyPreprocess(20, 10, kProbe, EvalOnModules(script));
    EXPECT_EQ(this->SizeOf("g_blur_context1"), (std::array<int, 2>{20, 10}));
    // Blue holds the ratio, so a full byte means it fell back to 1.
    EXPECT_EQ(this->PixelOf(*this->Named("g_blur_context1"), 3, 3)[2], 255);
  }
  BeautifyImage::BeautifyPreprocessV2(16, 12, kCopy, {{"blur_input_scale", {}}});
  EXPECT_EQ(this->SizeOf("g_blur_context1"), (std::array<int, 2>{16, 12}));
  // The frame's raw input, drawn over the whole target.
  const GLRenderTarget& out = *this->Named("g_blur_context1");
  EXPECT_TRUE(ColorNear(this->PixelOf(out, 0, 0), GradientTexel(0, 0, 8), 1));
  // The centre of pixel (15, 11) falls at 15.5/16 * 8 = 7.75 and 11.5/12 * 8 = 7.67 in the input,
  // which is its last texel both ways.
  EXPECT_TRUE(ColorNear(this->PixelOf(out, 15, 11), GradientTexel(7, 7, 8), 1));
}

TYPED_TEST(SkinSmoothing, BadSizesDrawAndPublishNothing) {
  // Ordered comparisons with NaN are false, so a check such as "scale <= 0" would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Read from the running context, since the limit differs between drivers.
  const int max = this->MaxTextureSize();
  const struct {
    const char* what;
    int w, h;
    float scale;
  } cases[] = {
      {"zero width", 0, 481, 0.5f},        {"negative height", 641, -4, 0.5f},
      {"NaN scale", 641, 481, nan},        {"scale to zero", 641, 481, 0.001f},
      {"negative scale", 641, 481, -1.f},  {"over the GL maximum", max + 1, 8, 1.f},
      {"scaled over the maximum", 64, 64, float(max)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BeautifyImage::BeautifyPreprocessV2(c.w, c.h, kCopy, {{"blur_input_scale", {c.scale}}});
    BeautifyImage::BeautifyPreprocessEXT(c.w, c.h, kCopy, kCopy, c.scale, 1.f);
    EXPECT_EQ(this->Named("g_blur_context1"), nullptr);
    EXPECT_FALSE(this->Published());
    EXPECT_EQ(GLErrorNow(), 0u);
  }
}

// Both shaders use an undeclared name and cannot compile. In the two-draw call the first text is
// valid, which shows that a good first draw alone publishes nothing.
TYPED_TEST(SkinSmoothing, AFailedDrawPublishesNothing) {
  // Must exist before the calls, to catch the messages they log.
  LogTap log;
  BeautifyImage::BeautifyPreprocessV2(8, 8, "vec4 shader_main(sampler2D tex, vec2 st){return nothing;}", {});
  BeautifyImage::BeautifyPreprocessEXT(8, 8, kCopy, "vec4 shader_main(sampler2D tex, vec2 st){return no;}", 1.f, 1.f);
  EXPECT_FALSE(this->Published());
  EXPECT_NE(log.Text().find("BeautifyPreprocessV2: draw failed"), std::string::npos);
  EXPECT_NE(log.Text().find("BeautifyPreprocessEXT: draw failed"), std::string::npos);
  // Takes the GL error the failed draws may have left, so that it does not surface in a later
  // check.
  GLErrorNow();
}

// Chains a halving pass into a copying one, so the second target shows whether it read the first
// one's result.
TYPED_TEST(SkinSmoothing, TwoDrawsEndInTheSecondTargetUnderDigestKeys) {
  BeautifyImage::BeautifyPreprocessEXT(16, 16, kHalf, kPsize, 0.5f, 1.f);
  EXPECT_EQ(GLErrorNow(), 0u);
  const GLRenderTarget* two = this->Named("g_blur_context2");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(this->SizeOf("g_blur_context1"), (std::array<int, 2>{8, 8}));
  EXPECT_EQ(this->SizeOf("g_blur_context2"), (std::array<int, 2>{8, 8}));
  // The 8 x 8 targets match the input, so pixel (7, 7) reads texel (7, 7) directly.
  const Rgba in = GradientTexel(7, 7, 8);
  // Red and green are halved once; blue is a scale of 1 times 0.5, or 128. The tolerance of 2
  // covers the integer division here and the rounding in two draws.
  EXPECT_TRUE(ColorNear(this->PixelOf(*two, 7, 7), {uint8_t(in[0] / 2), uint8_t(in[1] / 2), 128, 255}, 2));
  EXPECT_EQ(this->Global("m_texid_beautified"), double(two->getTex()));
  EXPECT_EQ(g_context.m_texid_beautified, two->getTex());
  EXPECT_TRUE(this->HasTechnique("m_image_filter_" + Algorithm::SHA1Digest(kHalf)));
  EXPECT_TRUE(this->HasTechnique("m_image_filter_" + Algorithm::SHA1Digest(kPsize)));
  // Equal texts over a 2D input share one technique.
  const size_t before = g_context.m_techniques.size();
  BeautifyImage::BeautifyPreprocessEXT(16, 16, kCopy, kCopy, 1.f, 1.f);
  // kCopy has not been drawn in this test before, so passing it twice must add exactly one
  // technique.
  EXPECT_EQ(g_context.m_techniques.size(), before + 1);
  // The same named target has grown from 8 x 8, so an existing target follows the new size.
  EXPECT_EQ(this->SizeOf("g_blur_context2"), (std::array<int, 2>{16, 16}));
}

// The same shader text needs another sampler type for an external input, so the technique key must
// differ or a cached 2D program would be reused. The test goes from an ordinary input to an
// external one and looks for the separate keys.
TYPED_TEST(SkinSmoothing, TheSamplerKindIsPartOfTheKey) {
  // 0.5 truncates to 0: an ordinary input.
  this->SetGlobal("m_texid_raw_input_is_external", 0.5);
  BeautifyImage::BeautifyPreprocessEXT(8, 8, kCopy, kHalf, 1.f, 1.f);
  EXPECT_TRUE(this->Published());
  EXPECT_FALSE(this->HasTechnique("m_image_filter_external_" + Algorithm::SHA1Digest(kCopy)));

  // A nonzero value other than 1 also has to count as external.
  this->SetGlobal("m_texid_raw_input_is_external", 7);
  // The first call published, so the native field and the script global are both cleared;
  // otherwise the last check would see the old texture.
  g_context.m_texid_beautified = 0;
  EvalOnModules("delete Vantelisk.m_texid_beautified;");
  LogTap log;
  BeautifyImage::BeautifyPreprocessEXT(8, 8, kCopy, kHalf, 1.f, 1.f);
  BeautifyImage::BeautifyPreprocessV2(8, 8, kCopy, {});
  GLErrorNow();
  const auto external = g_context.m_techniques.find("m_image_filter_external_" + Algorithm::SHA1Digest(kCopy));
  // Stops here if the key is missing, because the iterator is dereferenced below.
  ASSERT_NE(external, g_context.m_techniques.end());
  EXPECT_EQ(external->second->extensions, "#extension GL_OES_EGL_image_external : require\n");
  EXPECT_TRUE(this->HasTechnique("m_image_filter_" + Algorithm::SHA1Digest(kHalf))) << "the second draw is 2D";
  // The batched call uses its own key prefix, so the same text yields a technique separate from
  // that of the direct draw.
  EXPECT_TRUE(this->HasTechnique("filter_pass_external_" + Algorithm::SHA1Digest(kCopy)));
  // The batched call declared an external sampler on its own technique.
  const auto batched = g_context.m_techniques.find("filter_pass_external_" + Algorithm::SHA1Digest(kCopy));
  ASSERT_NE(batched, g_context.m_techniques.end());
  EXPECT_EQ(batched->second->extensions, external->second->extensions);
  // A nonzero program means that this context could build the external sampler, so the declaration
  // can be read from the compiled source.
  if (external->second->program != 0) {
    EXPECT_NE(SourcesOf(external->second->program).fragment.find("uniform samplerExternalOES tex;"),
              std::string::npos);
  } else {
    // Desktop GL has no external images: the build fails on the extension line, logging the
    // text it was given; the sampler declaration waits on the technique; nothing is published.
    EXPECT_NE(log.Text().find("#extension GL_OES_EGL_image_external : require"), std::string::npos);
    // The declaration may be at any position among the pending ones, so the loop searches them
    // all.
    bool declared = false;
    for (size_t i = 0; i < batched->second->PendingDeclCount(); ++i)
      declared = declared || batched->second->PendingDecl(i).decl.find("samplerExternalOES tex") != std::string::npos;
    EXPECT_TRUE(declared);
    EXPECT_FALSE(this->Published());
  }
}

}  // namespace
}  // namespace kelo::test
