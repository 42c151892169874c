// The gl and ngl objects on a real GL context: constants, drawing seen in read-backs, and the
// checks that keep GL inside the data a script hands in.
#include <gtest/gtest.h>

#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_render_target.h"
#include "modules/webgl/webgl.h"
#include "support/gl_test.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// Runs script snippets against the gl and ngl objects on a real context and compares the text they
// return, the pixels they draw and the native maps in g_context. SetUp makes a 4 x 4 framebuffer
// and publishes its name to scripts as fbo; tests then evaluate code with EvalOnModules, whose
// variables later snippets can use, or with RunOnModules, which gives back a returned value or an
// error message as a string. GL state and script variables carry over between the snippets of a
// test, so their order matters.
class WebGLTest : public GLTest {
 protected:
  // The order is fixed: the base class provides the context, InitOpenGL readies the GL functions,
  // and only then can the modules and the framebuffer use them. If the ASSERT fails, GoogleTest
  // skips the test body but still runs TearDown.
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_TRUE(kelo::InitOpenGL());
    ModulesHeap();
    target_ = std::make_unique<TestFramebuffer>(4, 4);
    target_->Bind();
    // The framebuffer name is chosen at run time, so it is passed to the script as a global for
    // each test.
    EvalOnModules("var fbo = " + std::to_string(target_->fbo()) + ";");
  }
  void TearDown() override {
    // The framebuffer is deleted while the context still exists, hence before the base class tears
    // down. After a SetUp that stopped early the pointer is null and reset does nothing.
    target_.reset();
    GLTest::TearDown();
  }
  std::unique_ptr<TestFramebuffer> target_;
};

// A program drawing a solid colour from a vec4 uniform array, and a full-screen quad buffer.
constexpr const char* kProgram = R"(
  function makeProgram() {
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, '#version 120\nattribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }');
    gl.compileShader(vs);
    var fs = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(fs, '#version 120\nuniform vec4 c[2]; void main() { gl_FragColor = c[0] + c[1]; }');
    gl.compileShader(fs);
    var prog = gl.createProgram();
    gl.attachShader(prog, vs);
    gl.attachShader(prog, fs);
    gl.bindAttribLocation(prog, 0, 'p');
    gl.linkProgram(prog);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(prog));
    var buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.useProgram(prog);
    return prog;
  }
)";

TEST_F(WebGLTest, ConstantsAreReadOnlyNumbers) {
  EXPECT_EQ(NumberOf("gl.TEXTURE_2D"), 3553);
  // Constants are plain numbers that scripts can do sums with: TEXTURE0 is 0x84C0, so adding 3
  // names unit 3.
  EXPECT_EQ(NumberOf("gl.TEXTURE0 + 3"), 0x84C3);
  const struct {
    const char* name;
    int value;
  } rows[] = {{"DEPTH_BUFFER_BIT", 0x0100}, {"COLOR_BUFFER_BIT", 0x4000}, {"TRUE", 1},
              {"NONE", 0},                  {"FIXED", 0x140C},            {"COLOR_ATTACHMENT2", 0x8CE2},
              {"DEPTH_STENCIL_ATTACHMENT", 0x821A}, {"BLEND_EQUATION_RGB", 0x8009}, {"TEXTURE31", 0x84DF},
              {"INVALID_FRAMEBUFFER_OPERATION", 0x0506}, {"MAX_RENDERBUFFER_SIZE", 0x84E8}};
  for (const auto& r : rows) EXPECT_EQ(NumberOf(std::string("gl.") + r.name), r.value) << r.name;
  // Assigning to a constant has to throw, not pass silently, and the value read afterwards must be
  // the old one.
  EXPECT_EQ(ErrorKindOf("gl.TEXTURE_2D = 5;"), "TypeError");
  EXPECT_EQ(NumberOf("gl.TEXTURE_2D"), 3553);
}

