// What the library keeps because an item read another's objects through views is that item's: an
// asker that reads a method of each of a hundred thousand objects of its partner's, frame after
// frame, and keeps nothing, leaves the process where it was, and its partner's frame that lets go
// of those objects, or a bystander's collection that frees them when they are cycles, costs what it
// costs with no asker at all: each keeps its picture under a budget of ten times what the same frame
// takes with no asker (150 ms at least), which the forgetting of what the asker read, when the
// partner's call paid for it (over a second and a half), is ten times past. An asker that keeps what
// it reads holds it against its own limit. The sanitizer tree reads a fifth of the objects.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/kelo_context.h"
#include "script/script_realm.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/support/item_packages.h"
#include "tests/support/resident_bytes.h"

namespace kelo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kShare = 5;
#else
constexpr int kShare = 1;
#endif
constexpr int kObjects = 100000 / kShare;
constexpr int kMethods = 50;

constexpr uint64_t kMiB = uint64_t{1} << 20;
// What the process may hold more after the asker's reads, once it collected: it kept nothing.
constexpr uint64_t kReadSlack = 32 * kMiB;
// What the process may hold more than its items' realms count while the asker keeps what it read.
constexpr uint64_t kUncountedSlack = 32 * kMiB;
// The maker's and the bystander's budget, or ten times what the same frame takes with no asker
// where that is more: their own work in the frame (a few milliseconds, tens under the sanitizer) is
// well inside it, the forgetting of what the asker read, when their call paid for it, ten times
// past it.
constexpr std::chrono::milliseconds kBudget{150};

// The maker (and its copy that no one reads): `list`, kObjects instances of a class of kMethods
// methods, each instance a cycle of its own when CYCLES is set; a frame with `drop` set lets go of
// the list. Every frame draws the input inverted.
std::string MakerScript(bool cycles) {
  return "var CYCLES = " + std::string(cycles ? "true" : "false") + ";\n"
         "function K() { if (CYCLES) this.self = this; }\n"
         "for (var j = 0; j < " + std::to_string(kMethods) + "; j++)\n"
         "  K.prototype['m' + j] = (function (j) { return function () { return j; }; })(j);\n"
         "var list = [];\n"
         "for (var i = 0; i < " + std::to_string(kObjects) + "; i++) list.push(new K());\n"
         "({ list: list, drop: 0, opts: {},\n"
         "  SetParam: function (n, v) { this[n] = v; },\n"
         "  RenderNonFace: function () {\n"
         "    if (this.drop) { this.list = []; list = []; this.drop = 0; }\n"
         "    Vantelisk.RenderScreenQuad(\"" + std::string(kInvertShader) +
         "\", {tex_in: Vantelisk.m_texid_raw_input}, this.opts); } })";
}

// The asker, bound to the maker: GetParam(j) reads method j of every object of the maker's list and
// keeps nothing; with `keep` set it keeps every object and method it read.
constexpr char kAsker[] = R"JS(
({ s: null, kept: [], keep: 0,
  OnBind: function (s) { this.s = s; return 1; },
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) {
    if (n === 'gc') { this.kept = []; Duktape.gc(); Duktape.gc(); return 'collected'; }
    var l = this.s.list, k = 'm' + n, count = l.length;
    for (var i = 0; i < count; i++) {
      var o = l[i], m = o[k];
      if (this.keep) this.kept.push(o, m);
    }
    return String(count); } })
)JS";

// A bystander that collects in its frame, then draws the input inverted.
constexpr char kBystander[] = R"JS(
({ collect: 0, opts: {},
  SetParam: function (n, v) { this[n] = v; },
  RenderNonFace: function () {
    if (this.collect) { Duktape.gc(); this.collect = 0; }
    Vantelisk.RenderScreenQuad("vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb, 1.0); }",
      {tex_in: Vantelisk.m_texid_raw_input}, this.opts); } })
)JS";

