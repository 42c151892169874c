// Every build the host's driver makes of an item's program, in every draw state an item's gl calls
// can set, is one the trial process made before the draw: the sweep of that space. Each build
// either driver makes is written down as the driver makes it, by a digest of what it built
// (support/driver_build_log.cpp), the same for the same build in either process, so a build of the
// host's that the trial never made is one the trial's driver has no record of. The space: each
// blend factor and equation, colour and alpha, each colour mask, each enable an item may set, each
// depth and stencil function, operation and mask with a buffer they test, each format an item's
// framebuffer may have, each format, size, level chain, filter, wrap, comparison, swizzle, level of
// detail and anisotropy of a sampler's texture, and each attribute's source, size, type,
// normalisation, stride and offset, one at a time from one state. The whole of it in the release
// tree, a stride of it under the sanitizers.

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/gl/shader_trial_seam.h"
#include "script/script_budget.h"
#include "support/driver_builds.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/draw_state_calls.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;

// One object supplies both the log paths the test reads and the environment the trial process is
// given, so the two sides agree on where builds are written. It is built before any test runs,
// which is why SetUp asks Made() and not the constructor's caller.
const DriverBuildDirs kDirs("variant_states");

// One state of the space: what sets it before the draw, and what puts the base state back after;
// a sampler's state is drawn with the program that samples.
struct State {
  // Shown by SCOPED_TRACE when a build is found untried, so it has to tell which call and which
  // value were in force.
  std::string name;
  // JavaScript statements, pasted by SweepScript as the body of a function. They run when the
  // state's frame is drawn, so they may name the script's globals (T, B, TARGETS) that the first
  // frame fills in.
  std::string set;
  // Runs straight after the draw in the same frame and has to undo all that `set` did, or the next
  // state would differ from the base in two ways. Texture and attribute state is also put back at
  // the start of each frame; blending, enables, tests and the bound framebuffer have this alone.
  std::string reset;
  // Picks the program: false draws with progs[0], which has no sampler, true with progs[1].
  // Space() sets it for the texture states in one go.
  bool sampled = false;
};

// Each factor is tried in four places: source and destination, for all channels and for alpha
// alone.
const uint32_t kFactors[] = {0, 1, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0305, 0x0306, 0x0307,
                             0x0308, 0x8001, 0x8002, 0x8003, 0x8004};
const uint32_t kEquations[] = {0x8006, 0x800A, 0x800B, 0x8007, 0x8008};  // add, subtract, reverse, min, max
// Shared by the depth and stencil functions in AddTests and the texture comparison in AddTextures.
const uint32_t kCompares[] = {0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x0207};
const uint32_t kStencilOps[] = {0x1E00, 0, 0x1E01, 0x1E02, 0x1E03, 0x150A, 0x8507, 0x8508};

void AddBlends(std::vector<State>& s) {
  // The unseparated calls set colour and alpha together, so this one string also undoes the
  // blendFuncSeparate and blendEquationSeparate states.
  const std::string off = "gl.disable(gl.BLEND); gl.blendFunc(gl.ONE, gl.ZERO); gl.blendEquation(0x8006);";
  // The factor under test is paired with the base's own value on the other side (ONE for a source,
  // ZERO for a destination), so each state moves one factor away from the base.
  for (const uint32_t f : kFactors) {
    s.push_back({"blend source " + Hex(f), "gl.enable(gl.BLEND); gl.blendFunc(" + Hex(f) + ", gl.ZERO);", off});
    s.push_back({"blend destination " + Hex(f), "gl.enable(gl.BLEND); gl.blendFunc(gl.ONE, " + Hex(f) + ");", off});
    s.push_back({"blend alpha source " + Hex(f),
                 "gl.enable(gl.BLEND); gl.blendFuncSeparate(gl.ONE, gl.ZERO, " + Hex(f) + ", gl.ZERO);", off});
    s.push_back({"blend alpha destination " + Hex(f),
                 "gl.enable(gl.BLEND); gl.blendFuncSeparate(gl.ONE, gl.ZERO, gl.ONE, " + Hex(f) + ");", off});
  }
  // The loop has already tried this factor as a source against ZERO; here the destination is ONE,
  // so both factors are live in the blend.
  s.push_back({"blend source saturate", "gl.enable(gl.BLEND); gl.blendFunc(0x0308, gl.ONE);", off});
  for (const uint32_t e : kEquations) {
    s.push_back({"blend equation " + Hex(e), "gl.enable(gl.BLEND); gl.blendEquation(" + Hex(e) + ");", off});
    s.push_back({"blend alpha equation " + Hex(e),
                 "gl.enable(gl.BLEND); gl.blendEquationSeparate(0x8006, " + Hex(e) + ");", off});
  }
  // Blending stays disabled here: the functions change but the draw does not blend, which covers a
  // driver that builds for the function whether or not it is used.
  s.push_back({"blend functions while off", "gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);", off});
  for (int mask = 0; mask < kPartialColourMasks; ++mask)
    s.push_back({"colour mask " + std::to_string(mask), ColourMaskCall(mask), "gl.colorMask(1, 1, 1, 1);"});
}

