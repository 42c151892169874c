// The GL state one item's gl calls set stays with that item. Between items in a frame the next
// item gets the library's defaults, the frame's target and viewport included; and every call of the
// host's that runs an item's script (its parameters, its creation, binding, destruction) gives the
// host back all of its GL state, as a frame does.
#include <array>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using ItemGLState = IsolationTest;

// One state an item's gl calls can leave behind.
struct StateRow {
  // The label heads the trace of a failing row. RowsScript also puts it between single quotes as a
  // key of the script's table, and the test passes it as a parameter name. So a label needs to be
  // unique in its table, hold no single quote, and not be "errors", which GetParam answers itself.
  const char* name;
  // Whole statements, pasted into a function body, so a var in one row is local to that row. Only
  // scripts built by RowsScript define linked(); a row of kSpoilingRows cannot call it.
  const char* script;
};

// The ones that would spoil the next item's inversion, or a later frame's input.
const StateRow kSpoilingRows[] = {
    {"viewport", "gl.viewport(0, 0, 1, 1);"},
    {"its own framebuffer",
     "var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);"
     "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
     "var f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);"
     "gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, t, 0);"},
    {"its own named target", "ngl.CheckAndCreateRtt('spoiler_target', 4, 4, 0).bind(); gl.viewport(0, 0, 4, 4);"},
    {"blending", "gl.enable(gl.BLEND); gl.blendFunc(gl.ZERO, gl.ZERO);"},
    {"colour mask", "gl.colorMask(false, false, false, false);"},
    {"scissor", "gl.enable(gl.SCISSOR_TEST); gl.scissor(0, 0, 1, 1);"},
    {"depth", "gl.enable(gl.DEPTH_TEST); gl.depthFunc(gl.NEVER);"},
    {"stencil", "gl.enable(gl.STENCIL_TEST); gl.stencilFunc(gl.NEVER, 1, 0xFF);"},
    {"culling", "gl.enable(gl.CULL_FACE); gl.cullFace(gl.FRONT_AND_BACK);"},
    {"rasterizer discard", "gl.enable(0x8C89);"},
    {"unpack row length", "gl.pixelStorei(0x0CF2, 7);"},
    {"unpack buffer",
     "var b = gl.createBuffer(); gl.bindBuffer(0x88EC, b); gl.bufferData(0x88EC, new Uint8Array(64), gl.STATIC_DRAW);"},
};

