// Every state an item can set before a draw, drawn with a heavy program on the host's driver: the
// sweep of what the other side can do, its verdict the drivers' own record. The population is what
// the driver takes from each call the gl object and the draw routes make: every gl method of the
// item's live gl object, and every method of a technique, is one this sweep knows how to call or
// one that sets nothing a draw reads, and each enumerated parameter's values are every value the
// driver accepts (asked of the driver directly, not of the library), the numbers a few of each
// kind. Each row sets its state through the item's gl object and draws an item's program, heavy,
// through the gl object's draws (as triangles, lines and points, or as the row draws) and through
// one of the library's routes in turn: RenderScreenQuad, a technique of ngl, the avatar's materials
// (what a route sets itself before its draw is not the item's, and its row shows that too); the
// rows of a route's own calls (a technique's vertex formats, primitives and indices) are drawn
// through it. The base state was drawn first through each. The verdict is the drivers' own record
// of what they built: each driver looks each build up in a shader cache of its own, by its key,
// right before it builds what it has not got, and each lookup is written down as it is made
// (support/cache_lookup_log.cpp). A row passes when the call was refused by name, or every build
// of the host's driver is one the trial's made before, by its key, or the trial's driver built anew
// in the same frame (the draw was tried first: the driver keys a sampling program's builds by what
// it keeps of the program, which can differ between the two processes). The whole of it in the
// release tree, a stride of it under the sanitizers.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/shader_trial_seam.h"
#include "script/script_budget.h"
#include "support/cache_lookups.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/core/frame/draw_state_calls.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

const DriverLookupDirs kDirs("draw_states");

// The values of 0 to 0xFFFF the driver takes in one parameter of a call, each call put back by
// `undo` where it changes what the next would be judged by.
std::vector<uint32_t> Accepted(const std::function<void(uint32_t)>& call, const std::function<void(uint32_t)>& undo = {},
                               const std::function<bool(GLenum)>& taken_by = {}) {
  std::vector<uint32_t> taken;
  while (glGetError() != GL_NO_ERROR) {
  }
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    call(v);
    const GLenum error = glGetError();
    if (taken_by ? taken_by(error) : error == GL_NO_ERROR) {
      taken.push_back(v);
      if (undo) undo(v);
    }
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return taken;
}

// The routes by which an item draws: the gl object's draws, RenderScreenQuad, the techniques ngl
// hands out, and the programs of the avatar an item controls (the library's programs of text it
// did not write). Each draws the item's program with what the item's gl calls left set, but what
// the route sets itself before its draw.
enum Route : uint32_t { kGlRoute, kQuadRoute, kTechniqueRoute, kAvatarRoute, kRoutes };
constexpr uint32_t kEveryRoute = (1u << kRoutes) - 1;
const char* const kRouteNames[kRoutes] = {"the gl object's draws", "RenderScreenQuad", "a technique's draws",
                                          "the avatar's materials"};

// One row: what sets its state through the item's gl object, and how it draws through the gl
// object's draws and a technique's (the base draws when empty); the routes it is a row of, all
// where it sets a state and draws as the base. `set` may throw: a refusal by name.
struct Row {
  Row(std::string n, std::string s, std::string d, uint32_t r = kEveryRoute, std::string t = {})
      : name(std::move(n)), set(std::move(s)), draw(std::move(d)), routes(r), technique(std::move(t)) {}
  std::string name;
  std::string set;
  std::string draw;
  uint32_t routes;
  std::string technique;
};

// The gl methods that set nothing a draw reads (they make, delete, ask, read or write contents, or
// bind what the base binds again each frame); the others are those the rows below call. A method of the live gl object in neither
// fails the sweep: a method added later is swept or said to set nothing.
const std::set<std::string> kSetsNothingDrawn = {
    "attachShader", "bindAttribLocation", "bufferSubData", "checkFramebufferStatus", "clear", "compileShader",
    "copyTexSubImage2D", "createProgram", "createShader", "deleteBuffer", "deleteFramebuffer", "deleteProgram",
    "deleteRenderbuffer", "deleteShader", "deleteTexture", "detachShader", "finish", "flush", "createBuffer",
    "createFramebuffer", "createRenderbuffer", "createTexture", "getParameter", "getActiveAttrib",
    "getActiveUniform", "getAttachedShaders", "getAttribLocation", "getBooleanv", "getBufferParameteriv",
    "getError", "getFloatv", "getFramebufferAttachmentParameteriv", "getFramebufferAttachmentParameter",
    "getIntegerv", "getProgramiv", "getProgramParameter", "getProgramInfoLog", "getRenderbufferParameteriv",
    "getShaderiv", "getShaderParameter", "getShaderInfoLog", "getShaderSource", "getString", "getTexParameterfv",
    "getTexParameteriv", "getUniformfv", "getUniformiv", "getUniformLocation", "getVertexAttribfv",
    "getVertexAttribiv", "isBuffer", "isEnabled", "isFramebuffer", "isProgram", "isRenderbuffer", "isShader",
    "isTexture", "linkProgram", "readPixels", "shaderSource", "validateProgram", "texSubImage2D",
    "compressedTexSubImage2D", "uniform1f", "uniform1fv", "uniform2f", "uniform2fv", "uniform2i", "uniform2iv",
    "uniform3f", "uniform3fv", "uniform3i", "uniform3iv", "uniform4f", "uniform4fv", "uniform4i", "uniform4iv",
    "uniformMatrix2fv", "uniformMatrix3fv", "uniformMatrix4fv", "GetCurRttTex", "bufferData", "useProgram",
    "bindRenderbuffer",
};

// A technique's methods that change only the text its program is built from, before it is built.
const std::set<std::string> kTechniqueTextOnly = {"SetExtensions", "SetPrecison", "SetVarying"};

// The names of a list a script gave, comma separated.
std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::min(list.find(',', at), list.size());
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Numbers of each kind a numeric parameter is swept with.
const char* const kWidths[] = {"0.5", "2.0", "7.5"};

void AddCapabilities(std::vector<Row>& rows) {
  for (const uint32_t cap : Accepted([](uint32_t v) { glEnable(v); }, [](uint32_t v) { glDisable(v); }))
    rows.push_back({"enable " + Hex(cap), "gl.enable(" + Hex(cap) + ");", ""});
  // Those on by default, off.
  for (const uint32_t cap : {uint32_t(GL_DITHER), uint32_t(GL_MULTISAMPLE)})
    rows.push_back({"disable " + Hex(cap), "gl.disable(" + Hex(cap) + ");", ""});
}

