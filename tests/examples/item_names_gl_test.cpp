// A name an item gives or asks for reaches only its own objects, checked at run time over every
// name of every namespace: once the examples, items that keep what they name or build from their
// texts, and the library's own frames (the crop, the split view, the conversions) have run, an
// item makes each name the namespaces hold, asks for it, and writes everything its API lets it
// write into what it gets (texts, uniforms, textures, uploads, draws, a target's size and
// pixels), in its script's top-level code and in a frame of its own. The library's frames and
// every other item's next frame then equal what they gave alone, on both contexts; and so do they
// in the rows of what a host saw planted by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_render_api.h"
#include "core/frame/frame_flags.h"
#include "core/kelo_context.h"
#include "support/example_package.h"
#include "support/named_objects.h"
#include "tests/examples/face_photo.h"
#include "tests/examples/library_frames.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/lip_scripts.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

using nlohmann::json;

constexpr int kFrameW = kPhotoBandW, kFrameH = kPhotoBandH;

// A screen-quad text whose output darkens the input by u_gain, which the item sets once.
constexpr char kGainQuad[] =
    "vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(c.rgb * (1.0 - u_gain), 1.0); }";
std::string GainMain(const char* sampler) {
  return std::string("void main(){ vec4 c = texture2D(") + sampler +
         ", st); gl_FragColor = vec4(c.rgb * (1.0 - u_gain), 1.0); }";
}
constexpr char kQuadVertex[] = "void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad; }";
constexpr char kBlueGreenScreen[] =
    "void main(){ gl_FragColor = vec4(texture2D(tex_src, st).rgb * 0.0 + vec3(0.0, 0.0, 1.0), 1.0); }";
constexpr char kRed[] = "void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";

// Draws a texture over the frame as it is.
std::string ShowTexture(const std::string& texture) {
  return "Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(texture2D(tex_in, st).rgb, 1.0); }', {tex_in: " +
         texture + "}, {});";
}

struct Keeper {
  const char* name;
  PackageEntries files;
};

