// Pass keys that two items give, or one item gives twice, through whole frames of the item path
// and the full path on both kinds of context: every pass (OnUpdatePerFace, RenderARMesh, Render,
// RenderNonFace) calls each item once for each key it gave, with that key as "pass", and the
// picture shows each item's own drawing, later occurrences of the sorted list drawn over earlier.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/api/kelo_settings_api.h"
#include "support/gl_test.h"
#include "tests/core/frame/full_path_scene.h"

namespace kelo::test {
namespace {

constexpr int kW = 48, kH = 32;
constexpr int kBand = 8;     // item n paints the columns [n * kBand, (n + 1) * kBand) ...
constexpr int kShared = 40;  // ... and every item paints the columns from here on
constexpr uint64_t kStep = 33000;
const Rgba kInput{100, 100, 100, 255};
const Rgba kColours[] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};

// An item that logs each pass it is called for as "<pass letter>:<key>" and, when it draws, paints
// its band and the shared columns in its colour in each RenderNonFace pass.
std::string PassItem(int n, const char* preprocess, bool draws) {
  const Rgba& c = kColours[n];
  const auto channel = [](uint8_t v) { return std::to_string(v / 255.0); };
  const std::string shader = "vec4 shader_main(){ float x = gl_FragCoord.x; if ((x < " + std::to_string(n * kBand) +
                             ".0 || x >= " + std::to_string((n + 1) * kBand) + ".0) && x < " + std::to_string(kShared) +
                             ".0) discard; return vec4(" + channel(c[0]) + ", " + channel(c[1]) + ", " + channel(c[2]) +
                             ", 1.0); }";
  return std::string("({ aitype: 256, log: [], opts: {},\n") +
         (preprocess ? std::string("  Preprocess: function () { return ") + preprocess + "; },\n" : "") +
         "  OnUpdatePerFace: function (f) { this.log.push('U:' + f.pass); },\n"
         "  RenderARMesh: function (f) { this.log.push('A:' + f.pass); },\n"
         "  Render: function (f) { this.log.push('R:' + f.pass); },\n"
         "  RenderNonFace: function (f) { this.log.push('N:' + f.pass);" +
         (draws ? " Vantelisk.RenderScreenQuad('" + shader + "', {}, this.opts);" : "") +
         " },\n"
         "  GetParam: function (n) { if (n == 'log') { var s = this.log.join(','); this.log = []; return s; } } })";
}

struct Given {
  const char* preprocess;  // what the item's Preprocess returns; null for no Preprocess
  bool draws;
  std::vector<const char*> keys;  // the item's own keys, as the sorted list holds them
};

struct Case {
  const char* name;
  std::vector<Given> items;
  int last;  // the drawing item of the last occurrence in the sorted list: the shared columns'
};

const Case kCases[] = {
    {"two default keys", {{nullptr, true, {"500_33"}}, {nullptr, true, {"500_34"}}}, 1},
    // The second item takes the first's default key and draws nothing: the first's drawing stays.
    {"another's default key", {{nullptr, true, {"500_33"}}, {"['500_33']", false, {"500_33"}}}, 0},
    {"a name both chose", {{"['main']", true, {"main"}}, {"['main']", true, {"main"}}}, 1},
    {"the later item's name sorts first", {{"['b']", true, {"b"}}, {"['a']", true, {"a"}}}, 0},
    {"a key given twice", {{"['k', 'k']", true, {"k", "k"}}, {nullptr, true, {"500_34"}}}, 0},
    {"three items on one key", {{"['k']", true, {"k"}}, {"['k']", true, {"k"}}, {"['k']", true, {"k"}}}, 2},
};

// The log of an item with these keys: each pass of the path in the frame's order, each key once.
std::string ExpectedLog(const std::vector<const char*>& keys, bool full) {
  std::string out;
  for (const char* pass : {"U", "A", "R", "N"}) {
    if (*pass == 'U' && !full) continue;  // OnUpdatePerFace is the full path's
    for (const char* key : keys) out += (out.empty() ? "" : ",") + std::string(pass) + ":" + key;
  }
  return out;
}

class SharedPassKeys : public GLTestBase, public ::testing::WithParamInterface<std::tuple<GLVariant, bool>> {
 protected:
  SharedPassKeys() : GLTestBase(std::get<0>(GetParam())) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
    g_test_now = 5'000'000;
    vkSetFrameClock(TestClock);
    UseStandInFaces(1);
    Frame({});  // the AI pipeline takes its face model at the next change of the demanded types
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    DropStandInFaces();
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }
  bool full() const { return std::get<1>(GetParam()); }
  std::vector<uint8_t> Frame(const std::vector<int>& items) {
    g_test_now += kStep;
    const std::vector<uint8_t> input = Solid(kW, kH, kInput);
    return full() ? RenderFull(input, kW, kH, items, 0x1F0, ++frame_id_)
                  : RenderRgba(input, kW, kH, items, 0x1F0, ++frame_id_);
  }
  int frame_id_ = 0;
};

TEST_P(SharedPassKeys, EachItemRunsForEachKeyItGave) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<int> items;
    for (size_t n = 0; n < c.items.size(); ++n) {
      items.push_back(CreateItem({{"script.js", PassItem(int(n), c.items[n].preprocess, c.items[n].draws)}}));
      ASSERT_GT(items.back(), 0);
    }
    for (int frame = 0; frame < 2; ++frame) {  // the first frame builds, the second is warm
      SCOPED_TRACE(frame);
      const std::vector<uint8_t> out = Frame(items);
      for (size_t n = 0; n < c.items.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ItemLog(items[n]), ExpectedLog(c.items[n].keys, full()));
        const Rgba band = c.items[n].draws ? kColours[n] : kInput;
        EXPECT_TRUE(ColorNear(PixelAt(out, kW, int(n) * kBand + kBand / 2, kH / 2), band));
      }
      EXPECT_TRUE(ColorNear(PixelAt(out, kW, kW - 1, kH / 2), kColours[c.last]));
      EXPECT_TRUE(ColorNear(PixelAt(out, kW, int(c.items.size()) * kBand + 1, kH / 2), kInput));
    }
    vkDestroyAllItems();
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, SharedPassKeys,
                         ::testing::Combine(::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<GLVariant, bool>>& info) {
                           return std::string(VariantName(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) ? "_FullPath" : "_ItemPath");
                         });

}  // namespace
}  // namespace kelo::test
