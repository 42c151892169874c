// What the library makes for an item beyond its gl calls counts against the item's GL storage too:
// the images its creation decodes, read from their headers before any is decoded (a package whose
// images would hold more is refused with one line naming the entry, nothing of it kept), and the
// library's targets a native sizes from the item's arguments (a mask past the limit is refused,
// one within it leaves the item's scripts only what is left). Its own test program, so that the
// memory it reads is this test's.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/core/frame/isolation_fixture.h"
#include "support/solid_png.h"
#include "support/thread_stack.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

using ItemGLStorageSources = StorageCountTest;

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST_P(ItemGLStorageSources, ImagesThatDecodePastTheLimitRefuseTheItemBeforeAnyIsDecoded) {
  ASSERT_TRUE(InvertingItemIsRight());
  // Six pictures of 8192 x 8192, 256 MiB each once decoded: the first fits, the second does not.
  const std::string picture = SolidPng(8192, 8192, 0xff336699);
  PackageEntries entries = {{"script.js", "({})"}};
  for (int i = 0; i < 6; ++i) entries["pic_" + std::to_string(i) + ".png"] = picture;
  const uint64_t before = ProcessMemoryInUse();
  LogCapture log;
  const Stopwatch stopwatch;
  EXPECT_EQ(CreateItem(entries), 0);
  const Interval took = stopwatch.Read();
  EXPECT_EQ(log.Count("image entry"), 1u) << log.text();
  EXPECT_TRUE(log.Has("image entry 'pic_1.png' decodes to 268435456 bytes, 536870912 with the images before it"))
      << log.text();
  EXPECT_FALSE(log.Has("preload image exception")) << log.text();
  // Nothing was decoded, so nothing had to be given back.
  EXPECT_TRUE(EndedWithin(took, 2 * kAtOnce));
  EXPECT_LT(ProcessMemoryInUse(), before + 64 * kMiB);
  EXPECT_TRUE(InvertingItemIsRight());
}

// Makes 4096 x 4096 textures (64 MiB each) until one is refused: GetParam("made") is how many fit
// beside what the item holds already.
constexpr char kTexturesUntilRefused[] =
    "made: 0, error: '',"
    " fill: function () { try { for (;;) { gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());"
    "   gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4096, 4096, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); this.made++; } }"
    "   catch (e) { this.error = e.message; } gl.bindTexture(gl.TEXTURE_2D, null); },"
    " GetParam: function (n) { return this[n]; }";

TEST_P(ItemGLStorageSources, ImagesThatFitLeaveTheItemsScriptsWhatIsLeft) {
  // A 2048 x 2048 picture decodes to 16 MiB: three textures of 64 MiB fit beside it, not four,
  // also once the host released the library's GL, which takes what the script made and leaves the
  // picture with the item.
  const int item = CreateItem({{"pic.png", SolidPng(2048, 2048, 0xff0000ff)},
                               {"script.js", std::string("({ ") + kTexturesUntilRefused +
                                                 ", RenderNonFace: function () { this.made = 0; this.fill(); } })"}});
  ASSERT_GT(item, 0);
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "after vkReleaseGLResources" : "first");
    if (released) vkReleaseGLResources();
    RenderRgba(input_, kW, kH, {item});
    EXPECT_EQ(vkItemGetParamd(item, "made"), double((kMaxItemGLBytes - 16 * kMiB) / (64 * kMiB)));
    EXPECT_NE(ItemText(item, "error").find("at most"), std::string::npos) << ItemText(item, "error");
  }
}

// A library target a native sizes from the script's arguments `w` and `h`.
struct SizedTarget {
  const char* call;
  const char* draw;  // gives the target's texture, or 0
};

constexpr char kMaskArguments[] =
    "var landmarks = []; for (var i = 0; i < 146; i++) landmarks.push(i % 2 ? 40 + i : 20 + 2 * i);"
    "var uv = []; for (var j = 0; j < 146; j++) uv.push(j / 146);";

const SizedTarget kSizedTargets[] = {
    {"DrawFaceMask",
     "Vantelisk.DrawFaceMask(landmarks, [], uv, [0, 1, 2], w, h, 256, 256, 0,"
     " 'void main(){ gl_FragColor = vec4(1.0); }',"
     " 'void main(){ uv = st; stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }', {})"},
    {"DrawEyeMask",
     "Vantelisk.DrawEyeMask(landmarks, w, h, 'void main(){ gl_FragColor = vec4(1.0); }',"
     " 'void main(){ uv = st; stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }', {})"},
    {"GreenScreen",
     "Vantelisk.GreenScreen(w, h, 'void main(){ st = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }',"
     " 'void main(){ gl_FragColor = texture2D(tex_src, st); }', {})"},
};

TEST_P(ItemGLStorageSources, ATargetAScriptSizesIsTheItemsToHold) {
  for (const SizedTarget& t : kSizedTargets) {
    SCOPED_TRACE(t.call);
    // Past the limit (9000 x 8000 x 4 bytes) it is refused before GL makes it; within it, what
    // it holds is left out of what the item's own textures may hold.
    const int item = CreateItem({{"script.js", std::string("({ ") + kTexturesUntilRefused +
                                                   ", big: -1, small: -1, RenderNonFace: function () { " +
                                                   kMaskArguments + " var w = 9000, h = 8000; this.big = " + t.draw +
                                                   "; w = h = 2048; this.small = " + t.draw + "; this.fill(); } })"}});
    ASSERT_GT(item, 0);
    LogCapture log;
    RenderRgba(input_, kW, kH, {item});
    EXPECT_EQ(vkItemGetParamd(item, "big"), 0.0);
    EXPECT_TRUE(log.Has(std::string(t.call) + ": 288000000 bytes of GL storage asked for")) << log.text().substr(0, 600);
    EXPECT_GT(vkItemGetParamd(item, "small"), 0.0);
    EXPECT_EQ(vkItemGetParamd(item, "made"), double((kMaxItemGLBytes - 16 * kMiB) / (64 * kMiB)));
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

KELO_ISOLATION_CONTEXTS(ItemGLStorageSources);

}  // namespace
}  // namespace kelo::test
