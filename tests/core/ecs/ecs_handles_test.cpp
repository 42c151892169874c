/*
 * Checks the handles scripts use for game objects and their components against real managers. A
 * handle is built from an entity id alone and reaches its data through the manager set installed
 * by SetEcsBindingManagers, so the fixture installs a new set for each test and clears it
 * afterwards. Most tests write through a handle and read back through a second handle, a manager
 * or the shared clip. The others pin down what handles answer when the entity or its record is
 * missing.
 */
#include "modules/ecs_jsbinding/ecs_handles.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/ecs/ecs_managers.h"
#include "fake_script_binding.h"
#include "modules/ecs_jsbinding/ecs_binding_managers.h"

namespace kelo {
namespace {

class EcsHandlesTest : public ::testing::Test {
 protected:
  EcsHandlesTest() : m(CreateEcsManagers(std::make_shared<test::FakeScriptBinding>())) { SetEcsBindingManagers(m); }
  // Installs an empty set, so a handle made after this test can't reach the managers that belonged
  // to it.
  ~EcsHandlesTest() override { SetEcsBindingManagers({}); }

  // A scene object as the scene loader makes one: transform, state, name.
  Entity Object(uint32_t id, const char* name = nullptr) {
    // The id is the whole identifier, generation bits included, so a caller can also make an
    // object for a reused index.
    const Entity e(id);
    // A default instance as parent makes this a root, so its world matrix equals its local one.
    m.transform->create(e, TransformManager::Instance(), glm::mat4(1.0f));
    // The game-object flag of a new record is off; a test that needs the object on must enable it.
    m.state->create(e);
    // Without a name no record is made, which getName reports as null and not as an empty string.
    if (name) m.name->create(e, name);
    return e;
  }
  bool Flag(Entity e, eEcsStateType t) { return m.state->getActive(m.state->getInstance(e), t); }

