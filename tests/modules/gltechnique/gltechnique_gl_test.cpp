/*
 * Drives a GLTechnique from Duktape scripts and checks what reaches the native object and the
 * framebuffer. The fixture shares one technique between the test and the script global "tec", so a
 * test can run a script and then read the uniforms or pending declarations directly. Drawing tests
 * bind a small target, set shaders and uniforms, draw, and read pixels back. The other tests feed
 * in values, offsets or objects that must be ignored or refused with a particular error text.
 * Script objects hold shares of GL objects, so the heap has to end before the GL context does.
 */
#include "modules/gltechnique/gltechnique_module.h"

#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "script/dukglue/dukglue.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// Neither gain nor tint is declared here. The declarations come from the uniforms set on the
// technique, whose types follow from the values given, so this text only compiles after
// SetUniformJS has supplied both.
const char kFill[] = "void main(){ gl_FragColor = vec4(gain, tint.g, tint.b, 1.0); }";

class ScriptTechnique : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    // The context is global and outlives a test, so an error left by an earlier one would fail the
    // checks for 0 below.
    g_context.m_gl_error = 0;
    ASSERT_EQ(GLTechnique_module_init(&heap), 1);
    tec = std::make_shared<GLTechnique>();
    // The push hands over a shared_ptr, so script and fixture own the same object and either may
    // let go first.
    dukglue::types::DukType<std::shared_ptr<GLTechnique>>::push(ctx, tec);
    duk_put_global_string(ctx, "tec");
  }
  void TearDown() override {
    // The order matters: finishing the heap drops the script's shares of textures and targets,
    // then the fixture drops its own, and the base class ends the GL context last.
    heap.finish();
    tec.reset();
    g_context.ReleaseGLResourcesSafe();  // the shared quad buffer goes with this test's context
    GLTest::TearDown();
  }

  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(ctx, text.c_str()); }
  // The error a script raises, empty when it runs through.
  std::string Error(const std::string& text) {
    // Only script errors are turned into text. An empty result therefore means the script ran to
    // its end, and a search for an expected message in it fails.
    try {
      Eval(text);
    } catch (const DukException& e) {
      return e.what();
    }
    return std::string();
  }
  // A buffer of the given floats, as a script would have made through another module.
  static GLuint Buffer(GLenum target, const void* data, size_t bytes) {
    GLuint b = 0;
    glGenBuffers(1, &b);
    glBindBuffer(target, b);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    // Leaves the target unbound, so a later draw cannot succeed merely because this helper's
    // buffer was still bound.
    glBindBuffer(target, 0);
    return b;
  }
  std::string DeclOf(const std::string& name) const {
    // Returns the first declaration under that name. The fallback text matches no GLSL
    // declaration, so a missing uniform shows up clearly in a failed comparison.
    for (size_t i = 0; i < tec->PendingDeclCount(); ++i)
      if (tec->PendingDecl(i).name == name) return tec->PendingDecl(i).decl;
    return "(none)";
  }

  // Must stay above ctx, because members are initialised in declaration order and ctx is taken
  // from this heap.
  DukValue::jscontext heap;
  duk_context* ctx = heap.get();
  std::shared_ptr<GLTechnique> tec;
};

TEST_F(ScriptTechnique, AScriptSetsUniformsFromAMapAndDraws) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  ClearColor(0, 0, 0, 0);
  // The value picks the type: a number gives a float, three numbers a vec3, and true is stored as
  // 1.0.
  Eval("tec.SetFragmentShader('" + std::string(kFill) + "');"
       "tec.SetUniformJS({gain: 0.5, tint: [0.0, 1.0, 0.25], flag: true, one: [0.5]});");
  EXPECT_EQ(tec->uniforms.at("gain").type, UNIFORM_FLOAT);
  EXPECT_EQ(tec->uniforms.at("tint").type, UNIFORM_VEC3);
  EXPECT_EQ(tec->uniforms.at("flag").data[0], 1.0f);
  EXPECT_EQ(tec->uniforms.count("one"), 0u);  // one value without a prefix sets nothing
  EXPECT_EQ(Eval("tec.DrawScreenQuad()").as_double(), 1.0);
  // gain 0.5 gives 128 in red, tint.g 1.0 gives 255, tint.b 0.25 gives 64, and alpha is fixed at
  // 1.0.
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {128, 255, 64, 255}));
  EXPECT_TRUE(Eval("typeof tec.switchVBO === 'function' && tec.SwitchVBO === undefined").as_bool());
}