// Each capability is toggled alone and put back by the opposite call. The tables hold those that
// are off in the base; dither and multisample start enabled in GL, so their states disable and
// their resets enable.
void AddEnables(std::vector<State>& s) {
  const std::pair<const char*, uint32_t> kOn[] = {
      {"logic op", 0x0BF2},       {"alpha to coverage", 0x809E}, {"sample coverage", 0x80A0},
      {"alpha to one", 0x809F},   {"sample mask", 0x8E51},       {"sample shading", 0x8C36},
      {"depth clamp", 0x864F},
      {"framebuffer sRGB", 0x8DB9}, {"seamless cube maps", 0x884F}, {"cull face", 0x0B44},
      {"polygon offset", 0x8037}, {"scissor", 0x0C11},           {"primitive restart", 0x8F9D},
      {"program point size", 0x8642}, {"stencil test without a buffer", 0x0B90},
      {"depth test without a buffer", 0x0B71},
  };
  for (const auto& [name, cap] : kOn)
    s.push_back({name, "gl.enable(" + Hex(cap) + ");", "gl.disable(" + Hex(cap) + ");"});
  // The eight capabilities are consecutive values: i = 0 gives 0x3000 and i = 7 gives 0x3007.
  for (int i = 0; i < 8; ++i)
    s.push_back({"clip distance " + std::to_string(i), "gl.enable(" + Hex(0x3000 + i) + ");",
                 "gl.disable(" + Hex(0x3000 + i) + ");"});
  s.push_back({"dither off", "gl.disable(gl.DITHER);", "gl.enable(gl.DITHER);"});
  s.push_back({"multisample off", "gl.disable(0x809D);", "gl.enable(0x809D);"});
}

// Drawn into the item's framebuffer with a depth and stencil buffer (TARGETS.depth).
void AddTests(std::vector<State>& s) {
  // Has to come first in each state: the tests act on the buffers of the framebuffer bound at the
  // draw, and the two states in AddEnables already cover the tests with no such buffer.
  const std::string into = "gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.depth);";
  // One reset serves every state here, whichever part it changed. stencilFunc, stencilOp and
  // stencilMask set both faces, so the back-face states are undone too.
  const std::string back = "gl.bindFramebuffer(gl.FRAMEBUFFER, FRAME); gl.disable(gl.DEPTH_TEST); gl.disable(gl.STENCIL_TEST);"
                           " gl.depthFunc(gl.LESS); gl.depthMask(true); gl.stencilFunc(gl.ALWAYS, 0, 255);"
                           " gl.stencilOp(gl.KEEP, gl.KEEP, gl.KEEP); gl.stencilMask(255);";
  s.push_back({"depth and stencil buffer", into, back});
  for (const uint32_t f : kCompares) {
    s.push_back({"depth test " + Hex(f), into + "gl.enable(gl.DEPTH_TEST); gl.depthFunc(" + Hex(f) + ");", back});
    // With depthMask(false) the test still compares but stores nothing, so each comparison is
    // drawn both with and without depth writes.
    s.push_back({"depth test unwritten " + Hex(f),
                 into + "gl.enable(gl.DEPTH_TEST); gl.depthMask(false); gl.depthFunc(" + Hex(f) + ");", back});
    s.push_back({"stencil function " + Hex(f), into + "gl.enable(gl.STENCIL_TEST); gl.stencilFunc(" + Hex(f) + ", 1, 255);", back});
    s.push_back({"back stencil function " + Hex(f),
                 into + "gl.enable(gl.STENCIL_TEST); gl.stencilFuncSeparate(gl.BACK, " + Hex(f) + ", 1, 255);", back});
  }
  for (const uint32_t op : kStencilOps) {
    // The stencil function stays at ALWAYS and the depth test stays off, so the two fail
    // operations are never carried out. They are still part of the state the draw is made in,
    // which is what is being swept.
    const std::string on = into + "gl.enable(gl.STENCIL_TEST); ";
    s.push_back({"stencil fail " + Hex(op), on + "gl.stencilOp(" + Hex(op) + ", gl.KEEP, gl.KEEP);", back});
    s.push_back({"stencil depth fail " + Hex(op), on + "gl.stencilOp(gl.KEEP, " + Hex(op) + ", gl.KEEP);", back});
    s.push_back({"stencil pass " + Hex(op), on + "gl.stencilOp(gl.KEEP, gl.KEEP, " + Hex(op) + ");", back});
    s.push_back({"back stencil pass " + Hex(op),
                 on + "gl.stencilOpSeparate(gl.BACK, gl.KEEP, gl.KEEP, " + Hex(op) + ");", back});
  }
  s.push_back({"stencil value mask", into + "gl.enable(gl.STENCIL_TEST); gl.stencilFunc(gl.EQUAL, 1, 15);", back});
  s.push_back({"stencil write mask", into + "gl.enable(gl.STENCIL_TEST); gl.stencilMask(15);", back});
  s.push_back({"back stencil write mask",
               into + "gl.enable(gl.STENCIL_TEST); gl.stencilMaskSeparate(gl.BACK, 15);", back});
}

