// The loaders' GL behaviour, run on each test context: the half-float frame texture and frame
// array, per-frame uploads, and a bone memory uploaded into a float texture, read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "script/dukglue/types.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/log_capture.h"
#include "tests/modules/animator_wrapper/animator_script_fixture.h"
#include "utils/hmath.h"

namespace kelo::test::animation_textures {

constexpr int kRows = 2;  // cluster_num of the fixture
constexpr int kFrames = 4;
constexpr int kHalves = 16;  // per frame: rows x 8

// Half k of frame f: (16f + k) / 64, except half 0 of frame 1, which is 1.0 (0x3C00).
// The library's GL entry points on the fixture's fresh context.
inline void LoadLibraryGL() {
  ResetGLFlags();
  LoadGL();
}

inline std::vector<unsigned short> FrameHalves() {
  std::vector<unsigned short> halves;
  for (int f = 0; f < kFrames; ++f)
    for (int k = 0; k < kHalves; ++k)
      halves.push_back(static_cast<unsigned short>(HMath::float2half(float(16 * f + k) / 64.0f)));
  halves[kHalves] = 0x3C00;
  return halves;
}

inline void UseDeformPackage(AnimatorScriptHeap& s) {
  s.UsePackage({{"deform.json", R"({"cluster_num": 2, "kind": "wave"})"},
                {"deform_none.json", "{}"},
                {"deform_text.json", R"({"cluster_num": "12"})"},
                {"deform_negative.json", R"({"cluster_num": -1})"},
                {"deform_huge.json", R"({"cluster_num": 100000})"},
                {"deform.bin", RawBytes(FrameHalves())},
                {"short.bin", RawBytes(std::vector<unsigned short>{0x3C00, 0x4000, 0x4200})},
                {"one.bin", "\x01"}});
}

inline std::shared_ptr<GLTexture> TextureOf(AnimatorScriptHeap& s, const std::string& expr) {
  DukValue value = s.Eval(expr);
  duk_context* ctx = s.heap.get();
  value.push();
  std::shared_ptr<GLTexture> texture = dukglue::detail::read_shared_object<GLTexture>(ctx, -1);
  duk_pop(ctx);
  return texture;
}

inline std::vector<float> TexelsOf(uint32_t texture, int width, int height) {
  std::vector<float> out(size_t(width) * height * 4, -1.0f);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return out;
}

inline GLuint Compile(GLenum kind, const std::string& text) {
  GLuint shader = glCreateShader(kind);
  const char* src = text.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  EXPECT_EQ(ok, GL_TRUE) << text;
  return shader;
}

// The upload returns 1 and gives back the texture the caller had bound.
inline void UploadKeepsTheBinding(AnimatorScriptHeap& s, const std::string& call) {
  GLuint mine = 0;
  glGenTextures(1, &mine);
  glBindTexture(GL_TEXTURE_2D, mine);
  EXPECT_EQ(s.Number(call), 1.0) << call;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), mine) << call;
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &mine);
}

// Draws the texture at its own size into an RGBA8 target, each fragment sampling the texel
// centre under it, and reads the target back (rows bottom first).
inline std::vector<uint8_t> SampleTexelCentres(GLVariant variant, uint32_t texture, int width, int height) {
  const bool core = variant == GLVariant::Core33;
  const std::string version = core ? "#version 330 core\n" : "#version 120\n";
  const std::string vs = version + (core ? "in vec2 pos;\n" : "attribute vec2 pos;\n") +
                         "void main(){ gl_Position = vec4(pos, 0.0, 1.0); }\n";
  const std::string fs = version +
                         (core ? "out vec4 colour;\n" : "#define colour gl_FragColor\n#define texture texture2D\n") +
                         "uniform sampler2D tex; uniform vec2 size;\n"
                         "void main(){ colour = texture(tex, gl_FragCoord.xy / size); }\n";
  GLuint program = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(program, v);
  glAttachShader(program, f);
  glBindAttribLocation(program, 0, "pos");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);

  TestFramebuffer target(width, height);
  target.Bind();
  GLuint vao = 0, vbo = 0;
  if (variant != GLVariant::GL21) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
  }
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glUseProgram(program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program, "tex"), 0);
  glUniform2f(glGetUniformLocation(program, "size"), float(width), float(height));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  std::vector<uint8_t> pixels = ReadPixels(0, 0, width, height);

  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &vbo);
  if (vao) {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
  }
  glDeleteShader(v);
  glDeleteShader(f);
  glDeleteProgram(program);
  EXPECT_EQ(GLErrorNow(), 0u);
  return pixels;
}

