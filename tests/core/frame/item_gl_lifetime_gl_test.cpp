// What an item makes of GL through its scripts is bounded and goes with it: its names are deleted
// when it is destroyed (by handle, with every item, on device loss), a named target is its own
// whatever another item names, and textures, buffers and targets past the item's
// count or bytes are refused with a script error, the memory they held coming back once it goes.
// Its own test program, so that the memory it reads is this test's.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/named_objects.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

using ItemGLLifetime = IsolationTest;

// How many of the first names are textures in GL: what destroyed items left would add to it.
int LiveTextures() {
  int n = 0;
  for (GLuint name = 1; name <= 4000; ++name) n += glIsTexture(name) ? 1 : 0;
  return n;
}

constexpr char kTwentyTextures[] = R"JS(
for (var i = 0; i < 20; i++) {
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
}
gl.bindTexture(gl.TEXTURE_2D, null);
({}))JS";

TEST_P(ItemGLLifetime, TheTexturesAnItemLeavesGoWithIt) {
  ASSERT_TRUE(InvertingItemIsRight());
  const std::pair<const char*, std::function<void(int)>> teardowns[] = {
      {"vkDestroyItem",
       [this](int item) {
         vkDestroyItem(item);
         RenderRgba(input_, kW, kH, {});  // the destruction is carried out by the next frame
       }},
      {"vkDestroyAllItems", [](int) { vkDestroyAllItems(); }},
      {"vkOnDeviceLost", [](int) { vkOnDeviceLost(); }},
  };
  for (const auto& [name, teardown] : teardowns) {
    SCOPED_TRACE(name);
    invert_ = 0;
    ASSERT_TRUE(InvertingItemIsRight());
    const int before = LiveTextures();
    for (int i = 0; i < 30; ++i) {
      const int item = CreateItem({{"script.js", kTwentyTextures}});
      ASSERT_GT(item, 0);
      RenderRgba(input_, kW, kH, {item});
      teardown(item);
    }
    invert_ = 0;
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_EQ(LiveTextures(), before);
  }
}

TEST_P(ItemGLLifetime, ANamedTargetIsItsItemsOwnAndGoesWithIt) {
  const std::string ask = "ngl.CheckAndCreateRtt('same_name', 8, 8, 0);\n({})";
  const int first = CreateItem({{"script.js", ask}});
  const int second = CreateItem({{"script.js", ask}});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(g_context.m_rtts.count("same_name"), 0u);  // none of the library's
  const auto OwnFbo = [](int item) {
    const auto found = webgl::FindTarget(OwnerOf(item), "same_name");
    return found.value && found.own ? found.value->fbo : 0u;
  };
  const uint32_t fbo = OwnFbo(first), otherFbo = OwnFbo(second);
  ASSERT_NE(fbo, 0u);
  ASSERT_NE(otherFbo, 0u);
  EXPECT_NE(fbo, otherFbo);
  vkDestroyItem(first);
  RenderRgba(input_, kW, kH, {second});
  EXPECT_FALSE(glIsFramebuffer(fbo));
  EXPECT_EQ(OwnFbo(second), otherFbo);
  vkDestroyItem(second);
  RenderRgba(input_, kW, kH, {});
  EXPECT_FALSE(glIsFramebuffer(otherFbo));
}