void AddBlend(std::vector<Row>& rows) {
  const std::string on = "gl.enable(gl.BLEND); ";
  for (const uint32_t m : Accepted([](uint32_t v) { glBlendEquation(v); })) {
    rows.push_back({"blend equation " + Hex(m), on + "gl.blendEquation(" + Hex(m) + ");", ""});
    rows.push_back({"blend alpha equation " + Hex(m), on + "gl.blendEquationSeparate(0x8006, " + Hex(m) + ");", ""});
  }
  glBlendEquation(GL_FUNC_ADD);
  for (const uint32_t f : Accepted([](uint32_t v) { glBlendFuncSeparate(v, GL_ZERO, GL_ONE, GL_ZERO); })) {
    rows.push_back({"blend source " + Hex(f), on + "gl.blendFunc(" + Hex(f) + ", gl.ZERO);", ""});
    rows.push_back({"blend alpha source " + Hex(f), on + "gl.blendFuncSeparate(gl.ONE, gl.ZERO, " + Hex(f) + ", gl.ZERO);", ""});
  }
  for (const uint32_t f : Accepted([](uint32_t v) { glBlendFuncSeparate(GL_ONE, v, GL_ONE, GL_ZERO); })) {
    rows.push_back({"blend destination " + Hex(f), on + "gl.blendFunc(gl.ONE, " + Hex(f) + ");", ""});
    rows.push_back({"blend alpha destination " + Hex(f), on + "gl.blendFuncSeparate(gl.ONE, gl.ZERO, gl.ONE, " + Hex(f) + ");", ""});
  }
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  rows.push_back({"blend colour", on + "gl.blendFunc(0x8001, 0x8002); gl.blendColor(0.25, 0.5, 0.75, 1.0);", ""});
  for (int mask = 0; mask < kPartialColourMasks; ++mask)
    rows.push_back({"colour mask " + std::to_string(mask), ColourMaskCall(mask), ""});
}

// The depth and stencil states, drawn into the item's framebuffer with a depth and stencil buffer.
void AddTests(std::vector<Row>& rows) {
  const std::string into = "gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.depth); ";
  const std::string depth = into + "gl.enable(gl.DEPTH_TEST); ";
  const std::string stencil = into + "gl.enable(gl.STENCIL_TEST); ";
  rows.push_back({"depth and stencil buffer", into, ""});
  for (const uint32_t f : Accepted([](uint32_t v) { glDepthFunc(v); })) {
    rows.push_back({"depth function " + Hex(f), depth + "gl.depthFunc(" + Hex(f) + ");", ""});
    rows.push_back({"depth function unwritten " + Hex(f), depth + "gl.depthMask(false); gl.depthFunc(" + Hex(f) + ");", ""});
  }
  glDepthFunc(GL_LESS);
  const std::vector<uint32_t> funcs = Accepted([](uint32_t v) { glStencilFunc(v, 0, 0xFF); });
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  const std::vector<uint32_t> faces = Accepted([](uint32_t v) { glStencilMaskSeparate(v, 0xFF); });
  glStencilMask(0xFF);
  for (const uint32_t f : funcs) {
    rows.push_back({"stencil function " + Hex(f), stencil + "gl.stencilFunc(" + Hex(f) + ", 1, 255);", ""});
    for (const uint32_t face : faces)
      rows.push_back({"stencil function " + Hex(f) + " of " + Hex(face),
                      stencil + "gl.stencilFuncSeparate(" + Hex(face) + ", " + Hex(f) + ", 1, 255);", ""});
  }
  const std::vector<uint32_t> ops = Accepted([](uint32_t v) { glStencilOp(v, GL_KEEP, GL_KEEP); });
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  const char* const kPlaces[3][2] = {{"", ", gl.KEEP, gl.KEEP"}, {"gl.KEEP, ", ", gl.KEEP"}, {"gl.KEEP, gl.KEEP, ", ""}};
  for (const uint32_t op : ops)
    for (int place = 0; place < 3; ++place) {
      const std::string args = kPlaces[place][0] + Hex(op) + kPlaces[place][1];
      rows.push_back({"stencil operation " + Hex(op) + " at " + std::to_string(place), stencil + "gl.stencilOp(" + args + ");", ""});
      for (const uint32_t face : faces)
        rows.push_back({"stencil operation " + Hex(op) + " at " + std::to_string(place) + " of " + Hex(face),
                        stencil + "gl.stencilOpSeparate(" + Hex(face) + ", " + args + ");", ""});
    }
  for (const uint32_t face : faces)
    rows.push_back({"stencil write mask of " + Hex(face), stencil + "gl.stencilMaskSeparate(" + Hex(face) + ", 15);", ""});
  rows.push_back({"stencil write mask", stencil + "gl.stencilMask(15);", ""});
  rows.push_back({"stencil value mask", stencil + "gl.stencilFunc(gl.EQUAL, 1, 15);", ""});
  rows.push_back({"stencil reference", stencil + "gl.stencilFunc(gl.EQUAL, 3, 255);", ""});
}

