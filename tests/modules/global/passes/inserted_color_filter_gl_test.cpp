// The inserted colour filter: the snippet's colour through the chain's colour filters in their
// insertion order, the chain emptied after each call, the technique key, and the image-beautify
// call that draws it into a named target.
#include "core/gl/gl_render_target.h"
#include "modules/beautify/beautify_image.h"
#include "modules/global/passes/inserted_color_filter.h"
#include "render_pass_fixture.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

// Draws a one-pixel texture through RenderInsertedColorFilter and checks the colour that the
// chained filters produce. Insert fills the chain in g_context.m_image_filter, Draw consumes it,
// and ReadPixel reads the bound 4 x 4 framebuffer. Because a draw empties the chain, a test must
// insert again before each draw that should be filtered. Techniques are stored in g_context under
// a digest of the key, so chains with different code must not share one.
constexpr char kSnippet[] = "vec4 shader_main(sampler2D tex, vec2 st){return texture2D(tex, st);}";
constexpr char kHalf[] = "vec4 f_half(vec2 st, vec4 C){return vec4(C.rgb * 0.5, C.a);}\n";
// k_add is not declared here. It comes from the uniform map that Insert pushes along with the
// code.
constexpr char kAdd[] = "vec4 g_add(vec2 st, vec4 C){return vec4(C.rgb + k_add, C.a);}\n";
constexpr char kHalfCall[] = "C=f_half(st, C);\n";
constexpr char kAddCall[] = "C=g_add(st, C);\n";

class InsertedColorFilter : public RenderPassFixture<GLTest> {
 protected:
  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    texture = TexelTexture(1, 1, {200, 100, 40, 255});
    fb = std::make_unique<TestFramebuffer>(4, 4);
    fb->Bind();
  }
  // GL objects can only be deleted while their context is current, so both go before the base
  // fixture's own clean-up.
  void TearDown() override {
    fb.reset();
    glDeleteTextures(1, &texture);
    RenderPassFixture<GLTest>::TearDown();
  }
  // Two colour filters in this order, "k_add" given as a float-list uniform.
  static void Insert(bool halfFirst) {
    ImageFilterState& f = g_context.m_image_filter;
    f.color_code() = halfFirst ? std::string(kHalf) + kAdd : std::string(kAdd) + kHalf;
    // The order of these calls decides the result. The order of the functions above does not, as
    // neither calls the other, but it does change the program text.
    f.color_calls() = halfFirst ? std::string(kHalfCall) + kAddCall : std::string(kAddCall) + kHalfCall;
    f.color_uniforms_v2().push_back({{"k_add", {0.25f}}});
  }
  int Draw(const std::string& snippet = kSnippet) { return RenderInsertedColorFilter(4, 4, snippet, {}, int(texture)); }

  GLuint texture = 0;
  std::unique_ptr<TestFramebuffer> fb;
};

TEST_F(InsertedColorFilter, AnEmptyChainDrawsTheSnippetsColour) {
  std::string key;
  BuildInsertedColorFilterKey(key, kSnippet);
  // With nothing inserted only the separators and the snippet remain.
  EXPECT_EQ(key, std::string("\n###\n\n###\n") + kSnippet);
  EXPECT_EQ(Draw(), 1);
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {200, 100, 40, 255}, 1));
  EXPECT_EQ(g_context.m_techniques.count(Algorithm::SHA1Digest(key)), 1u);
}

TEST_F(InsertedColorFilter, FiltersApplyInTheirChainOrderAndTheChainIsEmptiedAfter) {
  const struct {
    bool halfFirst;
    // 0.25 is about 64 of 255. Half first: 200 / 2 + 64 = 164. Add first: (200 + 64) / 2 = 132,
    // because the sum may pass 1.0 inside the shader and is clamped only when written to the
    // target.
    Rgba expected;
  } cases[] = {{true, {164, 114, 84, 255}}, {false, {132, 82, 52, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.halfFirst);
    // Switched on again for every case, so the check at the end shows that the draw itself turned
    // them off.
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    Insert(c.halfFirst);
    EXPECT_EQ(Draw(), 1);
    EXPECT_TRUE(ColorNear(ReadPixel(2, 2), c.expected, 2));
    const ImageFilterState& f = g_context.m_image_filter;
    EXPECT_TRUE(f.snippets[1].empty() && f.snippets[4].empty() && f.uniforms_v2[0].empty());
    EXPECT_FALSE(glIsEnabled(GL_BLEND) || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_CULL_FACE));
  }
  // The chain was consumed: the next call draws the snippet alone.
  EXPECT_EQ(Draw(), 1);
  EXPECT_TRUE(ColorNear(ReadPixel(2, 2), {200, 100, 40, 255}, 1));
}

TEST_F(InsertedColorFilter, EqualFilterKeysWithOtherFunctionsGetTheirOwnTechnique) {
  for (bool halfFirst : {true, false}) {
    Insert(halfFirst);
    g_context.m_image_filter.ids() = "same_filters";
    EXPECT_EQ(Draw(), 1);
  }
  // Had the second draw reused the first technique, the pixel would be 164, 114, 84.
  EXPECT_TRUE(ColorNear(ReadPixel(2, 2), {132, 82, 52, 255}, 2)) << "the second chain's order, not the first's";
  EXPECT_EQ(g_context.m_techniques.size(), 2u);
}

TEST_F(InsertedColorFilter, ASnippetThatDoesNotBuildDrawsNothingAndStaysRefused) {
  const std::string broken = "vec4 shader_main(sampler2D tex, vec2 st){return nothing;}";
  // Cleared to zero, alpha included, so that even a black opaque draw would be noticed.
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Draw(broken), 0);
  // The second try with the same text must fail as well, and not pass because an entry for it may
  // already exist.
  EXPECT_EQ(Draw(broken), 0);
  EXPECT_EQ(ReadPixel(1, 1), (Rgba{0, 0, 0, 0}));
  GLErrorNow();
}

TEST_F(InsertedColorFilter, TheBeautifyCallDrawsIntoItsNamedTarget) {
  Insert(true);
  // The caller gives k_add as 0.0 and the chain gives 0.25. If the caller's value won, the pixel
  // would be 100, 50, 20.
  BeautifyImage::RenderInsertedColorFilters(3, 2, kSnippet, {{"k_add", {0.0f}}}, "beauty_color_rtt", 0, texture);
  GLRenderTarget* target = g_context.m_rtts.at("beauty_color_rtt").get();
  EXPECT_EQ((std::array<int, 2>{target->width, target->height}), (std::array<int, 2>{3, 2}));
  // The named target stays current after the call, which is why ReadPixel below reads from it. Its
  // pixel 2, 1 is the last one of a 3 x 2 target.
  EXPECT_EQ(GLRenderTarget::CurRtt, target);
  // The caller's value comes first; the chain's own map for "k_add" is applied after it.
  EXPECT_TRUE(ColorNear(ReadPixel(2, 1), {164, 114, 84, 255}, 2));
  // A width of 0 is refused before a target is created under the name, and no GL error is raised.
  BeautifyImage::RenderInsertedColorFilters(0, 2, kSnippet, {}, "beauty_bad_rtt", 0, texture);
  EXPECT_EQ(g_context.m_rtts.count("beauty_bad_rtt"), 0u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
