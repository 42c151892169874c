// Screen-quad items on the 3.3 compatibility and core contexts: an item's own shader_main drawn
// over the frame, the technique cached by the text's digest, and the orientation uniforms.
#include <cmath>
#include <regex>

#include "core/gl/gl_script_technique.h"
#include "modules/global/passes/screen_quad_pass.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "support/named_objects.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

constexpr int kSize = 64;

template <class Base>
class ScreenQuad : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    ReleaseLibraryGL();
    Base::TearDown();
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(ScreenQuad, Contexts);

std::string Digest() { return Algorithm::SHA1Digest(kInvertShader); }

GLuint HighestProgram() {
  GLuint highest = 0;
  for (const auto& technique : EveryTechnique())
    if (technique) highest = std::max(highest, technique->program);
  return highest;
}

TYPED_TEST(ScreenQuad, InvertingItemTurnsTheFrameInto255MinusInputAndCompilesOnce) {
  const int handle = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GE(handle, 1);
  ItemFrameHarness frame(kSize, kSize);
  frame.SetInput(Gradient(kSize, kSize));

  EXPECT_LE(MaxDifference(frame.Render({handle}), Inverted(frame.input())), 1);
  // The item's own.
  TechniqueTable& own = webgl::NamespaceOf(OwnerOf(handle)).techniques;
  const std::string key = "m_tech_rgba" + Digest();
  ASSERT_EQ(own.count(key), 1u);
  const GLuint program = own[key]->program;
  ASSERT_NE(program, 0u);
  const size_t techniques = EveryTechnique().size();
  const GLuint highest = HighestProgram();
  // The options object kept the digest, so the second frame neither hashes nor compiles.
  EXPECT_EQ(ScriptGetString(ScriptGetValue(*g_context.ScriptOf(g_context.ItemAt(handle).get()), "opts"), "shader_hash"),
            Digest());

  EXPECT_LE(MaxDifference(frame.Render({handle}), Inverted(frame.input())), 1);
  EXPECT_EQ(EveryTechnique().size(), techniques);
  EXPECT_EQ(own[key]->program, program);
  for (GLuint id = highest + 1; id < highest + 8; ++id) EXPECT_FALSE(glIsProgram(id)) << id;
}

class ScreenQuadCompat : public ScreenQuad<GLTest> {};

TEST_F(ScreenQuadCompat, BgraFramesSwizzleUnderTheirOwnKeyAndKeepTheRgbaTechnique) {
  const int handle = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GE(handle, 1);
  ItemFrameHarness frame(kSize, kSize);
  frame.SetInput(Gradient(kSize, kSize));
  frame.Render({handle});
  for (int code : {1, 4}) {
    frame.SetBgraCode(code);
    std::vector<uint8_t> expected = Inverted(frame.input());
    for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
    EXPECT_LE(MaxDifference(frame.Render({handle}), expected), 1) << code;
  }
  for (int code : {2, 3}) {
    frame.SetBgraCode(code);
    EXPECT_LE(MaxDifference(frame.Render({handle}), Inverted(frame.input())), 1) << code;
  }
  const TechniqueTable& own = webgl::NamespaceOf(OwnerOf(handle)).techniques;
  EXPECT_EQ(own.count("m_tech_rgba" + Digest()), 1u);
  EXPECT_EQ(own.count("m_tech_bgra_" + Digest()), 1u);
}