TEST_F(WebGLTest, ClearAndDrawShowInReadPixels) {
  // The array holds 4 x 4 pixels of 4 bytes, 64 in all. px[63] is the alpha of the last pixel, so
  // the read is seen to reach the end of the array.
  EXPECT_EQ(RunOnModules("gl.bindFramebuffer(gl.FRAMEBUFFER, fbo); gl.viewport(0, 0, 4, 4);"
                         "gl.clearColor(0, 0, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
                         "var px = new Uint8Array(64); gl.readPixels(0, 0, 4, 4, gl.RGBA, gl.UNSIGNED_BYTE, px);"
                         "return [px[0], px[1], px[2], px[3], px[63]].join(',');"),
            "0,0,255,255,255");
  // The shader adds both uniform elements: (1, 0, 0, 1) + (0, 1, 0, 0) = (1, 1, 0, 1), read back
  // as 255,255,0,255. Yellow therefore appears only if all eight floats were uploaded. The
  // framebuffer and viewport are those set by the snippet before.
  EXPECT_EQ(RunOnModules(std::string(kProgram) +
                         "var prog = makeProgram(); var loc = gl.getUniformLocation(prog, 'c');"
                         "gl.uniform4fv(loc, new Float32Array([1, 0, 0, 1, 0, 1, 0, 0]));"
                         "gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);"
                         "var px = new Uint8Array(4); gl.readPixels(1, 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);"
                         "return Array.prototype.join.call(px, ',') + ' ' + gl.getError();"),
            "255,255,0,255 0");
  // Reads the far corner natively, so the result does not rest on gl.readPixels alone, and the
  // quad is shown to cover more than pixel (1, 1).
  EXPECT_TRUE(ColorNear(ReadPixel(3, 3), {255, 255, 0, 255}));
}

TEST_F(WebGLTest, ShortDataIsAScriptErrorBeforeAnyGLCall) {
  // makeProgram leaves its program in use and its vertex buffer bound, so the uniform and buffer
  // calls below have valid targets and are refused for their data alone.
  EvalOnModules(std::string(kProgram) + "var prog = makeProgram(); var loc = gl.getUniformLocation(prog, 'c');");
  // Each row pairs a call with a part of the message it must raise. Sizes in bytes come from the
  // array handed in: 4 x 4 RGBA needs 64 and gets 63 or 60, and six 16-bit indices need 12 and get
  // 10. Offsets count in elements and add to the stated length: offset 6 plus 4 values passes the
  // end of 8 floats. The last row passes 12 as an offset, which means nothing without an element
  // array buffer.
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"gl.readPixels(0, 0, 4, 4, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(63));", "63 bytes"},
      {"gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, null);", "no pixel data"},
      {"gl.readPixels(0, 0, 1, 1, 0x1234, gl.UNSIGNED_BYTE, new Uint8Array(64));", "unknown format"},
      {"gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(4), gl.STATIC_DRAW, 0, 8);", "8 stated"},
      {"gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(4), gl.STATIC_DRAW, 5);", "outside the array"},
      {"gl.bufferSubData(gl.ARRAY_BUFFER, 0, new Float32Array(2), 1, 2);", "2 stated"},
      {"gl.uniform4fv(loc, new Float32Array(4), 0, 8);", "8 stated"},
      {"gl.uniform4fv(loc, new Float32Array(8), 6, 4);", "4 stated"},
      {"gl.uniform4fv(loc, new Float32Array(8), 0, 6);", "multiple of 4"},
      {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(60));",
       "60 bytes"},
      {"gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 2, gl.RGBA, gl.UNSIGNED_BYTE, null);", "no pixel data"},
      {"gl.compressedTexImage2D(gl.TEXTURE_2D, 0, 0x83F0, 4, 4, 0, 8, new Uint8Array(4));", "4 bytes"},
      {"gl.texParameterfv(gl.TEXTURE_2D, 0x1004, new Float32Array(3));", "12 bytes"},
      {"gl.vertexAttrib4fv(1, new Float32Array(3));", "12 bytes"},
      {"gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_SHORT, new Uint16Array(5));", "10 bytes"},
      {"gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_SHORT, 12);", "no element array buffer"},
  };
  for (const auto& c : cases) {
    // A call that goes through returns 'no error', which contains none of the expected messages,
    // so a missing check fails here with the call printed.
    const std::string result = RunOnModules(std::string(c.call) + " return 'no error';");
    EXPECT_NE(result.find(c.message), std::string::npos) << c.call << " -> " << result;
  }
  // The refusals must come before GL sees the arguments; otherwise a call such as the one with
  // format 0x1234 would leave an error pending here.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WebGLTest, PixelStoreStateCountsInTheCheck) {
  // A row length of 8 pixels makes two rows of 4 pixels need 8 + 4 pixels.
  EXPECT_EQ(RunOnModules("gl.pixelStorei(0x0D02, 8);"  // PACK_ROW_LENGTH
                         "try { gl.readPixels(0, 0, 4, 2, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(32)); }"
                         "catch (e) { gl.pixelStorei(0x0D02, 0); return 'refused'; } return 'read';"),
            "refused");
  // The 12 pixels take 48 bytes, which is just enough, while the 32 bytes above would do only for
  // tightly packed rows. Row length is context state, so both snippets set it back to 0 to keep
  // later reads unaffected.
  EXPECT_EQ(RunOnModules("var px = new Uint8Array(48); gl.pixelStorei(0x0D02, 8);"
                         "gl.readPixels(0, 0, 4, 2, gl.RGBA, gl.UNSIGNED_BYTE, px); gl.pixelStorei(0x0D02, 0);"
                         "return gl.getError();"),
            "0");
}

