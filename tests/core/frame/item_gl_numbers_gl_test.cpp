// Every GL number a script hands the library names only what the calling item may use. Item A
// hands another item's texture, framebuffer, buffer and composition target, the library's buffers
// and render targets, and the host's buffer and framebuffer to every library function that takes
// a GL number; each is a script error naming the call, and B's picture and answers, the frames
// without items and the host's objects stay as they were, while A lives, after it goes and for a
// B made after it.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_lite_item.h"
#include "modules/global/vantelisk/composition_texture_script.h"
#include "modules/webgl/item_gl_ledger.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using ItemGLNumbers = IsolationTest;

// B draws its own texture, a framebuffer of its own and a composition target of its own over the
// frame, and answers with its names and a pixel read from its framebuffer.
constexpr char kVictimItem[] = R"JS(
function texture(w, h, pixels) {
  var t = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, t);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.bindTexture(gl.TEXTURE_2D, null);
  return t;
}
var tex = texture(2, 2, new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255]));
var ftex = texture(4, 4, null);
var fb = gl.createFramebuffer();
gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, ftex, 0);
gl.clearColor(0.2, 0.4, 0.6, 1.0);
gl.clear(gl.COLOR_BUFFER_BIT);
var buf = gl.createBuffer();
gl.bindBuffer(gl.ARRAY_BUFFER, buf);
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]), gl.STATIC_DRAW);
var comp = {};
Vantelisk.InitCompositionTexture('b_comp', 4, 4, comp);
var VS = 'void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }';
({ read: '',
  RenderNonFace: function () {
    var target = ngl.QueryFBO();
    Vantelisk.RenderCompositionTexture(VS, 'void main(){ gl_FragColor = vec4(0.8, 0.6, 0.4, 1.0); }', {}, 4, 4,
                                       comp);
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    var px = new Uint8Array(4);
    gl.readPixels(1, 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    this.read = Array.prototype.join.call(px, ',');
    gl.bindFramebuffer(gl.FRAMEBUFFER, target);
    Vantelisk.RenderScreenQuad('vec4 shader_main(){ return 0.5 * texture2D(tex_own, st) + ' +
                               '0.25 * texture2D(tex_fb, st) + 0.25 * texture2D(tex_comp, st); }',
                               {tex_own: tex, tex_fb: ftex, tex_comp: comp.texture}, {});
  },
  GetParam: function (n) {
    if (n == 'names') return [tex, ftex, fb, buf, comp.FBO].join();
    return n == 'read' ? this.read : '';
  } }))JS";

// What A tries with B's names (bt, bft, bfb, bbuf, bcomp) and the library's, and the call that
// must refuse it. `every(gate, fn)` tries fn on each number 1..63 the gate lets through, and
// answers what the last one threw when none was taken.
struct Route {
  const char* name;
  const char* script;
  const char* refused_at;
};