TEST_F(ScriptTechnique, TexturePrefixesAndArrays) {
  Eval("var bones = new Float32Array(32); bones[31] = 7;"
       "tec.SetUniformJS({tex_cam_oes: 7, tex_oesY: 7, tex_cube_sky: 3.9, tex_mask: undefined, arrvec4_bones: bones,"
       " arrfloat3_p: [1, 2, 3, 4, 5, 6], m: [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]});"
       "bones[31] = 9;");
  // The sampler kind depends on what directly follows "tex_". In tex_cam_oes the "oes" comes later
  // in the name, so it stays a plain sampler2D, while tex_oesY becomes external. An undefined
  // value still gets its declaration.
  EXPECT_EQ(DeclOf("tex_cam_oes"), "uniform sampler2D tex_cam_oes;\n");
  EXPECT_EQ(DeclOf("tex_oesY"), "uniform samplerExternalOES tex_oesY;\n");
  EXPECT_EQ(DeclOf("tex_cube_sky"), "uniform samplerCube tex_cube_sky;\n");
  EXPECT_EQ(DeclOf("tex_mask"), "uniform sampler2D tex_mask;\n");
  const TUniformItem& bones = tec->uniforms.at("arrvec4_bones");
  EXPECT_EQ(bones.type, UNIFORM_VEC4_ARRAY);
  ASSERT_EQ(bones.count, 32);
  EXPECT_EQ(bones.data[31], 7.0f);  // copied at the call
  EXPECT_EQ(tec->uniforms.at("arrfloat3_p").type, UNIFORM_VEC3_ARRAY);
  EXPECT_EQ(tec->uniforms.at("m").type, UNIFORM_MAT4);

  // An element that is not a number stops the map with the reader's error.
  EXPECT_NE(Error("tec.SetUniformJS({a_bad: [1, 'x'], z_after: 2})").find("expected float"), std::string::npos);
  EXPECT_EQ(tec->uniforms.count("z_after"), 0u);
  const size_t before = tec->uniforms.size();
  // An empty map, a number and a string are accepted without an error, since Eval would throw, and
  // they add no uniform.
  Eval("tec.SetUniformJS({}); tec.SetUniformJS(5); tec.SetUniformJS('text');");
  EXPECT_EQ(tec->uniforms.size(), before);
}

// Script texture objects and render targets as the module registers them.
TEST_F(ScriptTechnique, ANewTextureIsEmptyAndReadOnly) {
  EXPECT_EQ(Eval("var t = new GLTexture(); [t.w, t.h, t.m_tex].join(',')").as_string(), "0,0,0");
  EXPECT_NE(Error("GLTexture()").find("Constructor must be called with new T()."), std::string::npos);
  EXPECT_NE(Error("'use strict'; t.w = 5;").find("Property does not have getter or setter."), std::string::npos);
  EXPECT_EQ(Eval("t.w").as_double(), 0.0);
}

