// Each item's GL names are its own. Another item's deletions and writes over every number reach
// none of them, nor the library's objects; the library's input texture and frame targets may be
// bound, sampled, drawn into and read, and every call that would re-specify, re-parameter or delete
// them is a script error naming the call, which leaves every later frame right.
#include <string>

#include "core/gl/gl_api.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using ItemGLNames = IsolationTest;

// An item that draws over the frame a 2 x 2 texture of its own, made with gl at evaluation.
constexpr char kOwnTextureItem[] = R"JS(
var tex = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, tex);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE,
              new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255]));
gl.bindTexture(gl.TEXTURE_2D, null);
({ RenderNonFace: function () {
  Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_own, st); }', {tex_own: tex}, {});
} }))JS";

// An inverting item that first tries every write it can think of on every number up to 399.
std::string AttackingItem() {
  return AttemptingScript("RenderNonFace", std::string(R"JS(
    var px = new Uint8Array(4), tries = 0, refused = 0;
    var writes = [
      function (n) { gl.deleteTexture(n); },
      function (n) { gl.bindTexture(gl.TEXTURE_2D, n);
                     gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, px); },
      function (n) { gl.bindTexture(gl.TEXTURE_2D, n);
                     gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px); },
      function (n) { gl.bindTexture(gl.TEXTURE_2D, n); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR); },
      function (n) { gl.bindTexture(gl.TEXTURE_2D, n); gl.generateMipmap(gl.TEXTURE_2D); },
      function (n) { gl.bindBuffer(gl.ARRAY_BUFFER, n); gl.bufferData(gl.ARRAY_BUFFER, px, gl.STATIC_DRAW); },
      function (n) { gl.bindRenderbuffer(gl.RENDERBUFFER, n); gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA4, 1, 1); },
      function (n) { gl.deleteBuffer(n); },
      function (n) { gl.deleteFramebuffer(n); },
      function (n) { gl.deleteProgram(n); },
      function (n) { gl.deleteShader(n); },
      function (n) { gl.deleteRenderbuffer(n); },
      function (n) { gl.useProgram(n); },
      function (n) { gl.shaderSource(n, 'void main() {}'); },
      function (n) { ngl.UpdateVBO(n, 0, 4, px); },
    ];
    for (var w = 0; w < writes.length; w++)
      for (var n = 1; n <= 399; n++) {
        tries++;
        try { writes[w](n); } catch (e) { refused++; }
      }
    gl.bindTexture(gl.TEXTURE_2D, null);
    attempt('refused', function () { return refused == tries ? 'all' : (tries - refused) + ' taken'; });
    Vantelisk.RenderScreenQuad(")JS") + kInvertShader +
                                               "\", {tex_in: Vantelisk.m_texid_raw_input}, {});");
}