TEST_F(ScreenQuadCompat, ShaderHashIsOnlyAHintForTheTextsOwnTechnique) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  const std::string white = "vec4 shader_main(){ return vec4(1.0); }";
  const std::string black = "vec4 shader_main(){ return vec4(0.0, 0.0, 0.0, 1.0); }";
  DukValue options = g_context.m_jscontext.New();
  ScriptSetString(options, "shader_hash", "abc");
  EXPECT_EQ(RenderScreenQuadDo(white, DukValue(), options), 1);
  // The technique goes under the library's digest of the text, never under the name given.
  EXPECT_EQ(g_context.m_techniques.count("m_tech_rgbaabc"), 0u);
  const std::string whiteKey = "m_tech_rgba" + Algorithm::SHA1Digest(white);
  ASSERT_EQ(g_context.m_techniques.count(whiteKey), 1u);
  const GLuint whiteProgram = g_context.m_techniques.at(whiteKey)->program;
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {255, 255, 255, 255}));
  // Another text under the same name, or under the digest of the first text, draws itself.
  for (const std::string& hint : {std::string("abc"), Algorithm::SHA1Digest(white)}) {
    SCOPED_TRACE(hint);
    ScriptSetString(options, "shader_hash", hint);
    EXPECT_EQ(RenderScreenQuadDo(black, DukValue(), options), 1);
    EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {0, 0, 0, 255}));
  }
  // The right digest finds the text's own technique: drawn, not built again.
  EXPECT_EQ(RenderScreenQuadDo(white, DukValue(), options), 1);
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {255, 255, 255, 255}));
  EXPECT_EQ(g_context.m_techniques.at(whiteKey)->program, whiteProgram);

  // Undefined options: hashed each call, nothing written anywhere.
  const std::string text = "vec4 shader_main(){ return vec4(0.0, 0.0, 1.0, 1.0); }";
  EXPECT_EQ(RenderScreenQuadDo(text, DukValue(), DukValue()), 1);
  EXPECT_EQ(g_context.m_techniques.count("m_tech_rgba" + Algorithm::SHA1Digest(text)), 1u);
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {0, 0, 255, 255}));

  // A text that does not compile still gives 1, and its technique stays failed.
  LogCapture log;
  EXPECT_EQ(RenderScreenQuadDo("not glsl", DukValue(), DukValue()), 1);
  EXPECT_TRUE(g_context.m_techniques.at("m_tech_rgba" + Algorithm::SHA1Digest("not glsl"))->createFailed);
}

// A text the first check lets through whose program the build refuses (the pass's own lines take it
// past the byte bound) draws nothing and answers 0, with the build's one line, on every call.
TEST_F(ScreenQuadCompat, ARefusedBuildAnswersZeroWithOneLine) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  std::string text = "vec4 shader_main(){ return vec4(1.0); }\n//";
  text.append(kMaxShaderTextBytes - text.size() - 1, 'x');
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    LogCapture log;
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(RenderScreenQuadDo(text, DukValue(), DukValue()), 0);
    EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {0, 0, 0, 255}));
    EXPECT_LE(log.Count("refused"), 1u) << log.text();
    if (call == 0) {
      EXPECT_EQ(log.Count("the shader text is refused"), 1u) << log.text();
    }
  }
}

TEST_F(ScreenQuadCompat, OrientationUniformsFollowFrameSizeRotationAndFlip) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  constexpr float K = 2.70213e-06f;
  const float sx = 1280.f * K / 720.f, sy = K;
  struct Case {
    int frameRotation, defaultRotation;
    bool bufferMatrix, flipY;
    float cx, cy, transposed;
  };
  const Case cases[] = {
      {0, 0, false, false, sx, sy, 0.f},   {0, 0, false, true, sx, -sy, 0.f},
      {0, 1, false, false, sy, -sx, 1.f},  {0, 2, false, false, -sx, -sy, 0.f},
      {0, 2, true, false, sx, sy, 0.f},    // the buffer matrix state takes the default as 0
  };
  g_context.g_image_w = 1280;
  g_context.g_image_h = 720;
  const std::string text = "vec4 shader_main(){ return vec4(c, transposed, 1.0); }";
  for (const Case& k : cases) {
    g_context.m_ar_rotation = k.frameRotation;
    g_context.m_rotation_mode = k.defaultRotation;
    g_context.m_buf_mat.enabled = k.bufferMatrix ? 1 : 0;
    g_projection_flip_y = k.flipY;
    RenderScreenQuadDo(text, DukValue(), DukValue());
    const auto& uniforms = g_context.m_techniques.at("m_tech_rgba" + Algorithm::SHA1Digest(text))->uniforms;
    EXPECT_FLOAT_EQ(uniforms.at("c").data[0], k.cx) << k.defaultRotation;
    EXPECT_FLOAT_EQ(uniforms.at("c").data[1], k.cy) << k.defaultRotation;
    EXPECT_FLOAT_EQ(uniforms.at("transposed").data[0], k.transposed) << k.defaultRotation;
  }
  g_context.m_ar_rotation = 0;
  g_context.m_rotation_mode = 0;
  g_context.m_buf_mat.enabled = 0;
  g_projection_flip_y = false;
}

}  // namespace
}  // namespace kelo::test