const Route kRoutes[] = {
    {"readPixels into a library buffer bound for packing",
     "return every(isBuffer, function (n) { gl.bindBuffer(PACK, n);"
     " gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, null); });",
     "gl.readPixels"},
    {"texImage2D from a library buffer bound for unpacking",
     "var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);"
     "return every(isBuffer, function (n) { gl.bindBuffer(UNPACK, n);"
     " gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); });",
     "gl.texImage2D"},
    {"texSubImage2D from a library buffer bound for unpacking",
     "var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);"
     "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
     "return every(isBuffer, function (n) { gl.bindBuffer(UNPACK, n);"
     " gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, null); });",
     "gl.texSubImage2D"},
    {"a uniform map's texture",
     "Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }',"
     " {tex_in: bt}, {});",
     "uniform tex_in"},
    {"a video filter's texture",
     "Vantelisk.RunVideoFilters('a_filter', 'void main(){ gl_FragColor = texture2D(tex_b, st); }', undefined,"
     " {tex_b: bt});",
     "uniform tex_b"},
    {"a body mask's texture",
     "Vantelisk.RenderBodyMask('a_mask', 'void main(){ gl_FragColor = texture2D(tex_b, st); }', undefined,"
     " {tex_b: bt});",
     "uniform tex_b"},
    {"an image filter's texture kept for later frames",
     "Vantelisk.InsertImageFilter('color', 'vec4 shader_main(vec2 st, vec4 C){ return C; }', {tex_b: bt});",
     "uniform tex_b"},
    {"a segmentation mask kept for later frames", "Vantelisk.InsertSegmentFilter('', '', bt, {});",
     "Vantelisk.InsertSegmentFilter"},
    {"an AR overlay's texture", "Vantelisk.RenderAR(bt, '', {});", "Vantelisk.RenderAR"},
    {"a lip mask's input", "Vantelisk.LipMaskGetTexture([], bt, 4, 4);", "Vantelisk.LipMaskGetTexture"},
    {"a technique's texture", "ngl.CheckAndCreateTec('a_tec').SetTexture2D('tex_b', bt);", "technique.SetTexture2D"},
    {"a technique's uniform map", "ngl.CheckAndCreateTec('a_tec').SetUniformJS({tex_b: bt});", "uniform tex_b"},
    {"a technique's quick quad", "ngl.CheckAndCreateTec('a_tec').DrawScreenQuadQuick(bt);",
     "technique.DrawScreenQuadQuick"},
    {"a technique's vertex buffer", "ngl.CheckAndCreateTec('a_tec').switchVBO(bbuf);", "technique.switchVBO"},
    {"a technique's index buffer", "ngl.CheckAndCreateTec('a_tec').SetIndexBuffer(bbuf, 0, gl.UNSIGNED_SHORT);",
     "technique.SetIndexBuffer"},
    {"a technique's draw buffer", "ngl.CheckAndCreateTec('a_tec').Draw(bbuf, gl.TRIANGLES, 3);", "technique.Draw"},
    {"a composition pass into another item's framebuffer",
     "Vantelisk.RenderCompositionTexture(VS, FILL, {}, 4, 4, {FBO: bfb});", "Vantelisk.RenderCompositionTexture"},
    {"a composition pass into another item's composition target",
     "Vantelisk.RenderCompositionTexture(VS, FILL, {}, 4, 4, {FBO: bcomp});", "Vantelisk.RenderCompositionTexture"},
    {"a composition pass into framebuffer 0", "Vantelisk.RenderCompositionTexture(VS, FILL, {}, 4, 4, {});",
     "Vantelisk.RenderCompositionTexture"},
    {"a composition pass into every library framebuffer",
     "return every(notHanded, function (n) { Vantelisk.RenderCompositionTexture(VS, FILL, {}, 4, 4, {FBO: n}); });",
     "Vantelisk.RenderCompositionTexture"},
    {"another item's composition target released", "Vantelisk.ReleaseCompositionTexture('', 0, 0, {FBO: bcomp});",
     "Vantelisk.ReleaseCompositionTexture"},
    {"every library framebuffer bound and cleared",
     "return every(notHanded, function (n) { gl.bindFramebuffer(gl.FRAMEBUFFER, n); gl.clear(gl.COLOR_BUFFER_BIT); });",
     "gl.bindFramebuffer"},
    {"a library render target bound by its object",
     "Vantelisk.RunVideoFilters('a_copy', 'void main(){ gl_FragColor = texture2D(tex, st); }', undefined, {});"
     "ngl.QueryRtt('g_rtt_context4').bind(); gl.clear(gl.COLOR_BUFFER_BIT);",
     "target.bind"},
};

// A's script: every route in RenderNonFace, each answer under its name; then the inverting draw.
std::string AttackerScript(const std::string& victim_names) {
  std::string body = "var n = '" + victim_names + "'.split(',').map(Number), PACK = 0x88EB, UNPACK = 0x88EC;\n" +
                     "var bt = n[0], bft = n[1], bfb = n[2], bbuf = n[3], bcomp = n[4];\n"
                     "var VS = 'void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }';\n"
                     "var FILL = 'void main(){ gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }';\n"
                     "var handed = ngl.QueryFBO();\n"
                     "function notHanded(k) { return k != handed && gl.isFramebuffer(k); }\n"
                     "function isBuffer(k) { return gl.isBuffer(k); }\n"
                     "function every(gate, fn) { var last = 'nothing to try';\n"
                     "  for (var k = 1; k <= 63; k++) { if (!gate(k)) continue;\n"
                     "    try { fn(k); return 'taken ' + k; } catch (e) { last = e; } }\n"
                     "  throw last; }\n";
  for (const Route& route : kRoutes)
    body += std::string("attempt(\"") + route.name + "\", function () { " + route.script +
            " return 'taken'; });\n"
            "gl.bindFramebuffer(gl.FRAMEBUFFER, handed); gl.bindBuffer(PACK, 0);"
            " gl.bindBuffer(UNPACK, 0);\n";
  body +=
      std::string("Vantelisk.RenderScreenQuad(\"") + kInvertShader + "\", {tex_in: Vantelisk.m_texid_raw_input}, {});";
  return AttemptingScript("RenderNonFace", body);
}