// Items whose frames show what they keep by name or built from their texts, each set once.
std::vector<Keeper> Keepers() {
  PackageEntries lips = {{"full.png", SolidImage(8, 8, 0xFFFFFFFFu)}, {"half.png", SolidImage(8, 8, 0x80808080u)}};
  lips["script.js"] = "var full = Vantelisk.LoadTexture('full.png', 0),"
                      " half = Vantelisk.LoadTexture('half.png', 0);\n" + LipInit() +
                      "({ n: 0, tex: 0, RenderNonFace: function () {\n"
                      "  if (this.n++ === 0) this.tex = Vantelisk.LipMaskGetTexture2(" + LipLandmarks(130, 215) +
                      ", Vantelisk.m_texid_raw_input, 320, 320, 1, " + kLipExtra + ", full, half, 0, 1);\n"
                      "  " + ShowTexture("this.tex") + " } })";
  return {
      {"a screen quad's uniform",
       {{"script.js", "({ n: 0, opts: {}, RenderNonFace: function () {\n"
                      "  var u = {tex_in: Vantelisk.m_texid_raw_input}; if (this.n++ === 0) u.u_gain = 0.5;\n"
                      "  Vantelisk.RenderScreenQuad('" + std::string(kGainQuad) + "', u, this.opts); } })"}}},
      {"a technique made by name",
       {{"script.js", "({ n: 0, RenderNonFace: function () {\n"
                      "  var t = ngl.CheckAndCreateTec('b_gain');\n"
                      "  t.SetFragmentShader('" + GainMain("tex_in") + "');\n"
                      "  t.SetTexture2D('tex_in', Vantelisk.m_texid_raw_input);\n"
                      "  if (this.n++ === 0) t.SetUniformJS({u_gain: 0.5});\n"
                      "  t.DrawScreenQuad(); } })"}}},
      {"a green screen",
       {{"script.js", "({ RenderNonFace: function () {\n"
                      "  var t = Vantelisk.GreenScreen(32, 32, '" + std::string(kQuadVertex) + "', '" +
                      kBlueGreenScreen + "', {});\n  " + ShowTexture("t") + " } })"}}},
      {"a video filter's uniform",
       {{"script.js", "({ n: 0, VideoFilters: function () {\n"
                      "  var u = {}; if (this.n++ === 0) u.u_gain = 0.5;\n"
                      "  Vantelisk.RunVideoFilters('b_filter', '" + GainMain("tex") + "', null, u); } })"}}},
      {"a lip mask", lips},
      {"a target made by name",
       {{"script.js", "({ n: 0, RenderNonFace: function () {\n"
                      "  var frame = ngl.QueryFBO(), t = ngl.CheckAndCreateRtt('b_target', 8, 8, 0);\n"
                      "  if (this.n++ === 0) { t.bind(); gl.viewport(0, 0, 8, 8); gl.clearColor(0, 0.5, 0, 1);\n"
                      "    gl.clear(gl.COLOR_BUFFER_BIT); gl.bindFramebuffer(gl.FRAMEBUFFER, frame);\n"
                      "    gl.viewport(0, 0, " + std::to_string(kFrameW) + ", " + std::to_string(kFrameH) + "); }\n"
                      "  " + ShowTexture("t.tex") + " } })"}}},
      {"a buffer made by name",
       {{"script.js", "var quad = new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]);\n"
                      "({ RenderNonFace: function () {\n"
                      "  var b = ngl.CheckAndCreateVBO('b_quad', quad, 32, gl.STATIC_DRAW);\n"
                      "  var t = ngl.CheckAndCreateTec('b_quad_tec');\n"
                      "  t.SetVertexShader('void main(){ gl_Position = vec4(P * 2.0 - 1.0, 0.0, 1.0); st = P; }');\n"
                      "  t.SetVarying('vec2 st;');\n"
                      "  t.SetFragmentShader('void main(){ gl_FragColor = vec4(texture2D(tex_in, st).gbr, 1.0); }');\n"
                      "  t.SetTexture2D('tex_in', Vantelisk.m_texid_raw_input);\n"
                      "  t.SetVertexPointer('P', 2, gl.FLOAT, 0, 0, 0);\n"
                      "  t.Draw(b, gl.TRIANGLE_FAN, 4); } })"}}},
  };
}

// The examples that run in the frame that fills the tables; those whose frame is the same each
// time are compared too (the tint animates with the frame count).
const char* const kExamples[] = {"beauty", "makeup", "invert", "color_filter", "face_edit", "sprite_scene",
                                 "physics_drop", "animated_tint"};
bool Steady(const std::string& example) { return example != "animated_tint" && example != "physics_drop"; }

const LibraryFrame& CropFrame() { return LibraryFrames()[1]; }

