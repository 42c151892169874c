// Blur-difference smoothing with copy "blurs" and a difference of src - mean + 0.5: the working
// sizes, the refused sizes, the merge of input, mean and difference, the technique count, and the
// script form in one call.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "beautify_fixture.h"
#include "script/duk_value.h"

namespace kelo::test {
namespace {

using Floats = BeautifyImage::FloatUniformMap;

// st runs from 0 to 1 across the target. The text declares none of the names it uses, so whatever
// compiles it must supply them.
const std::string kQuadVS = "void main(){st = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);}";
const std::string kBlurVS =
    "void main(){st = P_quad; textureShift_1 = vec4(st, st); textureShift_2 = textureShift_1;"
    "textureShift_3 = textureShift_1; textureShift_4 = textureShift_1;"
    "gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);}";
// One sample without a shift makes the blur a copy: the mean is the source picture itself, resized
// to the working size, so the expected pixels can be worked out by hand.
const std::string kBlurFS = "void main(){gl_FragColor = texture2D(tex_src, textureShift_1.xy);}";
// Where source and mean agree this leaves 0.5, or 127.5 of 255, which is why the merge test allows
// a difference of 1 around 128.
const std::string kDiffFS =
    "void main(){vec4 s = texture2D(tex_src, st); vec4 m = texture2D(tex_mean, st);"
    "gl_FragColor = vec4(s.rgb - m.rgb + 0.5, 1.0);}";
const std::string kMergeSrc = "void main(){gl_FragColor = texture2D(tex_src, st);}";
const std::string kMergeDiff = "void main(){gl_FragColor = texture2D(tex_diff, st);}";
// Takes texels from the far side of the row, so drawing into the texture being read would show as
// wrong pixels, where a straight copy could hide it.
const std::string kMergeMirror = "void main(){gl_FragColor = texture2D(tex_src, vec2(1.0 - st.x, st.y));}";

// The blur pair comes first, the difference pair second. Tests below patch index 1 as the blur
// fragment text and index 3 as the difference fragment text, so the order must stay.
const std::vector<std::string> kGenerate = {kBlurVS, kBlurFS, kQuadVS, kDiffFS};

// The generate step takes five sets; four are refused below. Index 2 is the one that carries
// w_small and h_small.
std::vector<Floats> Sets(Floats two = {}) { return {{}, {}, std::move(two), {}, {}}; }

template <class Base>
class BlurDifference : public BeautifyFixture<Base> {
 protected:
  static std::array<int, 2> Small() { return BlurDifference::SizeOf("g_beauty_context1"); }
  static bool AllSmallAre(std::array<int, 2> size) {
    for (const char* n : {"g_beauty_context1", "g_beauty_context2", "g_beauty_context3", "g_beauty_context4"})
      if (BlurDifference::SizeOf(n) != size) return false;
    return true;
  }
  // The merge works on what the generate call just before it left behind, so the two must run in
  // this order.
  static void Run(int w, int h, const std::string& merge, std::vector<Floats> sets = Sets()) {
    BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(w, h, kGenerate, sets);
    BeautifyImage::BeautifyPreprocessMYV2MergeBlurWithDiff(w, h, {kQuadVS, merge}, {{}});
  }
};
TYPED_TEST_SUITE(BlurDifference, Contexts);

TYPED_TEST(BlurDifference, WorkingSizes) {
  this->GradientInput(8);
  // With no override the small width is 360 and the height is scaled by 360 / w and truncated: 720
  // * 360 / 1280 = 202.5 gives 202. Overrides are truncated too, 64.5 to 64, and act on one side
  // alone: the height stays 202 and does not follow the new width to 36. An empty value list
  // counts as no override.
  const struct {
    int w, h;
    Floats two;
    std::array<int, 2> small;
  } cases[] = {
      {720, 1280, {}, {360, 640}},
      {1280, 720, {}, {360, 202}},
      {1284, 321, {}, {360, 89}},  // 321 * (360.0 / 1284) is just short of 90
      {1280, 720, {{"w_small", {320.f}}, {"h_small", {180.f}}}, {320, 180}},
      {1280, 720, {{"w_small", {64.5f}}}, {64, 202}},
      {1280, 720, {{"w_small", {}}}, {360, 202}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(c.w, c.h, kGenerate, Sets(c.two));
    EXPECT_TRUE(this->AllSmallAre(c.small)) << this->Small()[0] << "x" << this->Small()[1];
    EXPECT_EQ(this->SizeOf("g_rtt_context2"), (std::array<int, 2>{c.w, c.h}));
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BlurDifference, BadSizesDrawAndPublishNothing) {
  this->GradientInput(8);
  const int max = this->MaxTextureSize();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last row is a frame within the limits whose derived height is not: a width of 1 scales by
  // 360, giving 360 * max.
  const struct {
    const char* what;
    int w, h;
    Floats two;
  } cases[] = {
      {"zero width", 0, 720, {}},
      {"negative height", 1280, -720, {}},
      {"over the GL maximum", max + 1, 16, {}},
      {"NaN override", 1280, 720, {{"w_small", {nan}}}},
      {"zero override", 1280, 720, {{"h_small", {0.f}}}},
      {"negative override", 1280, 720, {{"w_small", {-3.f}}}},
      {"override over the maximum", 1280, 720, {{"h_small", {float(max) + 1.f}}}},
      {"height over the maximum", 1, max, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    this->Run(c.w, c.h, kMergeSrc, Sets(c.two));
    // Null shows that the refusal comes before the small targets are made. Run's merge still
    // follows the refused generate, and it must publish nothing either.
    EXPECT_EQ(this->Named("g_beauty_context1"), nullptr);
    EXPECT_FALSE(this->Has("m_texid_beautified"));
    EXPECT_EQ(g_context.m_texid_beautified, 0u);
    EXPECT_EQ(GLErrorNow(), 0u);
  }
  // Too few shaders or sets: nothing either.
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(64, 64, {kBlurVS, kBlurFS, kQuadVS}, Sets());
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(64, 64, kGenerate, {{}, {}, {}, {}});
  BeautifyImage::BeautifyPreprocessMYV2MergeBlurWithDiff(64, 64, {kQuadVS}, {{}});
  EXPECT_EQ(this->Named("g_beauty_context1"), nullptr);
  EXPECT_FALSE(this->Has("m_texid_beautified"));
}

TYPED_TEST(BlurDifference, TheMergeSeesTheInputAndAFlatDifference) {
  constexpr int N = 64;
  this->GradientInput(N);
  this->Run(N, N, kMergeSrc);
  EXPECT_EQ(GLErrorNow(), 0u);
  const GLRenderTarget& out = *this->Named("g_rtt_context2");
  EXPECT_EQ(this->Global("m_texid_beautified"), double(out.getTex()));
  EXPECT_EQ(g_context.m_texid_beautified, out.getTex());
  EXPECT_FALSE(this->Has("m_image_beautified_st_scale"));
  std::vector<Rgba> input;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) input.push_back(GradientTexel(x, y, N));
  EXPECT_EQ(this->Pixels(out), input) << "a merge returning tex_src reproduces the input";

  this->Run(N, N, kMergeDiff);
  for (const Rgba& p : this->Pixels(*this->Named("g_rtt_context2")))
    ASSERT_TRUE(ColorNear(p, {128, 128, 128, 255}, 1));

  // The raw input is the merge target's own texture, holding the input: the merge draws from a
  // copy of it, so the mirrored read sees no half-drawn pixels.
  this->Run(N, N, kMergeSrc);
  // The run just before put the input back into out in place of the flat grey, so its texture can
  // serve as the raw input.
  this->SetGlobal("m_texid_raw_input", out.getTex());
  g_context.m_texid_beautified = 0;
  this->Run(N, N, kMergeMirror);
  const std::vector<Rgba> mirrored = this->Pixels(out);
  // Pixel 0 samples at 1 - 0.5 / 64 = 63.5 / 64, the centre of texel 63, so the match can be
  // exact.
  for (int y = 0; y < N; y += 3)
    for (int x = 0; x < N; ++x) ASSERT_EQ(mirrored[size_t(y * N + x)], GradientTexel(N - 1 - x, y, N)) << x << "," << y;
  EXPECT_EQ(g_context.m_texid_beautified, out.getTex());
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(BlurDifference, TechniquesFollowTheTexts) {
  this->GradientInput(8);
  const size_t start = g_context.m_techniques.size();
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(32, 32, kGenerate, Sets());
  EXPECT_EQ(g_context.m_techniques.size(), start + 2);
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(32, 32, kGenerate, Sets());
  EXPECT_EQ(g_context.m_techniques.size(), start + 2);
  std::vector<std::string> changed = kGenerate;
  // The closing brace becomes a space and a new one follows: the program means the same but its
  // text differs. That costs one new technique, while the unchanged difference pair is reused.
  changed[1].back() = ' ';  // one character
  changed[1] += "}";
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(32, 32, changed, Sets());
  EXPECT_EQ(g_context.m_techniques.size(), start + 3);
}

TYPED_TEST(BlurDifference, AFailedGeneratePublishesNoMerge) {
  this->GradientInput(8);
  LogTap log;
  std::vector<std::string> broken = kGenerate;
  broken[3] = "void main(){gl_FragColor = nothing;}";
  // A good run comes first, so that usable targets exist which the later merge must not pick up.
  this->Run(16, 16, kMergeSrc);
  ASSERT_TRUE(this->Has("m_texid_beautified"));
  // Deleted so that the check at the end tells about the second merge alone.
  EvalOnModules("delete Vantelisk.m_texid_beautified;");
  BeautifyImage::BeautifyPreprocessMYV2GenerateBlurDiff(16, 16, broken, Sets());
  BeautifyImage::BeautifyPreprocessMYV2MergeBlurWithDiff(16, 16, {kQuadVS, kMergeSrc}, {{}});
  EXPECT_FALSE(this->Has("m_texid_beautified"));
  EXPECT_NE(log.Text().find("no generated mean and difference"), std::string::npos);
  GLErrorNow();
}

TYPED_TEST(BlurDifference, TheScriptFormRunsAllSixPasses) {
  constexpr int N = 16;
  this->GradientInput(N);
  const std::vector<std::string> shaders = {kBlurVS, kBlurFS, kQuadVS, kDiffFS, kQuadVS, kMergeSrc};
  auto sets = [](const std::string& two) {
    std::vector<DukValue> out;
    for (int i = 0; i < 6; ++i) out.push_back(EvalOnModules(i == 2 ? two : "({})"));
    return out;
  };
  // true converts to 1, and the height still comes from the default width.
  BeautifyImage::BeautifyPreprocessMY(1280, 720, shaders, sets("({w_small: true})"));
  EXPECT_TRUE(this->AllSmallAre({1, 202}));
  // A set that is a plain number holds no overrides, so the default sizes apply.
  BeautifyImage::BeautifyPreprocessMY(1280, 720, shaders, sets("7"));
  EXPECT_TRUE(this->AllSmallAre({360, 202}));
  // 8.9 truncates to 8. The merge reads tex_src, so this flat working size leaves no trace in the
  // pixel checked below.
  BeautifyImage::BeautifyPreprocessMY(N, N, shaders, sets("({h_small: 8.9})"));
  EXPECT_TRUE(this->AllSmallAre({360, 8}));
  const GLRenderTarget& out = *this->Named("g_rtt_context2");
  EXPECT_EQ(g_context.m_texid_beautified, out.getTex());
  EXPECT_EQ(this->Global("m_texid_beautified"), double(out.getTex()));
  EXPECT_EQ(this->PixelOf(out, 3, 11), GradientTexel(3, 11, N));
  // A string is no size.
  g_context.m_texid_beautified = 0;
  BeautifyImage::BeautifyPreprocessMY(N, N, shaders, sets("({w_small: 'wide'})"));
  EXPECT_EQ(g_context.m_texid_beautified, 0u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