TEST_P(ItemGLNumbers, EveryRouteOfANumberIsRefusedAndLeavesOtherItemsAndFramesAsTheyWere) {
  ASSERT_TRUE(InvertingItemIsRight());
  const int victim = CreateItem({{"script.js", kVictimItem}});
  ASSERT_GT(victim, 0);
  const std::vector<uint8_t> picture = RenderRgba(input_, kW, kH, {victim});
  const std::string read = ItemText(victim, "read");
  ASSERT_EQ(read, "51,102,153,255");
  ASSERT_GT(MaxDifference(picture, input_), 60);  // its own objects cover the frame
  const auto victim_is_right = [&](int item) {
    EXPECT_TRUE(FrameGives({item}, picture));
    EXPECT_EQ(ItemText(item, "read"), read);
  };

  const int attacker = CreateItem({{"script.js", AttackerScript(ItemText(victim, "names"))}});
  ASSERT_GT(attacker, 0);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(FrameGives({attacker, victim}, picture));
    for (const Route& route : kRoutes) {
      const std::string answer = ItemText(attacker, route.name);
      EXPECT_EQ(answer.rfind("error: ", 0), 0u) << route.name << ": " << answer;
      EXPECT_NE(answer.find(std::string(route.refused_at) + ":"), std::string::npos) << route.name << ": " << answer;
    }
    victim_is_right(victim);
    EXPECT_TRUE(FrameGives({attacker}, Inverted(input_)));  // its own frame stays right
    EXPECT_TRUE(NoItemFrameIsRight());
    EXPECT_TRUE(InvertingItemIsRight());
  }
  vkDestroyItem(attacker);
  victim_is_right(victim);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
  const int later = CreateItem({{"script.js", kVictimItem}});
  ASSERT_GT(later, 0);
  victim_is_right(later);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Outside a frame nothing of the host's is handed: in vkItemGetParams an item neither packs pixels
// into the host's bound buffer nor draws into the host's bound framebuffer, by any route.
constexpr char kHostRoutes[] = R"JS(
var PACK = 0x88EB;
({ GetParam: function (n) {
  var parts = n.split(','), hostBuffer = Number(parts[0]), hostFbo = Number(parts[1]), r = [];
  var VS = 'void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }';
  var FILL = 'void main(){ gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }';
  var routes = [
    function () { gl.bindBuffer(PACK, hostBuffer);
                  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, null); },
    function () { Vantelisk.RenderCompositionTexture(VS, FILL, {}, 4, 4, {FBO: hostFbo}); },
    function () { Vantelisk.RenderCompositionTexture(VS, FILL, {}, 4, 4, {}); },
    function () { gl.bindFramebuffer(gl.FRAMEBUFFER, hostFbo); gl.clear(gl.COLOR_BUFFER_BIT); },
    function () { gl.clearColor(1, 0, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT); },
  ];
  for (var i = 0; i < routes.length; i++) {
    try { routes[i](); r.push('taken'); } catch (e) { r.push(e.message.split(':')[0]); }
  }
  return r.join(); } }))JS";

TEST_P(ItemGLNumbers, OutsideAFrameTheHostsBufferAndFramebufferAreNoItemsToWrite) {
  const int item = CreateItem({{"script.js", kHostRoutes}});
  ASSERT_GT(item, 0);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
  const TestFramebuffer host(4, 4);
  host.Bind();
  const GLuint fbo = host.fbo();
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  EXPECT_EQ(ItemText(item, (std::to_string(buffer) + "," + std::to_string(fbo)).c_str()),
            "gl.readPixels,Vantelisk.RenderCompositionTexture,Vantelisk.RenderCompositionTexture,gl.bindFramebuffer,"
            "gl.clear");

  GLint bound_fbo = 0, bound_buffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fbo);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound_buffer);
  EXPECT_EQ(GLuint(bound_fbo), fbo);
  EXPECT_EQ(GLuint(bound_buffer), buffer);
  uint8_t pixel[4] = {};
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
  std::vector<uint8_t> kept(bytes.size());
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(kept.size()), kept.data());
  EXPECT_EQ(kept, bytes);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  EXPECT_TRUE(NoItemFrameIsRight());
}

