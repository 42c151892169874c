// Item scenes built on the library's context from packages made of tests/fixtures/scenes/.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/name_manager.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/sprite_render_manager.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "modules/ecs_jsbinding/ecs_module.h"
#include "tests/core/item_fixture.h"
#include "tests/core/scene_package.h"

namespace kelo::test {
namespace {

class ItemSceneTest : public ItemTest {
 protected:
  static void SetUpTestSuite() {
    // The entity handle classes, so scene scripts can ask their GameObject for its id.
    g_context.m_jscontext.CreateGlobalModule("Vantelisk");
    ASSERT_EQ(ECS_module_init(g_context.m_jscontext), 1);
  }

  static std::vector<Entity> EntitiesOf(int handle) {
    auto it = g_context.m_scene_entities.find(handle);
    return it == g_context.m_scene_entities.end() ? std::vector<Entity>() : it->second;
  }
  static bool Flag(Entity e, eEcsStateType type) {
    return g_context.m_state_manager->getActive(g_context.m_state_manager->getInstance(e), type);
  }
  static std::string NameOf(Entity e) {
    const char* name = g_context.m_name_manager->getName(g_context.m_name_manager->getInstance(e));
    return name ? name : "<none>";
  }
  static const glm::mat4& Local(Entity e) {
    return g_context.m_transform_manager->getTransform(g_context.m_transform_manager->getInstance(e));
  }
  static DukValue* ScriptObject(Entity e) {
    auto& scripts = *g_context.m_script_manager;
    return static_cast<DukValue*>(scripts.getScriptObj(scripts.getInstance(e)));
  }

  // The basic fixture with its clip's frame data: 4 rotation floats, then 4 translations.
  static ScenePackage Basic() {
    ScenePackage p("basic");
    p.SetFloats("clips/wave.bin", {0.f, 0.5f, 1.f, 1.5f, 0.f, 0.f, 1.f, 1.f, 2.f, 2.f, 3.f, 3.f});
    return p;
  }
};

TEST_F(ItemSceneTest, EmptyScenesParseToTrueWithNoEntities) {
  const int handle = Make("({})");
  for (const char* text : {R"({"scene": null})", R"({"scene": []})"}) {
    EXPECT_TRUE(g_context.ParseScene(handle, Bytes(text))) << text;
    EXPECT_TRUE(EntitiesOf(handle).empty()) << text;
  }
  EXPECT_FALSE(g_context.ParseScene(handle + 1, Bytes(R"({"scene": []})")));
  EXPECT_FALSE(g_context.ParseScene(0, Bytes(R"({"scene": []})")));
}

// A document that is not a scene, or one bad value anywhere, builds nothing at all; made into an
// item, it takes the item with it, as on the host's path: logged, the slot empty again, no entity
// left behind.
TEST_F(ItemSceneTest, MalformedScenesAreLoggedBuildNothingAndTakeTheirItem) {
  struct Case {
    const char* text;
    const char* detail;
  } cases[] = {
      {"[]", "not an object"},
      {"{}", "not an object"},
      {"{\"scene\": [", "not a JSON document"},
      {R"({"scene": [{"name": "a", "components": [{"type": "transform",
          "localtrans": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]}, {"components": []}]})",
       "scene[1].name"},
      {R"({"scene": {"only": {"name": "a"}}})", "scene: expected an array"},
      {R"({"scene": [{"name": "a", "components": [{"type": "sprite", "fps": 10, "sort_layer": 0,
          "order_layer": 0, "texture_frames": [{"v": [0, 0, 1, 1], "vt": [0, 0, 1, 1], "bigtexidx": 70000}]}]}]})",
       "bigtexidx"},
  };
  const int kept = Make("({ name: 'kept' })");
  for (const Case& c : cases) {
    LogCapture logs;
    EXPECT_EQ(ScenePackage().Set("scene.json", c.text).MakeItem(), 0) << c.text;
    EXPECT_TRUE(logs.Has("parse scene error: scene.json of item ")) << c.text;
    EXPECT_TRUE(logs.Has(c.detail)) << logs.text();
    EXPECT_EQ(std::count_if(g_context.m_items.begin(), g_context.m_items.end(), [](const auto& i) { return i; }), 1)
        << c.text;
    EXPECT_TRUE(g_context.m_entity_handles.empty()) << c.text;
    EXPECT_FALSE(g_context.ParseScene(kept, Bytes(c.text)));
    EXPECT_TRUE(logs.Has("scene.json of item " + std::to_string(kept) + " (kept): ")) << logs.text();
    EXPECT_TRUE(EntitiesOf(kept).empty()) << c.text;
  }
}

