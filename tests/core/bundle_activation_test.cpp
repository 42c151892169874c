// Bundle activation of scene entities and the big textures their sprites name.
#include <gtest/gtest.h>

#include "core/ecs/state_manager.h"
#include "core/gl/gl_texture.h"
#include "tests/core/item_fixture.h"
#include "tests/core/scene_package.h"

namespace kelo::test {
namespace {

// Two entities, so that the flag lists compared below have two elements, like "on" and "off".
constexpr const char* kTwoEntities = R"({"scene": [{"name": "a"}, {"name": "b"}]})";

// Holds three live items: two with a scene of two entities each and one without a scene. The tests
// drive flags by item handle and read them back per entity.
class BundleActivationTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    withScene = ScenePackage().Set("scene.json", kTwoEntities).MakeItem();
    without = ScenePackage().MakeItem();
    other = ScenePackage().Set("scene.json", kTwoEntities).MakeItem();
    ASSERT_TRUE(withScene > 0 && without > 0 && other > 0);
  }

  // Reads one flag for each entity of an item, in the order of the item's entity list. The handle
  // must have an entry in m_scene_entities, since at() throws otherwise, so the item without a
  // scene can't be passed.
  static std::vector<bool> Flags(int handle, eEcsStateType type = ECS_STATE_BUNDLE) {
    std::vector<bool> flags;
    for (Entity e : g_context.m_scene_entities.at(handle))
      flags.push_back(g_context.m_state_manager->getActive(g_context.m_state_manager->getInstance(e), type));
    return flags;
  }

  int withScene = 0, without = 0, other = 0;
  const std::vector<bool> on{true, true}, off{false, false};
};

TEST_F(BundleActivationTest, ActivationSkipsItemsWithoutAScene) {
  ASSERT_EQ(Flags(withScene), off);  // the awake step left them out
  // The item without a scene comes first on purpose: activation has to step over it to reach the
  // second, while deactivation ends there and returns false.
  const int list[] = {without, withScene};
  EXPECT_TRUE(g_context.ActivateBundles(2, list, ECS_STATE_BUNDLE));
  EXPECT_EQ(Flags(withScene), on);
  EXPECT_EQ(Flags(other), off);
  // Deactivation stops at the item without a scene: the later item stays active.
  EXPECT_FALSE(g_context.DeactivateBundles(2, list, ECS_STATE_BUNDLE));
  EXPECT_EQ(Flags(withScene), on);
}

TEST_F(BundleActivationTest, DeactivationStopsAtTheFirstHandleWithoutAScene) {
  const int all[] = {withScene, other};
  ASSERT_TRUE(g_context.ActivateBundles(2, all, ECS_STATE_BUNDLE));
  const int list[] = {withScene, without, other};
  // The work done before the stop is not rolled back: the first item is off, the one after the gap
  // is still on, and the result is false.
  EXPECT_FALSE(g_context.DeactivateBundles(3, list, ECS_STATE_BUNDLE));
  EXPECT_EQ(Flags(withScene), off);
  EXPECT_EQ(Flags(other), on);
  EXPECT_TRUE(g_context.DeactivateBundles(1, &other, ECS_STATE_BUNDLE));
  EXPECT_EQ(Flags(other), off);
}

TEST_F(BundleActivationTest, CountsHandleListsAndStateTypes) {
  // A count of zero or less succeeds without a list, but a positive count with a null list fails
  // in both directions.
  EXPECT_TRUE(g_context.ActivateBundles(0, nullptr, ECS_STATE_BUNDLE));
  EXPECT_TRUE(g_context.DeactivateBundles(-1, nullptr, ECS_STATE_BUNDLE));
  EXPECT_FALSE(g_context.ActivateBundles(1, nullptr, ECS_STATE_BUNDLE));
  EXPECT_FALSE(g_context.DeactivateBundles(1, nullptr, ECS_STATE_BUNDLE));
  const int unknown[] = {99};
  // An unknown handle is stepped over by activation just like an item without a scene.
  EXPECT_TRUE(g_context.ActivateBundles(1, unknown, ECS_STATE_BUNDLE));

  // Any flag can be driven: the game-object flag here.
  const int list[] = {other};
  EXPECT_TRUE(g_context.ActivateBundles(1, list, ECS_STATE_GAME_OBJECT));
  EXPECT_EQ(Flags(other, ECS_STATE_GAME_OBJECT), on);
  EXPECT_EQ(Flags(other, ECS_STATE_BUNDLE), off);
  EXPECT_TRUE(g_context.DeactivateBundles(1, list, ECS_STATE_GAME_OBJECT));
  EXPECT_EQ(Flags(other, ECS_STATE_GAME_OBJECT), off);
}

TEST_F(BundleActivationTest, NoSceneEntitiesAtAllIsAFailedDeactivation) {
  g_context.DestroyAllItems();
  const int handle = ScenePackage().MakeItem();
  EXPECT_TRUE(g_context.m_scene_entities.empty());
  EXPECT_FALSE(g_context.DeactivateBundles(1, &handle, ECS_STATE_BUNDLE));
  // With no entities anywhere one handle is a failure, yet a count of zero still succeeds, so the
  // count is decided first.
  EXPECT_TRUE(g_context.DeactivateBundles(0, &handle, ECS_STATE_BUNDLE));
}

TEST_F(BundleActivationTest, ADestroyedItemLeavesAnEntryThatIsPassedOver) {
  const int all[] = {withScene, other};
  ASSERT_TRUE(g_context.ActivateBundles(2, all, ECS_STATE_BUNDLE));
  g_context.DestroyItemByHandle(withScene);
  // The destroyed item keeps an entry with an empty list. That differs from having no entry, which
  // would stop the deactivation before it reached the second item.
  ASSERT_TRUE(g_context.m_scene_entities.at(withScene).empty());
  EXPECT_TRUE(g_context.DeactivateBundles(2, all, ECS_STATE_BUNDLE));
  EXPECT_EQ(Flags(other), off);
}

TEST_F(BundleActivationTest, SpriteTexturesComeFromTheOwningItemsList) {
  auto first = std::make_shared<GLTexture>(), third = std::make_shared<GLTexture>();
  g_context.ItemAt(withScene)->m_big_textures = {first, nullptr, third};
  const Entity e = g_context.m_scene_entities.at(withScene).front();
  EXPECT_EQ(g_context.getTextureForEnity(e, 0), first);
  // Index 1 is inside the list but holds null; index 3 below is one past the end. Both give null.
  EXPECT_EQ(g_context.getTextureForEnity(e, 1), nullptr);
  EXPECT_EQ(g_context.getTextureForEnity(e, 2), third);
  EXPECT_EQ(g_context.getTextureForEnity(e, 3), nullptr);  // the list's length
  EXPECT_EQ(g_context.getTextureForEnity(e, 65535), nullptr);
  // Another item's entity reads its own, empty, list; an entity of no item gets nothing.
  EXPECT_EQ(g_context.getTextureForEnity(g_context.m_scene_entities.at(other).front(), 0), nullptr);
  EXPECT_EQ(g_context.getTextureForEnity(Entity(), 0), nullptr);
  // From here on the entity is stale, and looking it up must give null instead of reaching into
  // the destroyed item.
  g_context.DestroyItemByHandle(withScene);
  EXPECT_EQ(g_context.getTextureForEnity(e, 0), nullptr);
  // One owner left, the local pointer: the item's list let go of the texture and the lookups kept
  // no reference.
  EXPECT_EQ(first.use_count(), 1);
}

}  // namespace
}  // namespace kelo::test
