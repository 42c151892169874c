// What ngl names for an item is in that item's namespace: two items under one name get objects of
// their own, neither finds the other's, and each goes with its item. A library object an item
// asks for by name it gets read-only: it may sample, read and draw with it, and every upload,
// uniform, text, size and draw into it is refused with a script error naming the native.
#include <string>

#include "core/api/kelo_frame_api.h"
#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/named_objects.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using NglNames = IsolationTest;

TEST_P(NglNames, TwoItemsUnderOneNameHaveObjectsOfTheirOwnThatGoWithThem) {
  // Each kind made under "same", its GL name told; then whether the other item's name reaches it.
  const std::string maker =
      "var t = ngl.CheckAndCreateTec('same'), r = ngl.CheckAndCreateRtt('same', 4, 4, 0);\n"
      "var v = ngl.CheckAndCreateVBO('same', new Float32Array(4), 16, gl.STATIC_DRAW);\n"
      "var e = ngl.CheckAndCreateEBO('same', new Uint16Array(4), 8, gl.STATIC_DRAW);\n"
      "t.SetFragmentShader('void main(){ gl_FragColor = vec4(1.0); }');\n"
      "({ GetParam: function (n) {\n"
      "  if (n === 'names') return [r.fbo, v, e].join();\n"
      "  if (n === 'vbo') return String(v);\n"
      "  if (n === 'same') return [ngl.QueryTec('same') !== undefined, ngl.QueryRtt('same').fbo === r.fbo,\n"
      "                           ngl.CheckAndCreateVBO('same') === v, ngl.CheckAndCreateEBO('same') === e].join();\n"
      "  if (n === 'other') { try { ngl.UpdateVBO(Number(OTHER), 0, 4, new Uint8Array(4)); return 'written'; }\n"
      "                       catch (e) { return e.message; } }\n"
      "} })";
  const int first = CreateItem({{"script.js", maker}});
  const int second = CreateItem({{"script.js", maker}});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  const std::string firstNames = ItemText(first, "names"), secondNames = ItemText(second, "names");
  for (const std::string& names : {firstNames, secondNames}) ASSERT_EQ(names.find("0,"), std::string::npos) << names;
  EXPECT_NE(firstNames, secondNames);
  for (int item : {first, second}) EXPECT_EQ(ItemText(item, "same"), "true,true,true,true");
  EXPECT_NE(OwnTechnique(OwnerOf(first), "same"), OwnTechnique(OwnerOf(second), "same"));
  EXPECT_EQ(g_context.m_techniques.count("same") + g_context.m_rtts.count("same") + g_context.m_vbos.count("same") +
                g_context.m_ebos.count("same"),
            0u);

  // The second item's buffer, by number, is another item's for a third.
  const std::string secondVbo = ItemText(second, "vbo");
  const int asker = CreateItem({{"script.js", "var OTHER = " + secondVbo + ";\n" + maker}});
  ASSERT_GT(asker, 0);
  EXPECT_EQ(ItemText(asker, "other"), "ngl.UpdateVBO: buffer " + secondVbo + " is another item's");

  const GLuint vbo = GLuint(std::stoul(secondVbo));
  vkDestroyItem(second);
  RenderRgba(input_, kW, kH, {});
  EXPECT_FALSE(glIsBuffer(vbo));
  EXPECT_EQ(OwnTechnique(OwnerOf(second), "same"), nullptr);
  EXPECT_NE(OwnTechnique(OwnerOf(first), "same"), nullptr);
}

// Another item's named target and buffer, by the numbers the script found (passed in), are no names
// of the asker's: sampled, bound or written, each is refused naming the call; asked about, none is
// an object.
TEST_P(NglNames, AnotherItemsNamedObjectsAreNoNamesOfAnItemsByNumber) {
  const int owner = CreateItem({{"script.js",
                                 "var t = ngl.CheckAndCreateRtt('kept', 4, 4, 0);\n"
                                 "var v = ngl.CheckAndCreateVBO('kept', new Float32Array(4), 16, gl.STATIC_DRAW);\n"
                                 "({ GetParam: function () { return [t.tex, t.fbo, v].join(); } })"}});
  ASSERT_GT(owner, 0);
  const std::string numbers = ItemText(owner, "x");
  const int asker = CreateItem({{"script.js", AttemptingScript("RenderNonFace",
      "var n = '" + numbers + "'.split(',').map(Number), tex = n[0], fbo = n[1], vbo = n[2];\n"
      "var frame = ngl.QueryFBO();\n"
      "attempt('sample', function () {\n"
      "  Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }', {tex_in: tex}, {});\n"
      "  return 'taken'; });\n"
      "attempt('bind', function () { gl.bindFramebuffer(gl.FRAMEBUFFER, fbo); return 'taken'; });\n"
      "gl.bindFramebuffer(gl.FRAMEBUFFER, frame);\n"
      "attempt('texture', function () { gl.bindTexture(gl.TEXTURE_2D, tex); return 'taken'; });\n"
      "attempt('buffer', function () { ngl.UpdateVBO(vbo, 0, 4, new Uint8Array(4)); return 'taken'; });\n"
      "attempt('is', function () { return [gl.isTexture(tex), gl.isFramebuffer(fbo), gl.isBuffer(vbo)].join(); });")}});
  ASSERT_GT(asker, 0);
  RenderRgba(input_, kW, kH, {asker});
  struct Expected {
    const char* attempt;
    std::string answer;
  };
  for (const Expected& e : {Expected{"sample", "uniform tex_in: texture"}, Expected{"bind", "gl.bindFramebuffer:"},
                            Expected{"texture", "gl.bindTexture:"}, Expected{"buffer", "ngl.UpdateVBO:"}}) {
    const std::string answer = ItemText(asker, e.attempt);
    EXPECT_EQ(answer.rfind("error: ", 0), 0u) << e.attempt << ": " << answer;
    EXPECT_NE(answer.find(e.answer), std::string::npos) << e.attempt << ": " << answer;
    EXPECT_NE(answer.find("another item's"), std::string::npos) << e.attempt << ": " << answer;
  }
  EXPECT_EQ(ItemText(asker, "is"), "0,0,0");
}