// The frame texture starts with frame 0, shows frame 3 after its upload, and the caller's
// binding comes back.
inline void FrameTextureShowsTheUploadedFrame(AnimatorScriptHeap& s, GLVariant variant) {
  UseDeformPackage(s);
  s.Eval("var a = Vantelisk.LoadAnimationToMemory('deform.json', 'deform.bin', 'ignored');");
  EXPECT_EQ(s.String("a.kind"), "wave");
  EXPECT_EQ(s.Number("a.frames.length"), double(kFrames * kHalves));
  EXPECT_EQ(s.String("a.frames instanceof Uint16Array"), "true");
  EXPECT_EQ(s.Number("a.frames[16]"), double(0x3C00));
  EXPECT_EQ(s.Number("a.arrvec4_deform.length"), double(kRows * 8));
  std::shared_ptr<GLTexture> texture = TextureOf(s, "a.tex_deform");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->getWidth(), 2);
  EXPECT_EQ(texture->getHeight(), kRows);

  UploadKeepsTheBinding(s, "Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, 2, 3)");

  const std::vector<uint8_t> pixels = SampleTexelCentres(variant, texture->getTex(), 2, kRows);
  for (int row = 0; row < kRows; ++row)
    for (int texel = 0; texel < 2; ++texel)
      for (int c = 0; c < 4; ++c) {
        const int half = 3 * kHalves + row * 8 + texel * 4 + c;
        const int expected = int(std::lround(255.0 * (half / 64.0)));
        EXPECT_NEAR(pixels[size_t((row * 2 + texel) * 4 + c)], expected, 1) << row << "," << texel << "," << c;
      }
}

// With flag 0 a frame goes into the float array, each half through the fast conversion.
inline void FrameArrayTakesConvertedHalves(AnimatorScriptHeap& s) {
  UseDeformPackage(s);
  s.Eval(
      "var a = Vantelisk.LoadAnimationToMemory('deform.json', 'deform.bin');"
      "fill(a.arrvec4_deform, -7);");
  EXPECT_EQ(s.Number("Vantelisk.UploadAnimationFrame(a.arrvec4_deform, a.frames, 2, 1, 0)"), 1.0);
  EXPECT_EQ(s.Number("a.arrvec4_deform[0]"), 1.0);  // 0x3C00
  EXPECT_EQ(s.Number("a.arrvec4_deform[4]"), 20.0 / 64.0);
  EXPECT_EQ(s.Number("a.arrvec4_deform[15]"), 31.0 / 64.0);
  EXPECT_EQ(s.Number("Vantelisk.UploadAnimationFrame(a.arrvec4_deform, a.frames, 2, 0, false)"), 1.0);
  EXPECT_EQ(s.Number("a.arrvec4_deform[0]"), std::ldexp(1.0, -15));  // a half zero
  // Rows and frame given as booleans, a texture flag that is not a number: the default 1.
  EXPECT_EQ(s.Number("Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, true, true, 'x')"), 1.0);
}

