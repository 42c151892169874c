/*
 * Holds the state behind 2D collision detection: a dense vector of collider records, a map from
 * entity to record index, and a result list with its own count. Callers turn an Entity into an
 * Instance with getInstance and pass that index to the other queries. The transform and state
 * managers are referenced weakly, so this class does not keep them alive.
 */
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include <tsl/robin_map.h>

#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/sat.h"

namespace kelo {

class CollisionManager2DImpl {
 public:
  using Instance = CollisionManager2D::Instance;
  using CollisionResult = CollisionManager2D::CollisionResult;
  using CollisionType = CollisionManager2D::CollisionType;

  enum ColliderShapeType : uint32_t { COLLIDER_BOX = 1, COLLIDER_CIRCLE = 2 };

  struct ColliderShape2DComponent {
    glm::vec4 shape{0.0f};
    SAT::Shape worldShape{std::vector<glm::vec2>(4, glm::vec2(0.0f)), 0};  // clip space
    // Value-initialised to 0, which matches neither enumerator, so a fresh record is neither box
    // nor circle until a type is set.
    ColliderShapeType shapeType{};
    float scaleEx = 1.0f;
    Entity entity;
    // The same shape in screen pixels about the centre, where a circle stays round; with
    // its bounding box, for a cheap rejection before the axis test.
    SAT::Shape screenShape;
    glm::vec4 screenBounds{0.0f};
  };

  CollisionManager2DImpl();

  bool hasComponent(Entity e) const { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const;
  void create(Entity e, const glm::vec4& shape, ColliderShapeType type);
  void destroy(Entity e);

  void update(int quarterTurns);
  void collisionDetect();
  int getNumResults() const { return numResults_; }
  // The pointer leads into results_ and holds only until that vector reallocates. Read no more
  // than count entries: the count is numResults_, not the vector's size.
  const CollisionResult* getCollision2DResults(int& count) const {
    count = numResults_;
    return results_.data();
  }
  void setScaleEx(Instance i, float scale);
  // An instance out of range reads as 1, the scale a new record starts with.
  float getScaleEx(Instance i) const { return valid(i) ? records_[i.asValue()].scaleEx : 1.0f; }
  void SetTransManager(const std::shared_ptr<TransformManager>& t) { transforms_ = t; }
  void SetStateManager(const std::shared_ptr<StateManager>& s) { states_ = s; }
  void setScreenSize(int width, int height);

  bool IsActive(Entity e) const;
  bool CheckResource() const { return !transforms_.expired() && !states_.expired(); }
  // Box corners (x0,y0) (x0,y1) (x1,y1) (x1,y0) in clip space, as (x, y, 0, 1).
  std::array<glm::vec4, 4> GetVertexAABB(Instance i, const std::shared_ptr<TransformManager>& transforms,
                                         int quarterTurns) const;
  glm::vec2 GetCircleXY(Instance i, const std::shared_ptr<TransformManager>& transforms, int quarterTurns) const;

  // Index 0, or one past the end, falls back to record 0, so records_ must not be empty here.
  const ColliderShape2DComponent& record(Instance i) const { return records_[valid(i) ? i.asValue() : 0]; }
  float screenScale() const { return screenScale_; }

 private:
  bool valid(Instance i) const { return i.asValue() != 0 && i.asValue() < records_.size(); }
  void rebuildShapes(Instance i, const std::shared_ptr<TransformManager>& transforms, int quarterTurns);

  std::weak_ptr<TransformManager> transforms_;
  std::weak_ptr<StateManager> states_;
  std::unordered_map<Entity, Instance> map_;
  std::vector<ColliderShape2DComponent> records_;
  std::vector<CollisionResult> results_;
  // Pair keys share their low bits whenever one entity touches several others, so they
  // are mixed before bucketing.
  struct PairKeyHash {
    size_t operator()(uint64_t k) const noexcept {
      k ^= k >> 33;
      k *= 0xff51afd7ed558ccdull;
      // The product carries differences upwards only; this second fold brings them back to the low
      // bits, from which the map's default power-of-two growth policy picks the bucket.
      k ^= k >> 33;
      return static_cast<size_t>(k);
    }
  };
  tsl::robin_map<uint64_t, CollisionType, PairKeyHash> pairTypes_;
  tsl::robin_map<uint64_t, CollisionType, PairKeyHash> nextPairTypes_;  // reused between detections
  struct ActiveCollider {
    glm::vec4 bounds;
    uint32_t index;
  };
  std::vector<ActiveCollider> active_;
  int numResults_ = 0;
  float screenWidth_ = 380.0f;
  float screenHeight_ = 672.0f;
  float screenScale_ = 1.0f;
};

}  // namespace kelo
