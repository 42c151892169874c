// Component builders of item scenes: one read scene.json component onto one entity.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/ecs/entity.h"
#include "core/scene_parser.h"
#include "duktape.h"

namespace CVeraRUD {
class CZipFile;
}

namespace kelo {

class AnimCurvesManager;
class CollisionManager2D;
class ScriptManager;
class SpriteRenderManager;
class TransformManager;

using AnimClipCache = std::map<std::string, std::shared_ptr<AnimCurvesClip>>;

// The script object is the completion value of the entry's source, given "gameObject" and
// "properties"; a script error or a value that is not an object adds nothing. Always true.
bool addScriptComponentHelper(const SceneScript& component, Entity entity,
                              const std::shared_ptr<ScriptManager>& scripts, CVeraRUD::CZipFile* archive,
                              duk_context* heap, const std::string& name);
// True when the matrix had 16 numbers; otherwise the transform is left as it is.
bool addTransformComponentHelper(const SceneTransform& component, Entity entity,
                                 const std::shared_ptr<TransformManager>& transforms, const std::string& name);
// False, with nothing added, for a sprite without frames.
bool addSpriteComponentHelper(const SceneSprite& component, Entity entity,
                              const std::shared_ptr<SpriteRenderManager>& sprites, const std::string& name);
// True when a box or circle collider was created.
bool addColliderShape2dComponentHelper(const SceneCollider& component, Entity entity,
                                       const std::shared_ptr<CollisionManager2D>& colliders, const std::string& name);
// Binds each referenced clip, read from the archive once per "md5" of the item's cache.
bool addAnimCurvesComponentHelper(const SceneAnimCurves& component, Entity entity,
                                  const std::shared_ptr<AnimCurvesManager>& curves, CVeraRUD::CZipFile* archive,
                                  AnimClipCache& cache, const std::string& name);

}  // namespace kelo
