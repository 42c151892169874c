// Every state an item can set before a draw, drawn on the host's driver: the sweep of what the
// other side can do, its verdict every build the drivers make. The population is what the driver
// takes from each call the gl object and the draw routes make: every gl method of the item's live
// gl object, and every method of a technique, is one this sweep knows how to call or one that sets
// nothing a draw reads, and each enumerated parameter's values are every value the driver accepts
// (asked of the driver directly, not of the library), the numbers a few of each kind. The textures
// and targets are the whole of the gl object's table of formats (core/gl/gl_format_table.h): each
// row made in every level and face configuration, complete and not, each sampled by every kind of
// sampler a program may declare, drawn into a target of each of the table's target formats in
// turn, and each target drawn into by every kind of sampler. Each row sets its state through the
// item's gl object and draws an item's program through the gl object's draws (as triangles, lines
// and points, or as the row draws) and through one of the library's routes in turn:
// RenderScreenQuad, a technique of ngl, the avatar's materials (what a route sets itself before
// its draw is not the item's, and its row shows that too); the rows of a route's own calls (a
// technique's vertex formats, primitives and indices) are drawn through it. The base state was
// drawn first through each. The verdict is the drivers' own record of what they built: each build
// either driver makes, as the driver makes it (support/driver_build_log.cpp), by a digest of what
// it built. A row passes when the call was refused by name, or every build of the host's driver at
// its draws is one the trial's made. A second space is the framebuffers the gl object can make:
// every image of the table (a colour, depth or stencil format, as a renderbuffer, a texture's
// level or a cube map's face at a level) at every point it may be attached to, alone and two at
// once at the depth and stencil points, under every test and write that reads that point. The
// whole of each in the release tree, a stride of it under the sanitizers that reaches every route,
// in shards that run side by side.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_enum_names.h"
#include "core/gl/gl_format_table.h"
#include "core/gl/shader_trial_protocol.h"
#include "core/gl/shader_trial_seam.h"
#include "script/script_budget.h"
#include "support/driver_builds.h"
#include "support/promised_bounds.h"
#include "support/script_natives.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/core/frame/draw_state_calls.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {
namespace {

const DriverBuildDirs kDirs("draw_states");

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
  // The route by which its images are attached, where it is a row of the attachments.
  std::string attached_by = {};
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

// A texture format of the table as the item's script takes it: its three, and for a compressed one
// its block's bytes and texels across and down.
struct TextureFormat {
  uint32_t internal, format = 0, type = 0;
  int block = 0, across = 1, down = 1;
};

std::string Name(const TextureFormat& f) {
  return f.block ? Hex(f.internal) : Hex(f.internal) + " from " + Hex(f.format) + " " + Hex(f.type);
}
std::string Literal(const TextureFormat& f) {
  return "{i: " + Hex(f.internal) + ", f: " + Hex(f.format) + ", t: " + Hex(f.type) + ", b: " + std::to_string(f.block) +
         ", w: " + std::to_string(f.across) + ", h: " + std::to_string(f.down) + "}";
}

// The bytes of a compressed format's block, and its texels across and down.
TextureFormat Compressed(uint32_t format) {
  // ASTC's footprints, by the format's place in its range.
  constexpr int kAstc[14][2] = {{4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {8, 5}, {8, 6},
                                {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
  for (const uint32_t first : {0x93B0u, 0x93D0u})
    if (format >= first && format < first + 14) return {format, 0, 0, 16, kAstc[format - first][0], kAstc[format - first][1]};
  constexpr uint32_t kEightBytes[] = {0x83F0, 0x83F1, 0x8C4C, 0x8C4D, 0x8D64, 0x9270, 0x9271, 0x9274,
                                      0x9275, 0x9276, 0x9277, 0x8DBB, 0x8DBC};
  const bool eight = std::find(std::begin(kEightBytes), std::end(kEightBytes), format) != std::end(kEightBytes);
  return {format, 0, 0, eight ? 8 : 16, 4, 4};
}

// Every texture format the table has: its rows texImage2D takes, and its compressed formats.
std::vector<TextureFormat> TableTextures() {
  std::vector<TextureFormat> all;
  for (const formats::Row& r : formats::Rows())
    if (r.uses & formats::kImage) all.push_back({r.internal, r.format, r.type});
  for (uint32_t f = 0; f <= 0xFFFF; ++f)
    if (formats::Compressed(f)) all.push_back(Compressed(f));
  return all;
}

// A render target of the table: a texture of a row, a renderbuffer of a format, each as colour or
// as depth and stencil, or a texture of a row that is no colour target (refused when attached).
struct Target {
  const char* kind;  // as the item's targetOf() takes it
  uint32_t internal, format = 0, type = 0;
};

std::string Name(const Target& t) {
  return std::string(t.kind) + " " + Hex(t.internal) + (t.format ? " from " + Hex(t.format) + " " + Hex(t.type) : "");
}
std::string Literal(const Target& t) {
  return std::string("{kind: '") + t.kind + "', i: " + Hex(t.internal) + ", f: " + Hex(t.format) + ", t: " + Hex(t.type) + "}";
}

std::vector<Target> TableTargets() {
  std::vector<Target> all;
  std::set<uint32_t> renderbuffers;
  for (const formats::Row& r : formats::Rows()) {
    if ((r.uses & formats::kImage) && (r.uses & formats::kColourTarget)) all.push_back({"texture", r.internal, r.format, r.type});
    if ((r.uses & formats::kImage) && (r.uses & formats::kDepthTarget)) all.push_back({"depth texture", r.internal, r.format, r.type});
    if ((r.uses & formats::kImage) && !(r.uses & (formats::kColourTarget | formats::kDepthTarget)))
      all.push_back({"refused texture", r.internal, r.format, r.type});
    if ((r.uses & formats::kRenderbuffer) && renderbuffers.insert(r.internal).second)
      all.push_back({(r.uses & formats::kDepthTarget) ? "depth renderbuffer" : "renderbuffer", r.internal});
  }
  return all;
}

// Each level and face configuration of a texture, as the item's CONFIGS and CUBES give them: the
// complete ones first, then those the driver samples as incomplete.
const char* const kConfigs[] = {"one level",         "three levels",         "three by five",
                                "three by five's levels", "two levels of three", "from level 1",
                                "linearly filtered", "mipmapped with one level", "level 1 of the wrong size",
                                "level 1 of another format", "its base above its maximum", "no image"};
const char* const kCubes[] = {"six faces",       "six faces' levels", "+X alone",
                              "a smaller face", "a face of another format", "a face without level 1"};
constexpr size_t kConfigCount = std::size(kConfigs), kCubeCount = std::size(kCubes);

// Each target of the table, drawn into by every kind of sampler; each texture format of the table
// in every configuration, on its own and as a cube map, sampled by every kind of sampler into each
// target in turn.
void AddTable(std::vector<Row>& rows) {
  const std::vector<Target> targets = TableTargets();
  std::vector<const Target*> drawn;
  for (const Target& t : targets) {
    const bool depth = std::string(t.kind).rfind("depth", 0) == 0;
    rows.push_back({"target " + Name(t), std::string(depth ? "gl.enable(gl.DEPTH_TEST); gl.enable(gl.STENCIL_TEST); " : "") +
                                             "gl.bindFramebuffer(gl.FRAMEBUFFER, targetOf(" + Literal(t) + "));",
                    "drawKinds();"});
    if (std::string(t.kind) != "refused texture") drawn.push_back(&t);
  }
  size_t n = 0;
  for (const TextureFormat& f : TableTextures())
    for (size_t k = 0; k < kConfigCount; ++k, ++n) {
      const Target& t = *drawn[n % drawn.size()];
      rows.push_back({"texture " + Name(f) + ", " + kConfigs[k] + " and " + kCubes[k % kCubeCount] + ", into " + Name(t),
                      "product(" + Literal(f) + ", " + std::to_string(k) + ", " + Literal(t) + ");", "kindsDraw();"});
    }
}

// The routes that make an image of the table and attach it (as the item's imageOf takes them).
struct ImageRoute {
  const char* code;
  const char* name;
};
constexpr ImageRoute kImageRoutes[] = {
    {"t0", "a texture"}, {"t2", "a texture's level 2"}, {"c0", "a cube map's +X face"},
    {"c1", "a cube map's -Z face at level 1"}, {"r", "a renderbuffer"},
};
constexpr size_t kTextureImageRoutes = std::size(kImageRoutes) - 1;

// An image of the table by a route: a texture of a row, a renderbuffer of a format.
struct Image {
  const ImageRoute* route;
  uint32_t internal, format = 0, type = 0;
};

std::string Name(const Image& m) {
  return GLName(m.internal) + (m.format ? " from " + GLName(m.format) + " " + GLName(m.type) : "") + " as " +
         m.route->name;
}
// The image as the item's imageOf takes it.
std::string ScriptValue(const Image& m) {
  return std::string("{r: '") + m.route->code + "', i: " + Hex(m.internal) + ", f: " + Hex(m.format) +
         ", t: " + Hex(m.type) + "}";
}

// Every image of the table a point of `use` takes, by every route: each row a texture is made
// from by each texture route (the routes of one row next to each other), then each format a
// renderbuffer has.
std::vector<Image> TableImages(uint8_t use) {
  std::vector<Image> all;
  std::set<uint32_t> renderbuffers;
  for (const formats::Row& r : formats::Rows())
    if ((r.uses & formats::kImage) && (r.uses & use))
      for (size_t route = 0; route < kTextureImageRoutes; ++route)
        all.push_back({&kImageRoutes[route], r.internal, r.format, r.type});
  for (const formats::Row& r : formats::Rows())
    if ((r.uses & formats::kRenderbuffer) && (r.uses & use) && renderbuffers.insert(r.internal).second)
      all.push_back({&kImageRoutes[kTextureImageRoutes], r.internal});
  return all;
}

// A test or write that reads an attachment point: its name and its calls.
using Reading = std::pair<const char*, std::string>;

// The writes that read a colour point: all of it, a part, none, and blended into.
const Reading kColourWrites[] = {
    {"written", ""},
    {"written in part", "gl.colorMask(true, false, true, false);"},
    {"unwritten", "gl.colorMask(false, false, false, false);"},
    {"blended", "gl.enable(gl.BLEND); gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);"},
};

// The tests and writes that read the depth and stencil points: neither test, each, both; each
// written, in part, or not.
const std::string kStencilTest =
    "gl.enable(gl.STENCIL_TEST); gl.stencilFunc(gl.EQUAL, 1, 255); gl.stencilOp(gl.KEEP, gl.KEEP, gl.INCR);";
const Reading kTestsOfDepth[] = {
    {"no test", ""},
    {"the depth test", "gl.enable(gl.DEPTH_TEST); gl.depthFunc(gl.LEQUAL);"},
    {"the depth test unwritten", "gl.enable(gl.DEPTH_TEST); gl.depthFunc(gl.LEQUAL); gl.depthMask(false);"},
    {"the stencil test", kStencilTest},
    {"the stencil test written in part", kStencilTest + " gl.stencilMask(15);"},
    {"the stencil test unwritten", kStencilTest + " gl.stencilMask(0);"},
    {"both tests", "gl.enable(gl.DEPTH_TEST); gl.enable(gl.STENCIL_TEST); gl.stencilFunc(gl.EQUAL, 1, 255);"
                   " gl.stencilOp(gl.KEEP, gl.DECR, gl.INCR);"},
    {"both tests unwritten", "gl.enable(gl.DEPTH_TEST); gl.enable(gl.STENCIL_TEST); gl.stencilFunc(gl.EQUAL, 1, 255);"
                             " gl.stencilOp(gl.KEEP, gl.DECR, gl.INCR); gl.depthMask(false); gl.stencilMask(0);"},
};

// A framebuffer of the item's layout() under each of `readings`, its images attached `by` a route.
void AddLayout(std::vector<Row>& rows, const std::string& name, const std::string& layout, const char* by,
               std::span<const Reading> readings) {
  for (const auto& [reading, calls] : readings) {
    rows.push_back({name + ", " + reading, "gl.bindFramebuffer(gl.FRAMEBUFFER, layout(" + layout + ")); " + calls, ""});
    rows.back().attached_by = by;
  }
}

// Every image of the table at every point it may be attached to, by every route, under every
// test and write that reads that point: each colour image at each colour point beside an
// eight-bit colour at point 0 (points 0 and 1 drawn, the others attached and not drawn); each
// depth and stencil image at the depth point, the stencil point, the depth and stencil point, and
// the depth and stencil points in two calls; and each mix of two images of a renderbuffer or a
// texture at the depth and the stencil points.
std::vector<Row> Attachments() {
  std::vector<Row> rows = {{"the base", "", ""}};
  for (const Image& m : TableImages(formats::kColourTarget)) {
    const std::string at = "{c: [0, " + ScriptValue(m) + "]}";
    AddLayout(rows, Name(m) + " at colour point 0", at, m.route->code, kColourWrites);
    AddLayout(rows, Name(m) + " drawn at colour point 1", "{drawn: 1, c: [1, " + ScriptValue(m) + "]}", m.route->code,
              kColourWrites);
    for (int point = 1; point < int(kelo::trial::kMaxDrawBuffers); ++point)
      AddLayout(rows, Name(m) + " undrawn at colour point " + std::to_string(point),
                "{c: [" + std::to_string(point) + ", " + ScriptValue(m) + "]}", m.route->code,
                std::span(kColourWrites).first(1));
  }
  const std::vector<Image> depths = TableImages(formats::kDepthTarget);
  const std::pair<const char*, const char*> kPoints[] = {
      {" at the depth point", "d"}, {" at the stencil point", "s"}, {" at the depth and stencil point", "ds"}};
  for (const Image& m : depths) {
    for (const auto& [where, key] : kPoints)
      AddLayout(rows, Name(m) + where, std::string("{") + key + ": " + ScriptValue(m) + "}", m.route->code,
                kTestsOfDepth);
    AddLayout(rows, Name(m) + " at the depth point and the stencil point", "{d: " + ScriptValue(m) + ", s: 'same'}",
              m.route->code, kTestsOfDepth);
  }
  // The mixes of a texture's only level and a renderbuffer.
  const auto plain = [](const Image& m) {
    return m.route == &kImageRoutes[0] || m.route == &kImageRoutes[kTextureImageRoutes];
  };
  for (const Image& d : depths)
    for (const Image& s : depths) {
      if (!plain(d) || !plain(s)) continue;
      AddLayout(rows, Name(d) + " at the depth point, " + Name(s) + " at the stencil point",
                "{d: " + ScriptValue(d) + ", s: " + ScriptValue(s) + "}", d.route->code, kTestsOfDepth);
    }
  return rows;
}

// Textures and targets made from what the table does not have: formats of no size from another
// layout of bytes than theirs, and formats the key once read by their components.
void AddOutsideTable(std::vector<Row>& rows) {
  struct Outside {
    uint32_t internal, format, type;
  };
  const Outside kOutside[] = {
      {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},          {GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8},
      {GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV}, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
      {GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV},
      {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_SHORT},        {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_SHORT},
      {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT}, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
      {1, GL_RED, GL_UNSIGNED_BYTE},                  {2, GL_RG, GL_UNSIGNED_BYTE},
      {GL_INTENSITY, GL_RED, GL_UNSIGNED_BYTE},       {0x86B0, GL_RGBA, GL_UNSIGNED_BYTE},
      {0x8E8C, GL_RGBA, GL_UNSIGNED_BYTE},            {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
  };
  for (const Outside& o : kOutside) {
    const std::string args = Hex(o.internal) + ", " + Hex(o.format) + ", " + Hex(o.type);
    rows.push_back({"outside the table " + args, "image(4, 4, " + args + ");", ""});
    rows.push_back({"outside the table " + args + " as the target", "gl.bindFramebuffer(gl.FRAMEBUFFER, target(" + args + "));", ""});
  }
}

// The framebuffer's draw buffers, and the library's target.
void AddDrawBuffers(std::vector<Row>& rows) {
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

// A framebuffer of an eight-bit colour texture of its own, bound while the test asks the driver.
class ScratchTarget {
 public:
  explicit ScratchTarget(GLsizei side) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  }
  ~ScratchTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture_);
  }
  ScratchTarget(const ScratchTarget&) = delete;
  ScratchTarget& operator=(const ScratchTarget&) = delete;

 private:
  GLuint texture_ = 0, framebuffer_ = 0;
};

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
  std::vector<uint32_t> modes, types;
  {
    const ScratchTarget target(4);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    const uint8_t indices[16] = {0, 1, 2, 3};
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    modes = Accepted([](uint32_t v) { glDrawArrays(v, 0, 4); });
    types = Accepted([](uint32_t v) { glDrawElements(GL_TRIANGLES, 3, v, nullptr); });
  }
  glUseProgram(0);
  glDeleteProgram(program);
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
  for (void (*add)(std::vector<Row>&) : {AddCapabilities, AddBlend, AddTests, AddRasterisation, AddTextures,
                                         AddDrawBuffers, AddTable, AddOutsideTable, AddAttributes, AddDraws})
    add(rows);
  return rows;
}

// The item: its programs (of both stages where an item gives both), buffers, textures and
// targets made in its first frame; each frame puts its objects back as the base has them, runs the
// row given by SetParam ("set"), and draws (but where "unseen") through the route "route": the gl
// object's draws ("draw" where it draws otherwise than the base), RenderScreenQuad, a technique of
// ngl ("technique" where it draws otherwise), or the avatar it controls. The routes sample what
// the row left bound at units 0 to 2, as the gl object's program does.
constexpr char kSweepItem[] = R"JS(
Vantelisk.ControllerCreate(0);
var FRAME = null, P = null, PK = null, PS = null, B = null, E = null, T = null, C = null, D = null, TECH = null, TARGETS = {}, made = {};
// What each unit has bound at each target, as the item's calls bound it: what the routes sample.
var UNIT = 0, BOUND = {};
function activeTexture(unit) { UNIT = unit - gl.TEXTURE0; gl.activeTexture(unit); }
function bindTexture(target, t) { BOUND[UNIT + ':' + target] = t; gl.bindTexture(target, t); }
function run(text) { if (text) new Function(text.replace(/gl\.(activeTexture|bindTexture)\(/g, '$1('))(); }
function sampled() {
  var at = function (unit, target) { return BOUND[unit + ':' + target] || undefined; };
  return {tex_t: at(0, gl.TEXTURE_2D), tex_cube_c: at(1, gl.TEXTURE_CUBE_MAP), tex_d: at(2, gl.TEXTURE_2D)};
}
// What a row makes for itself, kept while it is drawn and deleted for the next.
var KEPT = [], KEPT_ROW = -1;
function keep(o, kind) { KEPT.push([o, kind || 'Texture']); return o; }
function rowsOwn() {
  if (KEPT_ROW == ROW.i) return false;
  KEPT.forEach(function (k) { gl['delete' + k[1]](k[0]); });
  KEPT = []; KEPT_ROW = ROW.i;
  return true;
}
// One level of a texture of the table: a compressed format's zeroed blocks, another's no pixels.
function level(image, n, w, h, f) {
  if (!f.b) return gl.texImage2D(image, n, f.i, w, h, 0, f.f, f.t, null);
  var bytes = Math.ceil(w / f.w) * Math.ceil(h / f.h) * f.b;
  gl.compressedTexImage2D(image, n, f.i, w, h, 0, bytes, new Uint8Array(bytes));
}
var NEAREST_MIPMAP = 0x2700;
// A format the row's is not, for a level of another format.
function other(f) { return f.i == gl.RGBA && f.f == gl.RGBA && f.t == gl.UNSIGNED_BYTE ? {i: gl.RGB, f: gl.RGB, t: gl.UNSIGNED_BYTE, b: 0}
                                                                                        : {i: gl.RGBA, f: gl.RGBA, t: gl.UNSIGNED_BYTE, b: 0}; }
// Each configuration's levels from level 0 (a side each, or another format's), filters, and base
// and maximum level; as the test's kConfigs name them.
var CONFIGS = [
  {levels: [[4, 4]], min: gl.NEAREST},
  {levels: [[4, 4], [2, 2], [1, 1]], min: NEAREST_MIPMAP},
  {levels: [[3, 5]], min: gl.NEAREST},
  {levels: [[3, 5], [1, 2], [1, 1]], min: NEAREST_MIPMAP},
  {levels: [[4, 4], [2, 2]], min: NEAREST_MIPMAP, max: 1},
  {levels: [[4, 4], [2, 2], [1, 1]], min: NEAREST_MIPMAP, base: 1},
  {levels: [[4, 4]], min: gl.LINEAR, mag: gl.LINEAR},
  {levels: [[4, 4]], min: NEAREST_MIPMAP},
  {levels: [[4, 4], [4, 4], [1, 1]], min: NEAREST_MIPMAP},
  {levels: [[4, 4], 'other', [1, 1]], min: NEAREST_MIPMAP},
  {levels: [[4, 4], [2, 2], [1, 1]], min: NEAREST_MIPMAP, base: 2, max: 1},
  {levels: [], min: gl.NEAREST},
];
// A cube map's: each face's levels, as kCubes name them.
var CUBES = [
  {faces: function (face) { return [4]; }, min: gl.NEAREST},
  {faces: function (face) { return [4, 2, 1]; }, min: NEAREST_MIPMAP},
  {faces: function (face) { return face == 0 ? [4] : []; }, min: gl.NEAREST},
  {faces: function (face) { return [face == 5 ? 2 : 4]; }, min: gl.NEAREST},
  {faces: function (face) { return [face == 5 ? 'other' : 4]; }, min: gl.NEAREST},
  {faces: function (face) { return face == 3 ? [4] : [4, 2, 1]; }, min: NEAREST_MIPMAP},
];
function sampling(target, c) {
  gl.texParameteri(target, gl.TEXTURE_MIN_FILTER, c.min);
  gl.texParameteri(target, gl.TEXTURE_MAG_FILTER, c.mag || gl.NEAREST);
  if (c.base !== undefined) gl.texParameteri(target, 0x813C, c.base);
  if (c.max !== undefined) gl.texParameteri(target, 0x813D, c.max);
}
// Made on unit 3, which nothing samples while it is made; unit 0 is active after.
function configured(f, k) {
  activeTexture(gl.TEXTURE3);
  var t = keep(gl.createTexture()); bindTexture(gl.TEXTURE_2D, t);
  CONFIGS[k].levels.forEach(function (l, n) {
    if (l == 'other') return level(gl.TEXTURE_2D, n, 2, 2, other(f));
    level(gl.TEXTURE_2D, n, l[0], l[1], f);
  });
  sampling(gl.TEXTURE_2D, CONFIGS[k]);
  var c = keep(gl.createTexture()); bindTexture(gl.TEXTURE_CUBE_MAP, c);
  for (var face = 0; face < 6; face++)
    CUBES[k % CUBES.length].faces(face).forEach(function (side, n) {
      var image = gl.TEXTURE_CUBE_MAP_POSITIVE_X + face;
      if (side == 'other') return level(image, n, 4, 4, other(f));
      level(image, n, side, side, f);
    });
  sampling(gl.TEXTURE_CUBE_MAP, CUBES[k % CUBES.length]);
  bindTexture(gl.TEXTURE_2D, null); bindTexture(gl.TEXTURE_CUBE_MAP, null);
  activeTexture(gl.TEXTURE0);
  return [t, c];
}
function renderbuffer(internal) {
  var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);
  gl.renderbufferStorage(gl.RENDERBUFFER, internal, 8, 8);
  return r;
}
// A target of the table, made once: an eight-bit colour beside a depth or stencil one, bound to
// the point its format is drawn at.
function targetOf(tg) {
  var key = tg.kind + tg.i + '_' + tg.f + '_' + tg.t;
  if (made[key]) return made[key];
  var fb = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
  if (tg.kind == 'texture' || tg.kind == 'refused texture')
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(tg.i, tg.f, tg.t, 8, 8), 0);
  else if (tg.kind == 'renderbuffer')
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, renderbuffer(tg.i));
  else {
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8), 0);
    var at = tg.i == 0x88F0 || tg.i == 0x8CAD ? 0x821A : tg.i == 0x8D48 ? 0x8D20 : 0x8D00;
    if (tg.kind == 'depth texture') gl.framebufferTexture2D(gl.FRAMEBUFFER, at, gl.TEXTURE_2D, texture2d(tg.i, tg.f, tg.t, 8, 8), 0);
    else gl.framebufferRenderbuffer(gl.FRAMEBUFFER, at, gl.RENDERBUFFER, renderbuffer(tg.i));
  }
  made[key] = gl.checkFramebufferStatus(gl.FRAMEBUFFER) == 0x8CD5 ? fb : FRAME;
  return made[key];
}
// An image of the table made by a route and attached at a point: a renderbuffer ('r'), a 2D
// texture's only level ('t0') or level 2 of its chain ('t2'), a cube map's +X face of one level
// ('c0') or its -Z face at level 1 of every face's chain ('c1'); each made for the row.
var ROUTES_OF_IMAGES = {t0: [gl.TEXTURE_2D, 0, 1], t2: [gl.TEXTURE_2D, 2, 4], c0: [0x8515, 0, 1], c1: [0x851A, 1, 4]};
function imageOf(a) {
  if (a.r == 'r') {
    var r = keep(gl.createRenderbuffer(), 'Renderbuffer'); gl.bindRenderbuffer(gl.RENDERBUFFER, r);
    gl.renderbufferStorage(gl.RENDERBUFFER, a.i, 8, 8);
    return {rb: r};
  }
  var route = ROUTES_OF_IMAGES[a.r], cube = route[0] != gl.TEXTURE_2D, target = cube ? gl.TEXTURE_CUBE_MAP : gl.TEXTURE_2D;
  activeTexture(gl.TEXTURE3);
  var t = keep(gl.createTexture()); bindTexture(target, t);
  for (var face = 0; face < (cube ? 6 : 1); face++)
    for (var n = 0; n < route[2]; n++)
      gl.texImage2D(cube ? 0x8515 + face : target, n, a.i, 8 >> n, 8 >> n, 0, a.f, a.t, null);
  gl.texParameteri(target, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  bindTexture(target, null);
  activeTexture(gl.TEXTURE0);
  return {t: t, image: route[0], level: route[1]};
}
function attach(point, o) {
  if (o.rb) gl.framebufferRenderbuffer(gl.FRAMEBUFFER, point, gl.RENDERBUFFER, o.rb);
  else gl.framebufferTexture2D(gl.FRAMEBUFFER, point, o.image, o.t, o.level);
}
// The row's framebuffer: an image at a colour point ('c': the point and the image), beside an
// eight-bit colour texture at point 0 where it is not there; images at the depth point ('d'), the
// stencil point ('s': another image, or 'same': the depth point's) and the depth and stencil point
// ('ds'); both colour points 0 and 1 drawn where 'drawn'.
var LAYOUT = null;
function layout(l) {
  if (!rowsOwn()) return LAYOUT;
  LAYOUT = keep(gl.createFramebuffer(), 'Framebuffer'); gl.bindFramebuffer(gl.FRAMEBUFFER, LAYOUT);
  if (!l.c || l.c[0] != 0)
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, keep(texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8)), 0);
  if (l.c) attach(gl.COLOR_ATTACHMENT0 + l.c[0], imageOf(l.c[1]));
  var d = l.d && imageOf(l.d);
  if (d) attach(0x8D00, d);
  if (l.s) attach(0x8D20, l.s == 'same' ? d : imageOf(l.s));
  if (l.ds) attach(0x821A, imageOf(l.ds));
  if (l.drawn) gl.drawBuffers([gl.COLOR_ATTACHMENT0, 0x8CE1]);
  return LAYOUT;
}
// A texture of the table in a configuration: its 2D form on the units of the 2D kinds of sampler,
// its cube form on those of the cube kinds (and on unit 1, which the routes sample a cube map on),
// drawn into a target of the table.
var MADE = null;
function product(f, k, tg) {
  if (rowsOwn()) MADE = configured(f, k);
  if (tg.kind.lastIndexOf('depth', 0) == 0) { gl.enable(gl.DEPTH_TEST); gl.enable(gl.STENCIL_TEST); }
  gl.bindFramebuffer(gl.FRAMEBUFFER, targetOf(tg));
  [0, 1, 2, 3].forEach(function (u) { activeTexture(gl.TEXTURE0 + u); bindTexture(gl.TEXTURE_2D, MADE[0]); });
  [1, 4, 5, 6, 7].forEach(function (u) { activeTexture(gl.TEXTURE0 + u); bindTexture(gl.TEXTURE_CUBE_MAP, MADE[1]); });
  activeTexture(gl.TEXTURE0);
}
// The program of every 2D and cube kind of sampler; and with it the program of the others, whose
// targets the gl object binds nothing at.
function kindsDraw() { gl.useProgram(PK); gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4); }
function drawKinds() {
  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  kindsDraw();
  gl.useProgram(PS); gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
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
// A target made once; one whose making is refused is refused again at each row that binds it.
function target(internal, format, type) {
  var key = 't' + internal + '_' + format + '_' + type;
  if (!made[key]) {
    var fb = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(internal, format, type, 8, 8), 0);
    made[key] = gl.checkFramebufferStatus(gl.FRAMEBUFFER) == 0x8CD5 ? fb : FRAME;
  }
  return made[key];
}
// A new colour texture at unit 0 and a new depth texture at unit 2, given to `set` bound in turn.
function onTextures(set) {
  var d = texture2d(0x81A6, 0x1902, 0x1405, 4, 4), t = texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 4, 4);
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
  // The 2D kinds of sampler of PK on units 0 to 3, its cube kinds on 4 to 7.
  [4, 5, 6, 7, 1].forEach(function (u) { activeTexture(gl.TEXTURE0 + u); bindTexture(gl.TEXTURE_CUBE_MAP, C); });
  [[1, T], [3, D], [2, D]].forEach(function (b) { activeTexture(gl.TEXTURE0 + b[0]); bindTexture(gl.TEXTURE_2D, b[1]); });
  activeTexture(gl.TEXTURE0); bindTexture(gl.TEXTURE_2D, T);
}
// A program of the vertex stage and a fragment stage, its samplers each on a unit of its own.
function program(fs, samplers) {
  var p = gl.createProgram();
  [[gl.VERTEX_SHADER, VS], [gl.FRAGMENT_SHADER, fs]].forEach(function (s) {
    var shader = gl.createShader(s[0]); gl.shaderSource(shader, s[1]); gl.compileShader(shader);
    gl.attachShader(p, shader); });
  gl.bindAttribLocation(p, 0, 'p');
  gl.bindAttribLocation(p, 1, 'q');
  gl.linkProgram(p);
  gl.useProgram(p);
  samplers.forEach(function (name, unit) { gl.uniform1i(gl.getUniformLocation(p, name), unit); });
  return p;
}
function make() {
  FRAME = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  P = program(FS, ['t', 'c', 'd']);
  PK = program(FS_KINDS, KINDS);
  PS = program(FS_STAND_INS, STAND_INS);
  B = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, B);
  var quad = new Float32Array(1024);
  quad.set([-1, -1, 1, -1, -1, 1, 1, 1]);
  gl.bufferData(gl.ARRAY_BUFFER, quad, gl.STATIC_DRAW);
  E = gl.createBuffer(); gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, E);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0]), gl.STATIC_DRAW);
  T = texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 4, 4);
  D = texture2d(0x81A6, 0x1902, 0x1405, 4, 4);
  C = gl.createTexture(); bindTexture(gl.TEXTURE_CUBE_MAP, C);
  for (var f = 0; f < 6; f++)
    gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.texParameteri(gl.TEXTURE_CUBE_MAP, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  var d = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, d);
  gl.renderbufferStorage(gl.RENDERBUFFER, 0x88F0, 8, 8);
  TARGETS.depth = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.depth);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture2d(gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, 8, 8), 0);
  gl.framebufferRenderbuffer(gl.FRAMEBUFFER, 0x821A, gl.RENDERBUFFER, d);
  // What the driver builds of its own once for mipmaps of each kind of texture, built now.
  [[gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE], [0x81A6, 0x1902, 0x1405]].forEach(function (f) {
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
  this.status = gl.checkFramebufferStatus(gl.FRAMEBUFFER);
  this.drawn = ROW.i + ' ' + ROW.route;
  if (ROW.unseen) return;
  while (gl.getError()) {}
  try { ROUTES[ROW.route](); } catch (e) { this.refused = e.message; }
  this.error = gl.getError();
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
// in it), so that no build of one is another's.
struct Programs {
  std::string vertex, fragment;            // the gl object's
  std::string kinds, stand_ins;            // its programs of every kind of sampler
  std::string quad;                        // RenderScreenQuad's
  std::string technique_vertex, technique_fragment;
  std::string avatar;                      // the avatar's material's fragment stage
};

// The samplers of the gl object's programs of every kind, in the order of the units they read:
// those of the 2D and cube targets, and those of the targets the gl object binds nothing at.
constexpr const char* kKinds[] = {"t2", "ti", "tu", "ts", "c", "ci", "cu", "cs"};
constexpr const char* kStandIns[] = {"s3", "s3i", "s3u", "sa", "sai", "sau", "sas", "sca",
                                     "scai", "scas", "s1", "s1a", "sr", "sb", "sm"};

Programs SweepPrograms(int lines, const std::string& seed) {
  const std::string samples = "texture(t, st) + texture(c, vec3(st, 1.0)) + texture(d, st)";
  const auto main_of = [&](const std::string& from, const std::string& half) {
    return "dmat4 m = dmat4(double(" + from + ") + " + seed + "." + half + ");\n";
  };
  Programs p;
  p.vertex = "#version 400\nin vec2 p; in vec4 q; uniform float u; out vec2 st;\n"
             "void main(){ " + main_of("u", "0") + " dvec4 v = dvec4(p, q.xy);\n" + Heavy(lines) +
             "  st = p + q.xy + vec2(float(v.x) * 1e-20); gl_Position = vec4(p, 0.0, 1.0); gl_PointSize = 2.0; }\n";
  p.fragment = "#version 400\nuniform sampler2D t; uniform samplerCube c; uniform sampler2D d; uniform float u;\n"
               "in vec2 st; out vec4 o;\nvoid main(){ " + main_of("u", "5") + "  dvec4 v = dvec4(" + samples + ");\n" +
               Heavy(lines) + "  o = vec4(v); }\n";
  p.kinds = "#version 400\nuniform sampler2D t2; uniform isampler2D ti; uniform usampler2D tu; uniform sampler2DShadow ts;\n"
            "uniform samplerCube c; uniform isamplerCube ci; uniform usamplerCube cu; uniform samplerCubeShadow cs;\n"
            "uniform float u; in vec2 st; out vec4 o;\nvoid main(){ vec3 d = vec3(st, 1.0);\n"
            "  o = texture(t2, st) + vec4(texture(ti, st)) + vec4(texture(tu, st)) + vec4(texture(ts, d))\n"
            "    + texture(c, d) + vec4(texture(ci, d)) + vec4(texture(cu, d)) + vec4(texture(cs, vec4(d, 0.5)))\n"
            "    + vec4(u + " + seed + ".25); }\n";
  p.stand_ins = "#version 400\nuniform sampler3D s3; uniform isampler3D s3i; uniform usampler3D s3u;\n"
                "uniform sampler2DArray sa; uniform isampler2DArray sai; uniform usampler2DArray sau;\n"
                "uniform sampler2DArrayShadow sas; uniform samplerCubeArray sca; uniform isamplerCubeArray scai;\n"
                "uniform samplerCubeArrayShadow scas; uniform sampler1D s1; uniform sampler1DArray s1a;\n"
                "uniform sampler2DRect sr; uniform samplerBuffer sb; uniform sampler2DMS sm;\n"
                "uniform float u; in vec2 st; out vec4 o;\nvoid main(){ vec3 d = vec3(st, 1.0); vec4 e = vec4(d, 0.0);\n"
                "  o = texture(s3, d) + vec4(texture(s3i, d)) + vec4(texture(s3u, d)) + texture(sa, d)\n"
                "    + vec4(texture(sai, d)) + vec4(texture(sau, d)) + vec4(texture(sas, e)) + texture(sca, e)\n"
                "    + vec4(texture(scai, e)) + vec4(texture(scas, e, 0.5)) + texture(s1, st.x) + texture(s1a, st)\n"
                "    + texture(sr, st) + texelFetch(sb, 0) + texelFetch(sm, ivec2(0), 0) + vec4(u + " + seed + ".625); }\n";
  // The technique declares what it is given (p, and the samplers by their names) above the text.
  const std::string renamed = "texture(tex_t, st) + texture(tex_cube_c, vec3(st, 1.0)) + texture(tex_d, st)";
  p.quad = "#version 400\nvec4 shader_main(){ " + main_of("st.x", "125") + "  dvec4 v = dvec4(" + renamed + ");\n" +
           Heavy(lines) + "  return vec4(v); }";
  p.technique_vertex = "#version 400\n//opengles 3.0\nout vec2 st;\nvoid main(){ " + main_of("p.y", "25") +
                       " dvec4 v = dvec4(p, p);\n" + Heavy(lines) +
                       "  st = p + vec2(float(v.x) * 1e-20); gl_Position = vec4(p, 0.0, 1.0); gl_PointSize = 2.0; }\n";
  p.technique_fragment = "#version 400\n//opengles 3.0\nin vec2 st; out vec4 o;\nvoid main(){ " + main_of("st.x", "75") +
                         "  dvec4 v = dvec4(" + renamed + ");\n" + Heavy(lines) + "  o = vec4(v); }\n";
  p.avatar = "#version 400\n#define SHADER_NAME frag_body\nuniform sampler2D tex_base_color;\nin vec2 v_uv;\nout vec4 color;\n"
             "void main(){ " + main_of("v_uv.x", "375") + "  dvec4 v = dvec4(texture(tex_base_color, v_uv));\n" +
             Heavy(lines) + "  color = vec4(v); }\n";
  return p;
}

std::string Names(const char* const* names, size_t count) {
  std::string list = "[";
  for (size_t i = 0; i < count; ++i) list += std::string(i ? ", '" : "'") + names[i] + "'";
  return list + "]";
}

std::string SweepScript(const Programs& p) {
  return "var VS = " + ScriptString(p.vertex) + ", FS = " + ScriptString(p.fragment) + ", FS_KINDS = " +
         ScriptString(p.kinds) + ", FS_STAND_INS = " + ScriptString(p.stand_ins) + ", QUAD = " + ScriptString(p.quad) +
         ", TECH_VS = " + ScriptString(p.technique_vertex) + ", TECH_FS = " + ScriptString(p.technique_fragment) +
         ";\nvar KINDS = " + Names(kKinds, std::size(kKinds)) + ", STAND_INS = " + Names(kStandIns, std::size(kStandIns)) +
         ";\nvar ROW = {i: 0, route: 0, set: '', draw: '', technique: '', unseen: 0};\n" + kSweepItem;
}

// The whole space in the release tree; under the sanitizers, whose builds are several times slower,
// a stride of it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kStride = 9;
#else
constexpr size_t kStride = 1;
#endif

// The shards of each context's space, each a test program run of its own, side by side.
constexpr int kShards = 8;

// The programs' size: one line of their arithmetic, which keeps each program's seed in its code.
// The driver builds in the same rows, as often, for programs of one line as of 48: a build is
// selected by the state a program is drawn in, not by the work in it.
constexpr int kLines = 1;

// The routes a row is drawn through: the gl object's draws, and one of the library's routes in
// turn (a row of every route's), or those it is a row of. The turn counts the rows the tree draws,
// not every row, so that a stride whose steps are a multiple of the routes draws each route too.
std::vector<Route> RoutesOf(const Row& row, size_t i) {
  std::vector<Route> routes;
  if (row.routes & (1u << kGlRoute)) routes.push_back(kGlRoute);
  if (row.routes == kEveryRoute) {
    routes.push_back(Route(1 + (i / kStride) % (kRoutes - 1)));
    return routes;
  }
  for (uint32_t r = kGlRoute + 1; r < kRoutes; ++r)
    if (row.routes & (1u << r)) routes.push_back(Route(r));
  return routes;
}

using ShardOf = std::tuple<GLVariant, int>;

// A shard of a space, drawn by one item through every route: each row's state set once unseen,
// then drawn through the gl object's draws and one of the library's routes in turn.
class SpaceShard : public GLTestBase, public ::testing::WithParamInterface<ShardOf> {
 protected:
  SpaceShard() : GLTestBase(std::get<0>(GetParam())) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
    ASSERT_TRUE(kDirs.Made());
    kelo::testing::SetShaderTrialEnvironment(kDirs.TrialEnvironment(KELO_DRIVER_BUILD_LOG));
  }
  void TearDown() override {
    if (item_ > 0) vkDestroyItem(item_);
    g_context.DestroyAllItems();
    AvatarBundles::Manager().Destroy();
    kelo::testing::SetShaderTrialEnvironment({});
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }

  int shard() const { return std::get<1>(GetParam()); }

  // The item, with the first frame through each route, which builds its program.
  void MakeItem() {
    const std::string seed = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
    const Programs programs = SweepPrograms(kLines, seed);
    PackageEntries files = AvatarControllerPackage(SweepScript(programs));
    files["complete_shader/frag_body.glsl"] = programs.avatar;
    item_ = CreateItem(files);
    ASSERT_GT(item_, 0);
    ASSERT_TRUE(AvatarBundles::Scene());
    const int body = CreateItem(AvatarBodyPackage());
    ASSERT_EQ(AvatarBundles::Bind(AvatarBundles::Scene()->handle, body), 1);
    Set("i", "0");
    for (uint32_t route = 0; route < kRoutes; ++route) {
      Set("route", std::to_string(route));
      RenderRgba(input_, kW, kH, {item_});
      EXPECT_EQ(ItemText(item_, "refused"), "") << kRouteNames[route];
    }
  }

  void Set(const char* name, const std::string& value) {
    ASSERT_EQ(vkItemSetParams(item_, name, value.c_str()), 1) << name;
  }

  // This shard's rows of `rows`, each passing where it is refused by name or every build of the
  // host's driver at its draws is one the trial's driver made.
  void Sweep(const std::vector<Row>& rows) {
    // The base through each route again: what the library's own passes build in it is the host's
    // alone.
    DriverBuilds host(kDirs.HostLog()), trial(kDirs.TrialLog());
    for (uint32_t route = 0; route < kRoutes; ++route) {
      Set("route", std::to_string(route));
      RenderRgba(input_, kW, kH, {item_});
    }
    ASSERT_FALSE(host.New().empty()) << "no build of the host's driver was written down";
    ASSERT_FALSE(trial.New().empty()) << "no build of the trial's driver was written down";
    size_t failed = 0, drawn[kRoutes] = {}, built[kRoutes] = {};
    std::map<std::string, size_t> attached;
    for (const Row& row : rows)
      if (!row.attached_by.empty()) attached[row.attached_by] = 0;
    for (size_t i = 1 + size_t(shard()) * kStride; i < rows.size(); i += kStride * kShards) {
      SCOPED_TRACE(rows[i].name);
      Set("i", std::to_string(i));
      Set("set", rows[i].set);
      Set("draw", rows[i].draw);
      Set("technique", rows[i].technique);
      // Its state set once without a draw first: what the driver builds of its own for what the
      // row makes (a copy's or a mipmap's program for a format) is not the draw's.
      Set("unseen", "1");
      RenderRgba(input_, kW, kH, {item_});
      Set("unseen", "0");
      host.New();
      trial.New();
      // A framebuffer the driver does not draw into is drawn into by the gl object's draws alone,
      // each of which GL refuses.
      const bool complete = ItemText(item_, "status") == std::to_string(GL_FRAMEBUFFER_COMPLETE);
      if (!rows[i].attached_by.empty()) ++attached[rows[i].attached_by];
      for (const Route route : complete ? RoutesOf(rows[i], i) : std::vector<Route>{kGlRoute}) {
        Set("route", std::to_string(route));
        RenderRgba(input_, kW, kH, {item_});
        ASSERT_EQ(ItemText(item_, "drawn"), std::to_string(i) + " " + std::to_string(route));
        const std::string refused = ItemText(item_, "refused");
        // What the key reads at a draw is asked of the driver without an error the item would see.
        if (refused.empty()) {
          EXPECT_EQ(ItemText(item_, "error"), complete ? "0" : std::to_string(GL_INVALID_FRAMEBUFFER_OPERATION))
              << rows[i].name << " through " << kRouteNames[route];
        }
        const std::set<std::string> host_built = host.New();
        trial.New();
        std::string untried;
        for (const std::string& build : host_built)
          if (!trial.All().count(build)) untried += " " + build;
        const bool passes = !refused.empty() || untried.empty();
        if (!passes) ++failed;
        ++drawn[route];
        if (refused.empty() && !host_built.empty()) ++built[route];
        EXPECT_TRUE(passes) << "the host's driver built, untried:" << untried << ", on " << rows[i].name << " through "
                            << kRouteNames[route];
      }
    }
    std::printf("%zu rows, shard %d, %zu failed\n", rows.size(), shard(), failed);
    for (uint32_t route = 0; route < kRoutes; ++route) {
      std::printf("  %s: %zu rows drawn, %zu in a state the driver built anew for\n", kRouteNames[route], drawn[route],
                  built[route]);
      // Each route draws in states its driver builds for apart, in every shard.
      EXPECT_GT(built[route], 0u) << kRouteNames[route] << ": no state built anew";
    }
    // Every route of attaching an image is drawn in every shard.
    for (const auto& [by, count] : attached) EXPECT_GT(count, 0u) << "no image attached as " << by;
  }

  static constexpr int kW = 48, kH = 32;
  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int item_ = 0;
};

class DrawStateSpace : public SpaceShard {};

TEST_P(DrawStateSpace, EveryStateAnItemSetsIsTriedFirstOrRefusedOrBuildsNothing) {
  const std::vector<Row> rows = Space();
  const ScopedScriptBudget budget(kRoomyBudget);
  MakeItem();
  // Every method of the gl object is swept or sets nothing a draw reads (said once, by the first
  // shard).
  if (shard() == 0) {
    std::set<std::string> swept;
    for (const Row& r : rows)
      for (const std::string* text : {&r.set, &r.draw, &r.technique})
        for (size_t at = text->find("gl."); at != std::string::npos; at = text->find("gl.", at + 1)) {
          const size_t end = text->find('(', at);
          if (end != std::string::npos) swept.insert(text->substr(at + 3, end - at - 3));
        }
    for (const char* helper : {"texImage2D", "framebufferTexture2D", "framebufferRenderbuffer", "renderbufferStorage",
                               "bindFramebuffer", "bindTexture", "activeTexture", "bindBuffer", "generateMipmap",
                               "vertexAttribPointer", "enableVertexAttribArray", "disableVertexAttribArray",
                               "compressedTexImage2D", "texParameteri"})
      swept.insert(helper);
    for (const std::string& method : Names(ItemText(item_, "methods")))
      EXPECT_TRUE(swept.count(method) || kSetsNothingDrawn.count(method)) << "gl." << method << " is not swept";
    // Likewise every method of a technique.
    std::set<std::string> technique_swept = {"SetVertexShader", "SetFragmentShader", "SetUniformJS"};
    for (const Row& r : rows)
      for (size_t at = r.technique.find("TECH."); at != std::string::npos; at = r.technique.find("TECH.", at + 1))
        technique_swept.insert(r.technique.substr(at + 5, r.technique.find('(', at) - at - 5));
    for (const std::string& method : Names(ItemText(item_, "technique methods")))
      EXPECT_TRUE(technique_swept.count(method) || kTechniqueTextOnly.count(method))
          << "a technique's " << method << " is not swept";
  }
  Sweep(rows);
}

class AttachmentSpace : public SpaceShard {};

TEST_P(AttachmentSpace, EveryImageAtEveryPointIsTriedFirstOrRefusedOrBuildsNothing) {
  const std::vector<Row> rows = Attachments();
  const ScopedScriptBudget budget(kRoomyBudget);
  MakeItem();
  Sweep(rows);
}

std::string ShardLabel(const ::testing::TestParamInfo<ShardOf>& info) {
  return std::string(VariantName(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Shards, DrawStateSpace,
                         ::testing::Combine(::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                                            ::testing::Range(0, kShards)),
                         ShardLabel);
INSTANTIATE_TEST_SUITE_P(Shards, AttachmentSpace,
                         ::testing::Combine(::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                                            ::testing::Range(0, kShards)),
                         ShardLabel);

class DrawStateRefusals : public IsolationTest {};

// The states the driver builds for that the key does not read, and what the table of formats does
// not have, are refused by the call that sets them, naming it and what it was given by its GL
// name, and the frame ends at once; the library puts them back for the host all the same.
TEST_P(DrawStateRefusals, TheStatesTheKeyDoesNotReadAreRefusedByName) {
  const std::string body =
      "var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);\n"
      "attempt('line smooth', function () { gl.enable(0x0B20); });\n"
      "attempt('polygon smooth', function () { gl.disable(0x0B41); });\n"
      "attempt('a capability of no name', function () { gl.enable(0x7FFF); });\n"
      "attempt('depth texture mode', function () { gl.texParameteri(gl.TEXTURE_2D, 0x884B, 0x1903); });\n"
      "attempt('seamless texture', function () { gl.texParameterf(gl.TEXTURE_2D, 0x884F, 1); });\n"
      "attempt('reduction', function () { gl.texParameteriv(gl.TEXTURE_2D, 0x9366, new Int32Array([0x8007])); });\n"
      "attempt('base level', function () { gl.texParameteri(gl.TEXTURE_2D, 0x813C, 1000); });\n"
      "attempt('last base level', function () { gl.texParameteri(gl.TEXTURE_2D, 0x813C, 15); });\n"
      "attempt('advanced blend equation', function () { gl.blendEquation(0x9294); });\n"
      "attempt('advanced alpha equation', function () { gl.blendEquationSeparate(gl.FUNC_ADD, 0x9297); });\n"
      "attempt('a blend equation it may set', function () { gl.blendEquationSeparate(0x8007, 0x8008); });\n"
      "attempt('a state it may set', function () { gl.enable(gl.POLYGON_OFFSET_FILL); gl.polygonOffset(1, 2); });\n"
      "attempt('a texture target', function () { gl.bindTexture(0x8C1A, t); });\n"
      "attempt('a buffer target', function () { gl.bindBuffer(0x8C2A, 0); });\n"
      "attempt('vertex attribute 16', function () { gl.enableVertexAttribArray(16); });\n"
      "attempt('a bordered texture', function () { gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 1, gl.RGBA, gl.UNSIGNED_BYTE, null); });\n"
      "attempt('from BGRA bytes', function () { gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, 0x80E1, gl.UNSIGNED_BYTE, null); });\n"
      "attempt('from 4444 backwards', function () { gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, 0x8365, null); });\n"
      "attempt('a row of the table', function () { gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, 0x8033, null); });\n"
      "attempt('pixels of no row', function () { gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 1, 1, 0x80E1, gl.UNSIGNED_BYTE, new Uint8Array(4)); });\n"
      "attempt('its own pixels', function () { gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 1, 1, gl.RGBA, 0x8033, new Uint16Array(2)); });\n"
      "attempt('a copy into depth', function () { gl.copyTexImage2D(gl.TEXTURE_2D, 0, 0x81A6, 0, 0, 4, 4, 0); });\n"
      "attempt('a compressed format of none', function () { gl.compressedTexImage2D(gl.TEXTURE_2D, 0, 0x86B0, 4, 4, 0, 8, new Uint8Array(8)); });\n"
      "attempt('a renderbuffer of RGBA16', function () { var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);"
      " gl.renderbufferStorage(gl.RENDERBUFFER, 0x805B, 4, 4); });\n"
      "var l = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, l);\n"
      "gl.texImage2D(gl.TEXTURE_2D, 0, 0x8F94, 4, 4, 0, 0x1903, 0x1400, null);\n"
      "var f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);\n"
      "attempt('a colour target of no colour row', function () { gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, l, 0); });\n"
      "attempt('a depth target of a colour row', function () { gl.framebufferTexture2D(gl.FRAMEBUFFER, 0x8D00, gl.TEXTURE_2D, t, 0); });\n"
      "attempt('a colour target of a colour row', function () { gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, t, 0); });\n";
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", body)}});
  ASSERT_GT(item, 0);
  glEnable(GL_LINE_SMOOTH);
  RenderRgba(input_, kW, kH, {item});
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH)) << "the host's own state is not put back";
  glDisable(GL_LINE_SMOOTH);
  const std::pair<const char*, const char*> kRefusals[] = {
      {"line smooth", "error: gl.enable: capability GL_LINE_SMOOTH is not one an item may set"},
      {"polygon smooth", "error: gl.disable: capability GL_POLYGON_SMOOTH is not one an item may set"},
      {"a capability of no name", "error: gl.enable: capability 0x7FFF is not one an item may set"},
      {"seamless texture", "error: gl.texParameterf: texture parameter GL_TEXTURE_CUBE_MAP_SEAMLESS is not one an item may set"},
      {"reduction", "error: gl.texParameteriv: texture parameter GL_TEXTURE_REDUCTION_MODE_ARB is not one an item may set"},
      {"base level", "error: gl.texParameteri: base level 1000 is past the last level a texture can have"},
      {"advanced blend equation", "error: gl.blendEquation: blend equation GL_MULTIPLY is not one an item may set"},
      {"advanced alpha equation", "error: gl.blendEquationSeparate: blend equation GL_DARKEN is not one an item may set"},
      {"a texture target", "error: gl.bindTexture: GL_TEXTURE_2D_ARRAY is no texture target of the gl object"},
      {"a buffer target", "error: gl.bindBuffer: GL_TEXTURE_BUFFER is no buffer target"},
      {"vertex attribute 16", "error: gl.enableVertexAttribArray: vertex attribute 16 is past the 16 an item may use"},
      {"a bordered texture", "error: gl.texImage2D: border 1 is not 0"},
      {"from BGRA bytes",
       "error: gl.texImage2D: internal format GL_RGBA from GL_BGRA and GL_UNSIGNED_BYTE is not one an item may make"},
      {"from 4444 backwards", "error: gl.texImage2D: internal format GL_RGBA from GL_RGBA and "
                              "GL_UNSIGNED_SHORT_4_4_4_4_REV is not one an item may make"},
      {"pixels of no row",
       "error: gl.texSubImage2D: GL_BGRA and GL_UNSIGNED_BYTE are not pixels an item may give a texture of GL_RGBA"},
      {"a copy into depth", "error: gl.copyTexImage2D: internal format GL_DEPTH_COMPONENT24 is not one an item may copy into"},
      {"a compressed format of none",
       "error: gl.compressedTexImage2D: compressed format GL_COMPRESSED_RGB_FXT1_3DFX is not one an item may make"},
      {"a renderbuffer of RGBA16",
       "error: gl.renderbufferStorage: internal format GL_RGBA16 is not one an item may make a renderbuffer of"},
      {"a colour target of no colour row",
       "error: gl.framebufferTexture2D: a texture of GL_R8_SNORM is not a colour target an item may draw into"},
      {"a depth target of a colour row",
       "error: gl.framebufferTexture2D: a texture of GL_RGBA is not a depth or stencil target an item may draw into"},
      {"a blend equation it may set", "undefined"},
      {"last base level", "undefined"},
      {"a state it may set", "undefined"},
      {"a row of the table", "undefined"},
      {"its own pixels", "undefined"},
      {"a colour target of a colour row", "undefined"},
  };
  for (const auto& [step, said] : kRefusals) EXPECT_EQ(ItemText(item, step), said) << step;
  // A core profile has no such name at all: the driver would refuse it too.
  EXPECT_EQ(ItemText(item, "depth texture mode"),
            "error: gl.texParameteri: texture parameter GL_DEPTH_TEXTURE_MODE is not one an item may set");
  vkDestroyItem(item);
}

// What the driver takes of a texture, renderbuffer and framebuffer call's formats: each internal
// format it takes with any pixels, with every pixel format and type it takes for it; each
// renderbuffer format, each compressed format of a block or two of its bytes, each format a copy
// of the framebuffer takes. Asked of the driver directly, on a texture of the test's own.
struct Attempt {
  char call;  // 'i' texImage2D, 'r' renderbufferStorage, 'c' compressedTexImage2D, 'y' copyTexImage2D
  uint32_t internal, format = 0, type = 0;
};

std::vector<Attempt> WhatTheDriverTakes() {
  constexpr uint32_t kPixelFormats[] = {GL_RED, GL_RG, GL_RGB, GL_BGR, GL_RGBA, GL_BGRA, GL_RED_INTEGER, GL_RG_INTEGER,
                                        GL_RGB_INTEGER, GL_RGBA_INTEGER, GL_BGRA_INTEGER, GL_DEPTH_COMPONENT,
                                        GL_DEPTH_STENCIL, GL_STENCIL_INDEX, GL_LUMINANCE, GL_ALPHA, GL_LUMINANCE_ALPHA};
  constexpr uint32_t kTypes[] = {
      GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_SHORT, GL_SHORT, GL_UNSIGNED_INT, GL_INT, GL_HALF_FLOAT, GL_FLOAT,
      GL_UNSIGNED_BYTE_3_3_2, GL_UNSIGNED_BYTE_2_3_3_REV, GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_SHORT_5_6_5_REV,
      GL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_UNSIGNED_SHORT_5_5_5_1,
      GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_UNSIGNED_INT_8_8_8_8, GL_UNSIGNED_INT_8_8_8_8_REV, GL_UNSIGNED_INT_10_10_10_2,
      GL_UNSIGNED_INT_2_10_10_10_REV, GL_UNSIGNED_INT_24_8, GL_UNSIGNED_INT_10F_11F_11F_REV,
      GL_UNSIGNED_INT_5_9_9_9_REV, GL_FLOAT_32_UNSIGNED_INT_24_8_REV};
  std::vector<Attempt> taken;
  // Copies read an eight-bit colour target, as an item's frame target is.
  const ScratchTarget target(8);
  GLuint texture = 0, renderbuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  while (glGetError() != GL_NO_ERROR) {
  }
  for (uint32_t internal = 0; internal <= 0xFFFF; ++internal) {
    bool format = false;
    for (const uint32_t pixels : kPixelFormats) {
      for (const uint32_t type : kTypes) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), 4, 4, 0, pixels, type, nullptr);
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) taken.push_back({'i', internal, pixels, type});
        // A name that is no format: no pair makes it one.
        if (error != GL_NO_ERROR && error != GL_INVALID_OPERATION && !format) break;
        format = true;
      }
      if (!format) break;
    }
    glCopyTexImage2D(GL_TEXTURE_2D, 0, internal, 0, 0, 4, 4, 0);
    if (glGetError() == GL_NO_ERROR) taken.push_back({'y', internal});
  }
  const std::vector<uint8_t> blocks(64, 0);
  for (const GLsizei bytes : {8, 16})
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
      glCompressedTexImage2D(GL_TEXTURE_2D, 0, v, 4, 4, 0, bytes, blocks.data());
      if (glGetError() == GL_NO_ERROR) taken.push_back({'c', v, uint32_t(bytes)});
    }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    glRenderbufferStorage(GL_RENDERBUFFER, v, 4, 4);
    if (glGetError() == GL_NO_ERROR) taken.push_back({'r', v});
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &renderbuffer);
  return taken;
}

