// A pass that ends before its draw leaves nothing set on its technique for the next user: the
// uniforms it set go back to what the last draw gave them, and a uniform it declared before the
// first build is not declared for the build.
#include "core/gl/gl_technique.h"

#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

class TechniqueDiscard : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
  }
  // The red the technique draws next with only what the next user sets (nothing).
  static uint8_t RedOfNextDraw(GLTechniqueBase& t) {
    EXPECT_TRUE(t.DrawScreenQuad(true));
    return ReadPixel(0, 0)[0];
  }
};

constexpr char kGain[] = "void main(){ gl_FragColor = vec4(u_gain, 0.0, 0.0, 1.0); }";

TEST_F(TechniqueDiscard, UniformsSetForADrawThatNeverCameGoBack) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  GLTechniqueBase t;
  t.SetFragmentShader(kGain);
  t.SetFloat("u_gain", 0.25f);
  ASSERT_TRUE(t.DrawScreenQuad(true));
  ASSERT_TRUE(ColorNear(ReadPixel(0, 0), {64, 0, 0, 255}, 2));
  for (int discards : {1, 2}) {
    SCOPED_TRACE(discards);
    for (int i = 0; i < discards; ++i) {
      t.SetFloat("u_gain", 1.0f);
      t.SetFloat("u_gain", 0.75f);
      t.DiscardPendingDraw();
    }
    EXPECT_NEAR(RedOfNextDraw(t), 64, 2);
  }
  // What a draw consumed stays, and is what the next discard goes back to.
  t.SetFloat("u_gain", 0.5f);
  ASSERT_TRUE(t.DrawScreenQuad(true));
  t.SetFloat("u_gain", 1.0f);
  t.DiscardPendingDraw();
  EXPECT_NEAR(RedOfNextDraw(t), 128, 2);
}

TEST_F(TechniqueDiscard, AUniformDeclaredBeforeTheFirstBuildIsNotDeclaredByADiscard) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  GLTechniqueBase t;
  t.SetFragmentShader("void main(){ gl_FragColor = vec4(u_gain, 0.0, 0.0, 1.0); }");
  t.SetFloat("u_gain", 1.0f);
  t.SetFloat("u_only_discarded", 1.0f);
  t.DiscardPendingDraw();
  EXPECT_EQ(t.uniforms.count("u_only_discarded"), 0u);
  EXPECT_EQ(t.uniforms.count("u_gain"), 0u);
  // The next user declares what its draw needs.
  t.SetFloat("u_gain", 0.5f);
  EXPECT_NEAR(RedOfNextDraw(t), 128, 2);
  EXPECT_EQ(t.uniforms.count("u_only_discarded"), 0u);
}

}  // namespace
}  // namespace kelo::test
