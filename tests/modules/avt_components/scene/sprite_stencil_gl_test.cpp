// The sprite layers' stencil roles on the 3.3 compatibility and core contexts, drawn into a
// depth-stencil target of the test's own: a mask layer writes 4 where the stencil held less and
// no colour, a clipped layer shows only where the stencil is 4, and the states around both go
// through the GL state cache.
#include "modules/avt_components/scene/sprite_component.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/gl/gl_script_technique.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::MakeGLReleasable;
using Controller::SceneParams;
using Controller::SpriteComponent;
using Controller::SpriteRenderer;

constexpr int kColumns = 4;
// One column for each side of the comparisons with 4: two values below it, 4 itself and one above.
const std::array<uint8_t, kColumns> kStencil{0, 3, 4, 16};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kRed{255, 0, 0, 255};

// A kColumns x 1 colour target with a depth-stencil renderbuffer, column i's stencil kStencil[i].
class StencilTarget {
 public:
  // Leaves the framebuffer bound with blue in the colour buffer, so a test can draw straight away.
  // The renderbuffer is attached to whatever framebuffer is bound, which is why colour_.Bind() has
  // to come before the attachment and the status check.
  StencilTarget() : colour_(kColumns, 1) {
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kColumns, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    colour_.Bind();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ClearColor(0.f, 0.f, 1.f, 1.f);
    // glClear obeys the scissor box, so each turn of the loop sets the stencil of a single column.
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < kColumns; ++i) {
      glScissor(i, 0, 1, 1);
      glClearStencil(kStencil[i]);
      glClear(GL_STENCIL_BUFFER_BIT);
    }
    // With the scissor test still on, later draws would reach the last column only.
    glDisable(GL_SCISSOR_TEST);
    glClearStencil(0);
  }
  // Puts the default framebuffer back before the renderbuffer goes. colour_ is destroyed after
  // this body has run.
  ~StencilTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depthStencil_);
  }
  bool complete() const { return complete_; }
  // Reads from the framebuffer that is bound at the time, so the target must still be bound. A
  // pack alignment of 1 keeps the row free of padding whatever kColumns is.
  std::array<uint8_t, kColumns> Stencil() const {
    std::array<uint8_t, kColumns> out{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kColumns, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out.data());
    return out;
  }

 private:
  TestFramebuffer colour_;
  GLuint depthStencil_ = 0;
  bool complete_ = false;
};

// What GL was set to while the layer drew.
struct DrawState {
  std::array<GLboolean, 4> colourMask{};
  GLboolean depthTest = 0, stencilTest = 0, blend = 0;
  GLint func = 0, backFunc = 0, ref = 0, writeMask = 0, pass = 0, fail = 0, depthFail = 0;
};

// Asks GL itself and not the state cache, so a state that was cached but never pushed shows up as
// a difference.
DrawState ReadDrawState() {
  DrawState s;
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask.data());
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
  s.blend = glIsEnabled(GL_BLEND);
  s.func = Int(GL_STENCIL_FUNC);
  s.backFunc = Int(GL_STENCIL_BACK_FUNC);
  s.ref = Int(GL_STENCIL_REF);
  s.writeMask = Int(GL_STENCIL_WRITEMASK);
  s.pass = Int(GL_STENCIL_PASS_DEPTH_PASS);
  s.fail = Int(GL_STENCIL_FAIL);
  s.depthFail = Int(GL_STENCIL_PASS_DEPTH_FAIL);
  return s;
}

// A layer that covers the whole target in red and notes the GL state it was drawn with.
class RedLayer : public SpriteComponent {
 public:
  int GetType() override { return kSprite9; }
  // Uses neither the scene parameters nor the renderer, which is why the tests can pass null for
  // both.
  void Render(SceneParams*, SpriteRenderer*, double timeStep) override {
    ++renders;
    lastTimeStep = timeStep;
    // Taken before the technique is built or drawn, so nothing the technique does to GL can change
    // the record.
    state = ReadDrawState();
    if (!technique) {
      technique = std::make_unique<GLTechnique>();
      technique->SetFragmentShader("\nvoid main(){\ngl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n");
    }
    technique->DrawScreenQuad(true);
  }
  int renders = 0;
  double lastTimeStep = 0;
  DrawState state;
  std::unique_ptr<GLTechnique> technique;
};