// The rasteriser's states and the hints, pixel storage and clear values.
void AddRasterisation(std::vector<Row>& rows) {
  for (const uint32_t m : Accepted([](uint32_t v) { glCullFace(v); }))
    rows.push_back({"cull " + Hex(m), "gl.enable(gl.CULL_FACE); gl.cullFace(" + Hex(m) + ");", ""});
  glCullFace(GL_BACK);
  for (const uint32_t m : Accepted([](uint32_t v) { glFrontFace(v); }))
    rows.push_back({"front face " + Hex(m), "gl.enable(gl.CULL_FACE); gl.frontFace(" + Hex(m) + ");", ""});
  glFrontFace(GL_CCW);
  for (const char* w : kWidths) {
    rows.push_back({std::string("line width ") + w, std::string("gl.lineWidth(") + w + ");", ""});
    rows.push_back({std::string("point size ") + w, std::string("gl.pointSize(") + w + ");", ""});
  }
  const char* const kOffsets[] = {"1.0, 1.0", "0.0, 4.0", "-2.0, 0.0", "2.5, -3.0"};
  for (const uint32_t cap : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
    for (const char* o : kOffsets)
      rows.push_back({"polygon offset " + Hex(cap) + " " + o, "gl.enable(" + Hex(cap) + "); gl.polygonOffset(" + o + ");", ""});
  rows.push_back({"sample coverage", "gl.enable(gl.SAMPLE_COVERAGE); gl.sampleCoverage(0.5, true);", ""});
  rows.push_back({"scissor", "gl.enable(gl.SCISSOR_TEST); gl.scissor(1, 1, 7, 5);", ""});
  rows.push_back({"viewport", "gl.viewport(2, 3, 9, 7);", ""});
  const std::vector<uint32_t> hints = Accepted([](uint32_t v) { glHint(v, GL_DONT_CARE); });
  for (const uint32_t h : hints)
    for (const uint32_t mode : {GL_FASTEST, GL_NICEST})
      rows.push_back({"hint " + Hex(h) + " " + Hex(mode), "gl.hint(" + Hex(h) + ", " + Hex(mode) + ");", ""});
  for (const uint32_t p : Accepted([](uint32_t v) { glPixelStorei(v, 1); }, [](uint32_t v) { glPixelStorei(v, v == GL_UNPACK_ALIGNMENT || v == GL_PACK_ALIGNMENT ? 4 : 0); }))
    for (const int value : {1, 8})
      rows.push_back({"pixel store " + Hex(p) + " " + std::to_string(value),
                      "gl.pixelStorei(" + Hex(p) + ", " + std::to_string(value) + ");", ""});
  rows.push_back({"clear values", "gl.clearColor(0.5, 0.25, 0, 1); gl.clearDepth(0.5); gl.clearStencil(3);", ""});
}

// A texture parameter's values: every one the driver takes where it takes a few, else numbers.
struct TextureParameter {
  uint32_t name;
  std::vector<uint32_t> values;  // taken by texParameteri
  bool numeric;
};

void AddTextures(std::vector<Row>& rows) {
  GLuint scratch = 0;
  glGenTextures(1, &scratch);
  glBindTexture(GL_TEXTURE_2D, scratch);
  // The names a texture has, as the driver answers for them; each set by every call that takes it.
  std::vector<uint32_t> names = Accepted([](uint32_t v) {
    GLfloat out[16];
    glGetTexParameterfv(GL_TEXTURE_2D, v, out);
  });
  std::vector<TextureParameter> parameters;
  for (const uint32_t name : names) {
    std::vector<uint32_t> values = Accepted([name](uint32_t v) { glTexParameteri(GL_TEXTURE_2D, name, GLint(v)); });
    // Back to the texture's initial state for the next.
    glDeleteTextures(1, &scratch);
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    parameters.push_back({name, values, values.size() > 64});
  }
  glDeleteTextures(1, &scratch);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (const TextureParameter& p : parameters) {
    const std::string at = "texParameter " + Hex(p.name) + " ";
    if (!p.numeric) {
      for (const uint32_t v : p.values)
        rows.push_back({at + Hex(v), "onTextures(function (target) { gl.texParameteri(target, " + Hex(p.name) + ", " + Hex(v) + "); });", ""});
    } else {
      for (const char* v : {"0", "1", "2", "1000"})
        rows.push_back({at + v, "onTextures(function (target) { gl.texParameteri(target, " + Hex(p.name) + ", " + v + "); });", ""});
      for (const char* v : {"-1.5", "0.5", "4.0"})
        rows.push_back({at + "f " + v, "onTextures(function (target) { gl.texParameterf(target, " + Hex(p.name) + ", " + v + "); });", ""});
    }
    // Names taken as vectors alone (the border colour, the swizzle of all four).
    if (p.values.empty()) {
      rows.push_back({at + "fv", "onTextures(function (target) { gl.texParameterfv(target, " + Hex(p.name) + ", new Float32Array([0.5, 0, 1, 1])); });", ""});
      rows.push_back({at + "iv", "onTextures(function (target) { gl.texParameteriv(target, " + Hex(p.name) + ", new Int32Array([0x1904, 0x1903, 0x1905, 0x1906])); });", ""});
    }
  }
  rows.push_back({"mipmapped", "onTextures(function (target) { gl.generateMipmap(target); gl.texParameteri(target, gl.TEXTURE_MIN_FILTER, 0x2703); });", ""});
  rows.push_back({"no textures", "gl.bindTexture(gl.TEXTURE_2D, null); gl.activeTexture(gl.TEXTURE2); gl.bindTexture(gl.TEXTURE_2D, null); gl.activeTexture(gl.TEXTURE0);", ""});
  rows.push_back({"no cube texture", "gl.activeTexture(gl.TEXTURE1); gl.bindTexture(gl.TEXTURE_CUBE_MAP, null); gl.activeTexture(gl.TEXTURE0);", ""});
  rows.push_back({"texture 3x3", "image(3, 3, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE);", ""});
  // Which unit each sampler reads.
  for (const char* sampler : {"t", "d"})
    for (const int unit : {0, 2, 3}) {
      const std::string at = std::string("gl.getUniformLocation(P, '") + sampler + "'), ";
      rows.push_back({std::string("sampler ") + sampler + " on unit " + std::to_string(unit),
                      "gl.uniform1i(" + at + std::to_string(unit) + ");", ""});
      rows.push_back({std::string("sampler ") + sampler + " on unit " + std::to_string(unit) + " from an array",
                      "gl.uniform1iv(" + at + "new Int32Array([" + std::to_string(unit) + "]));", ""});
    }
  // Each compressed format the driver takes, of one block or two of its bytes.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::vector<uint8_t> blocks(64, 0);
  for (const GLsizei bytes : {8, 16})
    for (const uint32_t f : Accepted([&](uint32_t v) { glCompressedTexImage2D(GL_TEXTURE_2D, 0, v, 4, 4, 0, bytes, blocks.data()); }))
      rows.push_back({"compressed format " + Hex(f),
                      "var t = texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 4, 4); gl.bindTexture(gl.TEXTURE_2D, t);"
                      " gl.compressedTexImage2D(gl.TEXTURE_2D, 0, " + Hex(f) + ", 4, 4, 0, new Uint8Array(" +
                          std::to_string(bytes) + "));", ""});
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  // A texture copied from the framebuffer takes the format the copy asks for.
  for (const char* format : {"gl.RGBA", "gl.RGB", "0x8229"})
    rows.push_back({std::string("copied texture ") + format,
                    std::string("var t = texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 4, 4); gl.bindTexture(gl.TEXTURE_2D, t);"
                                " gl.copyTexImage2D(gl.TEXTURE_2D, 0, ") + format + ", 0, 0, 4, 4, 0);", ""});
}

// Each format a texture may be made with, sampled and drawn into; each a renderbuffer may have.
void AddFormats(std::vector<Row>& rows) {
  struct Pair {
    uint32_t format, type;
  };
  const Pair kPairs[] = {
      {GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA, GL_FLOAT}, {GL_RGB, GL_UNSIGNED_BYTE}, {GL_RED, GL_UNSIGNED_BYTE},
      {GL_RG, GL_UNSIGNED_BYTE}, {GL_RGBA_INTEGER, GL_UNSIGNED_BYTE}, {GL_RGBA_INTEGER, GL_INT},
      {GL_RGBA_INTEGER, GL_UNSIGNED_INT}, {GL_RED_INTEGER, GL_INT}, {GL_RED_INTEGER, GL_UNSIGNED_INT},
      {GL_RG_INTEGER, GL_INT}, {GL_RGB_INTEGER, GL_INT}, {GL_DEPTH_COMPONENT, GL_FLOAT},
      {GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
      {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE}, {GL_LUMINANCE, GL_UNSIGNED_BYTE}, {GL_ALPHA, GL_UNSIGNED_BYTE},
      {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, {GL_RGB, GL_FLOAT}, {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
      {GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
  };
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  while (glGetError() != GL_NO_ERROR) {
  }
  for (uint32_t internal = 0; internal <= 0xFFFF; ++internal) {
    for (const Pair& pair : kPairs) {
      glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), 4, 4, 0, pair.format, pair.type, nullptr);
      const GLenum error = glGetError();
      if (error == GL_NO_ERROR) {
        const std::string args = Hex(internal) + ", " + Hex(pair.format) + ", " + Hex(pair.type);
        // Sampled, and drawn into where it can be.
        rows.push_back({"format " + Hex(internal),
                        "image(4, 4, " + args + "); gl.bindFramebuffer(gl.FRAMEBUFFER, target(" + args + "));", ""});
        break;
      }
      // A name that is no format: no pair makes it one.
      if (error != GL_INVALID_OPERATION) break;
    }
  }
  glDeleteTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  for (const uint32_t f : Accepted([](uint32_t v) { glRenderbufferStorage(GL_RENDERBUFFER, v, 8, 8); }))
    rows.push_back({"renderbuffer format " + Hex(f), "gl.bindFramebuffer(gl.FRAMEBUFFER, renderbufferTarget(" + Hex(f) + "));", ""});
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &renderbuffer);
  rows.push_back({"two draw buffers", "gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.two); gl.drawBuffers([gl.COLOR_ATTACHMENT0, 0x8CE1]);", ""});
  rows.push_back({"second draw buffer alone", "gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.two); gl.drawBuffers([0, 0x8CE1]);", ""});
  rows.push_back({"no draw buffer", "gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.two); gl.drawBuffers([0]);", ""});
  rows.push_back({"library target", "gl.PushFBO(); gl.PopFBO();", ""});
}

// Each attribute's source and format, and each constant value's call.
void AddAttributes(std::vector<Row>& rows) {
  GLuint buffer = 0, array = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (glad_glGenVertexArrays) {
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
  }
  std::vector<std::pair<uint32_t, int>> formats;
  for (const int size : {1, 2, 3, 4, GL_BGRA})
    for (const uint32_t type : Accepted([size](uint32_t v) { glVertexAttribPointer(0, size, v, GL_FALSE, 0, nullptr); }))
      formats.emplace_back(type, size);
  if (array) {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &array);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  // A technique's vertices are given by its own calls, with the same formats.
  const auto technique = [](const std::string& pointer) {
    return "techniqueReady(); TECH.SetVertexPointer('p', " + pointer + "); TECH.Draw(B, gl.TRIANGLE_STRIP, 4);";
  };
  const uint32_t technique_route = 1u << kTechniqueRoute;
  for (const auto& [type, size] : formats)
    for (const char* normalized : {"false", "true"}) {
      const std::string name = "p " + std::to_string(size) + " of " + Hex(type) + (normalized[0] == 't' ? " normalised" : "");
      const std::string format = std::to_string(size) + ", " + Hex(type) + ", " + normalized;
      rows.push_back({name, "gl.vertexAttribPointer(0, " + format + ", 0, 0);", ""});
      rows.push_back({"technique's " + name, "", "", technique_route, technique(format + ", 0, 0")});
    }
  for (const int stride : {8, 12, 64})
    for (const int offset : {0, 4, 16})
      rows.push_back({"technique's p stride " + std::to_string(stride) + " offset " + std::to_string(offset), "", "",
                      technique_route, technique("2, gl.FLOAT, 0, " + std::to_string(stride) + ", " + std::to_string(offset))});
  rows.push_back({"technique's p from a switched buffer", "", "", technique_route,
                  "techniqueReady(); TECH.switchVBO(B); TECH.SetVertexPointer('p', 2, gl.FLOAT, 0, 0, 0); TECH.Draw(B, gl.TRIANGLE_STRIP, 4);"});
  for (const int stride : {8, 12, 64})
    for (const int offset : {0, 4, 16})
      rows.push_back({"p stride " + std::to_string(stride) + " offset " + std::to_string(offset),
                      "gl.vertexAttribPointer(0, 2, gl.FLOAT, false, " + std::to_string(stride) + ", " + std::to_string(offset) + ");", ""});
  rows.push_back({"p constant", "gl.disableVertexAttribArray(0);", ""});
  rows.push_back({"q from p's buffer", "gl.enableVertexAttribArray(1); gl.vertexAttribPointer(1, 4, gl.FLOAT, false, 0, 0);", ""});
  rows.push_back({"q interleaved with p", "gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0); gl.enableVertexAttribArray(1);"
                                          " gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);", ""});
  for (int n = 1; n <= 4; ++n) {
    std::string values = "0.5";
    for (int i = 1; i < n; ++i) values += ", 0.5";
    const std::string k = std::to_string(n);
    rows.push_back({"q constant of " + k, "gl.vertexAttrib" + k + "f(1, " + values + ");", ""});
    rows.push_back({"q constant of " + k + " from an array", "gl.vertexAttrib" + k + "fv(1, new Float32Array([" + values + "]));", ""});
  }
}

// A program of nothing, for asking the driver which draws it takes.
GLuint PlainProgram() {
  const char* const texts[2] = {"#version 330\nvoid main(){ gl_Position = vec4(0.0); }\n",
                                "#version 330\nout vec4 o;\nvoid main(){ o = vec4(1.0); }\n"};
  const GLuint program = glCreateProgram();
  for (int i = 0; i < 2; ++i) {
    const GLuint shader = glCreateShader(i == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &texts[i], nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

// Each primitive the driver draws and each index type it takes, by the gl object's draws.
void AddDraws(std::vector<Row>& rows) {
  GLuint buffer = 0, array = 0;
  if (glad_glGenVertexArrays) {
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
  }
  const GLuint program = PlainProgram();
  glUseProgram(program);
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  const uint8_t indices[16] = {0, 1, 2, 3};
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
  const std::vector<uint32_t> modes = Accepted([](uint32_t v) { glDrawArrays(v, 0, 4); });
  const std::vector<uint32_t> types = Accepted([](uint32_t v) { glDrawElements(GL_TRIANGLES, 3, v, nullptr); });
  glUseProgram(0);
  glDeleteProgram(program);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  if (array) {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &array);
  }
  // Through the gl object's draws, and a technique's (which draws quads as indexed triangles).
  const uint32_t gl_route = 1u << kGlRoute, technique_route = 1u << kTechniqueRoute;
  const auto indexed = [](uint32_t mode, uint32_t type) {
    return "techniqueReady(); TECH.SetVertexPointer('p', 2, gl.FLOAT, 0, 0, 0); TECH.SetIndexBuffer(E, " +
           std::string(type == GL_UNSIGNED_BYTE ? "16" : "0") + ", " + Hex(type) + "); TECH.Draw(B, " + Hex(mode) + ", 4);";
  };
  for (const uint32_t mode : modes) {
    rows.push_back({"draw " + Hex(mode), "", "gl.drawArrays(" + Hex(mode) + ", 0, 4);", gl_route});
    rows.push_back({"smoothed draw " + Hex(mode), "gl.enable(gl.LINE_SMOOTH);", "gl.drawArrays(" + Hex(mode) + ", 0, 4);", gl_route});
    rows.push_back({"indexed draw " + Hex(mode), "", "gl.drawElements(" + Hex(mode) + ", 4, gl.UNSIGNED_SHORT, 0);", gl_route});
    rows.push_back({"technique's draw " + Hex(mode), "", "", technique_route, "techniqueDraw(" + Hex(mode) + ");"});
    rows.push_back({"technique's indexed draw " + Hex(mode), "", "", technique_route, indexed(mode, GL_UNSIGNED_SHORT)});
  }
  rows.push_back({"technique's quads", "", "", technique_route, "techniqueDraw(7);"});
  rows.push_back({"technique's screen quad", "", "", technique_route, "techniqueReady(); TECH.DrawScreenQuad();"});
  rows.push_back({"technique's quick screen quad", "", "", technique_route,
                  "techniqueReady(); TECH.DrawScreenQuadQuick(sampled().tex_t || 0);"});
  rows.push_back({"technique's texture by name", "", "", technique_route,
                  "TECH.SetTexture2D('tex_t', sampled().tex_t || 0); TECH.SetVertexPointer('p', 2, gl.FLOAT, 0, 0, 0);"
                  " TECH.Draw(B, gl.TRIANGLE_STRIP, 4);"});
  for (const uint32_t type : types) {
    rows.push_back({"indices " + Hex(type), "", "gl.drawElements(gl.TRIANGLE_STRIP, 4, " + Hex(type) + ", " + (type == GL_UNSIGNED_BYTE ? "16" : "0") + ");", gl_route});
    rows.push_back({"technique's indices " + Hex(type), "", "", technique_route, indexed(GL_TRIANGLE_STRIP, type)});
  }
}

std::vector<Row> Space() {
  std::vector<Row> rows = {{"the base", "", ""}};
  for (void (*add)(std::vector<Row>&) : {AddCapabilities, AddBlend, AddTests, AddRasterisation, AddTextures, AddFormats,
                                         AddAttributes, AddDraws})
    add(rows);
  return rows;
}

// The item: its programs (heavy in both stages where an item gives both), buffers, textures and
// targets made in its first frame; each frame puts its objects back as the base has them, runs the
// row given by SetParam ("set"), and draws (but where "unseen") through the route "route": the gl
// object's draws ("draw" where it draws otherwise than the base), RenderScreenQuad, a technique of
// ngl ("technique" where it draws otherwise), or the avatar it controls. The routes sample what
// the row left bound at units 0 to 2, as the gl object's program does.
constexpr char kSweepItem[] = R"JS(
Vantelisk.ControllerCreate(0);
var FRAME = null, P = null, B = null, E = null, T = null, C = null, D = null, TECH = null, TARGETS = {}, made = {};
// What each unit has bound at each target, as the item's calls bound it: what the routes sample.
var UNIT = 0, BOUND = {};
function activeTexture(unit) { UNIT = unit - gl.TEXTURE0; gl.activeTexture(unit); }
function bindTexture(target, t) { BOUND[UNIT + ':' + target] = t; gl.bindTexture(target, t); }
function run(text) { if (text) new Function(text.replace(/gl\.(activeTexture|bindTexture)\(/g, '$1('))(); }
function sampled() {
  var at = function (unit, target) { return BOUND[unit + ':' + target] || undefined; };
  return {tex_t: at(0, gl.TEXTURE_2D), tex_cube_c: at(1, gl.TEXTURE_CUBE_MAP), tex_d: at(2, gl.TEXTURE_2D)};
}
// Made on unit 3, which the programs do not sample; unit 0 is active after.
function texture2d(internal, format, type, w, h) {
  activeTexture(gl.TEXTURE3);
  var t = gl.createTexture(); bindTexture(gl.TEXTURE_2D, t);
  gl.texImage2D(gl.TEXTURE_2D, 0, internal, w, h, 0, format, type, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  bindTexture(gl.TEXTURE_2D, null);
  activeTexture(gl.TEXTURE0);
  return t;
}
function target(internal, format, type) {
  var key = 't' + internal;
  if (!made[key]) {
    made[key] = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, made[key]);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(internal, format, type, 8, 8), 0);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) != 0x8CD5) made[key] = FRAME;
  }
  return made[key];
}
function renderbufferTarget(internal) {
  var key = 'r' + internal;
  if (!made[key]) {
    var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);
    gl.renderbufferStorage(gl.RENDERBUFFER, internal, 8, 8);
    made[key] = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, made[key]);
    var depth = gl.getRenderbufferParameteriv(gl.RENDERBUFFER, 0x8D54) > 0, stencil = gl.getRenderbufferParameteriv(gl.RENDERBUFFER, 0x8D55) > 0;
    if (depth || stencil) {
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8), 0);
      if (depth) gl.framebufferRenderbuffer(gl.FRAMEBUFFER, 0x8D00, gl.RENDERBUFFER, r);
      if (stencil) gl.framebufferRenderbuffer(gl.FRAMEBUFFER, 0x8D20, gl.RENDERBUFFER, r);
      gl.enable(gl.DEPTH_TEST); gl.enable(gl.STENCIL_TEST);
    } else {
      gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, r);
    }
  }
  return made[key];
}
// A new colour texture at unit 0 and a new depth texture at unit 2, given to `set` bound in turn.
function onTextures(set) {
  var d = texture2d(0x1902, 0x1902, 0x1406, 4, 4), t = texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 4, 4);
  activeTexture(gl.TEXTURE2);
  bindTexture(gl.TEXTURE_2D, d);
  set(gl.TEXTURE_2D);
  activeTexture(gl.TEXTURE0);
  bindTexture(gl.TEXTURE_2D, t);
  set(gl.TEXTURE_2D);
}
function image(w, h, internal, format, type) {
  var t = texture2d(internal, format, type, w, h);
  activeTexture(gl.TEXTURE0);
  bindTexture(gl.TEXTURE_2D, t);
}
function base() {
  gl.bindFramebuffer(gl.FRAMEBUFFER, FRAME);
  gl.useProgram(P);
  gl.uniform1i(gl.getUniformLocation(P, 't'), 0);
  gl.uniform1i(gl.getUniformLocation(P, 'c'), 1);
  gl.uniform1i(gl.getUniformLocation(P, 'd'), 2);
  gl.bindBuffer(gl.ARRAY_BUFFER, B);
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, E);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.disableVertexAttribArray(1);
  gl.vertexAttrib4f(1, 0, 0, 0, 1);
  activeTexture(gl.TEXTURE1); bindTexture(gl.TEXTURE_CUBE_MAP, C);
  activeTexture(gl.TEXTURE2); bindTexture(gl.TEXTURE_2D, D);
  activeTexture(gl.TEXTURE0); bindTexture(gl.TEXTURE_2D, T);
}
function make() {
  FRAME = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  P = gl.createProgram();
  [[gl.VERTEX_SHADER, VS], [gl.FRAGMENT_SHADER, FS]].forEach(function (s) {
    var shader = gl.createShader(s[0]); gl.shaderSource(shader, s[1]); gl.compileShader(shader);
    gl.attachShader(P, shader); });
  gl.bindAttribLocation(P, 0, 'p');
  gl.bindAttribLocation(P, 1, 'q');
  gl.linkProgram(P);
  B = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, B);
  var quad = new Float32Array(1024);
  quad.set([-1, -1, 1, -1, -1, 1, 1, 1]);
  gl.bufferData(gl.ARRAY_BUFFER, quad, gl.STATIC_DRAW);
  E = gl.createBuffer(); gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, E);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0]), gl.STATIC_DRAW);
  T = texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 4, 4);
  D = texture2d(0x1902, 0x1902, 0x1406, 4, 4);
  C = gl.createTexture(); bindTexture(gl.TEXTURE_CUBE_MAP, C);
  for (var f = 0; f < 6; f++)
    gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  var d = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, d);
  gl.renderbufferStorage(gl.RENDERBUFFER, 0x88F0, 8, 8);
  TARGETS.depth = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.depth);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8), 0);
  gl.framebufferRenderbuffer(gl.FRAMEBUFFER, 0x821A, gl.RENDERBUFFER, d);
  // What the driver builds of its own once for mipmaps of each kind of texture, built now.
  [[gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE], [0x1902, 0x1902, 0x1406]].forEach(function (f) {
    var t = texture2d(f[0], f[1], f[2], 4, 4); bindTexture(gl.TEXTURE_2D, t); gl.generateMipmap(gl.TEXTURE_2D); });
  TARGETS.two = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.two);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8), 0);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, 0x8CE1, gl.TEXTURE_2D, texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8), 0);
  TECH = ngl.CheckAndCreateTec('draw states');
  TECH.SetVertexShader(TECH_VS);
  TECH.SetFragmentShader(TECH_FS);
}
// The technique with what it samples given, its vertices to be given by the row.
function techniqueReady() { TECH.SetUniformJS(sampled()); }
function techniqueDraw(mode) {
  techniqueReady();
  TECH.SetVertexPointer('p', 2, gl.FLOAT, 0, 0, 0);
  TECH.Draw(B, mode, 4);
}
// Where RenderScreenQuad keeps the library's digest of the text between calls.
var QUAD_OPTIONS = {};
var ROUTES = [
  function () {
    if (ROW.draw) return run(ROW.draw);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.drawArrays(gl.LINES, 0, 4);
    gl.drawArrays(gl.POINTS, 0, 4);
  },
  function () { Vantelisk.RenderScreenQuad(QUAD, sampled(), QUAD_OPTIONS); },
  function () {
    if (ROW.technique) return run(ROW.technique);
    [gl.TRIANGLE_STRIP, gl.LINES, gl.POINTS].forEach(techniqueDraw);
  },
  function () { Vantelisk.ControllerRender(); },
];
({ controller_manager: 1, RenderNonFace: function () {
  if (!P) make();
  FRAME = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  base();
  this.refused = '';
  try { run(ROW.set); } catch (e) { this.refused = e.message; }
  this.drawn = ROW.i + ' ' + ROW.route;
  if (ROW.unseen) return;
  try { ROUTES[ROW.route](); } catch (e) { this.refused = e.message; }
}, SetParam: function (n, v) { ROW[n] = n == 'i' || n == 'unseen' || n == 'route' ? Number(v) : v; return 1; },
   GetParam: function (n) {
     if (n == 'methods') return Object.getOwnPropertyNames(gl).filter(function (k) { return typeof gl[k] == 'function'; }).join(',');
     if (n != 'technique methods') return String(this[n]);
     var names = [];
     for (var o = Object.getPrototypeOf(TECH); o && o !== Object.prototype; o = Object.getPrototypeOf(o))
       names = names.concat(Object.getOwnPropertyNames(o).filter(function (k) { return k != 'constructor' && typeof TECH[k] == 'function'; }));
     return names.join(',');
   } })
)JS";