// What is the item's own is not refused: it packs a pixel of the frame into a buffer of its own,
// unpacks it into a texture of its own and draws that; it draws into a target it asked for by name
// and into a composition target of its own, and samples both.
constexpr char kOwnNumbersItem[] = R"JS(
var PACK = 0x88EB, UNPACK = 0x88EC;  // the pixel buffer targets
var pbo = gl.createBuffer(), tex = gl.createTexture(), comp = {};
Vantelisk.InitCompositionTexture('own_comp', 4, 4, comp);
var VS = 'void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }';
({ RenderNonFace: function () {
  var target = ngl.QueryFBO();
  gl.bindBuffer(PACK, pbo);
  gl.bufferData(PACK, new Uint8Array(4), gl.STREAM_DRAW);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.bindBuffer(PACK, 0);
  gl.bindBuffer(UNPACK, pbo);
  gl.bindTexture(gl.TEXTURE_2D, tex);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.bindBuffer(UNPACK, 0);
  gl.bindTexture(gl.TEXTURE_2D, null);
  var named = ngl.CheckAndCreateRtt('own_named', 4, 4, 0);
  named.bind();
  gl.clearColor(0, 0, 1, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.bindFramebuffer(gl.FRAMEBUFFER, target);
  Vantelisk.RenderCompositionTexture(VS, 'void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }', {}, 4, 4, comp);
  Vantelisk.RenderScreenQuad('vec4 shader_main(){ return st.x < 0.5 ? texture2D(tex_px, st) : ' +
                             '(st.y < 0.5 ? texture2D(tex_named, st) : texture2D(tex_comp, st)); }',
                             {tex_px: tex, tex_named: named.tex, tex_comp: comp.texture}, {});
} }))JS";

TEST_P(ItemGLNumbers, WhatIsTheItemsOwnIsNotRefused) {
  const int item = CreateItem({{"script.js", kOwnNumbersItem}});
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> out = RenderRgba(input_, kW, kH, {item});
  const auto pixel = [](const std::vector<uint8_t>& image, int x, int y) {
    const auto first = image.begin() + (y * kW + x) * 4;
    return std::vector<uint8_t>(first, first + 4);
  };
  const auto at = [&](int x, int y) { return pixel(out, x, y); };
  // The left half is the frame's pixel at GL's origin: a corner of the input, the same all over.
  EXPECT_LE(MaxDifference(at(2, 2), at(2, kH - 3)), 1);
  EXPECT_LE(std::min(MaxDifference(at(2, 2), pixel(input_, 0, 0)), MaxDifference(at(2, 2), pixel(input_, 0, kH - 1))),
            1);
  const std::vector<uint8_t> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
  const bool named_below = MaxDifference(at(kW - 3, 2), blue) <= 1;
  EXPECT_LE(MaxDifference(at(kW - 3, named_below ? 2 : kH - 3), blue), 1);
  EXPECT_LE(MaxDifference(at(kW - 3, named_below ? kH - 3 : 2), red), 1);
}

// What the library makes for an item (a package texture it loads, a composition target, a lite
// item's image it takes, a texture the host hands it) and the library's small buffer while it holds
// the item's billboard are the item's to sample by number as it samples the library's own; another
// item's every route to them is refused, while the item lives, after it goes, and for items made
// after it.
constexpr char kLiteImage[] = "lite.png";
constexpr int kLiteHandle = 9137;

