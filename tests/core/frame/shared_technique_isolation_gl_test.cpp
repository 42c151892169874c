// What one item's screen quad leaves in the technique cache the items share never shows in
// another item's frames: an item naming the digest of another's text draws its own text (the
// digest is only a hint, the cache's key is the library's digest of the text), wherever it calls
// from and whichever item comes first; and code the library does not work for sets nothing on the
// technique another item draws with.
#include <string>

#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

constexpr char kRed[] = "vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }";

class SharedTechnique : public IsolationTest {
 protected:
  // B: the inverting item, whose options hold the library's digest of its text after a frame.
  int InvertingB() { return CreateItem({{"script.js", InvertingScript()}}); }
};

TEST_P(SharedTechnique, AnItemDrawingUnderAnotherTextsDigestNeverDrawsInItsFrames) {
  const std::string digestOfB = Algorithm::SHA1Digest(kInvertShader);
  const std::string call =
      std::string("Vantelisk.RenderScreenQuad('") + kRed + "', {}, {shader_hash: '" + digestOfB + "'});";
  struct Case {
    const char* name;
    std::string script;
    bool drawsInItsFrame;
  };
  const Case cases[] = {
      {"when made", "try { " + call + " } catch (e) {}\n({})", false},
      {"in its own frame", "({ RenderNonFace: function () { " + call + " } })", true},
      {"in a parameter call, in no frame",
       "({ GetParam: function () { try { " + call + " } catch (e) { return String(e.message); } return 'drawn'; } })",
       false},
  };
  for (const Case& c : cases) {
    for (const bool bFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bFirst ? ", B first" : ", A first"));
      int b = bFirst ? InvertingB() : 0;
      if (b) {
        ASSERT_TRUE(FrameGives({b}, Inverted(input_)));
      }
      const int a = CreateItem({{"script.js", c.script}});
      ASSERT_GT(a, 0);
      ItemText(a, "act");
      if (c.drawsInItsFrame) RenderRgba(input_, kW, kH, {a});
      if (!b) b = InvertingB();
      ASSERT_GT(b, 0);
      EXPECT_TRUE(FrameGives({b}, Inverted(input_))) << "while A lives";
      if (c.drawsInItsFrame) {
        const std::vector<uint8_t> frame = RenderRgba(input_, kW, kH, {a});
        EXPECT_EQ(frame[0], 255);  // A's own text, red
        EXPECT_EQ(frame[1], 0);
      }
      vkDestroyItem(a);
      EXPECT_TRUE(FrameGives({b}, Inverted(input_))) << "after A";
      vkDestroyAllItems();
    }
  }
}

// B sets its gain once, on its first frame; an item whose draw with B's very text and another gain
// is refused (a parameter call on it, drawing where it may not) leaves B's frames B's.
TEST_P(SharedTechnique, RefusedCodeSetsNothingOnATechniqueAnotherItemDrawsWith) {
  const std::string text = "vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb + vec3(u_gain), 1.0); }";
  const int b = CreateItem({{"script.js", "({ n: 0, opts: {}, RenderNonFace: function () {\n"
                                          "  var u = {tex_in: Vantelisk.m_texid_raw_input};\n"
                                          "  if (this.n++ === 0) u.u_gain = 0.0;\n"
                                          "  Vantelisk.RenderScreenQuad('" + text + "', u, this.opts); } })"}});
  ASSERT_GT(b, 0);
  ASSERT_TRUE(FrameGives({b}, Inverted(input_)));
  const int a = CreateItem({{"script.js", "({ GetParam: function () { try { Vantelisk.RenderScreenQuad('" + text +
                                              "', {u_gain: 1.0}, {}); } catch (e) { return String(e.message); }"
                                              " return 'drawn'; } })"}});
  ASSERT_GT(a, 0);
  EXPECT_EQ(ItemText(a, "act").rfind("Vantelisk.RenderScreenQuad: refused", 0), 0u) << ItemText(a, "act");
  EXPECT_TRUE(FrameGives({b}, Inverted(input_)));
}

KELO_ISOLATION_CONTEXTS(SharedTechnique);

}  // namespace
}  // namespace kelo::test
