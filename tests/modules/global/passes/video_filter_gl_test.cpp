// Video filter items on the 3.3 compatibility context: the frame filtered in place through the
// item's shaders, chained calls, the pixel-order flag, and the refusals.
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_state.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "support/named_objects.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kSize = 64;

constexpr const char kInvert[] = "void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(1.0 - c.rgb, 1.0); }";
// Red and blue exchanged while the frame is BGRA.
constexpr const char kBgraSwap[] =
    "void main(){ vec4 c = texture2D(tex, st); gl_FragColor = is_bgra > 0.5 ? c.bgra : c; }";

std::string FilterScript(const std::string& body) {
  return "({ VideoFilters: function(p) { " + body + " } })";
}

std::string Call(const std::string& technique, const std::string& shader, const std::string& uniforms = "{}") {
  return "this.result = Vantelisk.RunVideoFilters('" + technique + "', '" + shader + "', undefined, " + uniforms +
         ");";
}

class VideoFilter : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    frame_ = std::make_unique<ItemFrameHarness>(kSize, kSize);
    frame_->SetInput(Gradient(kSize, kSize));
  }
  void TearDown() override {
    frame_.reset();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
  static DukValue& Script(int handle) { return *g_context.ScriptOf(g_context.ItemAt(handle).get()); }
  std::unique_ptr<ItemFrameHarness> frame_;
};

TEST_F(VideoFilter, AnItemFiltersTheWholeFrameInPlace) {
  const int handle = CreateItem({{"script.js", FilterScript(Call("vf_invert", kInvert))}});
  ASSERT_GE(handle, 1);
  EXPECT_LE(MaxDifference(frame_->Render({handle}), Inverted(frame_->input())), 1);
  EXPECT_EQ(ScriptGetInt(Script(handle), "result"), 1);
  EXPECT_EQ(GLRenderTarget::CurRtt, g_context.m_rtts.at("g_rtt_context").get());
  auto scratch = g_context.m_rtts.at("g_rtt_context4");
  EXPECT_EQ(scratch->width, kSize);
  EXPECT_EQ(scratch->height, kSize);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(VideoFilter, CallsChainAndEachTextDrawsItselfWhateverItsName) {
  // Inverting twice gives the input back; the second text under the same name is drawn as given
  // (here it leaves an RGBA frame as it is), not as the first text the name was used with.
  const std::string body = Call("vf_a", kInvert) + Call("vf_a", kBgraSwap) + Call("vf_b", kInvert);
  const int handle = CreateItem({{"script.js", FilterScript(body)}});
  ASSERT_GE(handle, 1);
  EXPECT_LE(MaxDifference(frame_->Render({handle}), frame_->input()), 1);
}

TEST_F(VideoFilter, IsBgraFollowsThePixelOrderCode) {
  const int handle = CreateItem({{"script.js", FilterScript("this.u = {}; " + Call("vf_swap", kBgraSwap, "this.u"))}});
  ASSERT_GE(handle, 1);
  std::vector<uint8_t> swapped = frame_->input();
  for (size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i], swapped[i + 2]);
  for (int code : {0, 1, 2, 4}) {
    frame_->SetBgraCode(code);
    const bool bgra = code == 1 || code == 4;
    EXPECT_LE(MaxDifference(frame_->Render({handle}), bgra ? swapped : frame_->input()), 1) << code;
    DukValue uniforms = ScriptGetValue(Script(handle), "u");
    EXPECT_EQ(ScriptGetInt(uniforms, "is_bgra"), bgra ? 1 : 0) << code;
  }
}

TEST_F(VideoFilter, RefusesWithoutACurrentTargetOrAnObjectOfUniforms) {
  LogCapture log;
  GLRenderTarget::CurRtt = nullptr;
  const size_t techniques = EveryTechnique().size();
  EXPECT_EQ(RunVideoFiltersImpl("vf_none", kInvert, nullptr, g_context.m_jscontext.New()), 0);
  EXPECT_TRUE(log.Has("debug----rtt not found"));
  EXPECT_EQ(EveryTechnique().size(), techniques);

  TestFramebuffer fb(8, 8);
  auto target = g_context.CheckAndCreateRTT("g_rtt_context", 8, 8, 0, 0, false, GL_RGBA8);
  target->bind();
  GLint before = 0;
  EXPECT_EQ(RunVideoFiltersImpl("vf_none", kInvert, nullptr, DukValue()), 0);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
  EXPECT_EQ(static_cast<GLuint>(before), target->getFBO());
  EXPECT_EQ(EveryTechnique().size(), techniques);
}

// A filter that does not draw (its text never builds) leaves the frame as it was, and the item's
// later filters of the call draw on it: no cleared scratch target is copied over it.
TEST_F(VideoFilter, AFilterThatDoesNotDrawLeavesTheFrameAsItWas) {
  const std::string body = Call("vf_broken", "void main(){ gl_FragColor = undeclared; }") + "this.first = this.result; " +
                           Call("vf_invert", kInvert);
  const int handle = CreateItem({{"script.js", FilterScript(body)}});
  ASSERT_GE(handle, 1);
  EXPECT_LE(MaxDifference(frame_->Render({handle}), Inverted(frame_->input())), 1);
  EXPECT_EQ(ScriptGetInt(Script(handle), "first"), 0);
  EXPECT_EQ(ScriptGetInt(Script(handle), "result"), 1);
}

// The filtered image reaches the frame target unchanged (the scratch target holds the same
// bytes), and scripts find the same textures under both names before and after the filter.
TEST_F(VideoFilter, CopyBackIsExactAndKeepsTheTargetsTextures) {
  const std::string names = "ngl.QueryRtt('g_rtt_context').tex + ',' + ngl.QueryRtt('g_rtt_context4').tex";
  const std::string body = Call("vf_first", kInvert) + "this.before = " + names + "; " + Call("vf_tint",
      "void main(){ vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.rgb * vec3(1.0, 0.9, 0.7), 1.0); }") +
      "this.after = " + names + ";";
  const int handle = CreateItem({{"script.js", FilterScript(body)}});
  ASSERT_GE(handle, 1);
  const std::vector<uint8_t> out = frame_->Render({handle});
  auto frame = g_context.m_rtts.at("g_rtt_context");
  EXPECT_EQ(GLRenderTarget::CurRtt, frame.get());
  auto scratch = g_context.m_rtts.at("g_rtt_context4");
  scratch->bind();
  std::vector<uint8_t> filtered(out.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, filtered.data());
  EXPECT_EQ(out, filtered);
  const std::string expected = std::to_string(frame->getTex()) + "," + std::to_string(scratch->getTex());
  EXPECT_EQ(ScriptGetString(Script(handle), "before"), expected);
  EXPECT_EQ(ScriptGetString(Script(handle), "after"), expected);
}

}  // namespace
}  // namespace kelo::test
