// Box and circle colliders fixed to entity transforms, reported per pair as enter, stay, exit.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace kelo {

class CollisionManager2DImpl;
class StateManager;
class TransformManager;

class CollisionManager2D {
 public:
  using Instance = EntityInstance<CollisionManager2D, false>;

  enum CollisionType : uint8_t { COLLISION_ENTER = 1, COLLISION_STAY = 2, COLLISION_EXIT = 3 };

  struct CollisionResult {
    Entity entityA;
    Entity entityB;
    CollisionType type;
    glm::vec2 pos;  // always (0, 0)
  };

  CollisionManager2D();
  ~CollisionManager2D();
  CollisionManager2D(const CollisionManager2D&) = delete;
  CollisionManager2D& operator=(const CollisionManager2D&) = delete;

  bool hasComponent(Entity e) const;
  Instance getInstance(Entity e) const;
  // Box: corners (x0, y0, x1, y1); circle: (cx, cy, unused, r); reference pixels from the origin.
  void createBox2DCollider(Entity e, const glm::vec4& box);
  void createCircleCollider(Entity e, const glm::vec4& circle);
  void destroy(Entity e);

  // Rebuilds the shapes of active colliders for the rotation (quarter turns), then detects.
  void update(int quarterTurns);
  int getNumResults() const;
  // The last detection's results, valid until the next update.
  const CollisionResult* getCollision2DResults(int& count) const;
  void setScaleEx(Instance i, float scale);
  float getScaleEx(Instance i) const;
  void SetTransManager(const std::shared_ptr<TransformManager>& transforms);
  void SetStateManager(const std::shared_ptr<StateManager>& states);
  void setScreenSize(int width, int height);

 private:
  std::unique_ptr<CollisionManager2DImpl> impl_;
};

}  // namespace kelo