// cluster_num: absent 0, a numeric string converted, a negative or oversized count refused.
inline void ClusterCountsAreConvertedAndBounded(AnimatorScriptHeap& s) {
  UseDeformPackage(s);
  s.Eval("var none = Vantelisk.LoadAnimationToMemory('deform_none.json', 'deform.bin');");
  EXPECT_EQ(s.Number("none.arrvec4_deform.length"), 0.0);
  EXPECT_EQ(s.Number("none.frames.length"), double(kFrames * kHalves));
  std::shared_ptr<GLTexture> empty = TextureOf(s, "none.tex_deform");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->getHeight(), 0);

  s.Eval("var text = Vantelisk.LoadAnimationToMemory('deform_text.json', 'short.bin');");
  EXPECT_EQ(s.Number("text.arrvec4_deform.length"), 96.0);
  EXPECT_EQ(s.Number("text.frames.length"), 3.0);
  std::shared_ptr<GLTexture> tall = TextureOf(s, "text.tex_deform");
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->getHeight(), 12);
  // The short file fills the start of frame 0; the rest is zero.
  const std::vector<float> texels = TexelsOf(tall->GetTexture(0, false), 2, 12);
  EXPECT_EQ(texels[0], 1.0f);
  EXPECT_EQ(texels[1], 2.0f);
  EXPECT_EQ(texels[2], 3.0f);
  EXPECT_EQ(texels[3], 0.0f);
  EXPECT_EQ(texels.back(), 0.0f);

  EXPECT_EQ(s.Error("Vantelisk.LoadAnimationToMemory('deform_negative.json', 'deform.bin')").rfind("RangeError", 0),
            0u);
  EXPECT_EQ(s.Error("Vantelisk.LoadAnimationToMemory('deform_huge.json', 'deform.bin')").rfind("RangeError", 0), 0u);
}

// A frames entry that is missing or shorter than one value is refused with a log line.
inline void AFramesEntryWithoutAValueIsRefused(AnimatorScriptHeap& s) {
  UseDeformPackage(s);
  for (const char* entry : {"missing.bin", "one.bin"}) {
    LogCapture log;
    const std::string error = s.Error(std::string("Vantelisk.LoadAnimationToMemory('deform.json', '") + entry + "')");
    EXPECT_EQ(error.rfind("RangeError: the frames entry holds no frame value", 0), 0u) << entry << ": " << error;
    EXPECT_TRUE(log.Has("LoadAnimationToMemory: the frames entry holds no frame value")) << entry;
  }
  EXPECT_EQ(s.Number("Vantelisk.LoadAnimationToMemory('deform.json', 'short.bin').frames.length"), 3.0);
}

// Uploads that do not fit are refused with a script error and write nothing.
inline void UploadsThatDoNotFitAreRefused(AnimatorScriptHeap& s) {
  UseDeformPackage(s);
  s.Eval("var a = Vantelisk.LoadAnimationToMemory('deform.json', 'deform.bin'); fill(a.arrvec4_deform, -7);");
  const char* const refused[] = {
      "Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, -1, 0)",  // negative rows
      "Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, 2, 4)",   // past the last frame
      "Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, 2, -1)",  // negative frame
      // 2^33 halves a frame, 2^31 frames: a product that wraps to 0 in 64 bits
      "Vantelisk.UploadAnimationFrame(a.arrvec4_deform, a.frames, 1073741824, 2147483647, 0)",
      "Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, 3, 0)",             // taller than the texture
      "Vantelisk.UploadAnimationFrame(a.arrvec4_deform, a.frames, 3, 0, 0)",      // longer than the array
      "Vantelisk.UploadAnimationFrame({}, a.frames, 2, 0)",                       // not a texture
      "Vantelisk.UploadAnimationFrame(a.tex_deform, [1, 2, 3], 2, 0)",            // frames not a typed array
      "Vantelisk.UploadAnimationFrame(new Float32Array(15), a.frames, 2, 0, 0)",  // target too short
  };
  for (const char* call : refused) EXPECT_NE(s.Error(call), "") << call;
  EXPECT_EQ(s.Number("a.arrvec4_deform[0]"), -7.0);
  EXPECT_EQ(s.Number("Vantelisk.UploadAnimationFrame(a.tex_deform, a.frames, 0, 0)"), 1.0);
}