TEST_F(WebGLTest, NoScriptNumberBecomesAVertexAddress) {
  // With no array buffer bound, GL would take the last argument, 64, as a client memory address
  // instead of a buffer offset, so the call has to be refused.
  EXPECT_NE(RunOnModules("gl.bindBuffer(gl.ARRAY_BUFFER, 0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 64);")
                .find("no array buffer is bound"),
            std::string::npos);
  // An enabled attribute without a buffer would read client memory at its pointer.
  EXPECT_NE(RunOnModules("gl.bindBuffer(gl.ARRAY_BUFFER, 0); gl.enableVertexAttribArray(3);"
                         "try { gl.drawArrays(gl.TRIANGLES, 0, 3); } finally { gl.disableVertexAttribArray(3); }")
                .find("vertex attribute 3"),
            std::string::npos);
}

TEST_F(WebGLTest, ClientIndicesDrawWithAnElementBufferBound) {
  // While an element buffer is bound, GL reads the index argument as an offset into it, so a
  // script array needs different handling. The draw must use the four bytes of the array, as ebo
  // has no data, and ebo must still be the bound buffer afterwards.
  EXPECT_EQ(RunOnModules(std::string(kProgram) +
                         "var prog = makeProgram(); gl.bindFramebuffer(gl.FRAMEBUFFER, fbo); gl.viewport(0, 0, 4, 4);"
                         "gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
                         "gl.uniform4fv(gl.getUniformLocation(prog, 'c'), new Float32Array([0, 1, 0, 1, 0, 0, 0, 0]));"
                         "var ebo = gl.createBuffer(); gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ebo);"
                         "gl.drawElements(gl.TRIANGLE_STRIP, 4, gl.UNSIGNED_BYTE, new Uint8Array([0, 1, 2, 3]));"
                         "return gl.getError() + ',' + (gl.getIntegerv(gl.ELEMENT_ARRAY_BUFFER_BINDING) === ebo);"),
            "0,true");
  // The target was cleared to black and the uniforms add up to green, so green here can come only
  // from the indexed draw.
  EXPECT_TRUE(ColorNear(ReadPixel(2, 2), {0, 255, 0, 255}));
}