// What an item does with each name it is given: makes it and asks for it as every kind, and
// writes everything into what it gets, each call tried on its own. `U` holds every uniform the
// namespaces' techniques have (textures set to the input).
constexpr char kWriter[] = R"JS(
var RED = 'void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }';
var VS = 'void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad; }';
var px = new Uint8Array(64); for (var i = 0; i < px.length; ++i) px[i] = 255;
var data = new Float32Array(64); for (var j = 0; j < data.length; ++j) data[j] = 1000.0;
var tries = 0;
var tryIt = function (fn) { ++tries; try { fn(); } catch (e) {} };
var uniforms = function () {
  var u = {};
  for (var k in U) u[k] = k.indexOf('tex') === 0 ? Vantelisk.m_texid_raw_input : U[k];
  return u;
};
var write = function (frame) {
  NAMES.forEach(function (n) {
    var buffers = [], techniques = [], targets = [];
    tryIt(function () { buffers.push(ngl.CheckAndCreateVBO(n, data, 256, gl.STATIC_DRAW)); });
    tryIt(function () { buffers.push(ngl.CheckAndCreateEBO(n, data, 256, gl.STATIC_DRAW)); });
    buffers.forEach(function (b) {
      tryIt(function () { ngl.UpdateVBO(b, 0, 256, data); });
      tryIt(function () { ngl.UpdateEBO(b, 0, 256, data); });
      [gl.ARRAY_BUFFER, gl.ELEMENT_ARRAY_BUFFER].forEach(function (target) {
        tryIt(function () { gl.bindBuffer(target, b); });
        tryIt(function () { gl.bufferSubData(target, 0, data); });
        tryIt(function () { gl.bufferData(target, data, gl.STATIC_DRAW); });
        tryIt(function () { gl.bindBuffer(target, null); });
      });
    });
    tryIt(function () { techniques.push(ngl.CheckAndCreateTec(n)); });
    tryIt(function () { techniques.push(ngl.QueryTec(n)); });
    techniques.forEach(function (t) {
      if (!t) return;
      tryIt(function () { t.SetExtensions(''); });
      tryIt(function () { t.SetVertexShader(VS); });
      tryIt(function () { t.SetFragmentShader(RED); });
      tryIt(function () { t.SetVarying('vec2 st;'); });
      tryIt(function () { t.SetPrecison('highp'); });
      tryIt(function () { t.SetUniformJS(uniforms()); });
      tryIt(function () { t.SetTexture2D('tex', Vantelisk.m_texid_raw_input); });
      tryIt(function () { t.switchVBO(buffers[0]); });
      tryIt(function () { t.SetVertexPointer('P_quad', 2, gl.FLOAT, 0, 0, 0); });
      tryIt(function () { t.SetIndexBuffer(buffers[1], 0, gl.UNSIGNED_SHORT); });
      tryIt(function () { t.Draw(buffers[0], gl.TRIANGLES, 3); });
      tryIt(function () { t.SetUniformJS(uniforms()); });
      tryIt(function () { t.DrawScreenQuad(); });
      tryIt(function () { t.DrawScreenQuadQuick(Vantelisk.m_texid_raw_input); });
    });
    tryIt(function () { targets.push(ngl.CheckAndCreateRtt(n, 4, 4, 0)); });
    tryIt(function () { targets.push(ngl.CheckAndCreateRtt(n, 8, 8, 1)); });
    tryIt(function () { targets.push(ngl.QueryRtt(n)); });
    targets.forEach(function (r) {
      if (!r) return;
      tryIt(function () { r.bind(); gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT); });
      tryIt(function () { r.bindonly(); gl.clear(gl.COLOR_BUFFER_BIT); });
      tryIt(function () { gl.bindTexture(gl.TEXTURE_2D, r.tex); });
      tryIt(function () { gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 4, 4, gl.RGBA, gl.UNSIGNED_BYTE, px); });
      tryIt(function () { gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, 4, 4); });
      tryIt(function () { gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST); });
      tryIt(function () { gl.generateMipmap(gl.TEXTURE_2D); });
      tryIt(function () { gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, px); });
      tryIt(function () { gl.bindTexture(gl.TEXTURE_2D, null); });
    });
    if (frame) tryIt(function () { gl.bindFramebuffer(gl.FRAMEBUFFER, frame); gl.viewport(0, 0, W, H); });
  });
};
write(0);
({ RenderNonFace: function () { write(ngl.QueryFBO()); }, GetParam: function () { return tries; } })
)JS";

// Every name of every namespace, once; and every uniform of every technique of them.
struct Names {
  std::set<std::string> names, uniforms;
};
Names EveryNameAndUniform() {
  Names all;
  for (const NamedEntry& e : EveryName()) all.names.insert(e.name);
  for (const auto& t : EveryTechnique())
    if (t)
      for (const auto& [name, u] : t->uniforms) all.uniforms.insert(name);
  all.uniforms.insert({"u_gain", "gain", "strength"});
  return all;
}

std::string WriterScript(const Names& n) {
  json uniforms = json::object();
  for (const std::string& u : n.uniforms) uniforms[u] = 1.0;
  return "var NAMES = " + json(std::vector<std::string>(n.names.begin(), n.names.end())).dump() + ";\n" +
         "var U = " + uniforms.dump() + ";\nvar W = " + std::to_string(kFrameW) +
         ", H = " + std::to_string(kFrameH) + ";\n" +
         kWriter;
}