// Lines of arithmetic in doubles that llvmpipe compiles for a long while and runs in no time.
std::string Heavy(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "  v = v * m + 1.0;\n";
  return text;
}

// The programs of every route, each of a text of its own (the run's seed and a number of its own
// in it), so that no build of one is another's and none was made before this run.
struct Programs {
  std::string vertex, fragment;            // the gl object's
  std::string quad;                        // RenderScreenQuad's
  std::string technique_vertex, technique_fragment;
  std::string avatar;                      // the avatar's material's fragment stage
};

Programs HeavyPrograms(int lines, const std::string& seed) {
  const std::string samples = "texture(t, st) + texture(c, vec3(st, 1.0)) + texture(d, st)";
  const auto heavy_main = [&](const std::string& from, const std::string& half) {
    return "dmat4 m = dmat4(double(" + from + ") + " + seed + "." + half + ");\n";
  };
  Programs p;
  p.vertex = "#version 400\nin vec2 p; in vec4 q; uniform float u; out vec2 st;\n"
             "void main(){ " + heavy_main("u", "0") + " dvec4 v = dvec4(p, q.xy);\n" + Heavy(lines) +
             "  st = p + q.xy + vec2(float(v.x) * 1e-20); gl_Position = vec4(p, 0.0, 1.0); gl_PointSize = 2.0; }\n";
  p.fragment = "#version 400\nuniform sampler2D t; uniform samplerCube c; uniform sampler2D d; uniform float u;\n"
               "in vec2 st; out vec4 o;\nvoid main(){ " + heavy_main("u", "5") + "  dvec4 v = dvec4(" + samples + ");\n" +
               Heavy(lines) + "  o = vec4(v); }\n";
  // The technique declares what it is given (p, and the samplers by their names) above the text.
  const std::string renamed = "texture(tex_t, st) + texture(tex_cube_c, vec3(st, 1.0)) + texture(tex_d, st)";
  p.quad = "#version 400\nvec4 shader_main(){ " + heavy_main("st.x", "125") + "  dvec4 v = dvec4(" + renamed + ");\n" +
           Heavy(lines) + "  return vec4(v); }";
  p.technique_vertex = "#version 400\n//opengles 3.0\nout vec2 st;\nvoid main(){ " + heavy_main("p.y", "25") +
                       " dvec4 v = dvec4(p, p);\n" + Heavy(lines) +
                       "  st = p + vec2(float(v.x) * 1e-20); gl_Position = vec4(p, 0.0, 1.0); gl_PointSize = 2.0; }\n";
  p.technique_fragment = "#version 400\n//opengles 3.0\nin vec2 st; out vec4 o;\nvoid main(){ " + heavy_main("st.x", "75") +
                         "  dvec4 v = dvec4(" + renamed + ");\n" + Heavy(lines) + "  o = vec4(v); }\n";
  p.avatar = "#version 400\n#define SHADER_NAME frag_body\nuniform sampler2D tex_base_color;\nin vec2 v_uv;\nout vec4 color;\n"
             "void main(){ " + heavy_main("v_uv.x", "375") + "  dvec4 v = dvec4(texture(tex_base_color, v_uv));\n" +
             Heavy(lines) + "  color = vec4(v); }\n";
  return p;
}

