// An item draws only in a call for it and only into its own frames, through every native: each
// native a script's globals reach, found at run time, called by an item the library is not drawing
// for (an item in no frame in a parameter call made on it, a source whose method its bound target
// calls, an item answering another's StoryBoard question) shows in no frame after (the asker's,
// another item's, one of no item): each is the same frame without the acting item, pixel for
// pixel, and each refused native is named in one line. What an item keeps for later passes is
// drawn only in its own frames, and outside a frame a native draws only into its item's own
// framebuffer.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <EGL/egl.h>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/support/script_natives.h"

namespace kelo::test {
namespace {

constexpr uint32_t kEntity = 4747;

// script.js of the acting item: listNatives(), and act(), which calls each native with each
// argument list below (a method on an instance of its class where it has one) and gives the
// refusals it met, "<native>: refused, <why>" one a line. Its own texture (8 x 8 of (200, 10, 10))
// and a fragment shader that paints red are among the arguments.
std::string ActingScript() {
  return std::string(kListNativesScript) + R"JS(
var tex = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, tex);
var px = new Uint8Array(8 * 8 * 4);
for (var i = 0; i < px.length; i += 4) { px[i] = 200; px[i + 1] = 10; px[i + 2] = 10; px[i + 3] = 255; }
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 8, 8, 0, gl.RGBA, gl.UNSIGNED_BYTE, px);
gl.bindTexture(gl.TEXTURE_2D, null);
var FS = 'void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }';
var QFS = 'vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }';
var argumentLists = [[], [1, 1, 1, 1, 1, 1, 1, 1], [FS, FS, tex, {k: 1}], [FS, {k: 1}, {}], [QFS, {k: 1}, {}],
  [FS, FS, FS, FS, FS, FS, tex, {k: 1}], ['acting', FS, null, {}], [tex, 8, 8, FS]];
var acting = false;
function resolve(path) {
  var parts = path.split('.'), holder = this, base = null, through = false;
  for (var i = 0; i < parts.length - 1; i++) {
    if (parts[i] === '__proto__' || parts[i] === 'prototype') through = true;
    holder = parts[i] === '__proto__' ? Object.getPrototypeOf(holder) : holder[parts[i]];
    if (!through) base = holder;
  }
  var self = base;
  if (parts.indexOf('prototype') > 0) { try { self = new this[parts[0]](); } catch (e) { self = holder; } }
  return { fn: holder[parts[parts.length - 1]], self: self };
}
function act(order) {
  if (acting) return '';
  acting = true;
  var refused = {};
  var called = 0;
  var paths = listNatives().split('\n');
  if (order === 'reverse') paths.reverse();
  paths.forEach(function (path) {
    var r;
    try { r = resolve(path); } catch (e) { return; }
    if (typeof r.fn !== 'function') return;
    called++;
    argumentLists.forEach(function (args) {
      try { Reflect.apply(r.fn, r.self, args); } catch (e) {
        var m = String(e && e.message), at = m.indexOf(': refused');
        if (at > 0) refused[m.slice(0, at)] = m;
      }
    });
  });
  acting = false;
  return called + '\n' + Object.keys(refused).sort().map(function (k) { return refused[k]; }).join('\n');
}
var order = 'forward';
({ GetParam: function (n) { return n === 'act' ? act(order) : ''; },
   SetParam: function (n, v) { order = v; return 1; },
   GetVariable: function () { return act(order); },
   paint: function () { return act(order); } })
)JS";
}

// Asks on GetParam("ask") for the next frame: StoryBoard's question about kEntity, or its source's
// method. Then it draws through gl and a native, with the GL state it had set before asking, so
// whatever the answer left bound or switched on would show.
constexpr char kAskingScript[] = R"JS(({
  src: null, ask: false, said: '',
  OnBind: function (s) { this.src = s; return 1; },
  OnUnbind: function () { this.src = null; return 1; },
  RenderNonFace: function () {
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(4, 4, 8, 8);
    gl.clearColor(0, 0, 1, 1);
    if (this.ask) {
      this.ask = false;
      try { this.said = String(this.src ? this.src.paint() : StoryBoard.GetVariableValue(4747, 'x')); }
      catch (e) { this.said = 'error: ' + e.message; }
    }
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.disable(gl.SCISSOR_TEST);
    Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(0.0, 0.5, 0.0, 0.5); }', {}, {});
  },
  GetParam: function (n) { if (n === 'ask') { this.ask = true; return 1; } return this.said; }
}))JS";

