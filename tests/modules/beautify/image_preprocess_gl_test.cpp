// The prepress passes: the input image pass with the chain's snippets drawn early into
// "g_rtt_context3" or the bound target, its result published as the raw input, the chain consumed,
// and the cases where the raw input is the very target being drawn.
#include <string>
#include <vector>

#include "beautify_fixture.h"

namespace kelo::test {
namespace {

// Each test queues colour snippets with InsertImageFilterV2, runs a prepress pass over an 8 x 8
// gradient and reads the targets back on the CPU. The passes share state through g_context and the
// published globals: the pass samples m_texid_raw_input and then replaces it, so one pass's output
// is the next one's input. The inverting snippet therefore works as a parity check, an odd number
// of passes giving the inverted gradient and an even number the original.
constexpr int N = 8;
// Alpha is passed through and 255 - (255 - c) = c, so two inversions restore the exact bytes and
// the pixel comparisons need no tolerance.
const std::string kInvert = "vec4 shader_main(vec2 st, vec4 C){return vec4(1.0 - C.rgb, C.a);}\n";

Rgba Inverted(Rgba c) { return {uint8_t(255 - c[0]), uint8_t(255 - c[1]), uint8_t(255 - c[2]), c[3]}; }

// Base is a template parameter, so the tests reach inherited members through this->, which makes
// the names dependent.
template <class Base>
class ImagePreprocess : public BeautifyFixture<Base> {
 protected:
  void SetUp() override {
    BeautifyFixture<Base>::SetUp();
    this->GradientInput(N);
    g_context.SetRTTContext(N, N, 0, false);
    g_context.SetPingPongContext(N, N);
  }
  static std::vector<Rgba> Expected(bool inverted, int times = 1) {
    std::vector<Rgba> out;
    // Rows are pushed from y = 0 with x running fastest, because the result is compared element by
    // element with Pixels.
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) out.push_back(inverted && times % 2 ? Inverted(GradientTexel(x, y, N)) : GradientTexel(x, y, N));
    // unused
    return out;
  }
};
TYPED_TEST_SUITE(ImagePreprocess, Contexts);

TYPED_TEST(ImagePreprocess, TheChainIsDrawnIntoTheThirdTargetWhichBecomesTheRawInput) {
  BeautifyImage::InsertImageFilterV2("color", "vec4 shader_main(vec2 st, vec4 C){return vec4(1.0 - C.rgb, C.a);}", {}, 0);
  BeautifyImage::ImagePreprocess(N, N);
  EXPECT_EQ(GLErrorNow(), 0u);
  const GLRenderTarget& pong = *this->Named("g_rtt_context3");
  EXPECT_EQ(this->Pixels(pong), this->Expected(true));
  EXPECT_EQ(this->Global("m_texid_raw_input"), double(pong.getTex()));
  EXPECT_EQ(this->Global("m_texid_raw_input_is_external"), 0.0);
  EXPECT_EQ(this->Global("m_texid_raw_input_is_rgba"), 1.0);
  // The value read through Global and the g_context member of the same name are separate: this
  // pass leaves them at 1 and false, while the pingpong pass sets the member.
  EXPECT_EQ(this->Global("m_input_rendered"), 1.0);
  EXPECT_FALSE(g_context.m_input_rendered);
  EXPECT_EQ(GLRenderTarget::CurRtt, &pong);
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{0, 0, N, N}));
  // If the chain survived the pass, the second insert below would invert twice and the last pixel
  // check would see the inverted gradient.
  EXPECT_TRUE(g_context.m_image_filter.color_code().empty());
  EXPECT_EQ(g_context.m_image_filter.inserted_count, 0);

  // Again, now that the raw input is that very target: drawn from a copy, inverted back.
  BeautifyImage::InsertImageFilterV2("color", kInvert, {}, 0);
  // Sampling a texture while drawing into it is undefined in GL, hence the need for a copy here.
  BeautifyImage::ImagePreprocess(N, N);
  EXPECT_EQ(this->Pixels(*this->Named("g_rtt_context3")), this->Expected(false));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(ImagePreprocess, AnotherSizeResizesThePairAndBadSizesAreRefused) {
  BeautifyImage::ImagePreprocess(5, 3);
  EXPECT_EQ(this->SizeOf("g_rtt_context3"), (std::array<int, 2>{5, 3}));
  EXPECT_EQ(this->SizeOf("g_rtt_context2"), (std::array<int, 2>{5, 3}));
  EXPECT_EQ(this->SizeOf("g_rtt_context"), (std::array<int, 2>{N, N}));
  // Taken after the accepted 5 x 3 call, so the loop shows that a refused call publishes nothing
  // new.
  const double published = this->Global("m_texid_raw_input");
  // Zero, negative and one past the GL limit: each pair has one bad side, so each side's check is
  // exercised.
  for (auto [w, h] : {std::pair{0, 8}, std::pair{8, -1}, std::pair{this->MaxTextureSize() + 1, 8}}) {
    BeautifyImage::ImagePreprocess(w, h);
    BeautifyImage::ImagePreprocessPingpong(w, h);
    EXPECT_EQ(this->SizeOf("g_rtt_context3"), (std::array<int, 2>{5, 3}));
    EXPECT_EQ(this->Global("m_texid_raw_input"), published);
  }
  EXPECT_FALSE(g_context.m_input_rendered);
}