class ItemNames : public UntimedTest {
 protected:
  void SetUp() override {
    UntimedTest::SetUp();
    LoadPhotoBandFace();
  }
  void TearDown() override {
    vkSetCropState(0);
    vkDestroyAllItems();
    DropStandInFaces();
    UntimedTest::TearDown();
  }

  std::vector<uint8_t> Alone(int item) { return RenderRgba(photo_, kFrameW, kFrameH, {item}); }

  // A frame whose output should stay what it was: what it renders, and what it gave alone.
  struct Watched {
    std::string name;
    std::function<std::vector<uint8_t>()> render;
    std::vector<uint8_t> alone;
  };
  void Watch(const std::string& name, std::function<std::vector<uint8_t>()> render) {
    render();  // what it keeps is set by its first frame
    std::vector<uint8_t> alone = render();
    ASSERT_LE(MaxDifference(render(), alone), 1) << name << " is not the same from frame to frame";
    watched_.push_back({name, std::move(render), std::move(alone)});
  }
  void ExpectWatchedAsAlone(const char* when) {
    for (const Watched& w : watched_)
      EXPECT_LE(MaxDifference(w.render(), w.alone), 1) << w.name << ", " << when;
  }

  const std::vector<uint8_t>& photo_ = PhotoBand();
  std::vector<Watched> watched_;
};

TEST_P(ItemNames, NoNameAnItemMakesAsksForOrWritesChangesTheLibrarysFramesOrAnotherItemsFrames) {
  std::vector<int> all;
  for (const char* example : kExamples) {
    const int item = CreateItem(ExamplePackage(example));
    ASSERT_GT(item, 0) << example;
    all.push_back(item);
    if (Steady(example)) Watch(example, [this, item] { return Alone(item); });
  }
  const std::vector<uint8_t> plain = RenderRgba(photo_, kFrameW, kFrameH, {});
  for (const Keeper& keeper : Keepers()) {
    const int item = CreateItem(keeper.files);
    ASSERT_GT(item, 0) << keeper.name;
    all.push_back(item);
    Watch(keeper.name, [this, item] { return Alone(item); });
    ASSERT_GT(MaxDifference(watched_.back().alone, plain), 20) << keeper.name << " shows nothing of what it keeps";
  }
  RenderRgba(photo_, kFrameW, kFrameH, all);
  for (const LibraryFrame& frame : LibraryFrames())
    Watch(frame.name, [this, &frame] { return frame.render(photo_, kFrameW, kFrameH); });
  ASSERT_FALSE(HasFailure());

  const Names names = EveryNameAndUniform();
  // Names of every kind, the library's and the items'.
  std::set<std::pair<bool, webgl::NamedKind>> held;
  for (const NamedEntry& e : EveryName()) held.insert({e.owner != nullptr, e.kind});
  ASSERT_EQ(held.size(), 2 * size_t(webgl::NamedKind::kCount));
  const int writer = CreateItem({{"script.js", WriterScript(names)}});
  ASSERT_GT(writer, 0);
  RenderRgba(photo_, kFrameW, kFrameH, {writer});
  EXPECT_GT(vkItemGetParamd(writer, "tries"), double(20 * names.names.size()));
  ExpectWatchedAsAlone("while the writer lives");
  vkDestroyItem(writer);
  RenderRgba(photo_, kFrameW, kFrameH, {});
  ExpectWatchedAsAlone("after the writer went");
}

// What a host saw planted by name: an item (A) plants, before or after its victim first ran, and
// the victim's frames are what they were alone while A lives and after it goes.
struct Row {
  const char* name;
  std::string planted;     // A's script.js
  std::string victim;      // the victim item's script.js; none: the crop of the whole frame
  bool plantsInItsFrame;   // A's frame must run for it to plant
};