TEST_F(WebGLTest, ValueArgumentsAndQueries) {
  // Null stands for object 0 when binding a framebuffer.
  EXPECT_EQ(RunOnModules("gl.bindFramebuffer(gl.FRAMEBUFFER, null); return gl.getParameter(gl.FRAMEBUFFER_BINDING);"),
            "0");
  // Object names are cut to whole numbers, so t + 0.9 binds texture t.
  EXPECT_EQ(RunOnModules("var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t + 0.9);"
                         "return gl.getIntegerv(gl.TEXTURE_BINDING_2D) === t;"),
            "true");
  // A query with several values comes back as an object with index keys, where 2 and 3 are the
  // viewport's width and height.
  EXPECT_EQ(RunOnModules("gl.viewport(0, 0, 3, 2); var v = gl.getParameter(gl.VIEWPORT); return v['2'] + 'x' + v['3'];"),
            "3x2");
  // getParameter does not give a plain number for this limit: what it returns turns into an empty
  // JSON object. Other queries, such as CULL_FACE below, do return numbers.
  EXPECT_EQ(RunOnModules("return JSON.stringify(gl.getParameter(gl.MAX_TEXTURE_SIZE));"), "{}");
  EXPECT_EQ(RunOnModules("return typeof gl.getParameter(gl.CULL_FACE);"), "number");
  // The format list is longer than 16 values on this driver; only the first comes back.
  EXPECT_EQ(RunOnModules("return typeof gl.getIntegerv(gl.COMPRESSED_TEXTURE_FORMATS);"), "number");
  // A number given as data allocates nothing here, so the size stays 0, unlike in browser WebGL,
  // where it sets the size. The array of four floats then gives 16 bytes.
  EXPECT_EQ(RunOnModules("var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
                         "gl.bufferData(gl.ARRAY_BUFFER, 1024, gl.STATIC_DRAW);"
                         "var a = gl.getBufferParameteriv(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);"
                         "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(4), gl.STATIC_DRAW);"
                         "return a + ',' + gl.getBufferParameteriv(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);"),
            "0,16");
  EXPECT_EQ(RunOnModules("var s = gl.createShader(gl.VERTEX_SHADER); return JSON.stringify(gl.getShaderInfoLog(s));"),
            "\"\"");
  // An index past the end, here in a program that was never linked, gives an entry with no name,
  // size 0 and type 0 instead of an exception.
  EXPECT_EQ(RunOnModules("var u = gl.getActiveUniform(gl.createProgram(), 99); return [u.name, u.size, u.type].join('|');"),
            "|0|0");
  EXPECT_EQ(RunOnModules("return gl.getString(0x1234);"), "");
  // Arguments are type-checked, not converted: a missing number is refused, and 0 is not accepted
  // for a bool.
  EXPECT_NE(RunOnModules("gl.activeTexture();").find("expected uint32_t"), std::string::npos);
  EXPECT_NE(RunOnModules("gl.vertexAttribPointer(0, 2, gl.FLOAT, 0, 0, 0);").find("expected bool"),
            std::string::npos);
  // Methods also check their receiver, so calling one on an ordinary object raises a script error.
  EXPECT_NE(RunOnModules("gl.clear.call({}, 0);").find("Invalid native object for 'this'"), std::string::npos);
}

TEST_F(WebGLTest, SafeReleaseKeepsTexturesAlive) {
  // A name from createTexture counts as a texture only once it has been bound, so without this
  // bind isTexture would give 0 whatever deleteTexture did.
  EvalOnModules("var kept = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, kept); gl.bindTexture(gl.TEXTURE_2D, 0);");
  // While this global flag is set, deleteTexture leaves the texture alive. It is put back to false
  // straight away, both for the second delete, which must really delete, and for later tests.
  IS_SAFE_RELEASE = true;
  EvalOnModules("gl.deleteTexture(kept);");
  IS_SAFE_RELEASE = false;
  EXPECT_EQ(RunOnModules("return gl.isTexture(kept);"), "1");
  EXPECT_EQ(RunOnModules("gl.deleteTexture(kept); return gl.isTexture(kept);"), "0");
}

TEST_F(WebGLTest, SecondModuleInitKeepsTheObject) {
  EvalOnModules("var before = gl;");
  // Initialising the module again on the same heap reports success and leaves the existing gl
  // object in place, so references that scripts already hold still equal the global.
  EXPECT_EQ(WebGL_module_init(&g_context.m_jscontext), 0);
  EXPECT_EQ(RunOnModules("return before === gl;"), "true");
}

