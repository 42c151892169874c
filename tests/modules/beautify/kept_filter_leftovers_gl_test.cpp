// What an item hands the segmentation passes for later frames (the segment and green-screen
// filters) is checked when it is given, kept as the item's own and goes with the item: a uniform no
// draw could take is a script error in the item's own call, a frame the item is not in leaves its
// filter alone, and no later frame of any item fails for what an item left there, once the item is
// gone, after every item is destroyed, or after the library data is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kW = 32, kH = 24;

// GetParam("insert <n>") runs insert n and answers 1 when it threw, 0 when it was taken; the
// script's error text is kept as "error".
std::string FilterScript() {
  return R"(({
  error: '',
  inserts: [
    // A uniform array holding a non-number.
    function () { Vantelisk.InsertSegmentFilter('', '', 0, {x: [{}]}); },
    function () { Vantelisk.InsertSegmentFilterV2('', '', '', '', '', '', 0, {x: [1, 'a']}); },
    function () { Vantelisk.InsertGreenScreenFilter('', '', '', '', '', {x: [null]}); },
    // A filter the draws take: the frame painted red where the segmentation pass composes it.
    function () {
      Vantelisk.InsertSegmentFilter('', 'void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0) + 0.0 * k; }', 0,
                                    {k: 1, arrfloat_v: [1, 2], tex_none: 0});
    }
  ],
  GetParam: function (n) {
    if (n == 'error') return this.error;
    try { this.inserts[Number(n.split(' ')[1])](); } catch (e) { this.error = String(e); return 1; }
    return 0;
  }
}))";
}

std::string ItemText(int item, const char* name) {
  char buffer[512] = {};
  const int n = vkItemGetParams(item, name, buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The filters the item keeps, null while it keeps none.
const ItemKeptFilters* KeptBy(int item) {
  const CRawItem* owner = g_context.ItemAt(item).get();
  for (const auto& kept : g_context.m_item_filters)
    if (kept->owner == owner) return kept.get();
  return nullptr;
}

class KeptFilterLeftovers : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    vkDestroyAllItems();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
  // A fresh inverting item's frame: drawn, and the input inverted.
  static void ExpectAFreshItemDraws() {
    const int invert = CreateItem({{"script.js", InvertingScript()}});
    ASSERT_GT(invert, 0);
    const std::vector<uint8_t> input = Gradient(kW, kH);
    int result = 0;
    const std::vector<uint8_t> out = RenderRgba(input, kW, kH, {invert}, 0x1F0, ++frame_, &result);
    EXPECT_NE(result, 0);
    EXPECT_LE(MaxDifference(out, Inverted(input)), 1);
    vkDestroyItem(invert);
  }
  static int frame_;
};
int KeptFilterLeftovers::frame_ = 0;

TEST_F(KeptFilterLeftovers, AUniformNoDrawTakesIsRefusedWhenGiven) {
  const int item = CreateItem({{"script.js", FilterScript()}});
  ASSERT_GT(item, 0);
  const struct {
    const char* insert;
    const char* who;
  } refused[] = {{"insert 0", "InsertSegmentFilter"}, {"insert 1", "InsertSegmentFilterV2"},
                 {"insert 2", "InsertGreenScreenFilter"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.insert);
    LogCapture log;
    EXPECT_EQ(vkItemGetParamd(item, r.insert), 1.0);
    EXPECT_NE(ItemText(item, "error").find("uniform \"x\" takes a number"), std::string::npos)
        << ItemText(item, "error");
    EXPECT_TRUE(log.Has(std::string(r.who) + ": uniform \"x\""));
  }
  EXPECT_EQ(KeptBy(item), nullptr) << "a refused filter keeps nothing";
  ExpectAFreshItemDraws();
  // A filter the draws take is kept as numbers, as the item's own; a frame without the item leaves
  // it, the item's next frame composes it (which uses it up).
  EXPECT_EQ(vkItemGetParamd(item, "insert 3"), 0.0);
  ASSERT_NE(KeptBy(item), nullptr);
  const BgSegFilterState& bg = KeptBy(item)->bg_seg;
  EXPECT_EQ(bg.strength[0], 1.0f);
  ASSERT_EQ(bg.uniforms.size(), 3u);
  EXPECT_EQ(bg.uniforms.at("k").Scalar(), 1.0f);
  EXPECT_EQ(bg.uniforms.at("arrfloat_v").values, (std::vector<float>{1.f, 2.f}));
  EXPECT_EQ(g_context.m_bg_seg_filter.strength[0], 0.0f) << "the library's own filter is not the item's";
  ExpectAFreshItemDraws();
  EXPECT_EQ(bg.strength[0], 1.0f);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  const std::vector<uint8_t> composed = RenderRgba(input, kW, kH, {item}, 0x1F0, ++frame_);
  EXPECT_EQ(bg.strength[0], 0.0f);
  EXPECT_EQ(composed[0], 255) << "the item's frame is painted red where its filter composes";
  vkDestroyItem(item);
}

TEST_F(KeptFilterLeftovers, WhatAnItemLeftGoesWithItAndWithTheLibraryData) {
  enum Teardown { kItemGone, kAllItemsGone, kLibraryData };
  for (Teardown t : {kItemGone, kAllItemsGone, kLibraryData}) {
    SCOPED_TRACE(t);
    const int item = CreateItem({{"script.js", FilterScript()}});
    ASSERT_GT(item, 0);
    EXPECT_EQ(vkItemGetParamd(item, "insert 0"), 1.0);
    EXPECT_EQ(vkItemGetParamd(item, "insert 3"), 0.0);  // kept for the next frame
    ASSERT_NE(KeptBy(item), nullptr);
    ASSERT_EQ(KeptBy(item)->bg_seg.strength[0], 1.0f);
    switch (t) {
      case kItemGone: vkDestroyItem(item); break;
      case kAllItemsGone: vkDestroyAllItems(); break;
      case kLibraryData:
        vkDestroyLibData();
        ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
        break;
    }
    // Nothing of it is left for the next frame to compose.
    EXPECT_TRUE(g_context.m_item_filters.empty());
    EXPECT_EQ(g_context.m_bg_seg_filter.strength[0], 0.0f);
    ExpectAFreshItemDraws();
    ExpectAFreshItemDraws();
    if (t == kLibraryData) vkDestroyItem(item);
  }
}

// An item that inserts the green screen's second form (its shaders and uniforms) on
// GetParam("v2"), and its third form's switch on GetParam("v3").
constexpr char kGreenScript[] = R"(({
  GetParam: function (n) {
    if (n == 'v2') Vantelisk.InsertGreenScreenFilterV2('void main(){}', 'void main(){ gl_FragColor = vec4(k); }',
                                                       {k: 1, w_scale: 8, h_scale: 8});
    if (n == 'v3') Vantelisk.InsertGreenScreenFilterV3();
    return 0;
  }
}))";

