/*
 * Builds the full set of managers and links them through shared pointers. Linking starts only once
 * all of them exist, so each setter receives a manager that is already built.
 */
#include "core/ecs/ecs_managers.h"

#include "core/ecs/transform_manager_impl.h"

namespace kelo {

EcsManagers CreateEcsManagers(std::shared_ptr<const ScriptValueBinding> scriptBinding) {
  EcsManagers m;
  m.name = std::make_shared<NameManager>();
  m.script = std::make_shared<ScriptManager>(std::move(scriptBinding));
  m.sprite = std::make_shared<SpriteRenderManager>();
  m.state = std::make_shared<StateManager>();
  // The implementation class is constructed directly; the struct then holds it through its
  // TransformManager base.
  m.transform = std::make_shared<TransformManagerImpl>();
  m.collision2d = std::make_shared<CollisionManager2D>();
  m.animCurves = std::make_shared<AnimCurvesManager>();
  m.sprite->SetStateManager(m.state);
  m.sprite->SetTransManager(m.transform);
  m.collision2d->SetStateManager(m.state);
  m.collision2d->SetTransManager(m.transform);
  m.animCurves->SetStateManager(m.state);
  m.animCurves->SetTransManager(m.transform);
  m.script->SetStateManager(m.state);
  return m;
}

}  // namespace kelo