// Each row gets a fresh item that sets its state while rendering. The inverting item then shows
// the damage, if there is any, at three moments: later in the same frame, in the next frame, and
// after the spoiler is destroyed.
TEST_P(ItemGLState, TheNextItemTheNextFrameAndAFrameAfterTheItemGoesAreRight) {
  // A baseline before any spoiler exists. If the inversion already fails here, the rows would tell
  // nothing, so the test stops.
  ASSERT_TRUE(InvertingItemIsRight());
  for (const StateRow& row : kSpoilingRows) {
    SCOPED_TRACE(row.name);
    // The row becomes the body of RenderNonFace. The first one gives "({ RenderNonFace: function
    // () { gl.viewport(0, 0, 1, 1); } })", so its calls run while a frame is rendered, not when
    // the item is created.
    const int spoiler =
        CreateItem({{"script.js", std::string("({ RenderNonFace: function () { ") + row.script + " } })"}});
    ASSERT_GT(spoiler, 0);
    // The order matters: the spoiler comes first, so its state is what the inverting item would
    // inherit. The expected picture is the input inverted once, so the spoiler must add nothing to
    // it.
    EXPECT_TRUE(FrameGives({spoiler, InvertingItem()}, Inverted(input_)));
    // The spoiler still exists but is not asked for, so a wrong picture here comes from state
    // carried over from the frame before.
    EXPECT_TRUE(InvertingItemIsRight());
    vkDestroyItem(spoiler);
    // Two frames are checked after the destruction: the first meets whatever destroying the item
    // left behind, the second whatever that first frame left.
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_TRUE(InvertingItemIsRight());
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// All the GL state a host may have set, read back as one record. Names a context lacks read 0.
struct HostSnapshot {
  // Values are known only by their position, so two snapshots compare rightly because ReadHost
  // pushes in a fixed order. That is 25 capabilities, 50 single integers, 8 for viewport and
  // scissor box, 4 for the colour mask and 16 texture bindings, 103 in all.
  std::vector<GLint> integers;
  // Eight names of four floats each, then seven vertex attributes of four, which makes 60.
  std::vector<GLfloat> floats;

  // The floats are compared exactly, with no tolerance. This works because both sides are read
  // back from GL; a value is never compared with the literal that was set.
  bool operator==(const HostSnapshot&) const = default;
};

// Each of these is read with glIsEnabled. A capability added here is picked up by ReadHost with no
// other change. For the clip distances, the two ends of the range 0 to 7 stand for all eight.
constexpr GLenum kCapabilities[] = {GL_BLEND,
                                    GL_CULL_FACE,
                                    GL_DEPTH_TEST,
                                    GL_DITHER,
                                    GL_POLYGON_OFFSET_FILL,
                                    GL_SAMPLE_ALPHA_TO_COVERAGE,
                                    GL_SAMPLE_COVERAGE,
                                    GL_SCISSOR_TEST,
                                    GL_STENCIL_TEST,
                                    GL_RASTERIZER_DISCARD,
                                    GL_COLOR_LOGIC_OP,
                                    GL_LINE_SMOOTH,
                                    GL_POLYGON_SMOOTH,
                                    GL_POLYGON_OFFSET_LINE,
                                    GL_POLYGON_OFFSET_POINT,
                                    GL_MULTISAMPLE,
                                    GL_SAMPLE_ALPHA_TO_ONE,
                                    GL_PROGRAM_POINT_SIZE,
                                    GL_FRAMEBUFFER_SRGB,
                                    GL_PRIMITIVE_RESTART,
                                    GL_DEPTH_CLAMP,
                                    GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                    GL_SAMPLE_MASK,
                                    GL_CLIP_DISTANCE0,
                                    GL_CLIP_DISTANCE7};

// Only names that yield a single value belong here, because ReadHost gives GL the address of one
// GLint and a longer answer would write past it. The viewport, the scissor box and the colour mask
// have four values and are read on their own.
constexpr GLenum kIntegers[] = {GL_DRAW_FRAMEBUFFER_BINDING,
                                GL_READ_FRAMEBUFFER_BINDING,
                                GL_RENDERBUFFER_BINDING,
                                GL_CURRENT_PROGRAM,
                                GL_ACTIVE_TEXTURE,
                                GL_ARRAY_BUFFER_BINDING,
                                GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                GL_COPY_READ_BUFFER_BINDING,
                                GL_COPY_WRITE_BUFFER_BINDING,
                                GL_PIXEL_PACK_BUFFER_BINDING,
                                GL_PIXEL_UNPACK_BUFFER_BINDING,
                                GL_UNIFORM_BUFFER_BINDING,
                                GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
                                GL_BLEND_EQUATION_RGB,
                                GL_BLEND_EQUATION_ALPHA,
                                GL_BLEND_SRC_RGB,
                                GL_BLEND_DST_RGB,
                                GL_BLEND_SRC_ALPHA,
                                GL_BLEND_DST_ALPHA,
                                GL_DEPTH_FUNC,
                                GL_DEPTH_WRITEMASK,
                                GL_CULL_FACE_MODE,
                                GL_FRONT_FACE,
                                GL_STENCIL_FUNC,
                                GL_STENCIL_REF,
                                GL_STENCIL_VALUE_MASK,
                                GL_STENCIL_WRITEMASK,
                                GL_STENCIL_FAIL,
                                GL_STENCIL_PASS_DEPTH_FAIL,
                                GL_STENCIL_PASS_DEPTH_PASS,
                                GL_STENCIL_BACK_FUNC,
                                GL_STENCIL_BACK_REF,
                                GL_STENCIL_BACK_WRITEMASK,
                                GL_STENCIL_BACK_FAIL,
                                GL_STENCIL_CLEAR_VALUE,
                                GL_UNPACK_ALIGNMENT,
                                GL_UNPACK_ROW_LENGTH,
                                GL_UNPACK_SKIP_ROWS,
                                GL_UNPACK_SKIP_PIXELS,
                                GL_UNPACK_SWAP_BYTES,
                                GL_UNPACK_IMAGE_HEIGHT,
                                GL_PACK_ALIGNMENT,
                                GL_PACK_ROW_LENGTH,
                                GL_PACK_SKIP_PIXELS,
                                GL_PACK_LSB_FIRST,
                                GL_LINE_SMOOTH_HINT,
                                GL_POLYGON_SMOOTH_HINT,
                                GL_TEXTURE_COMPRESSION_HINT,
                                GL_FRAGMENT_SHADER_DERIVATIVE_HINT,
                                GL_SAMPLE_COVERAGE_INVERT};

// A name here may yield up to four values, the size of the array ReadHost reads into. The two
// colours fill it; the others fill the first place and leave zeros in the rest.
constexpr GLenum kFloats[] = {GL_BLEND_COLOR,          GL_COLOR_CLEAR_VALUE,    GL_DEPTH_CLEAR_VALUE,
                              GL_LINE_WIDTH,           GL_POINT_SIZE,           GL_POLYGON_OFFSET_FACTOR,
                              GL_POLYGON_OFFSET_UNITS, GL_SAMPLE_COVERAGE_VALUE};

// Reading must leave the state as it was, since the same host is read again after each call under
// test. The one thing changed on the way is the active texture unit, and it is put back.
HostSnapshot ReadHost() {
  HostSnapshot s;
  for (GLenum cap : kCapabilities) s.integers.push_back(glIsEnabled(cap));
  for (GLenum name : kIntegers) {
    // Declared anew for each name, so a query that writes nothing gives 0 and not the previous
    // name's value.
    GLint v = 0;
    glGetIntegerv(name, &v);
    s.integers.push_back(v);
  }
  // Both queries overwrite all four places, so one array serves for both. With HostGL's values the
  // record gets 1, 2, 5, 6 and then 2, 3, 4, 5.
  std::array<GLint, 4> four{};
  for (GLenum name : {GLenum(GL_VIEWPORT), GLenum(GL_SCISSOR_BOX)}) {
    glGetIntegerv(name, four.data());
    s.integers.insert(s.integers.end(), four.begin(), four.end());
  }
  // Read as booleans and widened to integers: HostGL's mask is recorded as 1, 0, 1, 0.
  std::array<GLboolean, 4> mask{};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask.data());
  s.integers.insert(s.integers.end(), mask.begin(), mask.end());
  for (GLenum name : kFloats) {
    std::array<GLfloat, 4> v{};
    glGetFloatv(name, v.data());
    s.floats.insert(s.floats.end(), v.begin(), v.end());
  }
  // Texture bindings belong to a unit, so the loop has to make each unit active in turn. Without
  // the saved value unit 7 would stay active, and the next snapshot would differ from this one
  // through the reading alone.
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // Eight units cover unit 3, where the host works, and units 1, 5 and 7, which the rows select. A
  // row that used a unit above 7 would go unnoticed.
  for (GLenum unit = 0; unit < 8; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (GLenum binding : {GLenum(GL_TEXTURE_BINDING_2D), GLenum(GL_TEXTURE_BINDING_CUBE_MAP)}) {
      GLint v = 0;
      glGetIntegerv(binding, &v);
      s.integers.push_back(v);
    }
  }
  glActiveTexture(GLenum(active));
  // Starts at 1 because a compatibility context may answer a query for the current value of
  // attribute 0 with an error, which the check below would report. Attributes 2 and 3, set by the
  // rows, are within the range.
  for (GLuint i = 1; i < 8; ++i) {
    std::array<GLfloat, 4> v{};
    glGetVertexAttribfv(i, GL_CURRENT_VERTEX_ATTRIB, v.data());
    s.floats.insert(s.floats.end(), v.begin(), v.end());
  }
  // Catches an error of the reads above or one still pending from the call before them. It is an
  // EXPECT because a fatal assertion cannot be used in a function that returns a value.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  return s;
}

// Used twice: HostGL links it, and RowsScript hands it to the items' scripts as a literal. The
// line break must stay, since the version directive needs a line of its own. The text must not
// contain a single quote or a backslash, as Quoted copies those unchanged.
constexpr char kVertexShader[] = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }";
constexpr char kFragmentShader[] = "#version 330 core\nout vec4 c; void main() { c = vec4(1.0); }";