TEST_F(WebGLTest, NglBuffersByName) {
  // The name decides: the second call finds 'quad', returns the same buffer and does not upload
  // its own 16 bytes, so the size remains the 64 bytes of the first 16 floats.
  EXPECT_EQ(RunOnModules("var a = ngl.CheckAndCreateVBO('quad', new Float32Array(16), 64, gl.STATIC_DRAW);"
                         "var b = ngl.CheckAndCreateVBO('quad', new Float32Array(4), 16, gl.STATIC_DRAW);"
                         "gl.bindBuffer(gl.ARRAY_BUFFER, a);"
                         "return (a === b) + ',' + gl.getBufferParameteriv(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);"),
            "true,64");
  EXPECT_EQ(g_context.m_vbos.count("quad"), 1u);
  // Undefined data with a stated size is accepted on creation, whereas an array shorter than the
  // stated size is refused below.
  EXPECT_EQ(RunOnModules("var e = ngl.CheckAndCreateEBO('idx', undefined, 64, gl.STATIC_DRAW); return e > 0;"),
            "true");
  EXPECT_NE(RunOnModules("ngl.CheckAndCreateVBO('short', new Float32Array(2), 64, gl.STATIC_DRAW);").find("64 bytes"),
            std::string::npos);
  // The refused call must not leave an entry behind, or a later lookup of 'short' would find a
  // buffer that was never filled.
  EXPECT_EQ(g_context.m_vbos.count("short"), 0u);
  // Four floats are 16 bytes, half of the 32 stated. Giving no array at all, as in the next check,
  // is refused in the same way.
  EXPECT_NE(RunOnModules("ngl.UpdateVBO(ngl.CheckAndCreateVBO('quad'), 0, 32, new Float32Array(4));").find("32 bytes"),
            std::string::npos);
  EXPECT_NE(RunOnModules("ngl.UpdateVBO(ngl.CheckAndCreateVBO('quad'), 0, 32);").find("32 bytes"), std::string::npos);
  // An update that fits returns 0 and leaves no array buffer bound, so a script has to bind its
  // own again before setting vertex pointers.
  EXPECT_EQ(RunOnModules("return ngl.UpdateVBO(ngl.CheckAndCreateVBO('quad'), 0, 16, new Float32Array(4)) + ',' +"
                         " gl.getIntegerv(gl.ARRAY_BUFFER_BINDING);"),
            "0,0");
  // Both calls return the same buffer although their data differ in type and length, so callers
  // share it and must not rely on earlier contents.
  EXPECT_EQ(RunOnModules("return ngl.MakeSmallVBO([0, 0, 1, 1]) === ngl.MakeSmallVBO(new Float32Array(2));"), "true");
  EXPECT_EQ(RunOnModules("gl.bindFramebuffer(gl.FRAMEBUFFER, fbo); return ngl.QueryFBO() === fbo;"), "true");
  // The maps belong to the global g_context, so entries left here could be found by name in a
  // later test, after the GL context they came from is gone.
  g_context.m_vbos.clear();
  g_context.m_ebos.clear();
}

TEST_F(WebGLTest, NglTargetsAndTechniquesByName) {
  // Query returns the target that CheckAndCreate stored under the name; equal framebuffer names
  // show that no second one was made.
  EXPECT_EQ(RunOnModules("var a = ngl.CheckAndCreateRtt('shared', 8, 4, 0.5); var b = ngl.QueryRtt('shared');"
                         "return (typeof a) + ',' + (a.fbo === b.fbo) + ',' + (a.fbo > 0);"),
            "object,true,true");
  ASSERT_EQ(g_context.m_rtts.count("shared"), 1u);
  // Depth may be held in a texture or a renderbuffer, and either counts. The lookup inserts an
  // empty entry for an unknown name, which would then be dereferenced as null, so call it only for
  // targets that exist.
  auto hasDepth = [](const char* name) {
    const auto& target = g_context.m_rtts[name];
    return target->texDepth != 0 || target->rboDepth != 0;
  };
  EXPECT_FALSE(hasDepth("shared"));  // 0.5 truncates to no depth
  // True counts as 1 and so asks for depth, in contrast to 0.5 above. Querying an unknown name
  // gives undefined and creates nothing.
  EXPECT_EQ(RunOnModules("ngl.CheckAndCreateRtt('deep', 8, 4, true); return ngl.QueryRtt('nothing');"), "undefined");
  EXPECT_TRUE(hasDepth("deep"));
  EXPECT_EQ(RunOnModules("var t = ngl.CheckAndCreateTec(); return (typeof t) + ',' + (typeof ngl.QueryTec(''))"
                         " + ',' + ngl.QueryTec('never');"),
            "object,object,undefined");
  EXPECT_EQ(g_context.m_techniques.count(""), 1u);
  // Script references are cleared and a collection is run first, so that script objects no longer
  // reachable are finalised while the native maps still hold their entries; only then are the maps
  // emptied.
  EvalOnModules("a = b = t = undefined;");
  duk_gc(g_context.m_jscontext.get(), 0);
  g_context.m_techniques.clear();
  g_context.m_rtts.clear();
}

TEST_F(WebGLTest, SavedFramebufferAndCurrentTarget) {
  // PushFBO remembers the current binding and PopFBO brings it back: fbo is bound, saved, replaced
  // by 0 and then restored.
  EXPECT_EQ(RunOnModules("gl.bindFramebuffer(gl.FRAMEBUFFER, fbo); gl.PushFBO(); gl.bindFramebuffer(gl.FRAMEBUFFER, 0);"
                         "gl.PopFBO(); return gl.getParameter(gl.FRAMEBUFFER_BINDING) === fbo;"),
            "true");
  EXPECT_EQ(RunOnModules("return gl.GetCurRttTex();"), "0");  // no render target is current
}

}  // namespace
}  // namespace kelo::test