class ViewReadsAccount : public UntimedTest {
 protected:
  // The maker and the asker bound to it, under the untimed budget; their first frame built.
  void MakePair(bool cycles) {
    maker_ = CreateItem({{"script.js", MakerScript(cycles)}});
    asker_ = CreateItem({{"script.js", kAsker}});
    ASSERT_GT(maker_, 0);
    ASSERT_GT(asker_, 0);
    int sources[] = {maker_};
    ASSERT_EQ(vkBindItems(asker_, sources, 1), 1);
    ASSERT_TRUE(FrameGives({maker_}, Inverted(input_)));
  }
  // Every method of every object read once, a method of each object in each call.
  void ReadAll() {
    for (int j = 0; j < kMethods; ++j)
      ASSERT_EQ(ItemText(asker_, std::to_string(j).c_str()), std::to_string(kObjects)) << "method " << j;
  }
  // How long a frame takes with no asker: the frame of the item `ready` returns once it made ready
  // a copy of the maker with `cycles` (its first frame drawn), the slowest of three copies.
  std::chrono::nanoseconds AloneTime(bool cycles, const std::function<int(int copy)>& ready) {
    std::chrono::nanoseconds slowest{0};
    for (int i = 0; i < 3; ++i) {
      const int copy = CreateItem({{"script.js", MakerScript(cycles)}});
      EXPECT_GT(copy, 0);
      RenderRgba(input_, kW, kH, {copy});
      const int item = ready(copy);
      const auto start = std::chrono::steady_clock::now();
      RenderRgba(input_, kW, kH, {item});
      slowest = std::max<std::chrono::nanoseconds>(slowest, std::chrono::steady_clock::now() - start);
      vkDestroyItem(copy);
    }
    return slowest;
  }
  // A frame of `item` under a budget kWorkRoom times what the same frame takes with no asker
  // (`alone`), or kBudget where that is more: its picture as it draws alone, within the budget and
  // a second.
  ::testing::AssertionResult TimedFrameIsRight(int item, std::chrono::nanoseconds alone, const char* what) {
    const std::chrono::milliseconds beside = BudgetBeside(alone, kBudget);
    const ScopedScriptBudget budget(beside);
    std::vector<uint8_t> out;
    const Interval frame = TimeOf([&] { out = RenderRgba(input_, kW, kH, {item}); });
    const auto ms = [](std::chrono::nanoseconds d) {
      return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    std::printf("[ figures  ] %s: %lld ms (alone %lld ms, budget %lld ms)\n", what, ms(frame.wall), ms(alone),
                static_cast<long long>(beside.count()));
    const int worst = MaxDifference(out, Inverted(input_));
    if (worst > 1) return ::testing::AssertionFailure() << what << ": the picture differs by up to " << worst;
    return EndedWithin(frame, PromisedBound(beside));
  }
  uint64_t RealmBytes(int item) {
    return HeapStateOf(g_context.m_jscontext.get())->memory().RealmBytes(g_context.ItemAt(item)->m_realm->id());
  }

  int maker_ = 0, asker_ = 0;
};

TEST_P(ViewReadsAccount, AnAskerThatKeepsNothingLeavesTheProcessAndItsMakersFramesAsTheyWere) {
  MakePair(false);
  ASSERT_EQ(ItemText(asker_, "gc"), "collected");
  const uint64_t before = AllocatedBytes();
  ReadAll();
  ASSERT_EQ(ItemText(asker_, "gc"), "collected");
  const uint64_t after = AllocatedBytes();
  std::printf("[ figures  ] %d reads: the process holds %+lld MiB\n", kObjects * kMethods,
              (static_cast<long long>(after) - static_cast<long long>(before)) / static_cast<long long>(kMiB));
  EXPECT_LT(after, before + kReadSlack) << (after - before) / kMiB << " MiB more";
  const auto alone = AloneTime(false, [](int copy) {
    vkItemSetParamd(copy, "drop", 1);
    return copy;
  });
  vkItemSetParamd(maker_, "drop", 1);
  EXPECT_TRUE(TimedFrameIsRight(maker_, alone, "the maker's frame that lets go of its objects"));
}

TEST_P(ViewReadsAccount, ABystandersCollectionOfTheMakersCyclesCostsWhatItWouldAlone) {
  MakePair(true);
  const int bystander = CreateItem({{"script.js", kBystander}});
  ASSERT_GT(bystander, 0);
  ASSERT_TRUE(FrameGives({bystander}, Inverted(input_)));
  ReadAll();
  ASSERT_EQ(ItemText(asker_, "gc"), "collected");
  vkItemSetParamd(maker_, "drop", 1);
  {
    const ScopedScriptBudget untimed(kRoomyBudget);
    ASSERT_TRUE(FrameGives({maker_}, Inverted(input_)));  // lets go of its cycles, which no count frees
  }
  const auto alone = AloneTime(true, [&](int copy) {
    vkItemSetParamd(copy, "drop", 1);
    RenderRgba(input_, kW, kH, {copy});
    vkItemSetParamd(bystander, "collect", 1);
    return bystander;
  });
  vkItemSetParamd(bystander, "collect", 1);
  EXPECT_TRUE(TimedFrameIsRight(bystander, alone, "the bystander's frame that collects the maker's cycles"));
}

TEST_P(ViewReadsAccount, AnAskerThatKeepsWhatItReadsHoldsItAgainstItsOwnLimit) {
  MakePair(false);
  ASSERT_EQ(ItemText(asker_, "gc"), "collected");
  const uint64_t before = AllocatedBytes(), counted_before = RealmBytes(asker_) + RealmBytes(maker_);
  vkItemSetParamd(asker_, "keep", 1);
  for (int j = 0; j < 4; ++j) ASSERT_EQ(ItemText(asker_, std::to_string(j).c_str()), std::to_string(kObjects));
  const uint64_t grew = AllocatedBytes() - before, counted = RealmBytes(asker_) + RealmBytes(maker_) - counted_before;
  std::printf("[ figures  ] the asker keeping %d objects and methods: the process holds %+lld MiB, its items' "
              "realms count %+lld MiB\n",
              4 * kObjects, static_cast<long long>(grew / kMiB), static_cast<long long>(counted / kMiB));
  EXPECT_LT(grew, counted + kUncountedSlack) << "uncounted: " << (grew - counted) / kMiB << " MiB";
  vkDestroyItem(asker_);
  RenderRgba(input_, kW, kH, {maker_});  // destroys it
  const auto alone = AloneTime(false, [](int copy) {
    vkItemSetParamd(copy, "drop", 1);
    return copy;
  });
  vkItemSetParamd(maker_, "drop", 1);
  EXPECT_TRUE(TimedFrameIsRight(maker_, alone, "the maker's frame that lets go of its objects, its asker gone"));
}

INSTANTIATE_TEST_SUITE_P(Contexts, ViewReadsAccount, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
