#include "core/ecs/ecs_managers.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_script_binding.h"

namespace kelo {
namespace {

// The set an item's scene gets: one entity carrying every kind of component, switched on.
TEST(EcsManagers, CreatedWiredAndUsableWithoutGLOrScriptHeap) {
  EcsManagers m = CreateEcsManagers(std::make_shared<test::FakeScriptBinding>());
  const Entity a(1), b(2);
  for (Entity e : {a, b}) {
    m.transform->create(e, TransformManager::Instance(), glm::mat4(1.0f));
    m.state->create(e);
    m.state->setActive(m.state->getInstance(e), ECS_STATE_GAME_OBJECT, true);
    m.collision2d->createBox2DCollider(e, {0, 0, 10, 10});
  }
  auto obj = std::make_shared<test::FakeScriptObject>();
  obj->methods["Update"] = nullptr;
  m.script->create(a, &obj);
  m.script->broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(obj->received.size(), 1u);  // the script manager reads the state manager

  auto clip = std::make_shared<SpriteClip>();
  clip->frames.resize(2);
  clip->fps = 10;
  clip->duration = 200;
  m.sprite->create(a);
  m.sprite->setSprite(m.sprite->getInstance(a), clip);
  m.sprite->update(150);
  EXPECT_EQ(clip->frameIndex, 1u);  // the sprite manager has both managers

  m.collision2d->update(0);
  EXPECT_EQ(m.collision2d->getNumResults(), 1);

  glm::mat4 sheared(1.0f);
  sheared[1][0] = 0.3f;
  m.transform->setTransform(m.transform->getInstance(b), sheared);
  m.animCurves->create(b);
  m.animCurves->OnAwake();
  m.animCurves->update(16);  // no bindings: the base's scale and translation only, shear dropped
  EXPECT_EQ(m.transform->getTransform(m.transform->getInstance(b)), glm::mat4(1.0f));

  // The managers hold only weak references to each other: dropping the set frees them.
  std::weak_ptr<StateManager> state = m.state;
  m = EcsManagers();
  EXPECT_TRUE(state.expired());
}

TEST(EcsManagers, DefaultSetHasNoScriptHost) {
  EcsManagers m = CreateEcsManagers();
  ASSERT_TRUE(m.script);
  m.script->create(Entity(1), nullptr);
  EXPECT_EQ(m.script->getScriptObj(m.script->getInstance(Entity(1))), nullptr);
}

}  // namespace
}  // namespace kelo