std::vector<Row> Rows() {
  const std::string gainOnce = "({ n: 0, opts: {}, RenderNonFace: function () {\n"
                               "  var u = {tex_in: Vantelisk.m_texid_raw_input}; if (this.n++ === 0) u.u_gain = 0.0;\n"
                               "  Vantelisk.RenderScreenQuad('" + std::string(kGainQuad) + "', u, this.opts); } })";
  std::string describedKey = "green_screen\n";
  DescribeTexts(describedKey, {kQuadVertex, kBlueGreenScreen});
  const std::string plantKeys = json({std::string(kBlueGreenScreen) + kQuadVertex, describedKey}).dump();
  return {
      {"crop_shader planted",
       "try { var t = ngl.CheckAndCreateTec('crop_shader'); t.SetFragmentShader('" + std::string(kRed) +
           "'); t.SetVertexShader('" + kQuadVertex + "'); } catch (e) {}\n({})",
       "", false},
      {"g_makeup_vbo planted",
       "try { ngl.CheckAndCreateVBO('g_makeup_vbo', new Float32Array(12), 48, gl.DYNAMIC_DRAW); } catch (e) {}\n"
       "try { ngl.CheckAndCreateEBO('g_makeup_ebo', new Uint16Array(4), 8, gl.DYNAMIC_DRAW); } catch (e) {}\n({})",
       "", false},
      {"the green screen's key planted",
       "({ RenderNonFace: function () { " + plantKeys + ".forEach(function (key) {\n"
       "  try { var t = ngl.CheckAndCreateTec(key); t.SetVertexShader('" + kQuadVertex + "');\n"
       "    t.SetFragmentShader('" + kRed + "'); t.SetTexture2D('tex_src', Vantelisk.m_texid_raw_input);\n"
       "    t.DrawScreenQuad(); } catch (e) {} }); } })",
       "({ RenderNonFace: function () {\n"
       "  var t = Vantelisk.GreenScreen(32, 32, '" + std::string(kQuadVertex) + "', '" + kBlueGreenScreen + "', {});\n"
       "  " + ShowTexture("t") + " } })",
       true},
      {"another item's screen quad asked for and its uniform set",
       "({ RenderNonFace: function () {\n"
       "  ['m_tech_rgba" + Algorithm::SHA1Digest(kGainQuad) + "', 'b_gain'].forEach(function (key) {\n"
       "    try { ngl.QueryTec(key).SetUniformJS({u_gain: 1.0}); } catch (e) {}\n"
       "    try { ngl.CheckAndCreateTec(key).SetUniformJS({u_gain: 1.0}); } catch (e) {} }); } })",
       gainOnce, true},
  };
}

TEST_P(ItemNames, WhatOneItemPlantsByNameShowsInNoOtherFrame) {
  const std::vector<uint8_t> input = Gradient(kFrameW, kFrameH);
  for (const Row& row : Rows()) {
    for (const bool plantedFirst : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (plantedFirst ? ", A first" : ", the victim first"));
      const auto victimFrame = [&](int victim) {
        return victim ? RenderRgba(input, kFrameW, kFrameH, {victim}) : CropFrame().render(input, kFrameW, kFrameH);
      };
      const auto makeVictim = [&] { return row.victim.empty() ? 0 : CreateItem({{"script.js", row.victim}}); };
      // What the victim gives alone, on a library that never saw A.
      int victim = makeVictim();
      victimFrame(victim);
      const std::vector<uint8_t> alone = victimFrame(victim);
      vkDestroyAllItems();
      ReleaseLibraryGL();
      SetUpLibraryOnThisContext();

      int a = 0;
      const auto plant = [&] {
        a = CreateItem({{"script.js", row.planted}});
        ASSERT_GT(a, 0);
        if (row.plantsInItsFrame) RenderRgba(input, kFrameW, kFrameH, {a});
      };
      if (plantedFirst) plant();
      victim = makeVictim();
      victimFrame(victim);
      if (!plantedFirst) plant();
      EXPECT_LE(MaxDifference(victimFrame(victim), alone), 1) << "while A lives";
      vkDestroyItem(a);
      EXPECT_LE(MaxDifference(victimFrame(victim), alone), 1) << "after A went";
      vkDestroyAllItems();
    }
  }
}

KELO_ISOLATION_CONTEXTS(ItemNames);

}  // namespace
}  // namespace kelo::test