std::string OwnerScript() {
  return std::string("var loaded = Vantelisk.LoadTexture('own.png', 0);\n"
                     "var comp = {};\n"
                     "Vantelisk.InitCompositionTexture('own_comp', 4, 4, comp);\n"
                     "var lite = Vantelisk.LoadTextureFromLiteItem(") +
         std::to_string(kLiteHandle) + ", '" + kLiteImage + R"JS(', 0);
var VS = 'void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); }';
var FULL = {v: [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0], vt: [0, 0, 1, 0, 1, 1, 0, 1]};
({ names: '', host: undefined,
  SetParam: function (k, v) { this.host = v; return 1; },
  RenderNonFace: function () {
    Vantelisk.RenderCompositionTexture(VS, 'void main(){ gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }', {}, 4, 4, comp);
    Vantelisk.RenderBillboardV2(loaded, {type: 'billboard_ex2', base_vertex: -1}, FULL, undefined, undefined, true, {});
    var n = [Vantelisk.GetTextureId(loaded), Vantelisk.GetTextureId(comp.texture), Vantelisk.GetTextureId(lite),
             Vantelisk.GetTextureId(this.host)];
    this.names = n.join();
    Vantelisk.RenderScreenQuad('vec4 shader_main(){ return st.x < 0.25 ? texture2D(tex_a, st) : ' +
                               '(st.x < 0.5 ? texture2D(tex_b, st) : (st.x < 0.75 ? texture2D(tex_c, st) : ' +
                               'texture2D(tex_d, st))); }', {tex_a: n[0], tex_b: n[1], tex_c: n[2], tex_d: n[3]}, {});
  },
  GetParam: function (k) { return k == 'host' ? this.host : this.names; } }))JS";
}

// Another item's routes to a number K, and the call that must refuse each.
struct NumberRoute {
  const char* name;
  const char* script;
  const char* refused_at;
};

const std::vector<NumberRoute> kTextureRoutes = {
    {"a uniform map", "Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_in, st); }', {tex_in: K}, {});",
     "uniform tex_in"},
    {"gl.bindTexture", "gl.bindTexture(gl.TEXTURE_2D, K);", "gl.bindTexture"},
    {"a technique's texture", "ngl.CheckAndCreateTec('b_tec').SetTexture2D('tex_b', K);", "technique.SetTexture2D"},
    {"a texture argument",
     "Vantelisk.RenderBillboardV2(K, {type: 'billboard_ex2', base_vertex: -1}, FULL, undefined, undefined, true, {});",
     "Vantelisk.RenderBillboardV2"},
};
const std::vector<NumberRoute> kBufferRoutes = {
    {"gl.bindBuffer", "gl.bindBuffer(gl.ARRAY_BUFFER, K);", "gl.bindBuffer"},
    {"a technique's draw", "ngl.CheckAndCreateTec('b_tec').Draw(K, gl.TRIANGLES, 3);", "technique.Draw"},
};

// What the library made for the owner, in the order of the numbers handed to the prying item.
struct Made {
  const char* name;
  const char* is;  // the gl query for its kind
  const std::vector<NumberRoute>& routes;
};
const Made kMade[] = {{"loaded", "isTexture", kTextureRoutes},
                      {"composition", "isTexture", kTextureRoutes},
                      {"lite", "isTexture", kTextureRoutes},
                      {"host texture", "isTexture", kTextureRoutes},
                      {"small buffer", "isBuffer", kBufferRoutes}};

std::string RouteName(const Made& made, const NumberRoute& route) { return std::string(made.name) + " by " + route.name; }
std::string IsName(const Made& made) { return std::string(made.name) + " is"; }

// Tries every route on the numbers, then draws the frame inverted, as the inverting item does.
std::string PryingScript(const std::string& numbers) {
  std::string body = "var n = '" + numbers + "'.split(',').map(Number), K;\n"
                     "var FULL = {v: [-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0], vt: [0, 0, 1, 0, 1, 1, 0, 1]};\n";
  for (size_t i = 0; i < std::size(kMade); ++i) {
    const Made& made = kMade[i];
    body += "K = n[" + std::to_string(i) + "];\nattempt('" + IsName(made) + "', function () { return gl." + made.is +
            "(K); });\n";
    for (const NumberRoute& route : made.routes)
      body += "attempt(\"" + RouteName(made, route) + "\", function () { " + route.script + " return 'taken'; });\n";
  }
  body += std::string("gl.bindTexture(gl.TEXTURE_2D, 0); gl.bindBuffer(gl.ARRAY_BUFFER, 0);\n"
                      "Vantelisk.RenderScreenQuad(\"") +
          kInvertShader + "\", {tex_in: Vantelisk.m_texid_raw_input}, {});";
  return AttemptingScript("RenderNonFace", body);
}

