// Composition textures from real scripts on the 3.3 compatibility and core contexts: passes
// drawn into named off-screen targets and read back, one technique per shader pair, release.
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/global/blendshape/avatar_script_helpers.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/vantelisk/composition_texture_script.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"
#include "tests/modules/global/blendshape/blendshape_script_fixture.h"

namespace kelo::test {
namespace {

// A pass that fills the target with u_color, one that copies tex_src, one that draws nothing.
constexpr const char kShaders[] =
    "var VS = 'void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }';"
    "var FILL = 'void main(){ gl_FragColor = u_color; }';"
    "var COPY = 'void main(){ gl_FragColor = texture2D(tex_src, vec2(0.5)) * 0.5; }';"
    "var NONE = 'void main(){ discard; }';";

// Typed fixture that gives each test its own script host, on a compatibility context (GLTest) and
// then on a core one (GLCoreTest). The host is per test but g_context is shared by the whole
// program, so the technique list is emptied on the way in and on the way out. Tests reach members
// through this->, because the base class depends on the template parameter.
template <class Base>
class Composition : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();  // the profile is probed again for this test's context
    LoadGL();
    // The tests compare the size of this list with 1 and 2, so an entry left by an earlier test
    // would break those counts.
    g_context.m_techniques.clear();
    script = std::make_unique<BlendshapeScript>();
    BindingAVTFuncsTOJS(script->heap);
    // Defines VS, FILL, COPY and NONE as globals of this heap; later Eval calls name them because
    // they all run on the same heap.
    script->Eval(kShaders);
  }
  void TearDown() override {
    // The script heap goes first, so that the references its handles hold are dropped before the
    // pending GL objects are deleted. Base::TearDown comes last, since the releases above it still
    // need the context.
    script.reset();
    g_context.m_techniques.clear();
    g_context.ReleaseGLResources();  // the shared quad and framebuffers go with this context
    g_context.DeletePendingGLObjects();
    // The core-profile vertex array of the GL layer belongs to this test's context.
    GLTechniqueBase::ClearGLResource();
    Base::TearDown();
  }

  // Reads one pixel of the framebuffer named by the script object's FBO field. The earlier binding
  // is put back, so a test can still check afterwards which framebuffer the passes themselves left
  // bound.
  Rgba Pixel(const std::string& target, int x, int y) {
    const auto fbo = GLuint(script->Number(target + ".FBO;"));
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    Rgba p = ReadPixel(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return p;
  }

  // Fetches the native handle behind the object's texture field. The object is pushed so that it
  // sits at index -1 for the lookup, and popped again to leave the Duktape stack balanced.
  std::shared_ptr<GLTexture> Texture(const std::string& target) {
    DukValue t = script->Eval(target + ";");
    t.push();
    auto tex = script_args::PropShared<GLTexture>(script->heap.get(), -1, "texture");
    duk_pop(script->heap.get());
    return tex;
  }

  std::unique_ptr<BlendshapeScript> script;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(Composition, Contexts);

TYPED_TEST(Composition, PassesComposeIntoNamedTargetsAndReadBack) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  this->script->Eval(
      "var a = {}, b = {};"
      "Vantelisk.InitCompositionTexture('a', 8, 8, a);"
      "Vantelisk.InitCompositionTexture('b', 8, 8, b);"
      "Vantelisk.RenderCompositionTexture(VS, FILL, {u_color: [0, 1, 0, 1]}, 8, 8, a);"
      "Vantelisk.RenderCompositionTexture(VS, COPY, {tex_src: a.texture}, 8, 8, b);");
  // FILL writes opaque green into a; COPY samples the middle of a and halves all four channels, so
  // b holds 1.0 * 0.5 * 255 = 127.5, stored as about 128, in green and in alpha.
  EXPECT_TRUE(ColorNear(this->Pixel("a", 3, 3), {0, 255, 0, 255}));
  EXPECT_TRUE(ColorNear(this->Pixel("b", 7, 7), {0, 128, 0, 128}));
  // The caller's framebuffer and viewport come back; the states are left off.
  GLint bound = 0, viewport[4] = {};
  // The passes drew at 8 x 8 into other framebuffers, so finding fb and a width of 4 here shows
  // that both were restored.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(GLuint(bound), fb.fbo());
  EXPECT_EQ(viewport[2], 4);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  auto a = this->Texture("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Composition_a");
  EXPECT_EQ(a->lazy, 1);
  // The 2D texture left bound is that of b, the target of the last pass, and not a's, which that
  // pass sampled.
  GLint boundTex = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTex);
  EXPECT_EQ(GLuint(boundTex), this->Texture("b")->getTex());
  EXPECT_EQ(glGetError(), 0u);
}