// GL objects of the host's own, and every state the snapshot reads set away from GL's initial
// value, so that the library's defaults are never taken for the host's.
class HostGL {
 public:
  // Needs a current context and leaves everything set and bound, because that is the state the
  // snapshot records. The objects come first: some of the later settings would change how they are
  // created.
  HostGL() {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(2, textures_.data());
    glBindTexture(GL_TEXTURE_2D, textures_[0]);
    // Must run before the pixel unpack buffer is bound below. With such a buffer bound, the null
    // pointer would mean offset 0 in a buffer that has no storage yet, instead of "no data".
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[0], 0);
    glGenBuffers(3, buffers_.data());
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    program_ = LinkedProgram(kVertexShader, kFragmentShader);
    // Unit 3 with a second texture, so that neither the active unit nor its binding equals the
    // initial one, and the texture of the framebuffer stays bound where it was.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures_[1]);
    // Three different buffers on three targets, so a restore that mixed up two targets would show.
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBindBuffer(GL_COPY_READ_BUFFER, buffers_[1]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[2]);
    glViewport(1, 2, 5, 6);
    glScissor(2, 3, 4, 5);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The colour and alpha halves differ here and in the factors below. A restore that set both
    // halves from one value would therefore be caught.
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_DST_COLOR, GL_ZERO);
    glBlendColor(0.25f, 0.5f, 0.75f, 1.f);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glEnable(GL_STENCIL_TEST);
    // Front and back get different functions, references and masks for the same reason: restoring
    // one face's values to both would change the record.
    glStencilFuncSeparate(GL_FRONT, GL_LEQUAL, 3, 0x7F);
    glStencilFuncSeparate(GL_BACK, GL_GREATER, 2, 0x3F);
    glStencilOpSeparate(GL_FRONT, GL_INCR, GL_DECR, GL_INVERT);
    glStencilMaskSeparate(GL_BACK, 0x0F);
    glClearStencil(5);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glSampleCoverage(0.5f, GL_TRUE);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glClearDepth(0.5);
    glLineWidth(2.f);
    glPointSize(3.f);
    glPolygonOffset(1.f, 2.f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Dithering is on in a new context, so moving it away from the initial value means switching
    // it off.
    glDisable(GL_DITHER);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glVertexAttrib4f(2, 1.f, 2.f, 3.f, 4.f);
    glUseProgram(program_);
  }
  // The program is released first, since GL only marks a program for deletion while it is in use.
  // Deleting the other objects also clears their bindings in the current context.
  ~HostGL() {
    glUseProgram(0);
    glDeleteProgram(program_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(2, textures_.data());
    glDeleteBuffers(3, buffers_.data());
    glDeleteRenderbuffers(1, &renderbuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  // A copy would hold the same GL names, and its destructor would delete the objects of the host
  // still in use.
  HostGL(const HostGL&) = delete;
  HostGL& operator=(const HostGL&) = delete;

 private:
  GLuint fbo_ = 0, renderbuffer_ = 0, program_ = 0;
  std::array<GLuint, 2> textures_{};
  std::array<GLuint, 3> buffers_{};
};

// Every state a gl call can set, each set away from the host's value and from GL's.
const StateRow kGLCalls[] = {
    {"viewport", "gl.viewport(0, 0, 1, 1);"},
    {"framebuffer", "gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());"},
    {"renderbuffer", "gl.bindRenderbuffer(gl.RENDERBUFFER, gl.createRenderbuffer());"},
    {"program", "gl.useProgram(linked());"},
    {"texture unit", "gl.activeTexture(gl.TEXTURE5); gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());"},
    {"texture on the active unit", "gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());"},
    {"cube map", "gl.activeTexture(gl.TEXTURE1); gl.bindTexture(gl.TEXTURE_CUBE_MAP, gl.createTexture());"},
    {"array buffer", "gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());"},
    {"copy buffer", "gl.bindBuffer(0x8F36, gl.createBuffer());"},
    {"unpack buffer", "gl.bindBuffer(0x88EC, gl.createBuffer());"},
    {"pack buffer", "gl.bindBuffer(0x88EB, gl.createBuffer());"},
    {"uniform buffer", "gl.bindBuffer(0x8A11, gl.createBuffer());"},
    {"blend", "gl.disable(gl.BLEND); gl.blendEquation(gl.FUNC_ADD); gl.blendFunc(gl.ONE, gl.ONE);"},
    {"blend colour", "gl.blendColor(1, 0, 1, 0);"},
    {"colour mask", "gl.colorMask(false, true, false, true);"},
    {"scissor", "gl.disable(gl.SCISSOR_TEST); gl.scissor(0, 0, 1, 1);"},
    {"depth", "gl.disable(gl.DEPTH_TEST); gl.depthFunc(gl.NEVER); gl.depthMask(true);"},
    {"stencil",
     "gl.disable(gl.STENCIL_TEST); gl.stencilFuncSeparate(gl.BACK, gl.NEVER, 9, 1);"
     "gl.stencilOpSeparate(gl.FRONT, gl.ZERO, gl.ZERO, gl.ZERO); gl.stencilMask(1);"},
    {"culling", "gl.disable(gl.CULL_FACE); gl.cullFace(gl.BACK); gl.frontFace(gl.CCW);"},
    {"polygon offset", "gl.disable(gl.POLYGON_OFFSET_FILL); gl.polygonOffset(7, 8);"},
    {"coverage",
     "gl.enable(gl.SAMPLE_ALPHA_TO_COVERAGE); gl.enable(gl.SAMPLE_COVERAGE); gl.sampleCoverage(0.25, false);"},
    {"dither", "gl.enable(gl.DITHER);"},
    {"rasterizer discard", "gl.enable(0x8C89);"},
    {"logic op", "gl.enable(0x0BF2);"},
    {"sRGB, clamp, restart, clip",
     "gl.enable(0x8DB9); gl.enable(0x864F); gl.enable(0x8F9D); gl.enable(0x3000);"
     "gl.enable(0x3007); gl.enable(0x884F); gl.enable(0x8E51);"},
    {"point size from programs", "gl.disable(0x8642);"},
    {"pixel store",
     "gl.pixelStorei(gl.UNPACK_ALIGNMENT, 8); gl.pixelStorei(0x0CF2, 9); gl.pixelStorei(0x0CF3, 1);"
     "gl.pixelStorei(0x0CF4, 1); gl.pixelStorei(0x0CF0, 1); gl.pixelStorei(0x806E, 2);"
     "gl.pixelStorei(gl.PACK_ALIGNMENT, 1); gl.pixelStorei(0x0D02, 5); gl.pixelStorei(0x0D04, 3);"
     "gl.pixelStorei(0x0D01, 1);"},
    {"clear values", "gl.clearColor(1, 1, 0, 1); gl.clearDepth(0.25); gl.clearStencil(3);"},
    {"line width and point size", "gl.lineWidth(1); gl.pointSize(5);"},
    {"hints",
     "gl.hint(0x8B8B, gl.FASTEST); gl.hint(0x0C52, gl.NICEST); gl.hint(0x0C53, gl.NICEST);"
     "gl.hint(0x84EF, gl.NICEST);"},
    {"generic attribute", "gl.vertexAttrib4f(2, 9, 8, 7, 6); gl.vertexAttrib1f(3, 5);"},
    {"every kind at once",
     "gl.viewport(0, 0, 2, 2); gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());"
     "gl.activeTexture(gl.TEXTURE7); gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());"
     "gl.useProgram(linked()); gl.colorMask(false, false, false, false);"},
};

// A shader text as a script string literal.
std::string Quoted(const char* text) {
  // A raw line break would end a single-quoted script literal with a syntax error. Each one is
  // therefore written as a backslash and an n, which the script engine turns back into a line
  // break, so the shader compiler sees the original text.
  std::string out = "'";
  for (const char* c = text; *c; ++c) out += *c == '\n' ? std::string("\\n") : std::string(1, *c);
  return out + "'";
}

// An item whose SetParam, GetParam, OnBind, script.js and Destroy each run one of the rows: the
// row named by the parameter, the row armed before the binding, and `first` at evaluation and
// destruction.
std::string RowsScript(const std::string& first) {
  // The script has four parts in order: linked(), the table of rows, an optional call of one row,
  // and the object with the handlers, whose value the script evaluates to. An empty `first` leaves
  // out both the run at evaluation and the run in Destroy.
  std::string rows = std::string(
                         "function linked() {\n"
                         "  var p = gl.createProgram();\n"
                         "  [[gl.VERTEX_SHADER, ") +
                     Quoted(kVertexShader) + "], [gl.FRAGMENT_SHADER, " + Quoted(kFragmentShader) +
                     "]].forEach(function (s) {\n"
                     "    var sh = gl.createShader(s[0]); gl.shaderSource(sh, s[1]); gl.compileShader(sh);\n"
                     "    gl.attachShader(p, sh); });\n"
                     "  gl.linkProgram(p); return p; }\n"
                     "var rows = {";
  // Each row becomes a function, such as 'viewport': function () { gl.viewport(0, 0, 1, 1); }, so
  // building the table makes no gl call.
  for (const StateRow& row : kGLCalls) rows += std::string("'") + row.name + "': function () { " + row.script + " },\n";
  rows += "};\n";
  // Called directly, not through run, so an exception here is not caught by the script and ends
  // its evaluation. `first` must be one of the table's labels.
  const std::string run_first = first.empty() ? "" : "rows['" + first + "']();\n";
  // SetParam with the value 1 only arms a row for OnBind; any other value runs it at once. Because
  // run catches exceptions, the handlers return 1 even when a row throws. The message is kept in
  // errors, which has to be read to know that the row did its work.
  return rows + run_first +
         "({ armed: '', errors: '',\n"
         "  run: function (n) { try { rows[n](); } catch (e) { this.errors += n + ': ' + e.message + '\\n'; } },\n"
         "  SetParam: function (n, v) { if (v == 1) { this.armed = n; return 1; } this.run(n); return 1; },\n"
         "  GetParam: function (n) { if (n == 'errors') return this.errors; this.run(n); return 1; },\n"
         "  OnBind: function (source) { this.run(this.armed); return 1; },\n"
         "  Destroy: function () { " +
         (first.empty() ? "" : "this.run('" + first + "');") + " } })";
}

// For each row the host's state is read after every call that runs the script and compared with
// one snapshot taken at the start. The text after each comparison names the call that failed, the
// trace names the row.
TEST_P(ItemGLState, EveryHostCallThatRunsAnItemsScriptGivesTheHostItsStateBack) {
  {
    // The inner block ends the host's life before the last glGetError, so that check covers the
    // destructor's calls too.
    HostGL host;
    // Taken once, after HostGL has set everything and before any item exists. State leaked by one
    // row can therefore fail the rows after it as well, so the first failing row is the one to
    // look at.
    const HostSnapshot before = ReadHost();
    for (const StateRow& row : kGLCalls) {
      SCOPED_TRACE(row.name);
      // A plain item without handlers, there only to be the source in the binding below.
      int other = CreateItem({{"script.js", "({})"}});
      const int item = CreateItem({{"script.js", RowsScript("")}});
      ASSERT_GT(other, 0);
      ASSERT_GT(item, 0);
      // The value 0 makes the script run the row now.
      EXPECT_EQ(vkItemSetParamd(item, row.name, 0), 1);
      EXPECT_TRUE(ReadHost() == before) << "SetParam";
      // Reading a parameter with the row's label runs the same row a second time on this item.
      EXPECT_EQ(vkItemGetParamd(item, row.name), 1.0);
      EXPECT_TRUE(ReadHost() == before) << "GetParam";
      // The value 1 makes no gl call and only stores the label. It is an ASSERT because OnBind
      // would otherwise look up an empty label and run no row.
      ASSERT_EQ(vkItemSetParamd(item, row.name, 1), 1);
      EXPECT_EQ(vkBindItems(item, &other, 1), 1);
      EXPECT_TRUE(ReadHost() == before) << "OnBind";
      // Shows that the row really ran in the three calls before. Without this, a row that threw
      // before its first gl call would leave the host's state untouched and pass.
      EXPECT_EQ(ItemText(item, "errors"), "");
      // Evaluation and destruction.
      const int made = CreateItem({{"script.js", RowsScript(row.name)}});
      // Not fatal, so the items are still destroyed below. This item ran the row once already,
      // while its script was evaluated.
      EXPECT_GT(made, 0);
      EXPECT_TRUE(ReadHost() == before) << "script.js";
      EXPECT_EQ(ItemText(made, "errors"), "");
      // Runs the row once more, from Destroy of the last item; the handlers of the other two do
      // nothing with GL here. It also clears the items away before the next row.
      vkDestroyAllItems();
      EXPECT_TRUE(ReadHost() == before) << "Destroy";
    }
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

KELO_ISOLATION_CONTEXTS(ItemGLState);

}  // namespace
}  // namespace kelo::test