// What an item tries on a library object it asked for by name, and the native it is refused at.
struct LibraryWrite {
  const char* name;
  const char* script;
  const char* refused_at;
};

const LibraryWrite kLibraryWrites[] = {
    {"a uniform", "ngl.QueryTec('crop_shader').SetUniformJS({tex: Vantelisk.m_texid_raw_input});",
     "technique.SetUniformJS"},
    {"a texture", "ngl.QueryTec('crop_shader').SetTexture2D('tex', Vantelisk.m_texid_raw_input);",
     "technique.SetTexture2D"},
    {"a fragment text", "ngl.CheckAndCreateTec('crop_shader').SetFragmentShader('void main(){}');",
     "technique.SetFragmentShader"},
    {"a vertex text", "ngl.QueryTec('crop_shader').SetVertexShader('void main(){}');", "technique.SetVertexShader"},
    {"a varying", "ngl.QueryTec('crop_shader').SetVarying('vec2 x;');", "technique.SetVarying"},
    {"the precision", "ngl.QueryTec('crop_shader').SetPrecison('lowp');", "technique.SetPrecison"},
    {"a vertex pointer", "ngl.QueryTec('crop_shader').SetVertexPointer('P', 2, gl.FLOAT, 0, 0, 0);",
     "technique.SetVertexPointer"},
    {"an index buffer",
     "ngl.QueryTec('crop_shader').SetIndexBuffer(ngl.CheckAndCreateEBO('own', null, 8), 0, gl.UNSIGNED_SHORT);",
     "technique.SetIndexBuffer"},
    {"a vertex buffer switch", "ngl.QueryTec('crop_shader').switchVBO(ngl.CheckAndCreateVBO('own', null, 8));",
     "technique.switchVBO"},
    {"a quick quad", "ngl.QueryTec('crop_shader').DrawScreenQuadQuick(Vantelisk.m_texid_raw_input);",
     "technique.DrawScreenQuadQuick"},
    {"an upload into its buffer", "ngl.UpdateVBO(ngl.CheckAndCreateVBO('g_screen_quad_vbo'), 0, 4, new Uint8Array(4));",
     "ngl.UpdateVBO"},
    {"a draw into its scratch target", "ngl.QueryRtt('g_rtt_context4').bind();", "target.bind"},
    {"its target's size", "ngl.CheckAndCreateRtt('g_rtt_context4', 2, 2, 0);", "ngl.CheckAndCreateRtt"},
};

// An inverting item that tries the write on a library object first, in its own frame, after a
// video filter of its own made the library's scratch target.
std::string WritingItem(const std::string& write) {
  return AttemptingScript("RenderNonFace",
                          "Vantelisk.RunVideoFilters('a_copy', 'void main(){ gl_FragColor = texture2D(tex, st); }',"
                          " undefined, {});\n"
                          "var frame = ngl.QueryFBO();\n"
                          "attempt('write', function () { " + write + " return 'taken'; });\n"
                          "attempt('draw', function () { return ngl.QueryTec('crop_shader').DrawScreenQuad(); });\n"
                          "gl.bindFramebuffer(gl.FRAMEBUFFER, frame);\n"
                          "Vantelisk.RenderScreenQuad('" + std::string(kInvertShader) +
                          "', {tex_in: Vantelisk.m_texid_raw_input}, {});");
}

TEST_P(NglNames, ALibraryObjectAskedForByNameIsReadOnly) {
  // A frame cropped whole builds the library's crop technique.
  ASSERT_EQ(vkSetCropFreePixel(0, 0, kW, kH), 1);
  vkSetCropState(1);
  EXPECT_TRUE(NoItemFrameIsRight());
  vkSetCropState(0);
  for (const LibraryWrite& write : kLibraryWrites) {
    SCOPED_TRACE(write.name);
    const int writer = CreateItem({{"script.js", WritingItem(write.script)}});
    ASSERT_GT(writer, 0);
    EXPECT_TRUE(FrameGives({writer}, Inverted(input_)));
    EXPECT_EQ(ItemText(writer, "write").rfind(std::string("error: ") + write.refused_at + ":", 0), 0u)
        << ItemText(writer, "write");
    // Drawing with it as the library built it is a read.
    EXPECT_EQ(ItemText(writer, "draw"), "1");
    EXPECT_TRUE(NoItemFrameIsRight());
    EXPECT_TRUE(InvertingItemIsRight());
    vkDestroyItem(writer);
  }
}

KELO_ISOLATION_CONTEXTS(NglNames);

}  // namespace
}  // namespace kelo::test