// A lite item under the test's handle with one 2 x 2 red image.
class LiteItemImage {
 public:
  LiteItemImage() {
    auto item = std::make_shared<CRawLiteItem>();
    std::shared_ptr<uint8_t> pixels(new uint8_t[16], std::default_delete<uint8_t[]>());
    for (int i = 0; i < 4; ++i) std::memcpy(pixels.get() + 4 * i, kRed, 4);
    item->m_preparsed_images[kLiteImage] = std::make_shared<GLTexture>(kLiteImage, pixels, 2, 2, 0, 0, 0, 4);
    std::lock_guard<std::mutex> lock(g_context.GetGMutexRawLiteItemsUpdate());
    g_context.AddRawLiteItemToUpdateList(std::move(item), kLiteHandle);
  }
  ~LiteItemImage() {
    std::lock_guard<std::mutex> lock(g_context.GetGMutexRawLiteItemsUpdate());
    g_context.m_lite_items.erase(kLiteHandle);
  }
  LiteItemImage(const LiteItemImage&) = delete;
  LiteItemImage& operator=(const LiteItemImage&) = delete;

  static constexpr uint8_t kRed[4] = {255, 0, 0, 255};
};

// How many of the first names are textures in GL.
int LiveTextures() {
  int n = 0;
  for (GLuint name = 1; name <= 512; ++name) n += glIsTexture(name) ? 1 : 0;
  return n;
}

std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& image, int x, int y, int w) {
  const auto first = image.begin() + (y * w + x) * 4;
  return std::vector<uint8_t>(first, first + 4);
}

TEST_P(ItemGLNumbers, WhatTheLibraryMakesForAnItemIsOnlyThatItemsToSample) {
  ASSERT_TRUE(InvertingItemIsRight());
  const LiteItemImage lite;
  const PackageEntries owner_package = {{"script.js", OwnerScript()}, {"own.png", SolidImage(4, 4, 0xFF00FF00u)}};
  const std::vector<uint8_t> yellow = {255, 255, 0, 255};
  std::vector<uint8_t> host_pixels;
  for (int i = 0; i < 4; ++i) host_pixels.insert(host_pixels.end(), yellow.begin(), yellow.end());
  const auto made_owner = [&] {
    const int item = CreateItem(owner_package);
    EXPECT_EQ(vkCreateTexForItem(item, "host", reinterpret_cast<const char*>(host_pixels.data()), 2, 2), 1);
    return item;
  };
  const int textures_before = LiveTextures();
  const int owner = made_owner();
  ASSERT_GT(owner, 0);
  const std::vector<uint8_t> picture = RenderRgba(input_, kW, kH, {owner});
  // Its own loaded texture, composition target, lite image and host's texture, each sampled by number.
  const std::vector<uint8_t> green = {0, 255, 0, 255}, blue = {0, 0, 255, 255}, red = {255, 0, 0, 255};
  EXPECT_LE(MaxDifference(PixelAt(picture, kW / 8, kH / 2, kW), green), 1);
  EXPECT_LE(MaxDifference(PixelAt(picture, 3 * kW / 8, kH / 2, kW), blue), 1);
  EXPECT_LE(MaxDifference(PixelAt(picture, 5 * kW / 8, kH / 2, kW), red), 1);
  EXPECT_LE(MaxDifference(PixelAt(picture, 7 * kW / 8, kH / 2, kW), yellow), 1);
  const auto numbers_of = [](int item) { return ItemText(item, "names") + "," + std::to_string(GLBuffer::g_small_vbo); };
  const std::string numbers = numbers_of(owner);
  ASSERT_NE(GLBuffer::g_small_vbo, 0u);

  const auto all_refused = [](int prying) {
    for (const Made& made : kMade) {
      EXPECT_EQ(ItemText(prying, IsName(made).c_str()), "0") << made.name;
      for (const NumberRoute& route : made.routes) {
        const std::string answer = ItemText(prying, RouteName(made, route).c_str());
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << RouteName(made, route) << ": " << answer;
        EXPECT_NE(answer.find(std::string(route.refused_at) + ":"), std::string::npos)
            << RouteName(made, route) << ": " << answer;
      }
    }
  };
  const int prying = CreateItem({{"script.js", PryingScript(numbers)}});
  ASSERT_GT(prying, 0);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(FrameGives({owner, prying}, Inverted(input_)));
    all_refused(prying);
    EXPECT_TRUE(FrameGives({owner}, picture));
  }

  vkDestroyItem(owner);
  EXPECT_TRUE(FrameGives({prying}, Inverted(input_)));
  all_refused(prying);
  // What the library made for it went with it; the lite item keeps its image.
  EXPECT_EQ(LiveTextures(), textures_before + 1);

  // A later item takes the lite image as well: its own use holds, the prying item's routes stay
  // refused, and so are a later prying item's.
  const int later = made_owner();
  ASSERT_GT(later, 0);
  EXPECT_TRUE(FrameGives({later, prying}, Inverted(input_)));
  all_refused(prying);
  EXPECT_TRUE(FrameGives({later}, picture));
  const int later_prying = CreateItem({{"script.js", PryingScript(numbers_of(later))}});
  ASSERT_GT(later_prying, 0);
  EXPECT_TRUE(FrameGives({later, later_prying}, Inverted(input_)));
  all_refused(later_prying);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A composition target deleted with its item leaves the module's list: whoever GL gives the name
