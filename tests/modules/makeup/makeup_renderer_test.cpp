// The renderer object: one instance and its defaults; each item's makeup data its own, and the
// life of the brow-warp script value, which goes with the item that stored it or with its heap
// and is never released into a dead heap.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "makeup_fixture.h"
#include "modules/makeup/makeup.h"

namespace kelo::test {
namespace {

TEST(MakeupRenderer, InstanceIsOneObjectWithItsDefaults) {
  CMakeup* seen[4] = {};
  std::vector<std::thread> threads;
  for (CMakeup*& slot : seen) threads.emplace_back([&slot] { slot = CMakeup::Instance(); });
  for (std::thread& t : threads) t.join();
  for (CMakeup* p : seen) EXPECT_EQ(p, CMakeup::Instance());

  const CMakeup& m = *CMakeup::Instance();
  EXPECT_EQ(m.LipMaskGetAABB(), std::vector<float>(4, 0.0f));
  EXPECT_EQ(m.m_layerVertexBuffer, 0u);
  EXPECT_EQ(m.m_layerIndexBuffer, 0u);
  EXPECT_EQ(m.m_frameRtt, nullptr);
  EXPECT_EQ(m.m_lipMaskRtt1, nullptr);
  EXPECT_TRUE(m.Data().m_browWarpData.is_undefined());
  EXPECT_FALSE(m.Data().m_useLandmarkIndexMap);
}

// A brow-warp object of heap ctx with a short "brow_origin".
DukValue BrowWarpObject(duk_context* ctx) {
  return dukglue_peval<DukValue>(ctx, "({brow_origin: [1, 2, 3, 4], lens0: [0.5]})");
}

TEST(MakeupRenderer, BrowWarpValueGoesWithItsHeap) {
  CMakeup& m = *CMakeup::Instance();
  DukValue::jscontext heap;
  MeshArgs args;
  args.browWarpData = BrowWarpObject(heap.get());
  args.FirstGeneration(m);
  args.browWarpData = DukValue();
  ASSERT_TRUE(m.Data().m_browWarpData.is_object());
  EXPECT_EQ(m.Data().m_browOrigin, (std::vector<float>{1, 2, 3, 4}));

  heap.finish();  // finalizers run while the heap can still take the reference back
  EXPECT_TRUE(m.Data().m_browWarpData.is_undefined());
  EXPECT_EQ(m.Data().m_browOrigin, (std::vector<float>{1, 2, 3, 4}));  // the native copy stays
}

class MakeupItemTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_context.DestroyAllItems();
    g_context.switchCurrentItem(nullptr);
  }
  static int Make() { return CreateItemLocked(std::make_shared<CRawItem>(), {}, "({})"); }
  static void StoreAsItem(int handle, const DukValue& value) {
    g_context.switchCurrentItem(handle ? g_context.ItemAt(handle).get() : nullptr);
    MeshArgs args;
    args.browWarpData = value;
    args.FirstGeneration(*CMakeup::Instance());
    g_context.switchCurrentItem(nullptr);
  }
  static void Collect() { duk_gc(g_context.m_jscontext.get(), 0); }
  // The makeup data the library keeps for the item (0: for its own realm).
  static MakeupData& AsItem(int handle) {
    g_context.switchCurrentItem(handle ? g_context.ItemAt(handle).get() : nullptr);
    MakeupData& data = CMakeup::Data();
    g_context.switchCurrentItem(nullptr);
    return data;
  }
};

// What a set-up stores is the storing item's own: another item and the library see nothing of it,
// and it goes with the item, its brow-warp value released into the heap that still lives.
TEST_F(MakeupItemTest, EachItemsSetUpIsItsOwnAndGoesWithIt) {
  const std::vector<float> library = AsItem(0).m_browOrigin;
  const int first = Make(), second = Make();
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  StoreAsItem(first, BrowWarpObject(g_context.m_jscontext.get()));
  StoreAsItem(second, dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({brow_origin: [9, 8]})"));
  EXPECT_EQ(AsItem(first).m_browOrigin, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(AsItem(second).m_browOrigin, (std::vector<float>{9, 8}));
  EXPECT_EQ(AsItem(0).m_browOrigin, library);
  Collect();
  EXPECT_TRUE(AsItem(first).m_browWarpData.is_object()) << "the item still lives";

  g_context.DestroyItemByHandle(first);
  Collect();
  EXPECT_TRUE(AsItem(second).m_browWarpData.is_object());
  EXPECT_EQ(AsItem(second).m_browOrigin, (std::vector<float>{9, 8}));
  EXPECT_EQ(AsItem(0).m_browOrigin, library);
}

TEST_F(MakeupItemTest, TheLibrarysOwnSetUpStaysWhenItemsGo) {
  const int item = Make();
  ASSERT_GT(item, 0);
  // Without an item running, the heap owns the value: destroying items leaves it.
  StoreAsItem(0, BrowWarpObject(g_context.m_jscontext.get()));
  g_context.DestroyItemByHandle(item);
  Collect();
  EXPECT_TRUE(AsItem(0).m_browWarpData.is_object());
  // Stored again, the first value's record drops nothing when it is collected.
  StoreAsItem(0, dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({brow_origin: [9, 8]})"));
  Collect();
  EXPECT_TRUE(AsItem(0).m_browWarpData.is_object());
  EXPECT_EQ(AsItem(0).m_browOrigin, (std::vector<float>{9, 8}));
}

}  // namespace
}  // namespace kelo::test