// The formats an item's own colour target may have (internal format, format, type): rows of the gl
// object's table of formats.
struct Format {
  // Held in the order texImage2D takes them. AddTextures uses the same struct for the formats of
  // the sampled texture.
  uint32_t internal, format, type;
};
// Each internal format may appear only once. The script's target() keeps its framebuffers under
// 't' plus the internal format, so a second row with the same one but another type would be handed
// the first row's framebuffer and test nothing new.
const Format kTargetFormats[] = {
    {0x1908, 0x1908, 0x1401}, {0x8058, 0x1908, 0x1401}, {0x8051, 0x1907, 0x1401}, {0x822B, 0x8227, 0x1401},
    {0x8229, 0x1903, 0x1401}, {0x881A, 0x1908, 0x1406}, {0x8814, 0x1908, 0x1406}, {0x822D, 0x1903, 0x1406},
    {0x822E, 0x1903, 0x1406}, {0x822F, 0x8227, 0x1406}, {0x8230, 0x8227, 0x1406}, {0x8C3A, 0x1907, 0x1406},
    {0x8059, 0x1908, 0x8368}, {0x8C43, 0x1908, 0x1401}, {0x8D62, 0x1907, 0x1401},
    {0x8056, 0x1908, 0x1401}, {0x8057, 0x1908, 0x1401}, {0x8D7C, 0x8D99, 0x1401}, {0x8235, 0x8D94, 0x1404},
};

// The framebuffers are made on first use inside the state's own frame. Making one leaves no 2D
// texture bound, which does no harm here: these states draw with the program that has no sampler,
// and the next frame's resetTexture() binds T again.
void AddTargets(std::vector<State>& s) {
  const std::string back = "gl.bindFramebuffer(gl.FRAMEBUFFER, FRAME);";
  for (const Format& f : kTargetFormats)
    s.push_back({"target " + Hex(f.internal),
                 "gl.bindFramebuffer(gl.FRAMEBUFFER, target(" + Hex(f.internal) + ", " + Hex(f.format) + ", " +
                     Hex(f.type) + "));",
                 back});
  // These three are texture targets above as well. renderbufferTarget() keys its framebuffers with
  // 'r' where target() uses 't', so each gets one backed by a renderbuffer and not the cached
  // texture one.
  for (const uint32_t rb : {0x8056u, 0x8D62u, 0x8057u})
    s.push_back({"renderbuffer target " + Hex(rb), "gl.bindFramebuffer(gl.FRAMEBUFFER, renderbufferTarget(" + Hex(rb) + "));", back});
  // The draw buffer list belongs to the bound framebuffer, so the order matters both ways: bind
  // TARGETS.two and then widen the list, and on reset narrow it while TARGETS.two is still bound,
  // before FRAME returns.
  s.push_back({"two draw buffers", "gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.two); gl.drawBuffers([gl.COLOR_ATTACHMENT0, 0x8CE1]);",
               "gl.drawBuffers([gl.COLOR_ATTACHMENT0]);" + back});
}