// Counts the state cache's pushes to GL: each depth-stencil push switches the stencil test on or
// off, each blend push sets the colour mask.
class PushCounter {
 public:
  // Swaps glad's function pointers for the counting versions, which pass each call on. The saved
  // pointers are static because a GL entry point carries no user data. Only one counter may live
  // at a time: a second would save the first one's hooks as the real functions, and Enable would
  // then call itself without end.
  PushCounter() {
    Reset();
    enable_ = glad_glEnable;
    disable_ = glad_glDisable;
    colourMask_ = glad_glColorMask;
    glad_glEnable = &Enable;
    glad_glDisable = &Disable;
    glad_glColorMask = &ColourMask;
  }
  ~PushCounter() {
    glad_glEnable = enable_;
    glad_glDisable = disable_;
    glad_glColorMask = colourMask_;
  }
  static void Reset() { stencil = blend = 0; }
  static inline int stencil = 0;
  static inline int blend = 0;

 private:
  static void Enable(GLenum cap) {
    // The comparison adds 1 for the stencil test and 0 for any other capability.
    stencil += cap == GL_STENCIL_TEST;
    enable_(cap);
  }
  static void Disable(GLenum cap) {
    stencil += cap == GL_STENCIL_TEST;
    disable_(cap);
  }
  static void ColourMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    ++blend;
    colourMask_(r, g, b, a);
  }
  static inline PFNGLENABLEPROC enable_ = nullptr;
  static inline PFNGLDISABLEPROC disable_ = nullptr;
  static inline PFNGLCOLORMASKPROC colourMask_ = nullptr;
};

template <class Base>
class SpriteStencil : public SceneGLFixture<Base> {
 protected:
  // The base's SetUp runs first because StencilTarget makes GL calls in its constructor.
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    target = std::make_unique<StencilTarget>();
    ASSERT_TRUE(target->complete());
    layer = MakeGLReleasable<RedLayer>();
  }
  // The order matters: the layer's technique and the target hold GL objects, so they go before the
  // base tears its part down.
  void TearDown() override {
    layer.reset();
    target.reset();
    // The technique's screen quad belongs to this context.
    GLTechniqueBase::ClearGLResource();
    // The backend is a singleton that outlives the fixture. Without this reset, a state left by
    // one test would be in the cache when the next one starts.
    GLBackend& backend = GLBackend::getInstance();
    backend.depthStencilState = {};
    backend.blendState = {};
    backend.InitState();
    SceneGLFixture<Base>::TearDown();
  }
  std::array<Rgba, kColumns> Colours() const {
    std::array<Rgba, kColumns> out{};
    for (int i = 0; i < kColumns; ++i) out[i] = ReadPixel(i, 0);
    return out;
  }

  std::unique_ptr<StencilTarget> target;
  std::shared_ptr<RedLayer> layer;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(SpriteStencil, Contexts);