TYPED_TEST(Composition, OneTechniquePerShaderPairFoundByItsTextsNeverByTheHashGiven) {
  LogCapture log;
  this->script->Eval(
      "var a = {}, b = {};"
      "Vantelisk.InitCompositionTexture('a', 4, 4, a);"
      "Vantelisk.InitCompositionTexture('b', 4, 4, b);"
      "Vantelisk.RenderCompositionTexture(VS, FILL, {u_color: [1, 0, 0, 1]}, 4, 4, a);"
      "Vantelisk.RenderCompositionTexture(VS, FILL, {u_color: [0, 0, 1, 1]}, 4, 4, b);");
  // Counts the matches in the log; ++at moves one character past the start of a match so that the
  // next find goes on to a later one. Two passes with the same pair but different colours must log
  // a single creation.
  size_t creates = 0;
  for (size_t at = 0; (at = log.text().find("create composition technique", at)) != std::string::npos; ++at) ++creates;
  EXPECT_EQ(creates, 1u);
  EXPECT_EQ(g_context.m_techniques.size(), 1u);
  EXPECT_EQ(this->script->Eval("a.shader_hash;").as_string().size(), 40u);
  EXPECT_EQ(this->script->Eval("a.shader_hash == b.shader_hash;").as_bool(), true);
  // The hash a holds is only a hint: the discarding pair passed now draws itself (the target is
  // cleared to white and stays white), and the filling pair's technique is found again by its texts.
  this->script->Eval("Vantelisk.RenderCompositionTexture(VS, NONE, {u_color: [1, 0, 0, 1]}, 4, 4, a);");
  EXPECT_TRUE(ColorNear(this->Pixel("a", 1, 1), {255, 255, 255, 255}));
  EXPECT_EQ(g_context.m_techniques.size(), 2u);
  // No technique has the hash 'x', yet the pass draws green and the list stays at two entries: the
  // technique made earlier for VS and FILL was reused.
  this->script->Eval("var c = {shader_hash: 'x'}; Vantelisk.InitCompositionTexture('c', 4, 4, c);"
                     "Vantelisk.RenderCompositionTexture(VS, FILL, {u_color: [0, 1, 0, 1]}, 4, 4, c);");
  EXPECT_TRUE(ColorNear(this->Pixel("c", 1, 1), {0, 255, 0, 255}));
  EXPECT_EQ(g_context.m_techniques.size(), 2u);
}

TYPED_TEST(Composition, ReleaseDeletesOnlyItsOwnFramebufferOnce) {
  GLuint foreign = 0;
  glGenFramebuffers(1, &foreign);
  // glGenFramebuffers only reserves a name. The object comes into being at its first bind, and
  // without that glIsFramebuffer would be false at the end whatever the release did.
  glBindFramebuffer(GL_FRAMEBUFFER, foreign);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The name is copied into its own variable because the release sets a.FBO to 0.
  this->script->Eval("var a = {}; Vantelisk.InitCompositionTexture('a', 4, 4, a); var fbo = a.FBO;");
  const auto fbo = GLuint(this->script->Number("fbo;"));
  ASSERT_TRUE(glIsFramebuffer(fbo));
  EXPECT_EQ(this->script->Number("Vantelisk.ReleaseCompositionTexture('a', 4, 4, a);"), 1);
  EXPECT_FALSE(glIsFramebuffer(fbo));
  EXPECT_EQ(this->script->Number("a.FBO + a.texture;"), 0);
  // With both fields already 0, a second release has nothing to delete and still answers 1.
  EXPECT_EQ(this->script->Number("Vantelisk.ReleaseCompositionTexture('a', 4, 4, a);"), 1);
  // A hand-made object carries a framebuffer that InitCompositionTexture did not create; the
  // release must leave it alive, and the test deletes it itself.
  this->script->Eval(std::string("Vantelisk.ReleaseCompositionTexture('x', 0, 0, {FBO: ") +
                     std::to_string(foreign) + "});");
  EXPECT_TRUE(glIsFramebuffer(foreign));
  glDeleteFramebuffers(1, &foreign);
}

TYPED_TEST(Composition, NativeCreatorKeepsTheBindingAndRefusesBadSizes) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  std::shared_ptr<GLTexture> texture;
  uint32_t fbo = 0;
  InitCompositionTextureReal("main", 16, 8, texture, fbo);
  ASSERT_TRUE(texture);
  EXPECT_NE(fbo, 0u);
  EXPECT_EQ(texture->getWidth(), 16);
  EXPECT_NE(texture->getTex(), 0u);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), fb.fbo());
  EXPECT_TRUE(DeleteCompositionFramebuffer(fbo));
  // Zero, negative and huge sizes are refused. On the first round texture still holds the good one
  // from above, so the checks also show that a refusal clears both outputs instead of leaving old
  // values in them.
  for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {1 << 30, 1 << 30}}) {
    InitCompositionTextureReal("bad", w, h, texture, fbo);
    EXPECT_FALSE(texture) << w << "x" << h;
    EXPECT_EQ(fbo, 0u);
  }
  EXPECT_EQ(glGetError(), 0u);
}

}  // namespace
}  // namespace kelo::test
