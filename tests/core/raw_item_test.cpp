#include "core/raw_item.h"

#include <gtest/gtest.h>

#include "common/zip_file.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "support/zip_writer.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

constexpr const char kPlain[] = "({})";

// Steps on the handle table: a positive number creates an item expecting that handle, a
// negative one destroys that handle, 0 runs device loss.
struct HandleCase {
  const char* name;
  std::vector<int> steps;
  size_t slots;  // table size afterwards
};

class Handles : public ItemTest, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(Handles, FollowTheSlotReuseRule) {
  for (int step : GetParam().steps) {
    if (step > 0) EXPECT_EQ(Make(kPlain), step);
    else if (step < 0) g_context.DestroyItemByHandle(-step);
    else vkOnDeviceLost();
  }
  EXPECT_EQ(g_context.m_items.size(), GetParam().slots);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Handles,
    ::testing::Values(HandleCase{"FirstTwo", {1, 2}, 3},
                      HandleCase{"MiddleSlotReused", {1, 2, 3, -2, 2}, 4},
                      HandleCase{"LastSlotNotReused", {1, 2, -2, 3}, 4},
                      HandleCase{"LoneFreedSlotWaitsForThreeSlots", {1, -1, 2, 1}, 3},
                      HandleCase{"DeviceLossRestartsAtOne", {1, 2, 3, 0, 1}, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(ItemTest, DestroyAllRestartsHandlesAtOne) {
  Make(kPlain);
  Make(kPlain);
  vkDestroyAllItems();
  EXPECT_TRUE(g_context.m_items.empty());
  EXPECT_TRUE(g_context.m_item_scripts.empty());
  EXPECT_EQ(Make(kPlain), 1);
}

struct CountingAsset : CRawItem::Asset::Object {
  explicit CountingAsset(int* deaths) : deaths_(deaths) {}
  ~CountingAsset() override { ++*deaths_; }
  int* deaths_;
};

TEST(RawItem, DeletesOnlyMeshAssets) {
  int deaths = 0;
  CountingAsset other(&deaths);
  {
    CRawItem item;
    item.m_assets.push_back({new CountingAsset(&deaths), 0});
    item.m_assets.push_back({new CountingAsset(&deaths), 1});
    item.m_assets.push_back({&other, 2});
    item.m_assets.push_back({nullptr, 0});
    EXPECT_EQ(item.m_handle, -1);
    EXPECT_EQ(item.m_version, 0);
  }
  EXPECT_EQ(deaths, 2);
}

TEST_F(ItemTest, RecordHeldByAnAvatarOutlivesItsSlot) {
  const int avatar = Make(kPlain, "av2_avatar");
  const int bound = Make(kPlain, "av2_item");
  int deaths = 0;
  g_context.ItemAt(bound)->m_assets.push_back({new CountingAsset(&deaths), 0});
  g_context.AvatarBindItems(avatar, &bound, 1);
  g_context.DestroyItemByHandle(bound);
  EXPECT_EQ(g_context.ItemAt(bound), nullptr);
  EXPECT_EQ(deaths, 0);
  g_context.DestroyItemByHandle(avatar);
  EXPECT_EQ(deaths, 1);
}

// A script whose completion value is not an object fails like one that throws.
TEST_F(ItemTest, ScriptObjectMustBeAnObject) {
  for (const char* script : {"1 + 2", "undefined", "'text'", "throw new Error('boom')", "({"}) {
    LogCapture log;
    EXPECT_EQ(Make(script), 0) << script;
    EXPECT_TRUE(log.Has("create js object failed, not create item!!! 1")) << script;
    EXPECT_TRUE(log.Has("debug-- eval error:")) << script;
    ASSERT_EQ(g_context.m_items.size(), 2u);
    EXPECT_EQ(g_context.m_items[1], nullptr);
    g_context.DestroyAllItems();
  }
  const int handle = Make("(function () { return { kind: 'made' }; })()");
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(g_context.ItemAt(handle)->m_handle, 1);
  EXPECT_EQ(g_context.m_current_item, g_context.ItemAt(handle).get());
  EXPECT_EQ(Script(handle)["kind"].as_string(), "made");
}

std::shared_ptr<CVeraRUD::CZipFile> Package(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipWriter zip;
  for (const auto& [name, text] : entries) zip.Add(name, text);
  return std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
}

TEST_F(ItemTest, ScriptObjectFromThePackage) {
  auto item = std::make_shared<CRawItem>(Package({{"Script.js", "({ GetParam: function (n) { return 42; } })"}}));
  const int handle = g_context.AllocRawItemHandle(item);
  EXPECT_EQ(g_context.CreateJSObjectFromRawItem(handle, true, "pkg"), handle);
  EXPECT_EQ(g_context.ItemGetParamd(handle, "x"), 42.0);
  // A second call for the same record answers its handle at once.
  EXPECT_EQ(g_context.CreateJSObjectFromRawItem(handle, true, "pkg"), handle);

  LogCapture log;
  const int bare = g_context.AllocRawItemHandle(std::make_shared<CRawItem>(Package({{"a.txt", "x"}})));
  EXPECT_EQ(g_context.CreateJSObjectFromRawItem(bare, true, "bare"), 0);
  EXPECT_TRUE(log.Has("script.js not found"));
  EXPECT_EQ(g_context.CreateJSObjectFromRawItem(99, true, "none"), 0);
}

TEST_F(ItemTest, NamedBuiltInItemGetsAnUnevaluatedObject) {
  const int handle = g_context.AllocRawItemHandle(std::make_shared<CRawItem>());
  LogCapture log;
  EXPECT_EQ(g_context.CreateJSObjectFromRawItem(handle, false, "builtin"), 1);
  EXPECT_TRUE(log.Has("CreateJSObjectFromRawItem: skip eval script for item_handle = 1, item_name = builtin"));
  EXPECT_EQ(Script(handle)["name"].as_string(), "builtin");
  EXPECT_EQ(Script(handle)["handle"].as_int(), 1);
  EXPECT_EQ(Script(handle)["aitype"].as_int(-1), 0);
}

}  // namespace
}  // namespace kelo::test
