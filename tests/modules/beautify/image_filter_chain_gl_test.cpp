// The chain drawn by its two consumers: a renamed colour snippet through the colour-only pass
// into a named target, a renamed warp through the input image pass, and the same inserts on a
// second frame reusing the programme built on the first.
#include <map>
#include <string>

#include "beautify_fixture.h"
#include "modules/global/passes/input_image_pass.h"

namespace kelo::test {
namespace {

constexpr int N = 64;
const std::string kPassThrough = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";
const std::string kScale = "vec4 shader_main(vec2 st, vec4 C){return C*intensity;}\n";
const std::string kMirror = "vec2 shader_main(vec2 st){return vec2(faceStrech - st.x, st.y);}\n";

template <class Base>
class ImageFilterChain : public BeautifyFixture<Base> {
 protected:
  // The programme names of every cached technique.
  static std::map<std::string, uint32_t> Programs() {
    std::map<std::string, uint32_t> out;
    for (const auto& [name, t] : g_context.m_techniques) out[name] = t ? t->program : 0;
    return out;
  }
  // One frame: the mirror warp inserted, then the input image pass into a fresh target.
  std::vector<Rgba> MirrorFrame() {
    ResetImageFilterShader();
    BeautifyImage::InsertImageFilterV2("warp", kMirror, {{"faceStrech", {1.f}}}, 0);
    TestFramebuffer fb(N, N);
    fb.Bind();
    const DukValue none = EvalOnModules("({})");
    EXPECT_EQ(RenderInputImage(kPassThrough, none, none, float(N), float(N), 0.f, -1, 0), 1);
    return this->Read(N, N);
  }
};
TYPED_TEST_SUITE(ImageFilterChain, Contexts);

TYPED_TEST(ImageFilterChain, AColourSnippetHalvesTheImageIntoTheNamedTargetAndEmptiesTheChain) {
  const GLuint input = this->GradientInput(N);
  BeautifyImage::InsertImageFilterV2("color", kScale, {{"intensity", {0.5f}}}, 0);
  BeautifyImage::InsertImageFilterV2("warp", kMirror, {}, 0);  // not drawn by the colour-only pass
  BeautifyImage::RenderInsertedColorFilters(N, N, kPassThrough, {}, "t_out", 0, input);
  EXPECT_EQ(GLErrorNow(), 0u);
  const GLRenderTarget* out = this->Named("t_out");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(GLRenderTarget::CurRtt, out);
  const std::vector<Rgba> pixels = this->Pixels(*out);
  for (int y = 0; y < N; y += 7)
    for (int x = 0; x < N; x += 5) {
      const Rgba in = GradientTexel(x, y, N);
      const Rgba half = {uint8_t(in[0] / 2.0 + 0.5), uint8_t(in[1] / 2.0 + 0.5), uint8_t(in[2] / 2.0 + 0.5), 128};
      ASSERT_TRUE(ColorNear(pixels[size_t(y * N + x)], half, 1)) << x << "," << y;
    }
  ImageFilterState& f = g_context.m_image_filter;
  for (const std::string& s : f.snippets) EXPECT_TRUE(s.empty());
  EXPECT_TRUE(f.color_uniforms_v2().empty() && f.warp_uniforms_v2().empty());
  EXPECT_EQ(f.inserted_count, 0);
}

TYPED_TEST(ImageFilterChain, AMirrorWarpThroughTheInputPassAndNoNewProgrammeOnTheNextFrame) {
  this->GradientInput(N);
  const std::vector<Rgba> first = this->MirrorFrame();
  for (int y = 0; y < N; y += 3)
    for (int x = 0; x < N; x += 3) ASSERT_EQ(first[size_t(y * N + x)], GradientTexel(N - 1 - x, y, N)) << x << "," << y;
  EXPECT_TRUE(g_context.m_image_filter.warp_call().empty());
  const auto programs = ImageFilterChain<TypeParam>::Programs();
  EXPECT_EQ(this->MirrorFrame(), first);
  EXPECT_EQ(ImageFilterChain<TypeParam>::Programs(), programs) << "the same inserts build no programme";
}

}  // namespace
}  // namespace kelo::test