TEST_F(ScriptTechnique, AScriptDrawsATextureIntoARenderTarget) {
  std::shared_ptr<GLRenderTarget> rt = g_context.CheckAndCreateRTT("script_rt", 4, 4, 0, 0, false, GL_RGBA8);
  ASSERT_TRUE(rt);
  dukglue::types::DukType<std::shared_ptr<GLRenderTarget>>::push(ctx, rt);
  duk_put_global_string(ctx, "rt");
  // A 1x1 texture of the library's own kind, as another module hands it to scripts.
  std::shared_ptr<uint8_t> pixels(new uint8_t[4]{200, 100, 50, 255}, std::default_delete<uint8_t[]>());
  auto picture = std::make_shared<GLTexture>("pic", pixels, 1, 1, 0, 0, 0, 4);
  dukglue::types::DukType<std::shared_ptr<GLTexture>>::push(ctx, picture);
  duk_put_global_string(ctx, "pic");

  EXPECT_EQ(Eval("rt.fbo").as_double(), static_cast<double>(rt->getFBO()));
  EXPECT_EQ(Eval("rt.tex").as_double(), static_cast<double>(rt->getTex()));
  EXPECT_EQ(Eval("[pic.w, pic.h].join(',')").as_string(), "1,1");
  glViewport(0, 0, 4, 4);  // the frame's viewport
  EXPECT_EQ(Eval("rt.bind();"
                 "tec.SetFragmentShader('void main(){ gl_FragColor = texture2D(tex_src, vec2(0.5)) * gain; }');"
                 "tec.SetUniformJS({tex_src: pic, gain: 0.5});"
                 "tec.DrawScreenQuad()")
                .as_double(),
            1.0);
  EXPECT_EQ(GLRenderTarget::CurRtt, rt.get());
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  ASSERT_EQ(bound, static_cast<GLint>(rt->fbo));
  // The shader scales the whole vec4 by 0.5, alpha included: 200, 100, 50, 255 become 100, 50, 25
  // and 127.5, which rounds to 128. Opposite corners are read to show that the quad covers the
  // target.
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {100, 50, 25, 128}));
  EXPECT_TRUE(ColorNear(ReadPixel(3, 3), {100, 50, 25, 128}));
  EXPECT_NE(picture->getTex(), 0u);  // created at the draw
  EXPECT_EQ(Eval("pic.m_tex").as_double(), static_cast<double>(picture->getTex()));

  // A texture without a source binds texture 0.
  EXPECT_EQ(Eval("tec.SetUniformJS({tex_src: new GLTexture(), gain: 1.0}); tec.DrawScreenQuad()").as_double(), 1.0);
  GLint texture = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(texture, 0);
  EXPECT_EQ(g_context.m_gl_error, 0);
  rt.reset();  // the script's share goes with the heap
  g_context.m_rtts.erase("script_rt");
  g_context.m_rtts.erase("script_rt");
}

// A plain object that carries another class's native pointer is not taken for a texture.
TEST_F(ScriptTechnique, OnlyTextureObjectsGiveTextureNames) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  Eval("tec.SetFragmentShader('void main(){ gl_FragColor = texture2D(tex_src, vec2(0.5)); }');"
       "tec.SetUniformJS({tex_src: tec});");
  EXPECT_EQ(Eval("tec.DrawScreenQuad()").as_double(), 1.0);
  // Starts at -1 so that a query which wrote nothing could not pass for texture 0.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(ScriptTechnique, NativeMaps) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  GLuint tex = SolidTexture(10, 20, 30, 255);
  std::map<std::string, uniform_native> map;
  // Native maps carry texture names as floats. The fraction is cut off, not rounded: a name of 1
  // arrives as 1.9 and must still bind texture 1, which the pixel check below confirms.
  map["tex_lut"].value = static_cast<float>(tex) + 0.9f;
  // Five values fit no uniform type and the name has no array prefix, so nothing is set. The eight
  // values under "arrvec4_" make two vec4 elements.
  map["five"].values = {1, 2, 3, 4, 5};
  map["arrvec4_v"].values = {1, 2, 3, 4, 5, 6, 7, 8};
  map["s"].value = 0.25f;
  tec->SetUniformMap_Native(map);
  EXPECT_EQ(tec->uniforms.count("five"), 0u);
  EXPECT_EQ(tec->uniforms.at("arrvec4_v").type, UNIFORM_VEC4_ARRAY);
  EXPECT_EQ(tec->uniforms.at("s").data[0], 0.25f);
  // Multiplying s by 0.0 keeps the uniform in use without changing the sampled colour.
  tec->SetFragmentShader("void main(){ gl_FragColor = texture2D(tex_lut, vec2(0.5)) + vec4(s * 0.0); }");
  ASSERT_TRUE(tec->DrawScreenQuad(true));
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {10, 20, 30, 255}));
  glDeleteTextures(1, &tex);
}