// The driver frees what it drew with once it is done with it.
uint64_t MemoryInUse() {
  glFinish();
  return ProcessMemoryInUse();
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A package that asks for more than its limit on every frame: each ask in RenderNonFace made (and
// filled, so that its memory is held) or refused; GetParam("made") and GetParam("refused") count
// them, GetParam("error") is the first refusal.
struct Greedy {
  const char* name;
  const char* ask;  // makes one object, from `this.n`
  int made_per_frame;
};

std::string GreedyScript(const Greedy& g) {
  return std::string(
             "({ n: 0, made: 0, refused: 0, error: '',\n"
             "  RenderNonFace: function () {\n"
             "    var target = ngl.QueryFBO();\n"
             "    for (var i = 0; i < ") +
         std::to_string(g.made_per_frame) +
         "; i++, this.n++) {\n"
         "      try { " +
         g.ask +
         " this.made++; }\n"
         "      catch (e) { this.refused++; if (!this.error) this.error = e.message; }\n"
         "    }\n"
         "    gl.bindFramebuffer(gl.FRAMEBUFFER, target);\n"
         "  },\n"
         "  GetParam: function (k) { return this[k]; } })";
}

const Greedy kGreedy[] = {
    {"four new 4096 x 4096 targets a frame",
     "var t = ngl.CheckAndCreateRtt('big_' + this.n, 4096, 4096, 0); t.bind(); gl.viewport(0, 0, 4096, 4096);"
     "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);",
     4},
    {"four gl.texImage2D of 4096 x 4096 a frame",
     "var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);"
     "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4096, 4096, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
     "var f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);"
     "gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, t, 0);"
     "gl.viewport(0, 0, 4096, 4096); gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);",
     4},
    {"twenty buffers of 16 MiB a frame",
     "this.data = this.data || new Uint8Array(16 << 20); var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
     "gl.bufferData(gl.ARRAY_BUFFER, this.data, gl.STATIC_DRAW);",
     20},
};

TEST_P(ItemGLLifetime, AGreedyItemIsStoppedAtItsLimitAndItsMemoryComesBackWhenItGoes) {
  ASSERT_TRUE(InvertingItemIsRight());
  for (const Greedy& g : kGreedy) {
    SCOPED_TRACE(g.name);
    const uint64_t before = MemoryInUse();
    const int greedy = CreateItem({{"script.js", GreedyScript(g)}});
    ASSERT_GT(greedy, 0);
    uint64_t held = 0;
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_TRUE(FrameGives({greedy, InvertingItem()}, Inverted(input_)));
      held = std::max(held, MemoryInUse());
    }
    const double made = vkItemGetParamd(greedy, "made");
    EXPECT_GT(made, 0.0);
    EXPECT_GT(vkItemGetParamd(greedy, "refused"), 0.0);
    EXPECT_NE(ItemText(greedy, "error").find("at most"), std::string::npos) << ItemText(greedy, "error");
    // The memory was there, and no more than the limit of it.
    EXPECT_GT(held, before + kMaxItemGLBytes / 2);
    EXPECT_LE(held, before + kMaxItemGLBytes + 256 * kMiB);
    vkDestroyItem(greedy);
    EXPECT_TRUE(InvertingItemIsRight());
    // The driver may keep the last target it drew into for a while.
    EXPECT_LT(MemoryInUse(), before + kMaxItemGLBytes / 2);
  }
}

TEST_P(ItemGLLifetime, ATargetOrTextureBeyondTheLimitIsRefusedBeforeGLMakesIt) {
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    attempt('target', function () { return ngl.CheckAndCreateRtt('big', 16384, 16384, 0); });
    attempt('texture', function () {
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texImage2D(gl.TEXTURE_2D, 0, 0x8814, 8192, 8192, 0, gl.RGBA, gl.FLOAT, null);  // RGBA32F
    });
    attempt('names', function () { for (;;) gl.createBuffer(); });
    gl.bindTexture(gl.TEXTURE_2D, null);)JS")}});
  ASSERT_GT(item, 0);
  EXPECT_TRUE(FrameGives({item, InvertingItem()}, Inverted(input_)));
  EXPECT_EQ(ItemText(item, "target").rfind("error: ngl.CheckAndCreateRtt: ", 0), 0u) << ItemText(item, "target");
  EXPECT_EQ(g_context.m_rtts.count("big"), 0u);
  EXPECT_EQ(ItemText(item, "texture").rfind("error: gl.texImage2D: ", 0), 0u) << ItemText(item, "texture");
  EXPECT_NE(ItemText(item, "names").find("at most " + std::to_string(kMaxItemGLObjects)), std::string::npos)
      << ItemText(item, "names");
  // Another item's limits are its own.
  EXPECT_TRUE(InvertingItemIsRight());
}

KELO_ISOLATION_CONTEXTS(ItemGLLifetime);

}  // namespace
}  // namespace kelo::test