// The state of the 2D texture T the sampler reads (and of the cube C), each from the base.
void AddTextures(std::vector<State>& s) {
  // Any texture parameter a state here sets must also be in the lists of resetTexture(), or it
  // would stay on T for all later states. A new parameter needs a line in both places.
  const std::string base = "resetTexture();";
  // Binds on the active unit, which resetTexture() leaves at TEXTURE0, the unit the sampler `t`
  // reads. The calls that follow then change T itself.
  const auto on_t = [](const std::string& calls) { return "gl.bindTexture(gl.TEXTURE_2D, T); " + calls; };
  s.push_back({"no texture", "gl.bindTexture(gl.TEXTURE_2D, null);", base});
  // The cube sits on unit 1. The unit is set back to 0 because the script's other 2D texture calls
  // take unit 0 to be active.
  s.push_back({"no cube texture", "gl.activeTexture(gl.TEXTURE1); gl.bindTexture(gl.TEXTURE_CUBE_MAP, null); gl.activeTexture(gl.TEXTURE0);", base});
  const Format kTextureFormats[] = {
      {0x1907, 0x1907, 0x1401}, {0x1909, 0x1909, 0x1401}, {0x1906, 0x1906, 0x1401}, {0x190A, 0x190A, 0x1401},
      {0x8229, 0x1903, 0x1401}, {0x822B, 0x8227, 0x1401}, {0x881A, 0x1908, 0x1406}, {0x8814, 0x1908, 0x1406},
      {0x822E, 0x1903, 0x1406}, {0x8C43, 0x1908, 0x1401}, {0x8D62, 0x1907, 0x8363}, {0x81A6, 0x1902, 0x1405},
      {0x8058, 0x1908, 0x1401}, {0x8F97, 0x1908, 0x1400},
  };
  // The size stays the base's 4 by 4, so the format is all that changes. Null data allocates the
  // level without filling it; the builds depend on the state and not on the texels.
  for (const Format& f : kTextureFormats)
    s.push_back({"texture format " + Hex(f.internal),
                 on_t("gl.texImage2D(gl.TEXTURE_2D, 0, " + Hex(f.internal) + ", 4, 4, 0, " + Hex(f.format) + ", " +
                      Hex(f.type) + ", null);"),
                 base});
  s.push_back({"texture 3x3", on_t("gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 3, 3, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"), base});
  s.push_back({"texture 4x3", on_t("gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 3, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"), base});
  s.push_back({"texture 8x8", on_t("gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 8, 8, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"), base});
  const uint32_t kMinFilters[] = {0x2600, 0x2601, 0x2700, 0x2701, 0x2702, 0x2703};
  for (const uint32_t f : kMinFilters) {
    s.push_back({"minified " + Hex(f), on_t("gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, " + Hex(f) + ");"), base});
    s.push_back({"mipmapped, minified " + Hex(f),
                 on_t("gl.generateMipmap(gl.TEXTURE_2D); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, " + Hex(f) + ");"),
                 base});
    // C is only ever given level 0 of its six faces, so a filter that reads mipmaps leaves it
    // incomplete. That is a state of its own for the driver, reached with no further calls.
    s.push_back({"cube minified " + Hex(f),
                 "gl.activeTexture(gl.TEXTURE1); gl.texParameteri(gl.TEXTURE_CUBE_MAP, gl.TEXTURE_MIN_FILTER, " + Hex(f) +
                     "); gl.activeTexture(gl.TEXTURE0);",
                 base});
  }
  s.push_back({"magnified nearest", on_t("gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);"), base});
  // Five modes on three axes make fifteen states. The third axis is set although T is
  // two-dimensional, since an item may make that call too.
  const uint32_t kWraps[] = {0x2901, 0x8370, 0x812F, 0x812D, 0x8743};
  for (const uint32_t w : kWraps)
    for (const uint32_t pname : {0x2802u, 0x2803u, 0x8072u})
      s.push_back({"wrap " + Hex(pname) + " " + Hex(w),
                   on_t("gl.texParameteri(gl.TEXTURE_2D, " + Hex(pname) + ", " + Hex(w) + ");"), base});
  for (const uint32_t f : kCompares)
    s.push_back({"compared " + Hex(f),
                 on_t("gl.texParameteri(gl.TEXTURE_2D, 0x884C, 0x884E); gl.texParameteri(gl.TEXTURE_2D, 0x884D, " + Hex(f) + ");"),
                 base});
  // 0x8E42 + c runs over four consecutive parameters, 0x8E42 to 0x8E45. Two of the sixteen states
  // equal the base, as resetTexture() gives channel 0 the value 0x1903 and channel 3 the value
  // 0x1906; they cost a draw and are otherwise harmless.
  for (int c = 0; c < 4; ++c)
    for (const uint32_t to : {0x1903u, 0x1906u, 0u, 1u})
      s.push_back({"swizzle " + std::to_string(c) + " " + Hex(to),
                   on_t("gl.texParameteri(gl.TEXTURE_2D, " + Hex(0x8E42 + c) + ", " + Hex(to) + ");"), base});
  // Settings that need more than one call, or a float, and so do not fit the loops above. The two
  // level states generate mipmaps and choose a mipmapped filter first, since a base or maximum
  // level means little on a texture with one level.
  const std::pair<const char*, std::string> kFloats[] = {
      {"lod bias", "gl.texParameterf(gl.TEXTURE_2D, 0x8501, 1.5);"},
      {"min lod", "gl.texParameterf(gl.TEXTURE_2D, 0x813A, 1.0);"},
      {"max lod", "gl.texParameterf(gl.TEXTURE_2D, 0x813B, 0.0);"},
      {"min and max lod equal", "gl.texParameterf(gl.TEXTURE_2D, 0x813A, 0.5); gl.texParameterf(gl.TEXTURE_2D, 0x813B, 0.5);"},
      {"anisotropy", "gl.texParameterf(gl.TEXTURE_2D, 0x84FE, 4.0);"},
      {"base level", "gl.generateMipmap(gl.TEXTURE_2D); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, 0x2703);"
                     " gl.texParameteri(gl.TEXTURE_2D, 0x813C, 1);"},
      {"max level", "gl.generateMipmap(gl.TEXTURE_2D); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, 0x2703);"
                    " gl.texParameteri(gl.TEXTURE_2D, 0x813D, 0);"},
      {"border colour", "gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, 0x812D);"
                        " gl.texParameterfv(gl.TEXTURE_2D, 0x1004, new Float32Array([1, 0, 0, 1]));"},
      {"sRGB decode skipped", "gl.texImage2D(gl.TEXTURE_2D, 0, 0x8C43, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
                              " gl.texParameteri(gl.TEXTURE_2D, 0x8A48, 0x8A4A);"},
  };
  for (const auto& [name, calls] : kFloats) s.push_back({name, on_t(calls), base});
}