std::string SweepScript(const Programs& p) {
  return "var VS = " + ScriptString(p.vertex) + ", FS = " + ScriptString(p.fragment) + ", QUAD = " + ScriptString(p.quad) +
         ", TECH_VS = " + ScriptString(p.technique_vertex) + ", TECH_FS = " + ScriptString(p.technique_fragment) +
         ";\nvar ROW = {i: 0, route: 0, set: '', draw: '', technique: '', unseen: 0};\n" + kSweepItem;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStride = 7;
#else
constexpr size_t kStride = 1;
#endif

// The programs' size: each build is the driver's whole work on a program of some size, as an
// item's would be.
constexpr int kLines = 48;

// The routes a row is drawn through: the gl object's draws, and one of the library's routes in
// turn (a row of every route's), or those it is a row of.
std::vector<Route> RoutesOf(const Row& row, size_t i) {
  std::vector<Route> routes;
  if (row.routes & (1u << kGlRoute)) routes.push_back(kGlRoute);
  if (row.routes == kEveryRoute) {
    routes.push_back(Route(1 + i % (kRoutes - 1)));
    return routes;
  }
  for (uint32_t r = kGlRoute + 1; r < kRoutes; ++r)
    if (row.routes & (1u << r)) routes.push_back(Route(r));
  return routes;
}

class DrawStateSpace : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    ASSERT_TRUE(kDirs.Made());
    kelo::testing::SetShaderTrialEnvironment(kDirs.TrialEnvironment(KELO_CACHE_LOOKUP_LOG));
  }
  void TearDown() override {
    g_context.DestroyAllItems();
    AvatarBundles::Manager().Destroy();
    kelo::testing::SetShaderTrialEnvironment({});
    IsolationTest::TearDown();
  }
};