// to next (here the host, which a compatibility context lets pick it), releasing it as a
// composition target from the library's realm deletes nothing.
TEST_P(ItemGLNumbers, ACompositionTargetGoneWithItsItemIsNoLongerTheModules) {
  const int maker = CreateItem({{"script.js", "var comp = {}; Vantelisk.InitCompositionTexture('gone', 4, 4, comp);\n"
                                              "({ GetParam: function () { return String(comp.FBO); } })"}});
  ASSERT_GT(maker, 0);
  const GLuint fbo = GLuint(std::stoul(ItemText(maker, "fbo")));
  ASSERT_NE(fbo, 0u);
  vkDestroyItem(maker);
  RenderRgba(input_, kW, kH, {});  // the destruction is carried out by the next frame
  ASSERT_FALSE(glIsFramebuffer(fbo));

  const bool host_takes_it = GetParam() == GLVariant::Compat33;
  if (host_takes_it) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(glIsFramebuffer(fbo));
  }
  EXPECT_FALSE(DeleteCompositionFramebuffer(fbo));
  dukglue_peval<void>(g_context.m_jscontext.get(),
                      ("Vantelisk.ReleaseCompositionTexture('', 0, 0, {FBO: " + std::to_string(fbo) + "});").c_str());
  EXPECT_EQ(glIsFramebuffer(fbo), GLboolean(host_takes_it));
  if (host_takes_it) glDeleteFramebuffers(1, &fbo);
  EXPECT_TRUE(NoItemFrameIsRight());
}