// Whether the table has what an attempt makes, as the gl object takes it.
bool InTable(const Attempt& a) {
  switch (a.call) {
    case 'i': return formats::Find(a.internal, a.format, a.type) != nullptr;
    case 'c': return formats::Compressed(a.internal);
    case 'r': {
      const formats::Row* row = formats::FirstOf(a.internal);
      return row && (row->uses & formats::kRenderbuffer);
    }
    default: {
      const formats::Row* row = formats::FirstOf(a.internal);
      return row && (row->uses & formats::kImage) && !(row->uses & formats::kDepthTarget);
    }
  }
}

// Each of them, made through the item's gl object: a row of the table is made, anything else is
// refused by its call, naming what it was given.
TEST_P(DrawStateRefusals, EveryFormatTheDriverTakesIsARowOfTheTableOrRefusedByName) {
  const std::vector<Attempt> attempts = WhatTheDriverTakes();
  std::string list;
  for (const Attempt& a : attempts)
    list += std::string(1, a.call) + "," + std::to_string(a.internal) + "," + std::to_string(a.format) + "," +
            std::to_string(a.type) + ";";
  const std::string script =
      "var ATTEMPTS = '" + list + "';\n"
      "({ said: '', RenderNonFace: function () {\n"
      "  var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);\n"
      "  var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);\n"
      "  var said = [];\n"
      "  ATTEMPTS.split(';').forEach(function (a) {\n"
      "    if (!a) return;\n"
      "    var v = a.split(','), i = Number(v[1]), f = Number(v[2]), ty = Number(v[3]);\n"
      "    try {\n"
      "      if (v[0] == 'i') gl.texImage2D(gl.TEXTURE_2D, 0, i, 4, 4, 0, f, ty, null);\n"
      "      else if (v[0] == 'y') gl.copyTexImage2D(gl.TEXTURE_2D, 0, i, 0, 0, 4, 4, 0);\n"
      "      else if (v[0] == 'c') gl.compressedTexImage2D(gl.TEXTURE_2D, 0, i, 4, 4, 0, f, new Uint8Array(f));\n"
      "      else gl.renderbufferStorage(gl.RENDERBUFFER, i, 4, 4);\n"
      "      said.push('made');\n"
      "    } catch (e) { said.push(e.message); }\n"
      "  });\n"
      "  gl.deleteTexture(t); gl.deleteRenderbuffer(r);\n"
      "  this.said = said.join('\\n');\n"
      "}, GetParam: function () { return this.said; } })";
  const ScopedScriptBudget roomy(kRoomyBudget);
  const int item = CreateItem({{"script.js", script}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {item});
  const std::vector<std::string> said = SplitLines(ItemText(item, "said"));
  ASSERT_EQ(said.size(), attempts.size());
  constexpr const char* kCalls[] = {"gl.texImage2D: internal format ", "gl.copyTexImage2D: internal format ",
                                    "gl.compressedTexImage2D: compressed format ",
                                    "gl.renderbufferStorage: internal format "};
  size_t refused = 0;
  for (size_t n = 0; n < attempts.size(); ++n) {
    const Attempt& a = attempts[n];
    SCOPED_TRACE(std::string(1, a.call) + " " + GLName(a.internal) + " " + GLName(a.format) + " " + GLName(a.type));
    if (InTable(a)) {
      EXPECT_EQ(said[n], "made");
      continue;
    }
    ++refused;
    const char* call = kCalls[a.call == 'i' ? 0 : a.call == 'y' ? 1 : a.call == 'c' ? 2 : 3];
    EXPECT_EQ(said[n].rfind(std::string(call) + GLName(a.internal), 0), 0u) << said[n];
  }
  // The driver takes far more than the table has.
  EXPECT_GT(refused, attempts.size() / 2);
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(DrawStateRefusals);

}  // namespace
}  // namespace kelo::test