TEST_P(DrawStateSpace, EveryStateAnItemSetsIsTriedFirstOrRefusedOrBuildsNothing) {
  const std::vector<Row> rows = Space();
  const ScopedScriptBudget budget(kRoomyBudget);
  const std::string seed = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
  const Programs programs = HeavyPrograms(kLines, seed);
  PackageEntries files = AvatarControllerPackage(SweepScript(programs));
  files["complete_shader/frag_body.glsl"] = programs.avatar;
  const int item = CreateItem(files);
  ASSERT_GT(item, 0);
  ASSERT_TRUE(AvatarBundles::Scene());
  const int body = CreateItem(AvatarBodyPackage());
  ASSERT_EQ(AvatarBundles::Bind(AvatarBundles::Scene()->handle, body), 1);
  const auto set = [&](const char* name, const std::string& value) {
    ASSERT_EQ(vkItemSetParams(item, name, value.c_str()), 1) << name;
  };
  // Every method of the gl object is swept or sets nothing a draw reads. The first frame through
  // each route builds its program.
  {
    std::set<std::string> swept;
    for (const Row& r : rows)
      for (const std::string* text : {&r.set, &r.draw, &r.technique})
        for (size_t at = text->find("gl."); at != std::string::npos; at = text->find("gl.", at + 1)) {
          const size_t end = text->find('(', at);
          if (end != std::string::npos) swept.insert(text->substr(at + 3, end - at - 3));
        }
    for (const char* helper : {"texImage2D", "framebufferTexture2D", "framebufferRenderbuffer", "renderbufferStorage",
                               "bindFramebuffer", "bindTexture", "activeTexture", "bindBuffer", "generateMipmap",
                               "vertexAttribPointer", "enableVertexAttribArray", "disableVertexAttribArray"})
      swept.insert(helper);
    set("i", "0");
    for (uint32_t route = 0; route < kRoutes; ++route) {
      set("route", std::to_string(route));
      RenderRgba(input_, kW, kH, {item});
      EXPECT_EQ(ItemText(item, "refused"), "") << kRouteNames[route];
    }
    for (const std::string& method : Names(ItemText(item, "methods")))
      EXPECT_TRUE(swept.count(method) || kSetsNothingDrawn.count(method)) << "gl." << method << " is not swept";
    // Likewise every method of a technique.
    std::set<std::string> technique_swept = {"SetVertexShader", "SetFragmentShader", "SetUniformJS"};
    for (const Row& r : rows)
      for (size_t at = r.technique.find("TECH."); at != std::string::npos; at = r.technique.find("TECH.", at + 1))
        technique_swept.insert(r.technique.substr(at + 5, r.technique.find('(', at) - at - 5));
    for (const std::string& method : Names(ItemText(item, "technique methods")))
      EXPECT_TRUE(technique_swept.count(method) || kTechniqueTextOnly.count(method))
          << "a technique's " << method << " is not swept";
  }
  // The base through each route again: what the library's own passes build in it is the host's
  // alone.
  CacheLookups host(kDirs.HostLog()), trial(kDirs.TrialLog());
  for (uint32_t route = 0; route < kRoutes; ++route) {
    set("route", std::to_string(route));
    RenderRgba(input_, kW, kH, {item});
  }
  ASSERT_FALSE(host.New().empty()) << "no lookup of the host's driver was written down";
  ASSERT_FALSE(trial.New().empty()) << "no lookup of the trial's driver was written down";
  size_t failed = 0, drawn[kRoutes] = {}, built[kRoutes] = {};
  for (size_t i = 1; i < rows.size(); i += kStride) {
    SCOPED_TRACE(rows[i].name);
    set("i", std::to_string(i));
    set("set", rows[i].set);
    set("draw", rows[i].draw);
    set("technique", rows[i].technique);
    // Its state set once without a draw first: what the driver builds of its own for what the row
    // makes (a copy's or a mipmap's program for a format) is not the draw's.
    set("unseen", "1");
    RenderRgba(input_, kW, kH, {item});
    set("unseen", "0");
    host.New();
    trial.New();
    for (const Route route : RoutesOf(rows[i], i)) {
      set("route", std::to_string(route));
      RenderRgba(input_, kW, kH, {item});
      ASSERT_EQ(ItemText(item, "drawn"), std::to_string(i) + " " + std::to_string(route));
      const std::string refused = ItemText(item, "refused");
      const std::set<std::string> host_built = host.New();
      const bool tried = !trial.New().empty();
      size_t untried = 0;
      for (const std::string& build : host_built) untried += !trial.All().count(build);
      const bool passes = !refused.empty() || untried == 0 || tried;
      if (!passes) ++failed;
      ++drawn[route];
      if (refused.empty() && !host_built.empty()) ++built[route];
      EXPECT_TRUE(passes) << "the host's driver built " << untried << " anew, untried, on " << rows[i].name
                          << " through " << kRouteNames[route];
    }
  }
  std::printf("%zu rows, %zu failed\n", rows.size(), failed);
  size_t builds = 0;
  for (uint32_t route = 0; route < kRoutes; ++route) {
    std::printf("  %s: %zu rows drawn, %zu in a state the driver built anew for\n", kRouteNames[route], drawn[route],
                built[route]);
    builds += built[route];
    // The whole sweep draws through each route in states its driver builds for apart; a stride of
    // it, in some.
    if (kStride == 1) {
      EXPECT_GT(built[route], 0u) << kRouteNames[route] << ": no state built anew";
    }
  }
  EXPECT_GT(builds, 0u) << "no state built anew";
  vkDestroyItem(item);
}

