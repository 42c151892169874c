// One manager of each component kind, created and wired the way an item's entity-component
// system needs them. Nothing here needs GL or a script heap.
#pragma once

#include <memory>

#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/name_manager.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/sprite_render_manager.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager.h"

namespace kelo {

class ScriptValueBinding;

struct EcsManagers {
  std::shared_ptr<NameManager> name;
  std::shared_ptr<ScriptManager> script;
  std::shared_ptr<SpriteRenderManager> sprite;
  std::shared_ptr<StateManager> state;
  std::shared_ptr<TransformManager> transform;
  std::shared_ptr<CollisionManager2D> collision2d;
  std::shared_ptr<AnimCurvesManager> animCurves;
};

// Creates name, script, sprite, state, transform, collision and curve managers in that order;
// the sprite, collision and curve managers then get the state and transform managers, the
// script manager the state manager alone.
EcsManagers CreateEcsManagers(std::shared_ptr<const ScriptValueBinding> scriptBinding = nullptr);

}  // namespace kelo