TYPED_TEST(SpriteStencil, MaskMarksWhatIsBelowFourAndClippedLayersShowOnlyThere) {
  // The test passes where 4 is greater than the stored value. Columns with 0 and 3 become 4, the
  // column with 4 fails and stays 4, and 16 stays 16. The colour mask is off, so all four columns
  // keep the blue of the clear.
  this->layer->RenderThisMask(nullptr, nullptr, 0.25);
  EXPECT_EQ(this->layer->renders, 1);
  EXPECT_EQ(this->layer->lastTimeStep, 0.25);
  EXPECT_EQ(this->target->Stencil(), (std::array<uint8_t, kColumns>{4, 4, 4, 16}));
  EXPECT_EQ(this->Colours(), (std::array<Rgba, kColumns>{kBlue, kBlue, kBlue, kBlue}));

  // Relies on the stencil the mask has just written: the first three columns hold 4 and turn red,
  // while 16 is not equal to 4 and stays blue.
  SpriteComponent::ApplyStencil();
  this->layer->Render(nullptr, nullptr, 0.0);
  EXPECT_EQ(this->Colours(), (std::array<Rgba, kColumns>{kRed, kRed, kRed, kBlue}));
  // The clipped draw leaves the stencil as the mask made it.
  EXPECT_EQ(this->target->Stencil(), (std::array<uint8_t, kColumns>{4, 4, 4, 16}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TYPED_TEST(SpriteStencil, MaskRestoresDepthStencilAndLeavesBlendingOnWithColourWritten) {
  GLBackend& backend = GLBackend::getInstance();
  // Gives the depth-stencil state a known value in both the cache and GL, so the restore can be
  // checked in both places.
  backend.depthStencilState.depthFunc = kLess;
  backend.SetDepthStencilStateSlow();
  const DepthStencilState before = backend.depthStencilState;

  this->layer->RenderThisMask(nullptr, nullptr, 0.0);
  // A reference into the layer and not a copy, so another Render would overwrite it.
  const DrawState& during = this->layer->state;
  EXPECT_EQ(during.colourMask, (std::array<GLboolean, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(during.depthTest);
  EXPECT_TRUE(during.stencilTest);
  EXPECT_TRUE(during.blend);
  EXPECT_EQ(during.func, GL_GREATER);
  EXPECT_EQ(during.backFunc, GL_GREATER);
  EXPECT_EQ(during.ref, 4);
  EXPECT_EQ(during.writeMask, 0xFF);
  EXPECT_EQ(during.fail, GL_KEEP);
  EXPECT_EQ(during.depthFail, GL_KEEP);
  EXPECT_EQ(during.pass, GL_REPLACE);

  EXPECT_EQ(backend.depthStencilState, before);
  // Blending is not restored to what it was. The mask leaves a default blend state with blending
  // switched on for the first target.
  BlendState written;
  written.targets[0].blendEnable = 1;
  EXPECT_EQ(backend.blendState, written);
  const DrawState after = ReadDrawState();
  EXPECT_TRUE(after.depthTest);
  EXPECT_EQ(Int(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_FALSE(after.stencilTest);
  EXPECT_TRUE(after.blend);
  EXPECT_EQ(after.colourMask, (std::array<GLboolean, 4>{1, 1, 1, 1}));

  SpriteComponent::ApplyStencil();
  const DrawState clipped = ReadDrawState();
  EXPECT_FALSE(clipped.depthTest);
  EXPECT_EQ(clipped.func, GL_EQUAL);
  EXPECT_EQ(clipped.ref, 4);
  // A zero write mask and GL_KEEP both protect the mask's marks, so several clipped layers can be
  // drawn after one mask.
  EXPECT_EQ(clipped.writeMask, 0);
  EXPECT_EQ(clipped.pass, GL_KEEP);
  EXPECT_EQ(backend.blendState, written);  // not touched
}

TYPED_TEST(SpriteStencil, CachedStatesAreNotPushedAgain) {
  PushCounter pushes;
  SpriteComponent::ApplyStencil();
  SpriteComponent::ApplyStencil();
  // The second call asks for the state the cache already holds, so it must not reach GL.
  EXPECT_EQ(PushCounter::stencil, 1);
  EXPECT_EQ(PushCounter::blend, 0);

  PushCounter::Reset();
  this->layer->RenderThisMask(nullptr, nullptr, 0.0);
  // Room for one depth-stencil and one blend push before the mask is drawn, and one of each after
  // it.
  EXPECT_LE(PushCounter::stencil + PushCounter::blend, 4);
}

}  // namespace
}  // namespace kelo::test