TYPED_TEST(ImagePreprocess, PingpongKeepsTheDrawnTargetAndPublishesItsCopy) {
  // The copy goes to "g_rtt_context3" unless that is the bound target, in which case
  // "g_rtt_context" takes it, so the copy is never the texture being drawn.
  const struct {
    const char* bound;
    const char* copy;
  } cases[] = {{"g_rtt_context", "g_rtt_context3"}, {"g_rtt_context3", "g_rtt_context"}, {"other", "g_rtt_context3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    // Without a fresh gradient the second case would start with its own bound target as raw input,
    // since the first case publishes "g_rtt_context3".
    this->GradientInput(N);
    GLRenderTarget* drawn = g_context.CheckAndCreateRTT(c.bound, N, N, 0, 0, false, GL_RGBA8).get();
    drawn->bind();
    glViewport(0, 0, N, N);
    for (int times = 1; times <= 2; ++times) {
      BeautifyImage::InsertImageFilterV2("color", kInvert, {}, 0);
      // Cleared by hand, or the check after the second pass would succeed on the value left by the
      // first.
      g_context.m_input_rendered = false;
      BeautifyImage::ImagePreprocessPingpong(N, N);
      EXPECT_EQ(GLErrorNow(), 0u);
      const GLRenderTarget& copy = *this->Named(c.copy);
      // Each pass reads the previous one's copy: the second inverts the first back.
      EXPECT_EQ(this->Pixels(*drawn), this->Expected(true, times)) << times;
      EXPECT_EQ(this->Pixels(copy), this->Expected(true, times)) << times;
      EXPECT_EQ(this->Global("m_texid_raw_input"), double(copy.getTex()));
      EXPECT_EQ(GLRenderTarget::CurRtt, drawn);
      EXPECT_TRUE(g_context.m_input_rendered);
      EXPECT_EQ(this->Global("m_texid_raw_input_is_rgba"), 1.0);
    }
  }
}

TYPED_TEST(ImagePreprocess, PingpongWithoutItsTargetsOrOverItsOwnInput) {
  // The raw input is the bound target's own texture: the pass draws from a copy of it.
  GLRenderTarget* main = this->Named("g_rtt_context");
  main->bind();
  glViewport(0, 0, N, N);
  BeautifyImage::ImagePreprocessPingpong(N, N);  // gradient into both
  // Replaces the published copy with the bound target's own texture, which sets up the overlap.
  this->SetGlobal("m_texid_raw_input", main->getTex());
  BeautifyImage::InsertImageFilterV2("color", kInvert, {}, 0);
  BeautifyImage::ImagePreprocessPingpong(N, N);
  EXPECT_EQ(this->Pixels(*main), this->Expected(true));

  LogTap log;
  GLRenderTarget::CurRtt = nullptr;
  // The successful passes above set this flag, so it has to be cleared before the refusals can be
  // seen.
  g_context.m_input_rendered = false;
  BeautifyImage::ImagePreprocessPingpong(N, N);
  EXPECT_FALSE(g_context.m_input_rendered);
  g_context.m_rtts.erase("g_rtt_context3");
  // Makes a target current again, leaving the erased "g_rtt_context3" as the reason for this
  // refusal.
  main->bind();
  BeautifyImage::ImagePreprocessPingpong(N, N);
  EXPECT_FALSE(g_context.m_input_rendered);
  EXPECT_NE(log.Text().find("ImagePreprocessPingpong: needs"), std::string::npos);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