// p's and q's sources and formats: p from the buffer B, q its constant (0, 0, 0, 1) in the base.
void AddAttributes(std::vector<State>& s) {
  // B holds 1024 floats, 4096 bytes, and the draw reads four vertices, so every layout below stays
  // inside it. The furthest stride and offset, 64 and 16 with two floats, ends at 3 * 64 + 16 + 8
  // = 216 bytes.
  const std::string base = "resetAttributes();";
  const uint32_t kTypes[] = {0x1400, 0x1401, 0x1402, 0x1403, 0x1404, 0x1405, 0x1406, 0x140B, 0x140C, 0x140A};
  for (const uint32_t type : kTypes)
    for (int size = 1; size <= 4; ++size)
      for (const char* normalized : {"false", "true"})
        s.push_back({"p " + std::to_string(size) + " of " + Hex(type) + (normalized[0] == 't' ? " normalised" : ""),
                     "gl.vertexAttribPointer(0, " + std::to_string(size) + ", " + Hex(type) + ", " + normalized + ", 0, 0);",
                     base});
  // GL accepts a packed type only with its own component count: 3 for 0x8C3B, 4 for the other two.
  // Any other size would raise an error and leave the base attribute in place.
  for (const uint32_t type : {0x8D9Fu, 0x8368u, 0x8C3Bu})
    s.push_back({"p packed " + Hex(type), "gl.vertexAttribPointer(0, " + std::string(type == 0x8C3B ? "3" : "4") + ", " +
                                              Hex(type) + ", false, 0, 0);",
                 base});
  // An offset may be larger than the stride, as in stride 8 with offset 16: it only moves where
  // the first vertex is read, by two vertices here.
  for (const int stride : {8, 12, 16, 32, 64})
    for (const int offset : {0, 4, 8, 16})
      s.push_back({"p stride " + std::to_string(stride) + " offset " + std::to_string(offset),
                   "gl.vertexAttribPointer(0, 2, gl.FLOAT, false, " + std::to_string(stride) + ", " + std::to_string(offset) + ");",
                   base});
  // All four vertices get the same position, so the strip has no area and no pixel is shaded, but
  // the draw is still made with the array off.
  s.push_back({"p constant", "gl.disableVertexAttribArray(0);", base});
  for (int n = 1; n <= 4; ++n) {
    // Starts with one value and the loop adds n - 1 more: n = 3 gives gl.vertexAttrib3f(1, 0.5,
    // 0.5, 0.5).
    std::string values = "0.5";
    for (int i = 1; i < n; ++i) values += ", 0.5";
    s.push_back({"q constant of " + std::to_string(n), "gl.vertexAttrib" + std::to_string(n) + "f(1, " + values + ");", base});
  }
  // vertexAttribPointer takes the buffer bound at the time of the call. resetAttributes() has left
  // B bound, so q reads the same bytes as p.
  for (const uint32_t type : {0x1406u, 0x1401u, 0x1402u})
    for (int size = 1; size <= 4; ++size)
      s.push_back({"q from p's buffer " + std::to_string(size) + " of " + Hex(type),
                   "gl.enableVertexAttribArray(1); gl.vertexAttribPointer(1, " + std::to_string(size) + ", " + Hex(type) +
                       ", false, 0, 0);",
                   base});
  // Two floats for p and two for q make a 16-byte vertex, p at 0 and q at 8. The next state swaps
  // the offsets, so the order of the attributes in memory is tried both ways.
  s.push_back({"q interleaved with p",
               "gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0); gl.enableVertexAttribArray(1);"
               " gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);",
               base});
  s.push_back({"q interleaved before p",
               "gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 8); gl.enableVertexAttribArray(1);"
               " gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 0);",
               base});
  // Q has to be bound when q's pointer is set. Binding B again afterwards does not move q, as the
  // attribute keeps the buffer it was given.
  s.push_back({"q from a buffer of its own",
               "gl.bindBuffer(gl.ARRAY_BUFFER, Q); gl.enableVertexAttribArray(1);"
               " gl.vertexAttribPointer(1, 4, gl.FLOAT, false, 0, 0); gl.bindBuffer(gl.ARRAY_BUFFER, B);",
               base});
}

