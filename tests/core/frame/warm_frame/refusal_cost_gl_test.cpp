// A refusal costs the same whatever either item keeps: it names the refused native by what the
// native itself holds (the path the library installed it under, else its own name, else a fixed
// text) and reads nothing of any realm's graph. Shown by the C++ allocations of a refusal, the same
// when the item whose native is named keeps thousands of objects under long keys as when it keeps
// none: a refusal through a view of a native with no name of its own (a conversion that reaches the
// maker's Date.prototype[Symbol.toPrimitive]), and the library's own refusal of its drawing native
// outside a frame.
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_counter.h"
#include "support/gl_test.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/support/item_packages.h"

namespace kelo::test {
namespace {

// The maker: `count` globals, each under a key of 512 bytes and holding one more object; an object
// whose valueOf is a native with no name; a draw outside any frame.
std::string Maker(int count) {
  return "var G = (function () { return this; })(), long = new Array(513).join('k');\n"
         "for (var i = 0; i < " +
         std::to_string(count) +
         "; i++) { var o = {}; o[long + i] = {}; G[long + i] = o; }\n"
         "({ nameless: { valueOf: Date.prototype[Symbol.toPrimitive] },\n"
         "  GetParam: function () {\n"
         "    try { Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(1.0); }', {}, {}); return 'drew'; }\n"
         "    catch (e) { return e.message.split(':')[0]; } } })";
}

constexpr char kAsker[] =
    "({ s: null, OnBind: function (s) { this.s = s; return 1; },\n"
    "  GetParam: function () { try { return String(+this.s.nameless); } catch (e) { return e.message; } } })";

class RefusalCost : public IsolationTest {
 protected:
  struct Cost {
    std::string through_a_view, own;
    long view_allocations, own_allocations;
  };
  Cost Of(int kept) {
    const int maker = CreateItem({{"script.js", Maker(kept)}});
    const int asker = CreateItem({{"script.js", kAsker}});
    EXPECT_GT(maker, 0);
    EXPECT_GT(asker, 0);
    int sources[] = {maker};
    EXPECT_EQ(vkBindItems(asker, sources, 1), 1);
    ItemText(asker, "");  // each once, so what the first call makes is made
    ItemText(maker, "");
    Cost cost;
    long before = bench::CppAllocations();
    cost.through_a_view = ItemText(asker, "");
    cost.view_allocations = bench::CppAllocations() - before;
    before = bench::CppAllocations();
    cost.own = ItemText(maker, "");
    cost.own_allocations = bench::CppAllocations() - before;
    vkDestroyAllItems();
    return cost;
  }
};

TEST_P(RefusalCost, IsTheSameWhateverTheItemsKeep) {
  const Cost small = Of(0), large = Of(4000);
  EXPECT_EQ(small.through_a_view, "a native function: another item's native function cannot be called");
  EXPECT_EQ(large.through_a_view, small.through_a_view);
  EXPECT_EQ(small.own, "Vantelisk.RenderScreenQuad");
  EXPECT_EQ(large.own, small.own);
  EXPECT_EQ(large.view_allocations, small.view_allocations) << "a refusal through a view";
  EXPECT_EQ(large.own_allocations, small.own_allocations) << "the library's own refusal";
}

INSTANTIATE_TEST_SUITE_P(Contexts, RefusalCost, ::testing::Values(GLVariant::Compat33), VariantLabel);

}  // namespace
}  // namespace kelo::test
