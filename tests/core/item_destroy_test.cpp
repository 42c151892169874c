#include <gtest/gtest.h>

#include "core/ecs/entity_manager.h"
#include "core/ecs/name_manager.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "core/gl/gl_capabilities.h"
#include "core/api/kelo_c_api.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

std::string Counted(const char* id) {
  return std::string("({ Destroy: function (arg) { calls.push('") + id + "' + (typeof arg)); } })";
}

TEST_F(ItemTest, DestroyAllCallsEveryFirstDestroyBeforeAnySecond) {
  Make(Counted("a"));
  Make("({})");
  Make(Counted("b"));
  vkDestroyAllItems();
  EXPECT_EQ(Calls(), "aobject,bobject,aobject,bobject");
  EXPECT_TRUE(g_context.m_items.empty());
  EXPECT_TRUE(g_context.m_item_scripts.empty());
  EXPECT_TRUE(g_context.m_input_reset);
}

TEST_F(ItemTest, DestroyOneItemCallsDestroyOnceAndFreesTheSlot) {
  const int a = Make(Counted("a"));
  const int b = Make(Counted("b"));
  g_context.DestroyItemByHandle(a);
  g_context.DestroyItemByHandle(a);
  g_context.DestroyItemByHandle(0);
  g_context.DestroyItemByHandle(-5);
  EXPECT_EQ(Calls(), "aobject");
  EXPECT_EQ(g_context.ItemAt(a), nullptr);
  EXPECT_NE(g_context.ItemAt(b), nullptr);
  EXPECT_EQ(g_context.m_items.size(), 3u);
}

TEST_F(ItemTest, QueuedDestructionWaitsForTheQueueToRun) {
  const int a = Make(Counted("a"));
  vkDestroyItem(a);
  vkDestroyItem(a);
  vkDestroyItem(-3);
  EXPECT_TRUE(g_context.m_has_pending_destroy);
  EXPECT_NE(g_context.ItemAt(a), nullptr);
  g_context.DestroyPendingItems();
  EXPECT_EQ(Calls(), "aobject");
  EXPECT_EQ(g_context.ItemAt(a), nullptr);
  EXPECT_FALSE(g_context.m_has_pending_destroy);
  EXPECT_TRUE(g_context.m_pending_destroy.empty());
}

TEST_F(ItemTest, FailingDestroyIsLoggedAndDestructionGoesOn) {
  Make("({ Destroy: function () { calls.push('x'); throw new Error('cannot'); } })");
  Make(Counted("b"));
  LogCapture log;
  vkDestroyAllItems();
  EXPECT_TRUE(log.Has("duk error:Error: cannot"));
  EXPECT_EQ(Calls(), "x,bobject,x,bobject");
  EXPECT_TRUE(g_context.m_items.empty());
  EXPECT_TRUE(log.Has("KeloContext::DestroyAllItems End"));
}

TEST_F(ItemTest, DeviceLossDestroysItemsResetsStatesAndRestartsHandles) {
  Make(Counted("a"));
  Make(Counted("b"));
  g_context.m_tex_mat.rotation_mode = 2;
  g_context.m_out_mat.matrix[3] = 5.f;
  const int age = g_context.m_device_age;
  vkOnDeviceLostSafe();
  EXPECT_EQ(Calls(), "aobject,bobject,aobject,bobject");
  EXPECT_EQ(g_context.m_tex_mat.rotation_mode, 0);
  EXPECT_EQ(g_context.m_out_mat.matrix, mat_s::Identity());
  EXPECT_EQ(g_context.m_device_age, age + 1);
  EXPECT_FALSE(IS_SAFE_RELEASE);
  EXPECT_EQ(Make("({})"), 1);
}

TEST_F(ItemTest, ReleaseRunsTheDestructionQueue) {
  const int a = Make(Counted("a"));
  vkDestroyItem(a);
  vkReleaseGLResourcesSafe();
  EXPECT_EQ(Calls(), "aobject");
  EXPECT_EQ(g_context.ItemAt(a), nullptr);
  EXPECT_FALSE(g_context.m_has_pending_destroy);
}

// Scene entities of an item go with it: components, entity ids and the entity-to-item map.
TEST_F(ItemTest, DestroyingAnItemUnloadsItsScene) {
  Eval("var awake = 0;");
  const int a = Make("({})");
  const int b = Make("({})");
  DukValue component = Eval("({ OnAwake: function () { awake++; } })");
  Entity entities[2];
  g_context.m_entity_manager->create(2, entities);
  for (Entity e : entities) {
    g_context.m_transform_manager->create(e);
    g_context.m_name_manager->create(e, "node");
    g_context.m_script_manager->create(e, &component);
    g_context.m_scene_entities[a].push_back(e);
    g_context.m_entity_handles[e] = a;
  }
  EXPECT_EQ(g_context.GetHandleByEntity(entities[1]), a);
  g_context.DestroyItemByHandle(b);
  EXPECT_EQ(g_context.GetHandleByEntity(entities[0]), a);
  g_context.DestroyItemByHandle(a);
  for (Entity e : entities) {
    EXPECT_EQ(g_context.GetHandleByEntity(e), 0);
    EXPECT_FALSE(g_context.m_transform_manager->hasComponent(e));
    EXPECT_FALSE(g_context.m_script_manager->hasComponent(e));
  }
  EXPECT_TRUE(g_context.m_scene_entities[a].empty());
  g_context.m_script_manager->broadcastMessage("OnAwake", nullptr, true);
  EXPECT_EQ(Eval("awake").as_double(), 0);
}

}  // namespace
}  // namespace kelo::test