// A state's index here is its only identity: it is the value sent as `i` and the position in
// STATE_SET, STATE_RESET and SAMPLED. The base must stay at 0, since the test draws it to warm up
// and starts its sweep at 1.
std::vector<State> Space() {
  std::vector<State> s = {{"the base", "", ""}};
  AddBlends(s);
  AddEnables(s);
  AddTests(s);
  AddTargets(s);
  const size_t textures = s.size();
  AddTextures(s);
  // Has to run before AddAttributes, as it marks everything from the first texture state to the
  // end of the list. Attribute states added after it keep the plain program.
  for (size_t i = textures; i < s.size(); ++i) s[i].sampled = true;
  AddAttributes(s);
  return s;
}

// The item: its program, textures, buffers and targets made in its first frame; each frame sets
// the state STATES[i] of `i` given in STATE, draws, and puts the base back.
constexpr char kSweepItem[] = R"JS(
var FRAME = null, T = null, C = null, B = null, Q = null, TARGETS = {}, made = {};
function texture(target, internal, format, type) {
  var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);
  gl.texImage2D(gl.TEXTURE_2D, 0, internal, 8, 8, 0, format, type, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.bindTexture(gl.TEXTURE_2D, null);
  return t;
}
function target(internal, format, type) {
  var key = 't' + internal;
  if (!made[key]) {
    made[key] = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, made[key]);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture(0, internal, format, type), 0);
  }
  return made[key];
}
function renderbufferTarget(internal) {
  var key = 'r' + internal;
  if (!made[key]) {
    var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);
    gl.renderbufferStorage(gl.RENDERBUFFER, internal, 8, 8);
    made[key] = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, made[key]);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, r);
  }
  return made[key];
}
function resetTexture() {
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, T);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  var ints = [[gl.TEXTURE_MIN_FILTER, gl.LINEAR], [gl.TEXTURE_MAG_FILTER, gl.LINEAR], [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
              [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE], [0x8072, gl.CLAMP_TO_EDGE], [0x884C, 0], [0x884D, 0x0203],
              [0x8E42, 0x1903], [0x8E43, 0x1904], [0x8E44, 0x1905], [0x8E45, 0x1906], [0x813C, 0], [0x813D, 1000],
              [0x8A48, 0x8A49]];
  ints.forEach(function (p) { gl.texParameteri(gl.TEXTURE_2D, p[0], p[1]); });
  [[0x8501, 0], [0x813A, -1000], [0x813B, 1000], [0x84FE, 1]].forEach(function (p) { gl.texParameterf(gl.TEXTURE_2D, p[0], p[1]); });
  gl.texParameterfv(gl.TEXTURE_2D, 0x1004, new Float32Array([0, 0, 0, 0]));
  gl.activeTexture(gl.TEXTURE1);
  gl.bindTexture(gl.TEXTURE_CUBE_MAP, C);
  gl.texParameteri(gl.TEXTURE_CUBE_MAP, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.activeTexture(gl.TEXTURE0);
}
function resetAttributes() {
  gl.bindBuffer(gl.ARRAY_BUFFER, B);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.disableVertexAttribArray(1);
  gl.vertexAttrib4f(1, 0, 0, 0, 1);
}
({ RenderNonFace: function () {
  if (!this.progs) {
    FRAME = gl.getParameter(gl.FRAMEBUFFER_BINDING);
    this.progs = [FS, SAMPLING_FS].map(function (fs) {
      var prog = gl.createProgram();
      [[gl.VERTEX_SHADER, VS], [gl.FRAGMENT_SHADER, fs]].forEach(function (s) {
        var shader = gl.createShader(s[0]); gl.shaderSource(shader, s[1]); gl.compileShader(shader);
        gl.attachShader(prog, shader); });
      gl.bindAttribLocation(prog, 0, 'p');
      gl.bindAttribLocation(prog, 1, 'q');
      gl.linkProgram(prog);
      gl.useProgram(prog);
      gl.uniform1i(gl.getUniformLocation(prog, 't'), 0);
      gl.uniform1i(gl.getUniformLocation(prog, 'c'), 1);
      return prog;
    });
    B = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, B);
    var quad = new Float32Array(1024);
    quad.set([-1, -1, 1, -1, -1, 1, 1, 1]);
    gl.bufferData(gl.ARRAY_BUFFER, quad, gl.STATIC_DRAW);
    Q = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, Q);
    gl.bufferData(gl.ARRAY_BUFFER, quad, gl.STATIC_DRAW);
    T = gl.createTexture();
    C = gl.createTexture(); gl.bindTexture(gl.TEXTURE_CUBE_MAP, C);
    for (var f = 0; f < 6; f++)
      gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    var d = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, d);
    gl.renderbufferStorage(gl.RENDERBUFFER, 0x88F0, 8, 8);
    TARGETS.depth = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.depth);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture(0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE), 0);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, 0x821A, gl.RENDERBUFFER, d);
    TARGETS.two = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, TARGETS.two);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture(0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE), 0);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, 0x8CE1, gl.TEXTURE_2D, texture(0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE), 0);
    // What the driver builds of its own once to make an eight-bit texture's mipmaps, built now: not
    // a build of a draw.
    gl.bindTexture(gl.TEXTURE_2D, texture(0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE));
    gl.generateMipmap(gl.TEXTURE_2D);
    gl.bindFramebuffer(gl.FRAMEBUFFER, FRAME);
  }
  FRAME = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  gl.useProgram(this.progs[SAMPLED[STATE.i]]);
  resetTexture();
  resetAttributes();
  STATE_SET[STATE.i]();
  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  STATE_RESET[STATE.i]();
  this.drawn = STATE.i;
}, SetParam: function (n, v) { STATE.i = Number(v); return 1; }, GetParam: function (n) { return String(this[n]); } })
)JS";