TEST_F(ItemSceneTest, ComponentsAreBuiltFromTheScene) {
  LogCapture logs;
  const int handle = Basic().MakeItem();
  ASSERT_GT(handle, 0);
  const std::vector<Entity> entities = EntitiesOf(handle);
  ASSERT_EQ(entities.size(), 4u);
  for (Entity e : entities) EXPECT_EQ(g_context.GetHandleByEntity(e), handle);
  const Entity hero = entities[0], unnamed = entities[1], bad = entities[2], ghost = entities[3];
  EXPECT_EQ(NameOf(hero), "hero");
  EXPECT_FALSE(g_context.m_name_manager->hasComponent(unnamed));
  EXPECT_EQ(g_context.m_name_manager->findEntityByName("bad"), bad);

  // Transform: the matrix column by column; 9 numbers leave the identity.
  EXPECT_EQ(Local(hero)[3], glm::vec4(10.f, 20.f, 0.f, 1.f));
  EXPECT_EQ(Local(bad), glm::mat4(1.0f));
  EXPECT_TRUE(logs.Has("localtrans length error. 16 != localTrans.size(9)"));

  // Sprite: two frames at 10 fps, sorting layer 300 & 0xFF.
  auto& sprites = *g_context.m_sprite_manager;
  const SpriteRenderManager::Instance sprite = sprites.getInstance(hero);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprites.getFrameCount(sprite), 2u);
  EXPECT_EQ(sprites.getFPS(sprite), 10.0f);
  EXPECT_EQ(sprites.getSortingLayer(sprite), 44);
  EXPECT_EQ(sprites.getOrderInLayer(sprite), 2);

  // Colliders: the box, the circle after a failed script; an unknown shape gives none.
  EXPECT_TRUE(g_context.m_collision_manager->hasComponent(hero));
  EXPECT_TRUE(g_context.m_collision_manager->hasComponent(bad));

  // Scripts: the path matches in any case; a number, a missing entry, a type name in the
  // wrong case and a script type other than "js" give no component.
  DukValue* counter = ScriptObject(hero);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ((*counter)["properties"].as_string(), R"({"axes":[1,0],"label":"x","speed":2})");
  EXPECT_EQ(g_context.m_script_manager->getScriptObj(g_context.m_script_manager->getInstance(bad)), nullptr);
  EXPECT_FALSE(g_context.m_script_manager->hasComponent(ghost));
  EXPECT_TRUE(logs.Has("bad eval scripts/number.js error:"));
  EXPECT_TRUE(logs.Has("entity:ghost script:scripts/none.js not found."));
  EXPECT_TRUE(logs.Has("ghost eval scripts/none.js error:"));
  EXPECT_FALSE(logs.Has("parse scene error"));

  // The awake step reached the one script, which saw its entity and settings; afterwards the
  // item's entities are out of the render call again.
  EXPECT_EQ(EvalIn(handle, "JSON.stringify(awakeLog)").as_string(), "[" + std::to_string(hero.getId()) + "]");
  EXPECT_EQ(EvalIn(handle, "sceneProperties[0]").as_string(), R"({"axes":[1,0],"label":"x","speed":2})");
  EXPECT_EQ((*counter)["awakened"].as_int(), 1);
  for (Entity e : entities) {
    EXPECT_FALSE(Flag(e, ECS_STATE_BUNDLE));
    EXPECT_FALSE(Flag(e, ECS_STATE_GAME_OBJECT));
    EXPECT_TRUE(Flag(e, ECS_STATE_SCRIPT));
  }
}

