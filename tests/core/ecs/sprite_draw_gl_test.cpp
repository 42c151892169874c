// Sprites on the GL context: sorting order, premultiplied alpha, culling, GL state and release.
#include <gtest/gtest.h>

#include "core/ecs/material.h"
#include "core/gl/gl_buffer.h"
#include "sprite_gl_fixture.h"

namespace kelo::test {
namespace {

using SpriteDraw = SpriteGLFixture<GLTest>;

TEST_F(SpriteDraw, LayersDecideTheOrderWithPremultipliedAlpha) { LayersDecideTheOrder(*this); }

TEST_F(SpriteDraw, HalfTransparentSpriteOverTheFrame) {
  // Red is 255 x 128/255 = 128, and the blue behind it keeps 255 x 127/255 = 127.
  AddSprite(1, kLeftHalf, kHalfRed);
  // Left half: premultiplied red over blue; right half untouched; alpha stays opaque.
  EXPECT_TRUE(ColorNear(Frame(), {128, 0, 127, 255}));
  // Reads x = 12 of 16 from the frame already drawn; the quad ends at the middle, x = 8.
  EXPECT_TRUE(ColorNear(ReadPixel(3 * kSize / 4, kSize / 2), kBlue));
}

TEST_F(SpriteDraw, OrderInLayerAndLateSprites) {
  AddSprite(1, kFull, kGreen, 5, 9);
  AddSprite(2, kFull, kHalfRed, 5, 2);
  // Equal layers: the lower order draws first, so the opaque green ends on top.
  EXPECT_TRUE(ColorNear(Frame(), kGreen));
  // Made after the last update: drawn last until the next update sorts it in.
  AddSprite(3, kFull, kHalfRed, 0, 0);
  // Frame() would call update() and sort the new sprite, so this step clears and draws by hand.
  ClearColor(0, 0, 1, 1);
  m.sprite->DrawAll(0);
  EXPECT_TRUE(ColorNear(ReadPixel(kSize / 4, kSize / 2), kHalfRedOverGreen));
  // After the sort, layer 0 comes before layer 5, and the opaque green covers both red sprites.
  EXPECT_TRUE(ColorNear(Frame(), kGreen));
  // One program for every sprite.
  EXPECT_EQ(techniquesMade, 1);
}

TEST_F(SpriteDraw, ClockwiseQuadsAreCulled) {
  // With x0 = 0 and x1 = -190 the corners run the other way round, which makes this a back face.
  // It would otherwise cover the left half, where Frame() reads.
  AddSprite(1, {0, -336, -190, 336}, kGreen);  // x1 < x0
  EXPECT_TRUE(ColorNear(Frame(), kBlue));
}

TEST_F(SpriteDraw, NothingDrawnWithoutTextureOrWhenSwitchedOff) {
  const Entity a = AddSprite(1, kFull, kGreen);
  // The fixture keys textures by entity id and index. Without this entry the lookup returns null
  // for sprite 1 from here on, so any green seen later comes from sprite 2.
  textures.erase({1, 0});
  EXPECT_TRUE(ColorNear(Frame(), kBlue));
  const Entity b = AddSprite(2, kFull, kGreen);
  // Sprite 2 has its texture, so only this flag can keep it off the frame.
  m.state->setActive(m.state->getInstance(b), ECS_STATE_SPRITE_RENDER, false);
  EXPECT_TRUE(ColorNear(Frame(), kBlue));
  m.state->setActive(m.state->getInstance(b), ECS_STATE_SPRITE_RENDER, true);
  EXPECT_TRUE(ColorNear(Frame(), kGreen));
  (void)a;
}

TEST_F(SpriteDraw, HostStateIsRestoredAfterThePass) {
  AddSprite(1, kFull, kHalfRed);
  GLuint host = 0;
  glGenBuffers(1, &host);
  // The host values are chosen to differ from what a sprite pass sets, and the front face, blend
  // factors and depth function also differ from GL's initial values. A setting that is not put
  // back, or is merely reset to its default, therefore shows up below.
  glBindBuffer(GL_ARRAY_BUFFER, host);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glFrontFace(GL_CW);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_DST_ALPHA);
  glDepthFunc(GL_GREATER);
  // The pixel is the same as with a fresh state, so the pass sets what it needs and does not
  // inherit the host's clockwise front face or blend factors.
  EXPECT_TRUE(ColorNear(Frame(), {128, 0, 127, 255}));
  GLint v = 0;
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  const std::pair<GLenum, GLint> expected[] = {
      {GL_FRONT_FACE, GL_CW},          {GL_ARRAY_BUFFER_BINDING, GLint(host)},
      {GL_BLEND_SRC_RGB, GL_SRC_ALPHA}, {GL_BLEND_DST_RGB, GL_ONE},
      {GL_BLEND_SRC_ALPHA, GL_ZERO},    {GL_BLEND_DST_ALPHA, GL_DST_ALPHA},
      {GL_DEPTH_FUNC, GL_GREATER},      {GL_DRAW_FRAMEBUFFER_BINDING, GLint(fb->fbo())},
  };
  for (const auto& [name, value] : expected) {
    glGetIntegerv(name, &v);
    // Printed in hex because GL names are usually listed that way.
    EXPECT_EQ(v, value) << std::hex << name;
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &host);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(SpriteDraw, SpritesSurviveAGLRelease) {
  // Both kinds of release run in one test, so the second round starts with sprites that have
  // already been through the first.
  for (const bool safe : {false, true}) {
    SCOPED_TRACE(safe ? "safe release" : "release");
    // Only the first round adds the sprites; creating the same entities again would disturb the
    // records whose survival is being tested.
    if (!m.sprite->hasComponent(Entity(1))) {
      AddSprite(1, kFull, kHalfRed, 3);
      AddSprite(2, kFull, kGreen, 1);
    }
    ASSERT_TRUE(ColorNear(Frame(), kHalfRedOverGreen));
    const int made = techniquesMade;
    // The query gives a negative number when no buffer has this name. The buffer must exist here,
    // or the check after the release would prove nothing.
    ASSERT_GE(GLBuffer::QueryManagedArrayBuffer(GLSpriteDrawTarget::kVertexBufferName), 0);
    if (safe) g_context.ReleaseGLResourcesSafe();
    else g_context.ReleaseGLResources();
    techniques.clear();  // the context empties its technique map on a release
    EXPECT_LT(GLBuffer::QueryManagedArrayBuffer(GLSpriteDrawTarget::kVertexBufferName), 0);
    // The materials still hold their techniques; the next frame takes new ones from the map.
    EXPECT_TRUE(ColorNear(Frame(), kHalfRedOverGreen));
    // One more, not two: both sprites' materials have the same technique key, so they share the
    // new entry.
    EXPECT_EQ(techniquesMade, made + 1);
    EXPECT_EQ(techniques.size(), 1u);
    EXPECT_EQ(g_context.m_gl_error, 0);
  }
}

}  // namespace
}  // namespace kelo::test