// Joins the sources, the three tables and kSweepItem into one script. kSweepItem comes last
// because its final expression is the item object, and the globals it reads are declared ahead of
// it.
std::string SweepScript(const std::vector<State>& space) {
  // st uses both p and q, so both attributes stay active in the linked program and a change to
  // either one's source can matter to the driver.
  const char vertex[] = "#version 400\nin vec2 p; in vec4 q; out vec2 st;\n"
                        "void main(){ st = p + q.xy; gl_Position = vec4(p, 0.0, 1.0); }\n";
  // A number from 0 to 999 written into both fragment shaders as a float constant, for example 417
  // as 417.0. The source thus differs from most earlier runs, so a driver cache kept from one of
  // them is unlikely to answer in place of a build.
  const std::string seed = std::to_string(Clock::now().time_since_epoch().count() % 1000);
  const std::string fragment =
      "#version 400\nin vec2 st; out vec4 o;\nvoid main(){ o = vec4(st, " + seed + ".0, 1.0); }\n";
  const std::string sampling = "#version 400\nuniform sampler2D t; uniform samplerCube c; in vec2 st; out vec4 o;\n"
                               "void main(){ o = texture(t, st) + texture(c, vec3(st, 1.0)) + vec4(st, " +
                               seed + ".0, 1.0); }\n";
  std::string sets = "var STATE = {i: 0}, STATE_SET = [\n", resets = "var STATE_RESET = [\n", sampled = "var SAMPLED = [";
  // Adds one entry to each table per state, in the same order, which keeps the three aligned. The
  // comma left after the last entry does not add an element in JavaScript.
  for (const State& s : space) {
    sets += "function () { " + s.set + " },\n";
    resets += "function () { " + s.reset + " },\n";
    sampled += s.sampled ? "1," : "0,";
  }
  return "var VS = " + ScriptString(vertex) + ", FS = " + ScriptString(fragment) +
         ", SAMPLING_FS = " + ScriptString(sampling) + ";\n" + sets + "];\n" + resets + "];\n" + sampled + "];\n" +
         kSweepItem;
}