enum class Place { kParameterCall, kBoundSource, kAnswer };
constexpr const char* kPlaceNames[] = {"a parameter call", "a bound source's method", "an answer"};

// An acting item calls every native its globals reach in one call.
class ItemNativesGate : public UntimedTest {
 protected:
  struct Frames {
    std::vector<uint8_t> asker, other, none;
  };
  Frames Take(int asker, int other) {
    return {RenderRgba(input_, kW, kH, {asker}), RenderRgba(input_, kW, kH, {other}), RenderRgba(input_, kW, kH, {})};
  }
  static void ExpectSame(const Frames& with, const Frames& without, const char* when) {
    EXPECT_EQ(MaxDifference(with.asker, without.asker), 0) << "the asker's frame " << when;
    EXPECT_EQ(MaxDifference(with.other, without.other), 0) << "another item's frame " << when;
    EXPECT_EQ(MaxDifference(with.none, without.none), 0) << "a frame of no item " << when;
  }
  // act()'s answer: how many natives it called, then one refusal a line.
  static std::vector<std::string> Refusals(const std::string& answer, size_t* called) {
    std::vector<std::string> lines = SplitLines(answer);
    *called = lines.empty() ? 0 : size_t(std::stoul(lines.front()));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
};

TEST_P(ItemNativesGate, NoNativeOfAnItemTheLibraryIsNotDrawingForShowsInAnyFrame) {
  const int asker = CreateItem({{"script.js", kAskingScript}});
  const int other = InvertingItem();
  ASSERT_GT(asker, 0);
  ASSERT_GT(other, 0);
  Take(asker, other);  // warm
  // Asking with nothing to answer: the frames without the acting item.
  ASSERT_EQ(vkItemGetParamd(asker, "ask"), 1.0);
  const Frames without = Take(asker, other);
  const Frames after_without = Take(asker, other);

  // Why the item's natives are refused in each place; in a parameter call the library works for
  // it, and only what would draw into the host's framebuffer is refused.
  const char* const why[] = {"refused, framebuffer 0 it would draw into is no framebuffer of this item's",
                             "refused, the library is not working for the item whose code calls it",
                             "refused, the item's code answers another item's call and draws nothing"};
  for (Place place : {Place::kParameterCall, Place::kBoundSource, Place::kAnswer}) {
    const int acting = CreateItem({{"script.js", ActingScript()}});
    ASSERT_GT(acting, 0);
    int sources[] = {acting};
    if (place == Place::kBoundSource) {
      ASSERT_EQ(vkBindItems(asker, sources, 1), 1);
    }
    if (place == Place::kAnswer) g_context.m_entity_handles[Entity(kEntity)] = acting;
    // What one native does another may undo: each order leaves what the other undid.
    for (const char* order : {"forward", "reverse"}) {
      SCOPED_TRACE(std::string(kPlaceNames[int(place)]) + ", natives in " + order + " order");
      ASSERT_EQ(vkItemSetParams(acting, "order", order), 1);
      std::string answer;
      Frames with;
      if (place == Place::kParameterCall) {
        answer = ItemText(acting, "act");
        with = Take(asker, other);
      } else {
        ASSERT_EQ(vkItemGetParamd(asker, "ask"), 1.0);
        with = Take(asker, other);
        answer = ItemText(asker, "said");
      }
      ExpectSame(with, without, "in which it acted");
      ExpectSame(Take(asker, other), after_without, "after");
      size_t called = 0;
      const std::vector<std::string> refusals = Refusals(answer, &called);
      EXPECT_GT(called, 300u) << "the natives a script's globals reach";
      const std::string drawing = std::string("Vantelisk.RenderScreenQuad: ") + why[int(place)];
      EXPECT_TRUE(std::any_of(refusals.begin(), refusals.end(),
                              [&](const std::string& r) { return r.rfind(drawing, 0) == 0; }))
          << drawing << "\n" << answer;
      if (place != Place::kParameterCall) {
        const std::string keeping = std::string("Vantelisk.InsertSegmentFilter: ") + why[int(place)];
        EXPECT_NE(std::find(refusals.begin(), refusals.end(), keeping), refusals.end()) << keeping;
      }
      for (const std::string& refusal : refusals) std::cout << "[ refused  ] " << refusal << "\n";
    }
    if (place == Place::kBoundSource) {
      ASSERT_EQ(vkUnbindItems(asker, sources, 1), 1);
    }
    g_context.m_entity_handles.erase(Entity(kEntity));
    vkDestroyItem(acting);
    Take(asker, other);
  }
}

// Inserts on GetParam("insert") a segmentation filter that paints the frame one colour.
std::string PaintingFilterScript(const char* colour) {
  return std::string("({ GetParam: function (n) { if (n === 'insert') Vantelisk.InsertSegmentFilter('', ") +
         "'void main(){ gl_FragColor = vec4(" + colour + ", 1.0); }', 0, {}); return 1; } })";
}

// What two items keep for later passes is each its own: drawn in a frame it is in, once, and
// nowhere else; the one inserted later takes nothing of the other's.
TEST_P(ItemNativesGate, WhatAnItemKeepsForLaterPassesIsDrawnOnlyInItsFrames) {
  const int red = CreateItem({{"script.js", PaintingFilterScript("1.0, 0.0, 0.0")}});
  const int blue = CreateItem({{"script.js", PaintingFilterScript("0.0, 0.0, 1.0")}});
  ASSERT_GT(red, 0);
  ASSERT_GT(blue, 0);
  ASSERT_GT(InvertingItem(), 0);
  ASSERT_EQ(vkItemGetParamd(red, "insert"), 1.0);
  ASSERT_EQ(vkItemGetParamd(blue, "insert"), 1.0);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
  const auto solid = [this](uint8_t r, uint8_t b) {
    std::vector<uint8_t> px(input_.size());
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = 0, px[i + 2] = b, px[i + 3] = 255;
    return px;
  };
  EXPECT_TRUE(FrameGives({red}, solid(255, 0)));
  EXPECT_TRUE(FrameGives({red}, input_)) << "composed once";
  EXPECT_TRUE(FrameGives({blue}, solid(0, 255)));
  EXPECT_TRUE(FrameGives({blue}, input_));
  // Each warped its mask in a target of its own; a gone item's filter goes with it, and so do they.
  const std::string red_warp = "bg_warp_rtt1_item" + std::to_string(red);
  EXPECT_EQ(g_context.m_rtts.count(red_warp), 1u);
  EXPECT_EQ(g_context.m_rtts.count("bg_warp_rtt1_item" + std::to_string(blue)), 1u);
  EXPECT_EQ(g_context.m_rtts.count("bg_warp_rtt1"), 0u) << "the library's own is not theirs";
  ASSERT_EQ(vkItemGetParamd(red, "insert"), 1.0);
  vkDestroyItem(red);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_EQ(g_context.m_rtts.count(red_warp), 0u);
  ASSERT_EQ(g_context.m_item_filters.size(), 1u);
  EXPECT_EQ(g_context.m_item_filters[0]->owner, g_context.ItemAt(blue).get());
}

// Outside a frame a drawing native of the item the library works for draws only into that item's
// own framebuffer: the host's framebuffer keeps its pixels, and the native is refused by name.
TEST_P(ItemNativesGate, ADrawingNativeOutsideAFrameDrawsOnlyIntoItsItemsFramebuffer) {
  const int item = CreateItem({{"script.js", R"JS(
var fb = gl.createFramebuffer(), tex = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, tex);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
var red = 'vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }';
({ GetParam: function (n) {
  try {
    if (n === 'own') {
      gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
      gl.viewport(0, 0, 4, 4);
    }
    Vantelisk.RenderScreenQuad(red, {}, {});
    if (n !== 'own') return 'drew';
    var px = new Uint8Array(4);
    gl.readPixels(1, 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    return String(px[0]);
  } catch (e) { return e.message; }
} })
)JS"}});
  ASSERT_GT(item, 0);
  GLuint host = 0, colour = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Made as the host makes it, through its own look-up of GL, not the library's entry points.
  reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"))(1, &host);
  glBindFramebuffer(GL_FRAMEBUFFER, host);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glViewport(0, 0, 4, 4);
  glClearColor(0.f, 1.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ItemText(item, "host"), "Vantelisk.RenderScreenQuad: refused, framebuffer " + std::to_string(host) +
                                        " it would draw into is no framebuffer of this item's, nor one the library "
                                        "hands to it");
  uint8_t px[4] = {};
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255) << "the host's pixels are its own";
  EXPECT_EQ(ItemText(item, "own"), "255") << "its own framebuffer it draws into";
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), host);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &host);
  glDeleteTextures(1, &colour);
}

INSTANTIATE_TEST_SUITE_P(Contexts, ItemNativesGate, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
