// What the library makes for an item counts against the item where it is made, at what it holds:
// pictures its creation did not preload, decoded by Vantelisk.LoadTexture or by a controller's
// LoadResource, each a GL object of the texture's size (a compressed one at the size the driver
// decodes it to, its mip chain once made), given back when the texture goes; the grid of a face
// editor's FaceInit in the item's memory and GL storage. Past a limit the call is refused with one
// line and nothing of it kept, the process holds at most the limit and a little more, and the next
// item's frame is right. Its own test program, so that the memory it reads is this test's.
#include <cstdint>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "modules/webgl/item_gl_ledger.h"
#include "support/solid_png.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kSlack = 200'000'000;

using MadeStorage = StorageCountTest;

webgl::Holding HoldingOf(int item) { return webgl::HoldingOf(g_context.ItemAt(item).get()); }

// A KTX file of one level of ASTC 12 x 12 blocks, every block of one colour (a void-extent
// block), made in a moment and compressing to almost nothing in a package.
std::string SolidAstcKtx(uint32_t side) {
  const uint32_t blocks = (side + 11) / 12;
  const uint32_t size = blocks * blocks * 16;
  const auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string ktx("\xAB\x4B\x54\x58\x20\x31\x31\xBB\x0D\x0A\x1A\x0A", 12);
  for (const uint32_t field : {0x04030201u, 0u, 1u, 0u, 0x93BDu, 0x1908u, side, side, 0u, 0u, 1u, 1u, 0u})
    ktx += u32(field);
  ktx += u32(size);
  const std::string block("\xFC\xFD\xFF\xFF\xFF\xFF\xFF\xFF\x00\x80\x00\x40\x00\xC0\xFF\xFF", 16);
  ktx.reserve(ktx.size() + size);
  for (uint32_t i = 0; i < blocks * blocks; ++i) ktx += block;
  return ktx;
}

// Calls made(i) until it gives no texture, keeping each, and draws each one made (its GL texture
// made from its source): GetParam("made") is how many it made, "error" the last error.
std::string KeepMaking(const std::string& made, int at_most) {
  return "({ keep: [], made: 0, error: '', RenderNonFace: function () {"
         " for (var i = 0; i < " +
         std::to_string(at_most) +
         "; i++) {"
         "   try { var t = " +
         made +
         "; if (!t) break; Vantelisk.GetTextureId(t); this.keep.push(t); this.made++; }"
         "   catch (e) { this.error = e.message; break; } } },"
         " SetParam: function () { this.keep = []; Duktape.gc(); return 1; },"
         " GetParam: function (n) { return this[n]; } })";
}

