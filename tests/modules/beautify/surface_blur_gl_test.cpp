// Surface-blur smoothing: the working sizes of the two-draw passes, the pre-enlighten result
// becoming the raw input (also when it is drawn again over itself), the merge with the
// blur-difference targets, and the techniques a caller's key and texts select.
#include <limits>
#include <string>
#include <vector>

#include "beautify_fixture.h"

namespace kelo::test {
namespace {

using Floats = BeautifyImage::FloatUniformMap;
using Maps = std::vector<Floats>;

// Maps the unit quad's 0..1 corners straight to texture coordinates and to clip space -1..1, so
// each pass covers its whole target and st = (0, 0) is target pixel (0, 0).
const std::string kVS =
    "varying vec2 st;\nvoid main(){st = Pquad; gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0);}";
// The output is the input times gain, so a pixel's value tells which uniform map reached the draw.
const std::string kInputFS = "varying vec2 st;\nvoid main(){gl_FragColor = texture2D(tex_input, st) * gain;}";
// Halves and mirrors: a pass over its own target would read pixels it has already drawn.
const std::string kHalfFS =
    "varying vec2 st;\nvoid main(){gl_FragColor = vec4(texture2D(tex_origin, vec2(1.0 - st.x, st.y)).rgb * 0.5, 1.0);}";
// The blur samples carry weight 0.0, so the result equals tex_origin while the shader text still
// names both blur samplers. Any change in the pixels then comes from how the pass handles its
// origin texture.
const std::string kMergeFS =
    "varying vec2 st;\nvoid main(){gl_FragColor = texture2D(tex_origin, st) + 0.0 * texture2D(tex_blur1, st)"
    " + 0.0 * texture2D(tex_blur2, st);}";

// Builds the four maps the two-draw passes take. Map 0 feeds the first draw with gain 1, map 1
// carries the optional w_small and h_small overrides, and map 3 feeds the second draw with gain
// 0.5.
Maps Four(Floats one = {}) { return {{{"gain", {1.f}}}, std::move(one), {}, {{"gain", {0.5f}}}}; }

// Runs every test below once per fixture type in Contexts. The base depends on the template
// parameter, which is why inherited helpers need this->.
template <class Base>
class SurfaceBlur : public BeautifyFixture<Base> {};
TYPED_TEST_SUITE(SurfaceBlur, Contexts);

TYPED_TEST(SurfaceBlur, WorkingSizesOfTheTwoDrawPasses) {
  this->GradientInput(8);
  // The small width defaults to 360 and the height follows the frame's ratio, cut to an integer:
  // 360 * 720 / 1280 = 202.5 gives 202. For 19 x 95 the exact ratio is 1800 but 1799 is expected,
  // so the order of the float operations matters. Each override replaces one side only: w_small
  // 25.9 is cut to 25 while the height stays 202 instead of following the new width.
  const struct {
    int w, h;
    Floats one;
    std::array<int, 2> small;
  } cases[] = {
      {720, 1280, {}, {360, 640}},           {1280, 720, {}, {360, 202}},
      {19, 95, {}, {360, 1799}},             {1280, 720, {{"h_small", {300.f}}}, {360, 300}},
      {1280, 720, {{"w_small", {25.9f}}}, {25, 202}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(c.w, c.h, {kVS, kInputFS}, "pre", Four(c.one));
    BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(c.w, c.h, {kVS, kInputFS}, Four(c.one));
    // Both passes must agree on the small size, each in its own pair of targets.
    for (const char* n : {"g_beauty_context1_pre", "g_beauty_context2_pre", "g_beauty_surf_context1",
                          "g_beauty_surf_context2"})
      EXPECT_EQ(this->SizeOf(n), c.small) << n;
    // The shared frame targets keep the full frame size and do not follow the small one.
    for (const char* n : {"g_rtt_context", "g_rtt_context2", "g_rtt_context3"})
      EXPECT_EQ(this->SizeOf(n), (std::array<int, 2>{c.w, c.h})) << n;
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(SurfaceBlur, TheSecondDrawReadsTheFirstWithItsOwnMap) {
  constexpr int N = 36;
  this->GradientInput(N);
  // 360 x 360: the first draw copies the input, the second halves the first.
  BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(N, N, {kVS, kInputFS}, Four());
  // From 36 to 360 is a factor of 10, so target pixel (205, 35) samples the input at (20.55,
  // 3.55), almost the centre of texel (20, 3).
  const GLRenderTarget& first = *this->Named("g_beauty_surf_context1");
  const GLRenderTarget& second = *this->Named("g_beauty_surf_context2");
  const Rgba in = GradientTexel(20, 3, N);
  EXPECT_EQ(this->PixelOf(first, 205, 35), in);
  // Gain scales alpha as well, hence 128 and not 255. A second draw that reused map 0 would leave
  // this target equal to the first.
  EXPECT_TRUE(ColorNear(this->PixelOf(second, 205, 35),
                        {uint8_t(in[0] / 2), uint8_t(in[1] / 2), uint8_t(in[2] / 2), 128}, 1));
  EXPECT_FALSE(this->Has("m_texid_beautified"));
}

TYPED_TEST(SurfaceBlur, BadSizesAndCountsDrawNothing) {
  this->GradientInput(8);
  // One more than the driver's own limit, so the row is out of range on whatever device runs the
  // test.
  const int max = this->MaxTextureSize();
  // Every ordered comparison with NaN is false, so a range check written as "reject if below 1"
  // would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    int w, h;
    Maps maps;
    std::vector<std::string> sources;
  } cases[] = {
      {"zero width", 0, 95, Four(), {kVS, kInputFS}},
      {"negative height", 19, -95, Four(), {kVS, kInputFS}},
      {"over the maximum", max + 1, 4, Four(), {kVS, kInputFS}},
      {"NaN override", 64, 64, Four({{"w_small", {nan}}}), {kVS, kInputFS}},
      {"zero override", 64, 64, Four({{"h_small", {0.f}}}), {kVS, kInputFS}},
      {"three maps", 64, 64, {{}, {}, {}}, {kVS, kInputFS}},
      {"one source", 64, 64, Four(), {kVS}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(c.w, c.h, c.sources, "pre", c.maps);
    BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(c.w, c.h, c.sources, c.maps);
    // The targets must not exist at all, so bad arguments have to be turned down before allocation
    // and not just before the draw.
    EXPECT_EQ(this->Named("g_beauty_context1_pre"), nullptr);
    EXPECT_EQ(this->Named("g_beauty_surf_context1"), nullptr);
  }
  // Zero width, then an empty map list, then a merge whose blur inputs were never made: none of
  // them may publish a texture id.
  BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreEnlighten(0, 8, {kVS, kHalfFS}, "light", {{}});
  BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreEnlighten(8, 8, {kVS, kHalfFS}, "light", {});
  BeautifyImage::BeautifyPreprocessSurfaceBlurMergeWithMask(8, 8, {kVS, kMergeFS}, {{}});  // no blur targets
  EXPECT_EQ(g_context.m_texid_raw_input, 0u);
  EXPECT_EQ(g_context.m_texid_beautified, 0u);
  EXPECT_FALSE(this->Has("m_texid_beautified"));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(SurfaceBlur, PreEnlightenBecomesTheRawInputAndTheMergeReadsIt) {
  constexpr int N = 16;
  this->GradientInput(N);
  // Halves once per pass: 200 becomes 100 after the first and 50 after the second. The shift drops
  // fractions that the target may round up, hence the tolerance of 1.
  auto quarter = [](uint8_t v, int times) { return uint8_t(v >> times); };
  for (int times = 1; times <= 2; ++times) {
    // The second time the raw input is "g_rtt_context2"'s own texture.
    BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreEnlighten(N, N, {kVS, kHalfFS}, "light", {{}});
    const GLRenderTarget& target = *this->Named("g_rtt_context2");
    EXPECT_EQ(this->Global("m_texid_raw_input"), double(target.getTex()));
    EXPECT_EQ(g_context.m_texid_raw_input, target.getTex());
    for (int x = 0; x < N; ++x) {
      // One pass mirrors the row, so x = 0 shows texel 15; the second mirrors it back, so x = 0
      // shows texel 0 again at a quarter of its value.
      const Rgba in = GradientTexel(times == 1 ? N - 1 - x : x, 4, N);
      EXPECT_TRUE(ColorNear(this->PixelOf(target, x, 4),
                            {quarter(in[0], times), quarter(in[1], times), quarter(in[2], times), 255}, 1))
          << times << ": " << x;
    }
  }
  // Taken before the merge, which draws into this same target and would overwrite the reference.
  const std::vector<Rgba> enlightened = this->Pixels(*this->Named("g_rtt_context2"));
  // Creates the blur-difference targets the merge needs. Their white content has no effect, since
  // kMergeFS weights it with 0.
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(
      N, N, {"void main(){gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);}", "void main(){gl_FragColor = vec4(1.0);}",
             "void main(){gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);}", "void main(){gl_FragColor = vec4(1.0);}"},
      {{}, {}, {}, {}, {}});
  ASSERT_NE(this->Named("g_beauty_context2"), nullptr);
  BeautifyImage::BeautifyPreprocessSurfaceBlurMergeWithMask(N, N, {kVS, kMergeFS}, {{}});
  const GLRenderTarget& merged = *this->Named("g_rtt_context2");
  EXPECT_EQ(this->Pixels(merged), enlightened) << "the merge drew from a copy of its own target";
  EXPECT_EQ(this->Global("m_texid_beautified"), double(merged.getTex()));
  EXPECT_EQ(g_context.m_texid_beautified, merged.getTex());
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(SurfaceBlur, KeysAndTextsChooseTheTechnique) {
  this->GradientInput(8);
  // Techniques may already be registered, so the counts below are relative to this one.
  const size_t start = g_context.m_techniques.size();
  // A trailing newline changes the text but not what the shader draws, so a new technique here
  // shows that the text itself is part of the lookup.
  const std::string otherFS = kInputFS + "\n";
  BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(64, 64, {kVS, kInputFS}, "pre", Four());
  BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(64, 64, {kVS, kInputFS}, "pre", Four());
  EXPECT_EQ(g_context.m_techniques.size(), start + 1);
  // Another item's shaders under the same key build their own programme.
  BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreBlur(64, 64, {kVS, otherFS}, "pre", Four());
  EXPECT_EQ(g_context.m_techniques.size(), start + 2);
  // Same sources as the first pre-blur call, yet one more technique: the two passes do not share
  // theirs. The repeated call adds nothing.
  BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(64, 64, {kVS, kInputFS}, Four());
  BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(64, 64, {kVS, kInputFS}, Four());
  EXPECT_EQ(g_context.m_techniques.size(), start + 3);
  BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(64, 64, {kVS, otherFS}, Four());
  EXPECT_EQ(g_context.m_techniques.size(), start + 4);
}

}  // namespace
}  // namespace kelo::test