class ShaderVariantStates : public IsolationTest {
 protected:
  // The trial's environment is set before the test creates its item. If the directories could not
  // be made the assertion returns first, and the environment is left alone.
  void SetUp() override {
    IsolationTest::SetUp();
    ASSERT_TRUE(kDirs.Made());
    testing::SetShaderTrialEnvironment(kDirs.TrialEnvironment(KELO_DRIVER_BUILD_LOG));
  }
  // googletest calls this even when SetUp failed, and clearing the environment is harmless then.
  // It keeps later tests in the same process from logging into this suite's directories.
  void TearDown() override {
    testing::SetShaderTrialEnvironment({});
    IsolationTest::TearDown();
  }
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Draws states 1, 6, 11 and so on. Blend factors come in groups of four states, so a step of five
// still visits each kind: state 1 is a source, 6 a destination, 11 an alpha source, 16 an alpha
// destination.
constexpr size_t kStride = 5;
#else
constexpr size_t kStride = 1;
#endif

TEST_P(ShaderVariantStates, EveryBuildOfTheHostsDriverIsOneTheTrialMadeFirst) {
  const std::vector<State> space = Space();
  const ScopedScriptBudget budget(kRoomyBudget);
  const int item = CreateItem({{"script.js", SweepScript(space)}});
  ASSERT_GT(item, 0);
  DriverBuilds host(kDirs.HostLog()), trial(kDirs.TrialLog());
  // The base state first, with each program: what the library's own passes build is the host's
  // alone.
  const size_t first_sampled = size_t(std::find_if(space.begin(), space.end(), [](const State& s) { return s.sampled; }) -
                                      space.begin());
  // State 0 draws with progs[0] and the first sampled state with progs[1], so both programs have
  // been used before the sweep. The very first frame also creates the item's objects; the second
  // render of each state draws with them already made.
  for (const size_t base : {size_t(0), first_sampled}) {
    ASSERT_EQ(vkItemSetParams(item, "i", std::to_string(base).c_str()), 1);
    RenderRgba(input_, kW, kH, {item});
    RenderRgba(input_, kW, kH, {item});
  }
  // Without these two checks a log that is never written would let the sweep pass with nothing
  // compared. Reading the logs here also takes the warm-up's builds out of the first swept state's
  // share.
  ASSERT_FALSE(host.New().empty()) << "no build of the host's driver was written down";
  ASSERT_FALSE(trial.New().empty()) << "no build of the trial's driver was written down";
  size_t host_builds = 0;
  for (size_t i = 1; i < space.size(); i += kStride) {
    SCOPED_TRACE(space[i].name);
    ASSERT_EQ(vkItemSetParams(item, "i", std::to_string(i).c_str()), 1);
    RenderRgba(input_, kW, kH, {item});
    // The script sets `drawn` as its last statement, after the reset. A state whose calls threw
    // would leave the previous index there, so this catches a state that was not drawn to the end.
    ASSERT_EQ(ItemText(item, "drawn"), std::to_string(i));
    const std::set<std::string> built = host.New();
    trial.New();
    host_builds += built.size();
    // Compared with all the trial has recorded and not just this state's share, since a build it
    // made for an earlier state is one it has tried. A state for which the host built nothing
    // passes with no comparison.
    for (const std::string& build : built)
      EXPECT_TRUE(trial.All().count(build)) << "the host's driver built " << build << " untried";
  }
  // The sweep drew in states the driver builds for apart.
  EXPECT_GT(host_builds, space.size() / kStride / 4);
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(ShaderVariantStates);

}  // namespace
}  // namespace kelo::test