  EcsManagers m;
};

TEST_F(EcsHandlesTest, LookupById) {
  EXPECT_EQ(GetGameObjectById(0), nullptr);
  ASSERT_NE(GetGameObjectById(7), nullptr);
  EXPECT_EQ(GetGameObjectById(7)->getId(), 7u);  // whether or not entity 7 exists
  EXPECT_EQ(GetGameObjectById(1)->getId(), 1u);  // what `true` reads as
}

TEST_F(EcsHandlesTest, LookupByName) {
  Object(4, "hero");
  EXPECT_EQ(GetGameObjectByName(""), nullptr);
  // Digits are looked up as a name. Read as an id they would give a handle, since lookup by id
  // doesn't ask whether the entity exists.
  EXPECT_EQ(GetGameObjectByName("42"), nullptr);
  EXPECT_EQ(GetGameObjectByName("nobody"), nullptr);
  ASSERT_NE(GetGameObjectByName("hero"), nullptr);
  EXPECT_EQ(GetGameObjectByName("hero")->getId(), 4u);
}

TEST_F(EcsHandlesTest, NameProperty) {
  Object(4, "hero");
  GameObject hero(4);
  EXPECT_STREQ(hero.getName(), "hero");
  hero.setName("villain");
  EXPECT_STREQ(hero.getName(), "villain");
  EXPECT_EQ(GetGameObjectByName("villain")->getId(), 4u);
  GameObject made;  // `new GameObject()` in script
  // A default handle holds entity 0, which answers with an empty name, while a real id without a
  // name record answers null.
  EXPECT_STREQ(made.getName(), "");
  made.setName("x");
  EXPECT_EQ(GetGameObjectByName("x"), nullptr);
  EXPECT_EQ(GameObject(9).getName(), nullptr);  // no name record
}

TEST_F(EcsHandlesTest, TwoTransformHandlesActOnOneTransform) {
  Object(2);
  GameObject obj(2);
  auto a = obj.getTransformComponent(), b = obj.getTransformComponent();
  // Each call makes a new handle; what the two share is the record in the transform manager.
  EXPECT_NE(a, b);
  a->translate({1, 2, 3});
  // The matrix is column-major, so the translation sits in elements 12, 13 and 14.
  EXPECT_EQ(b->getLocalTrans()[12], 1.0f);
  EXPECT_EQ(b->getLocalTrans()[14], 3.0f);
  b->translate({1});  // missing components count as 0
  // Translations add up: x is 1 + 1 = 2, and y stays 2 because the missing component adds 0.
  EXPECT_EQ(a->getLocalTrans()[12], 2.0f);
  EXPECT_EQ(a->getLocalTrans()[13], 2.0f);
}

TEST_F(EcsHandlesTest, TwoDimensionalTransforms) {
  Object(2);
  Transform t(2);
  const std::vector<float> full = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
  t.setLocalTrans(full);
  // Scale comes from elements 0 and 5 (2 and 3), translation from 12 and 13 (10 and 20).
  EXPECT_EQ(t.getLocalTrans2D(), (std::vector<float>{2, 0, 0, 3, 10, 20}));
  // The 2-D form resets every other element to the identity's.
  std::vector<float> noisy = full;
  // Elements 2 and 10 have no place in the 2-D form, so setLocalTrans2D has to put them back to 0
  // and 1 for the result to equal full.
  noisy[2] = 5;
  noisy[10] = 7;
  t.setLocalTrans(noisy);
  t.setLocalTrans2D({2, 0, 0, 3, 10, 20});
  EXPECT_EQ(t.getLocalTrans(), full);
  EXPECT_EQ(t.getWorldTrans2D(), (std::vector<float>{2, 0, 0, 3, 10, 20}));
  EXPECT_EQ(t.getWorldTrans(), full);
}

TEST_F(EcsHandlesTest, WrongLengthsChangeNothing) {
  Object(2);
  Transform t(2);
  const std::vector<float> before = t.getLocalTrans();
  // One element too few and one too many, around the valid lengths of 16 and 6. The value 9
  // differs from the identity's elements, so even a partial write would show.
  t.setLocalTrans(std::vector<float>(15, 9.0f));
  t.setLocalTrans(std::vector<float>(17, 9.0f));
  t.setLocalTrans2D(std::vector<float>(5, 9.0f));
  t.setLocalTrans2D(std::vector<float>(7, 9.0f));
  EXPECT_EQ(t.getLocalTrans(), before);
}

TEST_F(EcsHandlesTest, HandlesOfEntityZeroAnswerAsMissing) {
  EXPECT_EQ(Sprite().getFrameCount(), 0u);
  EXPECT_EQ(Sprite().getFPS(), 0.0f);
  EXPECT_FALSE(Sprite().seekFrame(0));
  EXPECT_EQ(Script().getScriptObj(), nullptr);
  EXPECT_TRUE(Transform().getLocalTrans().empty());
  EXPECT_TRUE(Transform().getWorldTrans2D().empty());
  EXPECT_TRUE(AnimCurves().getBindedClipIDs().empty());
  EXPECT_TRUE(GameObject().getScriptComponents().empty());
  // Component getters return a handle even for entity 0, so a chained call has something to act on
  // and simply finds no data.
  EXPECT_EQ(GameObject().getTransformComponent()->getLocalTrans().size(), 0u);
  EXPECT_EQ(GameObject().getId(), 0u);
}

TEST_F(EcsHandlesTest, EnableAndDisableSwitchTheirOwnFlag) {
  const Entity e = Object(3);
  GameObject obj(3);
  obj.enable();
  EXPECT_TRUE(Flag(e, ECS_STATE_GAME_OBJECT));
  obj.getSpriteComponent()->disable();
  obj.getCollision2dComponent()->disable();
  obj.getAnimCurvesComponent()->disable();
  EXPECT_FALSE(Flag(e, ECS_STATE_SPRITE_RENDER));
  EXPECT_FALSE(Flag(e, ECS_STATE_COLLIDER_2D));
  EXPECT_FALSE(Flag(e, ECS_STATE_ANIM_CURVES));
  // Never switched by this test, so it shows that the three calls above left other flags alone.
  EXPECT_TRUE(Flag(e, ECS_STATE_SCRIPT));
  obj.getAnimCurvesComponent()->enable();
  obj.disable();
  // Switching the object off doesn't clear the flags of its components.
  EXPECT_TRUE(Flag(e, ECS_STATE_ANIM_CURVES));
  EXPECT_FALSE(Flag(e, ECS_STATE_GAME_OBJECT));
  // No state record: the shared default flags stay as they are.
  GameObject(77).enable();
  EXPECT_FALSE(m.state->getActive(StateManager::Instance(), ECS_STATE_GAME_OBJECT));
}

TEST_F(EcsHandlesTest, ScriptComponentsInCreationOrder) {
  const Entity e = Object(3);
  auto first = std::make_shared<test::FakeScriptObject>(), second = std::make_shared<test::FakeScriptObject>();
  m.script->create(e, &first);
  m.script->create(e, &second);
  auto scripts = GameObject(3).getScriptComponents();
  ASSERT_EQ(scripts.size(), 2u);
  // The manager holds a copy of the shared pointer, so the pointers compare equal although the
  // holders differ.
  EXPECT_EQ(*static_cast<test::FakeValue*>(scripts[0]->getScriptObj()), first);  // the same object
  EXPECT_EQ(*static_cast<test::FakeValue*>(scripts[1]->getScriptObj()), second);
}

TEST_F(EcsHandlesTest, SpriteCurvesAndColliderReachTheirManagers) {
  const Entity e = Object(3);
  m.sprite->create(e);
  auto clip = std::make_shared<SpriteClip>();
  clip->frames.resize(4);
  clip->fps = 12;
  // In milliseconds: 4 frames at 12 per second last about 333.
  clip->duration = 4 * 1000.0f / 12;
  m.sprite->setSprite(m.sprite->getInstance(e), clip);
  Sprite s(3);
  EXPECT_EQ(s.getFrameCount(), 4u);
  EXPECT_EQ(s.getFPS(), 12.0f);
  EXPECT_TRUE(s.seekFrame(2));
  // The manager keeps the clip itself and not a copy, so changes made through the handle show up
  // here.
  EXPECT_EQ(clip->frameIndex, 2u);
  s.pause();
  EXPECT_FALSE(clip->playing);
  s.play(1);
  EXPECT_TRUE(clip->playing);
  // play takes a start frame: playback was at frame 2 and resumes from 1.
  EXPECT_EQ(clip->frameIndex, 1u);
  s.setScaleEx(2.5f);
  EXPECT_EQ(m.sprite->getScaleEx(m.sprite->getInstance(e)), 2.5f);

  m.animCurves->create(e);
  auto curve = std::make_shared<AnimCurvesClip>();
  curve->name = "md5";
  m.animCurves->addClip(m.animCurves->getInstance(e), curve, {true, 1.0f});
  AnimCurves c(3);
  // A clip is known to scripts by its name.
  EXPECT_EQ(c.getBindedClipIDs(), std::vector<std::string>{"md5"});
  c.deactiveClip("md5");
  c.activeClip("md5");

  m.collision2d->createBox2DCollider(e, {0, 0, 1, 1});
  Collision2D(3).setScaleEx(4.0f);
  EXPECT_EQ(m.collision2d->getScaleEx(m.collision2d->getInstance(e)), 4.0f);
}

TEST_F(EcsHandlesTest, DestroyedEntityLeavesDetachedHandles) {
  const Entity e = Object(3, "gone");
  GameObject obj(3);
  auto t = obj.getTransformComponent();
  m.transform->destroy(e);
  m.name->destroy(e);
  EXPECT_TRUE(t->getLocalTrans().empty());
  EXPECT_EQ(obj.getName(), nullptr);
  // The id is stored in the handle, so it outlives the records.
  EXPECT_EQ(obj.getId(), 3u);
  // A new holder of the same index has another generation, so the old handle stays detached.
  Object(Entity::Make(3, 1).getId());
  // The new identifier is (1 << 17) | 3 = 131075. Records are found by the whole identifier, so a
  // handle holding 3 finds none.
  EXPECT_TRUE(t->getLocalTrans().empty());
}

}  // namespace
}  // namespace kelo