TEST_P(MadeStorage, PicturesLoadedForAScriptAreChargedAsTheyAreDecoded) {
  ASSERT_TRUE(InvertingItemIsRight());
  const struct Row {
    const char* name;
    PackageEntries entries;
    std::string made;     // the script expression that makes one texture from entry i
    int at_most;          // how many the script asks for
    uint32_t fit;         // how many fit
    uint64_t each;        // what each holds
    const char* refusal;  // the line of the one refused
  } rows[] = {
      // Each decodes to 16 MiB, kept without a mip chain: 16 fill the item's 256 MiB.
      {"a picture creation did not preload",
       {{"pic.png", SolidPng(2048, 2048, 0xff0080ff)}, {"loadconfig.json", "{\"preload_image\": 0}"}},
       "Vantelisk.LoadTexture('pic.png', 0, 0)",
       40,
       16,
       16 * kMiB,
       "texture 'pic.png': 16777216 bytes of GL storage asked for; the item holds 268435456"},
      // With its mip chain, made as it is drawn: 16 MiB and the levels below, 5592404 bytes.
      {"a picture with its mip chain",
       {{"pic.png", SolidPng(2048, 2048, 0xff0080ff)}, {"loadconfig.json", "{\"preload_image\": 0}"}},
       "Vantelisk.LoadTexture('pic.png', 1, 0)",
       40,
       12,
       22369620,
       "texture 'pic.png': 16777216 bytes of GL storage asked for; the item holds 268435440"},
      // The driver decodes ASTC to four bytes a texel: 64 MiB each, from a few kilobytes of package.
      {"a compressed picture",
       {{"pic.ktx", SolidAstcKtx(4096)}, {"loadconfig.json", "{\"preload_image\": 0}"}},
       "Vantelisk.LoadTexture('pic.ktx', 0, 0)",
       10,
       4,
       64 * kMiB,
       "texture 'pic.ktx': 67108864 bytes of GL storage asked for"},
      // One GL object each, up to the item's 4096.
      {"a tiny picture, many times",
       {{"dot.png", SolidPng(1, 1, 0xffffffff)}, {"loadconfig.json", "{\"preload_image\": 0}"}},
       "Vantelisk.LoadTexture('dot.png', 0, 0)",
       5000,
       kMaxItemGLObjects,
       4,
       "the item holds 4096 GL objects, at most 4096 are allowed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PackageEntries entries = row.entries;
    entries["script.js"] = KeepMaking(row.made, row.at_most);
    const uint64_t before = ProcessMemoryInUse();
    const int item = CreateItem(entries);
    ASSERT_GT(item, 0);
    LogCapture log;
    RenderRgba(input_, kW, kH, {item});
    EXPECT_EQ(vkItemGetParamd(item, "made"), double(row.fit));
    EXPECT_EQ(log.Count("GL storage asked for") + log.Count("GL objects, at most"), 1u) << log.text().substr(0, 2000);
    EXPECT_TRUE(log.Has(row.refusal)) << log.text().substr(0, 2000);
    EXPECT_EQ(HoldingOf(item).objects, row.fit);
    EXPECT_EQ(HoldingOf(item).bytes, row.fit * row.each);
    EXPECT_LT(ProcessMemoryInUse(), before + kMaxItemGLBytes + kSlack);
    // What the script let go of is given back.
    vkItemSetParams(item, "drop", "");
    EXPECT_EQ(HoldingOf(item).objects, 0u);
    EXPECT_EQ(HoldingOf(item).bytes, 0u);
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

TEST_P(MadeStorage, CompressedPicturesCountAtTheirDecodedSizeAtCreation) {
  // Six 8192 x 8192 ASTC entries are a few kilobytes of package and 256 MiB each in the driver:
  // the second is past the item's limit, and the item is refused before any is decoded.
  const std::string picture = SolidAstcKtx(8192);
  PackageEntries entries = {{"script.js", "({})"}};
  for (int i = 0; i < 6; ++i) entries["pic_" + std::to_string(i) + ".ktx"] = picture;
  const uint64_t before = ProcessMemoryInUse();
  LogCapture log;
  EXPECT_EQ(CreateItem(entries), 0);
  EXPECT_TRUE(log.Has("image entry 'pic_1.ktx' decodes to 268435456 bytes, 536870912 with the images before it"))
      << log.text().substr(0, 2000);
  EXPECT_LT(ProcessMemoryInUse(), before + 64 * kMiB);
  // One fits, at what the driver keeps of it, and is drawn.
  const int item = CreateItem({{"script.js",
                                "({ RenderNonFace: function () {"
                                " Vantelisk.GetTextureId(Vantelisk.LoadTexture('pic.ktx', 0, 0)); } })"},
                               {"pic.ktx", picture}});
  ASSERT_GT(item, 0);
  EXPECT_EQ(HoldingOf(item).bytes, kMaxItemGLBytes);
  RenderRgba(input_, kW, kH, {item});
  EXPECT_EQ(HoldingOf(item).bytes, kMaxItemGLBytes);
  EXPECT_LT(ProcessMemoryInUse(), before + kMaxItemGLBytes + kSlack);
  vkDestroyItem(item);
  EXPECT_TRUE(InvertingItemIsRight());
}

TEST_P(MadeStorage, ControllersResourcesAreChargedToTheirItem) {
  ASSERT_TRUE(InvertingItemIsRight());
  const std::string picture = SolidPng(2048, 2048, 0xff336699);
  PackageEntries makeup;
  for (const char* file : {"4.png",
                           "l2.png",
                           "l3.png",
                           "eyepupil.png",
                           "eyeLiner.png",
                           "eyeLash.png",
                           "brow.png",
                           "eye.png",
                           "eye2.png",
                           "eye3.png",
                           "eye4.png",
                           "lip_top2.png",
                           "mouth_highlight.png",
                           "zhuangrong_sh.png",
                           "zhuangrong_sh2.png",
                           "zhuangrong_fd.png",
                           "zhuangrong_gg.png",
                           "zhuangrong_yy.png",
                           "lip_bz.png",
                           "lip_bz2.png"})
    makeup[file] = picture;
  const struct Row {
    const char* name;
    const char* make;  // makes a controller that loads the item's resources
    int controllers;
    PackageEntries entries;
  } rows[] = {
      // One controller's twenty pictures.
      {"makeup", "var c = new MakeUpController(); c.LoadResource(0, 0);", 1, makeup},
      // Forty controllers, each its own texture of the one picture.
      {"beauty",
       "var c = new BeautificationController(); c.LoadResource();",
       40,
       {{"face_mask.png", picture}, {"filter_config.json", "{}"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PackageEntries entries = row.entries;
    entries["loadconfig.json"] = "{\"preload_image\": 0}";
    entries["script.js"] = "({ keep: [], RenderNonFace: function () { for (var i = 0; i < " +
                           std::to_string(row.controllers) + "; i++) { " + row.make + " this.keep.push(c); } } })";
    const uint64_t before = ProcessMemoryInUse();
    const int item = CreateItem(entries);
    ASSERT_GT(item, 0);
    RenderRgba(input_, kW, kH, {item});
    // Sixteen of the pictures fill the item's GL storage; the others are not loaded.
    EXPECT_EQ(HoldingOf(item).objects, 16u);
    EXPECT_EQ(HoldingOf(item).bytes, 16 * 16 * kMiB);
    EXPECT_LT(ProcessMemoryInUse(), before + kMaxItemGLBytes + kSlack);
    vkDestroyItem(item);
    EXPECT_TRUE(InvertingItemIsRight());
  }
}

TEST_P(MadeStorage, AFaceEditorsGridIsTheItemsUntilItGoes) {
  ASSERT_TRUE(InvertingItemIsRight());
  // Two hundred editors a call, each given a grid of 256 x 256 cells (about 4 MiB of memory and
  // 1.3 MiB of GL buffers), five calls: the item's limits stop them.
  const int item = CreateItem(
      {{"script.js",
        "({ keep: [], made: 0, error: '', RenderNonFace: function () {"
        " try { for (var i = 0; i < 200; i++) { var e = new VEZedovav(); e.FaceInit(256, 256); this.keep.push(e);"
        "   this.made++; } } catch (x) { this.error = x.message; } },"
        " SetParam: function () { this.keep = []; Duktape.gc(); return 1; },"
        " GetParam: function (n) { return this[n]; } })"}});
  ASSERT_GT(item, 0);
  const uint64_t before = ProcessMemoryInUse();
  for (int call = 0; call < 5; ++call) RenderRgba(input_, kW, kH, {item});
  const double made = vkItemGetParamd(item, "made");
  EXPECT_GT(made, 10);
  EXPECT_LT(made, 200);
  EXPECT_NE(ItemText(item, "error").find("VEZedovav.FaceInit: refused: the item's"), std::string::npos)
      << ItemText(item, "error");
  EXPECT_LT(ProcessMemoryInUse(), before + kMaxRealmScriptBytes + kSlack);
  // The editors' buffers are the item's GL storage while they live, and go with them.
  EXPECT_EQ(HoldingOf(item).objects, uint32_t(made) * 6);
  vkItemSetParams(item, "drop", "");
  EXPECT_EQ(HoldingOf(item).objects, 0u);
  vkDestroyItem(item);
  EXPECT_TRUE(InvertingItemIsRight());
}

KELO_ISOLATION_CONTEXTS(MadeStorage);

}  // namespace
}  // namespace kelo::test