// Bone 1 moved by (1, 2, 3) reads back from the 3 x 2 float texture as its 3 x 4 matrix rows.
inline void BoneMemoryTextureHoldsTheMatrixRows(AnimatorScriptHeap& s) {
  s.Eval(
      R"(var tree = Vantelisk.CreateBone('{"b0":{"parentname":"","localpos":[0,0,0],"localrot":[0,0,0,1],)"
      R"("localscale":[1,1,1]},"b1":{"parentname":"b0","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}}');)"
      R"(var map = '{"b0":{"index":0},"b1":{"index":1}}'; var m = Vantelisk.CreateBoneAnimationMemory(map);)"
      "Vantelisk.SetBoneLocalTranslation(tree, 'b1', new Float32Array([1, 2, 3]), 0);"
      "Vantelisk.BoneLocalToGlobal(tree); Vantelisk.BoneGlobalToDelta(tree);"
      "Vantelisk.CopyBoneToMemoryDeltaMat12(tree, m.memory_uid);");
  EXPECT_EQ(s.String("'tex_deform' in m"), "false");
  UploadKeepsTheBinding(s, "Vantelisk.BoneAnimationMemoryToTextrue(m)");

  std::shared_ptr<GLTexture> texture = TextureOf(s, "m.tex_deform");
  ASSERT_TRUE(texture);
  const uint32_t name = texture->getTex();
  ASSERT_NE(name, 0u);
  const std::vector<float> texels = TexelsOf(name, 3, 2);
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const std::vector<float> moved = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
  EXPECT_EQ(std::vector<float>(texels.begin(), texels.begin() + 12), identity);
  EXPECT_EQ(std::vector<float>(texels.begin() + 12, texels.end()), moved);

  // Later calls upload into the same texture.
  s.Eval(
      "var first = m.tex_deform; Vantelisk.SetBoneLocalTranslation(tree, 'b1', new Float32Array([4, 5, 6]), 0);"
      "Vantelisk.BoneLocalToGlobal(tree); Vantelisk.BoneGlobalToDelta(tree);"
      "Vantelisk.CopyBoneToMemoryDeltaMat12(tree, m.memory_uid);");
  EXPECT_EQ(s.Number("Vantelisk.BoneAnimationMemoryToTextrue(m)"), 1.0);
  EXPECT_EQ(s.String("m.tex_deform === first"), "true");
  EXPECT_EQ(texture->getTex(), name);
  EXPECT_EQ(TexelsOf(name, 3, 2)[19], 5.0f);
  EXPECT_EQ(GLErrorNow(), 0u);

  // A memory of 16 floats a bone has no arrvec4_deform; a tex_deform that is no texture, or a
  // view shorter than 12 floats a bone, is refused.
  const char* const refused[] = {
      "Vantelisk.BoneAnimationMemoryToTextrue(Vantelisk.CreateBoneAnimationMemoryMat16(map))",
      "Vantelisk.BoneAnimationMemoryToTextrue({arrvec4_deform: m.arrvec4_deform, cluster_num: 2, tex_deform: {}})",
      "Vantelisk.BoneAnimationMemoryToTextrue({arrvec4_deform: new Float32Array(23), cluster_num: 2})",
      "Vantelisk.BoneAnimationMemoryToTextrue({arrvec4_deform: m.arrvec4_deform, cluster_num: 3, tex_deform: first})",
      "Vantelisk.BoneAnimationMemoryToTextrue(7)",
  };
  for (const char* call : refused) EXPECT_NE(s.Error(call), "") << call;
  EXPECT_EQ(TexelsOf(name, 3, 2)[19], 5.0f);
}

}  // namespace kelo::test::animation_textures