// The states the driver builds for that the key does not read are refused by the call that sets
// them, naming it and what it was given, and the frame ends at once; the library puts them back for
// the host all the same.
TEST_P(DrawStateSpace, TheStatesTheKeyDoesNotReadAreRefusedByName) {
  const std::string body =
      "var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);\n"
      "attempt('line smooth', function () { gl.enable(0x0B20); });\n"
      "attempt('polygon smooth', function () { gl.disable(0x0B41); });\n"
      "attempt('depth texture mode', function () { gl.texParameteri(gl.TEXTURE_2D, 0x884B, 0x1903); });\n"
      "attempt('seamless texture', function () { gl.texParameterf(gl.TEXTURE_2D, 0x884F, 1); });\n"
      "attempt('reduction', function () { gl.texParameteriv(gl.TEXTURE_2D, 0x9366, new Int32Array([0x8007])); });\n"
      "attempt('base level', function () { gl.texParameteri(gl.TEXTURE_2D, 0x813C, 1000); });\n"
      "attempt('last base level', function () { gl.texParameteri(gl.TEXTURE_2D, 0x813C, 15); });\n"
      "attempt('advanced blend equation', function () { gl.blendEquation(0x9294); });\n"
      "attempt('advanced alpha equation', function () { gl.blendEquationSeparate(gl.FUNC_ADD, 0x9297); });\n"
      "attempt('a blend equation it may set', function () { gl.blendEquationSeparate(0x8007, 0x8008); });\n"
      "attempt('a state it may set', function () { gl.enable(gl.POLYGON_OFFSET_FILL); gl.polygonOffset(1, 2); });\n";
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", body)}});
  ASSERT_GT(item, 0);
  glEnable(GL_LINE_SMOOTH);
  RenderRgba(input_, kW, kH, {item});
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH)) << "the host's own state is not put back";
  glDisable(GL_LINE_SMOOTH);
  const std::pair<const char*, const char*> kRefusals[] = {
      {"line smooth", "error: gl.enable: capability 2848 is not one an item may set"},
      {"polygon smooth", "error: gl.disable: capability 2881 is not one an item may set"},
      {"seamless texture", "error: gl.texParameterf: texture parameter 34895 is not one an item may set"},
      {"reduction", "error: gl.texParameteriv: texture parameter 37734 is not one an item may set"},
      {"base level", "error: gl.texParameteri: base level 1000 is past the last level a texture can have"},
      {"advanced blend equation", "error: gl.blendEquation: blend equation 37524 is not one an item may set"},
      {"advanced alpha equation", "error: gl.blendEquationSeparate: blend equation 37527 is not one an item may set"},
      {"a blend equation it may set", "undefined"},
      {"last base level", "undefined"},
      {"a state it may set", "undefined"},
  };
  for (const auto& [step, said] : kRefusals) EXPECT_EQ(ItemText(item, step), said) << step;
  // A core profile has no such name at all: the driver would refuse it too.
  EXPECT_EQ(ItemText(item, "depth texture mode"), "error: gl.texParameteri: texture parameter 34891 is not one an item may set");
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(DrawStateSpace);

}  // namespace
}  // namespace kelo::test