TEST_F(ItemSceneTest, ARepeatedClipIsReadOnceAndShared) {
  const int handle = Basic().MakeItem();
  const std::vector<Entity> entities = EntitiesOf(handle);
  ASSERT_EQ(entities.size(), 4u);
  auto& curves = *g_context.m_anim_curves_manager;
  // The second entity's "wave" names files that do not exist: it is bound from the cache.
  // Its "other" reference has no frame data and is skipped, the component still made.
  EXPECT_EQ(curves.getBindedClipIDs(curves.getInstance(entities[0])), std::vector<std::string>{"wave-clip"});
  EXPECT_EQ(curves.getBindedClipIDs(curves.getInstance(entities[1])), std::vector<std::string>{"wave-clip"});
  const auto& cache = g_context.m_anim_clip_cache.at(handle);
  ASSERT_EQ(cache.size(), 1u);
  const std::shared_ptr<AnimCurvesClip>& clip = cache.at("wave");
  EXPECT_EQ(clip.use_count(), 3);  // the cache and two bindings
  EXPECT_EQ(clip->packs.size(), 2u);  // the 6-byte scale section gives no track
  EXPECT_FLOAT_EQ(clip->duration, 200.0f);

  // A second read of the same scene appends entities and reuses the cached clip.
  ASSERT_TRUE(g_context.ParseScene(handle, Bytes(Basic().Get("scene.json"))));
  const std::vector<Entity> twice = EntitiesOf(handle);
  ASSERT_EQ(twice.size(), 8u);
  EXPECT_EQ(g_context.m_anim_clip_cache.at(handle).size(), 1u);
  EXPECT_EQ(clip.use_count(), 5);
}

TEST_F(ItemSceneTest, DestroyingTheItemRemovesItsScene) {
  const int handle = Basic().MakeItem();
  const std::vector<Entity> entities = EntitiesOf(handle);
  ASSERT_EQ(entities.size(), 4u);
  g_context.DestroyItemByHandle(handle);
  EXPECT_TRUE(EntitiesOf(handle).empty());
  EXPECT_TRUE(g_context.m_anim_clip_cache[handle].empty());
  for (Entity e : entities) {
    EXPECT_EQ(g_context.GetHandleByEntity(e), 0);
    EXPECT_FALSE(g_context.m_transform_manager->hasComponent(e));
    EXPECT_FALSE(g_context.m_sprite_manager->hasComponent(e));
  }
}

TEST_F(ItemSceneTest, AThousandEntitiesEachAwakeOnce) {
  constexpr int kCount = 1000;
  std::string scene = R"({"scene": [)";
  for (int i = 0; i < kCount; ++i) {
    if (i) scene += ",";
    scene += R"({"name": "e)" + std::to_string(i) + R"(", "components": [
        {"type": "transform", "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, )" + std::to_string(i) + R"(,0,0,1]},
        {"type": "script", "path": "scripts/awake.js", "script_type": "js", "properties": {"id": )" +
             std::to_string(i) + "}}]}";
  }
  scene += "]}";
  const int handle = ScenePackage("many").Set("scene.json", scene).MakeItem();
  ASSERT_GT(handle, 0);
  const std::vector<Entity> entities = EntitiesOf(handle);
  ASSERT_EQ(entities.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(Local(entities[kCount - 1])[3][0], static_cast<float>(kCount - 1));
  EXPECT_EQ(EvalIn(handle, "Object.keys(awakeCounts).length").as_double(), kCount);
  EXPECT_EQ(EvalIn(handle, "Object.keys(awakeCounts).filter(function (k) { return awakeCounts[k] !== 1; }).length").as_double(), 0);
  // Another item's awake step does not reach them again.
  EXPECT_GT(Basic().MakeItem(), 0);
  EXPECT_EQ(EvalIn(handle, "Object.keys(awakeCounts).filter(function (k) { return awakeCounts[k] !== 1; }).length").as_double(), 0);
}

}  // namespace
}  // namespace kelo::test