// Each item's green screen is its own: one item's third-form switch and another's second-form
// shaders and mask are two records, and either item going leaves the other's whole.
TEST_F(KeptFilterLeftovers, EachItemsGreenScreenIsItsOwn) {
  for (bool shaders_first : {true, false}) {
    SCOPED_TRACE(shaders_first ? "the shaders' item goes first" : "the switch's item goes first");
    const int shaders = CreateItem({{"script.js", kGreenScript}});
    const int quad = CreateItem({{"script.js", kGreenScript}});
    ASSERT_GT(shaders, 0);
    ASSERT_GT(quad, 0);
    vkItemGetParamd(shaders, "v2");
    vkItemGetParamd(quad, "v3");
    ASSERT_NE(KeptBy(shaders), nullptr);
    ASSERT_NE(KeptBy(quad), nullptr);
    const GreenScreenFilterState& drawn = KeptBy(shaders)->green_screen;
    const GreenScreenFilterState& switched = KeptBy(quad)->green_screen;
    EXPECT_EQ(drawn.strength[1], 1.0f);
    EXPECT_EQ(drawn.strength[2], 0.0f) << "the other item's switch is not this item's";
    EXPECT_FALSE(drawn.shaders[1].empty());
    EXPECT_EQ(switched.strength[2], 1.0f);
    EXPECT_TRUE(switched.shaders[1].empty());
    const int stays = shaders_first ? quad : shaders;
    vkDestroyItem(shaders_first ? shaders : quad);
    ASSERT_NE(KeptBy(stays), nullptr);
    EXPECT_EQ(g_context.m_item_filters.size(), 1u);
    EXPECT_EQ(KeptBy(stays)->green_screen.strength[shaders_first ? 2 : 1], 1.0f);
    vkDestroyItem(stays);
    EXPECT_TRUE(g_context.m_item_filters.empty());
    ExpectAFreshItemDraws();
  }
}

}  // namespace
}  // namespace kelo::test