// A composition texture's storage, sized by the script, counts against its item while it lives:
// one past the item's room is refused before anything is made, and what a texture held comes back
// when it goes.
TEST_P(ItemGLNumbers, ACompositionTexturesStorageCountsAgainstItsItemWhileItLives) {
  const int item = CreateItem({{"script.js", R"JS(var comp = {};
({ GetParam: function (n) {
  try {
    if (n == 'make') { Vantelisk.InitCompositionTexture('c', 64, 32, comp); return String(comp.FBO > 0); }
    if (n == 'huge') { var c = {}; Vantelisk.InitCompositionTexture('h', 8192, 8192, c); return 'made ' + c.FBO; }
    if (n == 'release') { Vantelisk.ReleaseCompositionTexture('', 0, 0, comp); return String(comp.texture); }
  } catch (e) { return 'error: ' + e.message; }
  return ''; } }))JS"}});
  ASSERT_GT(item, 0);
  const void* owner = g_context.ItemAt(item).get();
  // Its texture and its framebuffer.
  EXPECT_EQ(ItemText(item, "make"), "true");
  EXPECT_EQ(webgl::HoldingOf(owner).objects, 2u);
  EXPECT_EQ(webgl::HoldingOf(owner).bytes, 64u * 32u * 4u);

  const std::string huge = ItemText(item, "huge");
  EXPECT_EQ(huge.rfind("error: Vantelisk.InitCompositionTexture: ", 0), 0u) << huge;
  EXPECT_NE(huge.find("at most"), std::string::npos) << huge;
  EXPECT_EQ(webgl::HoldingOf(owner).objects, 2u);
  EXPECT_EQ(webgl::HoldingOf(owner).bytes, 64u * 32u * 4u);

  // The framebuffer goes at once; the texture, once the script's hold on it is collected, when the
  // context deletes its name at the end of the frame.
  EXPECT_EQ(ItemText(item, "release"), "0");
  EXPECT_EQ(webgl::HoldingOf(owner).objects, 1u);
  g_context.CollectScriptGarbage();
  EXPECT_EQ(webgl::HoldingOf(owner).objects, 1u);
  EXPECT_EQ(webgl::HoldingOf(owner).bytes, 64u * 32u * 4u);
  g_context.DeletePendingGLObjects();
  EXPECT_EQ(webgl::HoldingOf(owner).objects, 0u);
  EXPECT_EQ(webgl::HoldingOf(owner).bytes, 0u);
}

// A pass whose uniform map the item may not use is refused before it touches GL: the item's
// capabilities, viewport and framebuffer are as it left them, and no target of the pass is made.
const Route kUniformPasses[] = {
    {"GreenScreen", "Vantelisk.GreenScreen(4, 4, GS_VS, GS_FS, {tex_b: K});", "uniform tex_b"},
    {"GreenScreenChange", "Vantelisk.GreenScreenChange(4, 4, GS_VS, GS_FS, {tex_b: K});", "uniform tex_b"},
    {"RunVideoFilters",
     "Vantelisk.RunVideoFilters('a_filter', 'void main(){ gl_FragColor = texture2D(tex_b, st); }', undefined,"
     " {tex_b: K});",
     "uniform tex_b"},
    {"RenderScreenQuad", "Vantelisk.RenderScreenQuad('vec4 shader_main(){ return texture2D(tex_b, st); }',"
                         " {tex_b: K}, {});",
     "uniform tex_b"},
};

TEST_P(ItemGLNumbers, ARefusedUniformMapLeavesTheItemsGLAsItWas) {
  const int victim = CreateItem({{"script.js", kVictimItem}});
  ASSERT_GT(victim, 0);
  const std::vector<uint8_t> picture = RenderRgba(input_, kW, kH, {victim});
  const std::string victim_texture = ItemText(victim, "names").substr(0, ItemText(victim, "names").find(','));
  std::string body = "var K = " + victim_texture + R"JS(, own = gl.createFramebuffer(), t = gl.createTexture();
var GS_VS = 'void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad; }';
var GS_FS = 'void main(){ gl_FragColor = texture2D(tex_b, st); }';
gl.bindTexture(gl.TEXTURE_2D, t);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
gl.bindFramebuffer(gl.FRAMEBUFFER, own);
gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, t, 0);
function state() {
  var v = gl.getParameter(gl.VIEWPORT);
  return [gl.isEnabled(gl.BLEND), gl.isEnabled(gl.DEPTH_TEST), [v[0], v[1], v[2], v[3]].join(),
          gl.getParameter(gl.FRAMEBUFFER_BINDING) == own].join(' ');
}
function tried(fn) {
  gl.bindFramebuffer(gl.FRAMEBUFFER, own); gl.enable(gl.BLEND); gl.enable(gl.DEPTH_TEST); gl.viewport(1, 1, 2, 3);
  try { fn(); return 'taken'; } catch (e) { return e.message + ', ' + state(); }
}
)JS";
  for (const Route& pass : kUniformPasses)
    body += std::string("attempt('") + pass.name + "', function () { return tried(function () { " + pass.script +
            " }); });\n";
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", body)}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {victim, item});
  for (const Route& pass : kUniformPasses) {
    const std::string answer = ItemText(item, pass.name);
    EXPECT_NE(answer.find(std::string(pass.refused_at) + ": texture " + victim_texture + " is another item's"),
              std::string::npos)
        << pass.name << ": " << answer;
    EXPECT_EQ(answer.substr(answer.rfind(", ") + 2), "1 1 1,1,2,3 true") << pass.name << ": " << answer;
  }
  EXPECT_EQ(g_context.m_rtts.count("g_rtt_green_screen_context1"), 0u);
  EXPECT_EQ(g_context.m_rtts.count("g_rtt_green_screen_context2"), 0u);
  EXPECT_TRUE(FrameGives({victim}, picture));
}

KELO_ISOLATION_CONTEXTS(ItemGLNumbers);

}  // namespace
}  // namespace kelo::test