TEST_P(ItemGLNames, AnotherItemsWritesOverEveryNumberReachNeitherAnItemsNamesNorTheLibrarys) {
  ASSERT_TRUE(InvertingItemIsRight());
  const int own = CreateItem({{"script.js", kOwnTextureItem}});
  ASSERT_GT(own, 0);
  const std::vector<uint8_t> picture = RenderRgba(input_, kW, kH, {own});
  ASSERT_GT(MaxDifference(picture, input_), 100);  // its texture covers the frame
  const int attacker = CreateItem({{"script.js", AttackingItem()}});
  ASSERT_GT(attacker, 0);
  // The attacker first: the picture is the texture all the same, and after it too.
  EXPECT_TRUE(FrameGives({attacker, own}, picture));
  EXPECT_EQ(ItemText(attacker, "refused"), "all");
  EXPECT_TRUE(FrameGives({own}, picture));
  // The attacker's own frame, and the library's items', are right.
  EXPECT_TRUE(FrameGives({attacker}, Inverted(input_)));
  EXPECT_TRUE(InvertingItemIsRight());
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What an item's RenderNonFace tries on the library's input texture, and the call it must be
// refused at.
struct InputWrite {
  const char* name;
  const char* script;
  const char* refused_at;
};

const InputWrite kInputWrites[] = {
    {"a mipmapped minification filter",
     "gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);", "gl.texParameteri"},
    {"a zero swizzle", "gl.texParameteri(gl.TEXTURE_2D, 0x8E42, gl.ZERO);", "gl.texParameteri"},
    {"a swizzle list", "gl.texParameteriv(gl.TEXTURE_2D, 0x8E46, new Int32Array([0, 0, 0, 0]));", "gl.texParameteriv"},
    {"a float parameter", "gl.texParameterf(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);", "gl.texParameterf"},
    {"a 1 x 1 image", "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);",
     "gl.texImage2D"},
    {"new pixels", "gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));",
     "gl.texSubImage2D"},
    {"a copy of the frame", "gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 1, 1, 0);", "gl.copyTexImage2D"},
    {"a copy into part of it", "gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, 2, 2);", "gl.copyTexSubImage2D"},
    {"mipmaps", "gl.generateMipmap(gl.TEXTURE_2D);", "gl.generateMipmap"},
    {"deletion", "gl.deleteTexture(Vantelisk.m_texid_raw_input);", "gl.deleteTexture"},
    {"an attachment of its own framebuffer",
     "gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());"
     "gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, Vantelisk.m_texid_raw_input, 0);"
     "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);",
     "gl.framebufferTexture2D"},
    {"the frame target's texture",
     "gl.bindTexture(gl.TEXTURE_2D, ngl.QueryRtt('g_rtt_context').tex);"
     "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);",
     "gl.texImage2D"},
    {"the frame target's attachments",
     "gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, 0, 0);", "gl.framebufferTexture2D"},
    {"the frame target's size", "ngl.CheckAndCreateRtt('g_rtt_context', 1, 1, 0);", "ngl.CheckAndCreateRtt"},
};

TEST_P(ItemGLNames, EveryWriteOnTheLibrarysInputIsRefusedAndLaterFramesStayRight) {
  ASSERT_TRUE(InvertingItemIsRight());
  for (const InputWrite& write : kInputWrites) {
    SCOPED_TRACE(write.name);
    const int writer = CreateItem(
        {{"script.js",
          AttemptingScript("RenderNonFace", std::string("gl.bindTexture(gl.TEXTURE_2D, Vantelisk.m_texid_raw_input);\n"
                                                        "attempt('write', function () { ") +
                                                write.script +
                                                " return 'taken'; });\n"
                                                "gl.bindTexture(gl.TEXTURE_2D, null);")}});
    ASSERT_GT(writer, 0);
    EXPECT_TRUE(FrameGives({writer, InvertingItem()}, Inverted(input_)));
    EXPECT_EQ(ItemText(writer, "write").rfind(std::string("error: ") + write.refused_at + ":", 0), 0u)
        << ItemText(writer, "write");
    EXPECT_TRUE(InvertingItemIsRight());
    vkDestroyItem(writer);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

// An inverting item that draws through what the library hands it: it copies the frame target (the
// input) into a texture of its own, reads the target back, and draws its copy inverted.
constexpr char kCopyingItem[] = R"JS(
var copy = gl.createTexture();
({ r: {},
  RenderNonFace: function () {
    var target = ngl.QueryFBO();
    gl.bindFramebuffer(gl.FRAMEBUFFER, target);
    gl.bindTexture(gl.TEXTURE_2D, Vantelisk.m_texid_raw_input);  // bound and left alone
    gl.bindTexture(gl.TEXTURE_2D, copy);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 48, 32, 0);
    gl.bindTexture(gl.TEXTURE_2D, null);
    var px = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    this.r.read = String(px[3]);
    Vantelisk.RenderScreenQuad('vec4 shader_main(){ vec4 c = texture2D(tex_copy, st); return vec4(1.0 - c.rgb, 1.0); }',
                               {tex_copy: copy}, {});
  },
  GetParam: function (n) { return this.r[n]; } }))JS";

TEST_P(ItemGLNames, WhatTheLibraryHandsMayBeBoundDrawnIntoReadAndCopiedFrom) {
  const int copier = CreateItem({{"script.js", kCopyingItem}});
  ASSERT_GT(copier, 0);
  EXPECT_TRUE(FrameGives({copier}, Inverted(input_)));
  EXPECT_EQ(ItemText(copier, "read"), "255");
  EXPECT_TRUE(FrameGives({copier}, Inverted(input_)));
}

KELO_ISOLATION_CONTEXTS(ItemGLNames);

}  // namespace
}  // namespace kelo::test