// Offsets from scripts are offsets into bound buffers that hold what the draw reads.
TEST_F(ScriptTechnique, ScriptOffsetsStayInsideBoundBuffers) {
  TestFramebuffer fb(2, 2);
  fb.Bind();
  const float quad[] = {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f};
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  // Index 200 makes the draw need 201 vertices of 8 bytes, or 1608 bytes, from a buffer of 32.
  const uint16_t wild[] = {0, 1, 200};
  GLuint vbo = Buffer(GL_ARRAY_BUFFER, quad, sizeof quad);
  GLuint ebo = Buffer(GL_ELEMENT_ARRAY_BUFFER, indices, sizeof indices);
  GLuint wildEbo = Buffer(GL_ELEMENT_ARRAY_BUFFER, wild, sizeof wild);
  const std::string v = std::to_string(vbo), e = std::to_string(ebo), w = std::to_string(wildEbo);
  Eval("tec.SetVertexShader('void main(){ gl_Position = vec4(P, 0.0, 1.0); }');"
       "tec.SetFragmentShader('void main(){ gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }');");
  // Left open after the stride so that a case can add its own offset and closing bracket. 0x1406
  // is GL_FLOAT, and 0x1403 in the index cases is GL_UNSIGNED_SHORT.
  const std::string pointer = "tec.SetVertexPointer('P', 2, 0x1406, 0, 0, ";

  struct Case {
    const char* what;
    std::string script;
    const char* error;
  };
  // The sizes in the messages count the offset too. Four vertices of 8 bytes from offset 8 need 40
  // bytes of 32, and six 2-byte indices from offset 4 need 16 bytes of 12.
  const Case cases[] = {
      {"negative vertex offset", pointer + "-8);", "negative offset"},
      {"negative stride", "tec.SetVertexPointer('P', 2, 0x1406, 0, -4, 0);", "negative stride"},
      {"client address", pointer + "0); tec.Draw(0, 6, 4);", "needs a bound vertex buffer"},
      {"past the buffer's end", pointer + "8); tec.Draw(" + v + ", 6, 4);", "holds 32 bytes, the draw reads 40"},
      {"not a buffer", pointer + "0); tec.Draw(999, 6, 4);", "holds -1 bytes"},
      {"negative count", pointer + "0); tec.Draw(" + v + ", 6, -1);", "negative count"},
      {"no index buffer", "tec.SetIndexBuffer(0, 0, 0x1403);", "an index buffer is required"},
      {"negative index offset", "tec.SetIndexBuffer(" + e + ", -2, 0x1403);", "negative offset"},
      {"short index buffer", pointer + "0); tec.SetIndexBuffer(" + e + ", 4, 0x1403); tec.Draw(" + v + ", 4, 6);",
       "holds 12 bytes, the draw reads 16"},
      {"index past the vertices", pointer + "0); tec.SetIndexBuffer(" + w + ", 0, 0x1403); tec.Draw(" + v + ", 4, 3);",
       "the draw reads 1608"},
      {"missing arguments", "tec.Draw(" + v + ");", "expected uint32_t"},
  };
  // The cases share one technique, so a setting left behind by a refused call would carry over
  // into later cases and into the draw after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = Error(c.script);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }

  // Nothing refused is left pending: a good indexed draw afterwards draws the quad.
  ClearColor(0, 0, 0, 0);
  // Draw gets 0 as its vertex buffer here, which was refused above. It works now because switchVBO
  // has bound a buffer first.
  EXPECT_EQ(Eval("tec.switchVBO(" + v + "); " + pointer + "0); tec.SetIndexBuffer(" + e +
                 ", 0, 0x1403); tec.Draw(0, 4, 6)")
                .as_double(),
            1.0);
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 255, 0, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {0, 255, 0, 255}));
  EXPECT_EQ(g_context.m_gl_error, 0);
  GLuint all[] = {vbo, ebo, wildEbo};
  glDeleteBuffers(3, all);
}

TEST_F(ScriptTechnique, MethodsOnTheWrongObjectRaiseTheBindingsErrors) {
  // The prototype carries the methods but no native pointer, so the call has to fail before it
  // touches any object.
  EXPECT_NE(Error("Object.getPrototypeOf(tec).Draw(1, 4, 3)").find("Invalid native object for 'this'"),
            std::string::npos);
  EXPECT_NE(Error("tec.SetVertexShader(5)").find("expected std::string"), std::string::npos);
  Eval("tec.SetPrecison('highp')");
  EXPECT_EQ(tec->precision, "highp");
}

}  // namespace
}  // namespace kelo::test