namespace kelo::test {
namespace {

// Needs only a context and loaded GL functions, because Material::setRasterState() changes GL
// state without any sprite or draw target.
class RasterStateGL : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
  }
};

TEST_F(RasterStateGL, BlendingModesSetTheirFactorsAndDepthWrite) {
  // Rows with blend false hold zeros for the factors, which are never compared.
  const struct {
    uint32_t mode;
    bool blend;
    GLint srcRgb, dstRgb, srcAlpha, dstAlpha;
    bool depthWrite;
  } cases[] = {
      {0, false, 0, 0, 0, 0, true},
      {1, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false},
      {2, true, GL_ONE, GL_ONE, GL_ONE, GL_ONE, false},
      {3, true, GL_ONE, GL_ZERO, GL_ZERO, GL_ONE, true},
      {4, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false},
      {5, true, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR, false},
      {6, true, GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_COLOR, false},
      {7, false, 0, 0, 0, 0, false},  // the default word: no blending, no depth write
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Culling and the front face are set wrong before each case, so the checks below cannot pass
    // on values left by the previous one.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    // The temporary material is gone after this statement, but the state it set stays in GL. The
    // cast also lets mode 7 through, which leaves the default word.
    Material("v", "f", static_cast<BlendingMode>(c.mode)).setRasterState();
    EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blend);
    GLint v = 0;
    if (c.blend) {
      const std::pair<GLenum, GLint> factors[] = {{GL_BLEND_SRC_RGB, c.srcRgb}, {GL_BLEND_DST_RGB, c.dstRgb},
                                                  {GL_BLEND_SRC_ALPHA, c.srcAlpha}, {GL_BLEND_DST_ALPHA, c.dstAlpha},
                                                  {GL_BLEND_EQUATION_RGB, GL_FUNC_ADD}};
      for (const auto& [name, value] : factors) {
        glGetIntegerv(name, &v);
        EXPECT_EQ(v, value) << std::hex << name;
      }
    }
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(bool(mask), c.depthWrite);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    // Less-or-equal lets a later sprite at the same depth pass the test and draw over an earlier
    // one.
    EXPECT_EQ(v, GL_LEQUAL);
    // Every word here culls back faces, counter-clockwise in front, colour written.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_CULL_FACE_MODE, &v);
    EXPECT_EQ(v, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &v);
    EXPECT_EQ(v, GL_CCW);
    GLboolean colour[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    EXPECT_TRUE(colour[0] && colour[1] && colour[2] && colour[3]);
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
