/*
 * Finds overlapping pairs of box and circle colliders and reports how each pair changed since the
 * previous detection. An update first rebuilds the shapes of active colliders from their world
 * transforms, then compares them pairwise, with a cheap bounds check before the exact test. The
 * pair map carries state from one detection to the next, which is how enter, stay and exit are
 * told apart. Managers and screen size should be set before the first update, because the shapes
 * depend on them.
 */
#include "core/ecs/collision_manager_2d.h"

#include <algorithm>

#include "core/ecs/collision_manager_2d_impl.h"
#include "core/ecs/screen_space.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager.h"
#include "utils/log.h"

namespace kelo {

// ---- facade ----

CollisionManager2D::CollisionManager2D() : impl_(std::make_unique<CollisionManager2DImpl>()) {}
CollisionManager2D::~CollisionManager2D() = default;

bool CollisionManager2D::hasComponent(Entity e) const { return impl_->hasComponent(e); }
CollisionManager2D::Instance CollisionManager2D::getInstance(Entity e) const { return impl_->getInstance(e); }
void CollisionManager2D::createBox2DCollider(Entity e, const glm::vec4& box) {
  impl_->create(e, box, CollisionManager2DImpl::COLLIDER_BOX);
}
void CollisionManager2D::createCircleCollider(Entity e, const glm::vec4& circle) {
  impl_->create(e, circle, CollisionManager2DImpl::COLLIDER_CIRCLE);
}
void CollisionManager2D::destroy(Entity e) { impl_->destroy(e); }
void CollisionManager2D::update(int q) { impl_->update(q); }
int CollisionManager2D::getNumResults() const { return impl_->getNumResults(); }
const CollisionManager2D::CollisionResult* CollisionManager2D::getCollision2DResults(int& count) const {
  return impl_->getCollision2DResults(count);
}
void CollisionManager2D::setScaleEx(Instance i, float s) { impl_->setScaleEx(i, s); }
float CollisionManager2D::getScaleEx(Instance i) const { return impl_->getScaleEx(i); }
void CollisionManager2D::SetTransManager(const std::shared_ptr<TransformManager>& t) { impl_->SetTransManager(t); }
void CollisionManager2D::SetStateManager(const std::shared_ptr<StateManager>& s) { impl_->SetStateManager(s); }
void CollisionManager2D::setScreenSize(int w, int h) { impl_->setScreenSize(w, h); }

// ---- implementation ----

namespace {
// Puts the larger id in the upper half so that both orders give one key: ids 3 and 7 give 7 in the
// upper and 3 in the lower 32 bits.
uint64_t PairKey(Entity a, Entity b) {
  const uint64_t hi = std::max(a.getId(), b.getId()), lo = std::min(a.getId(), b.getId());
  return (hi << 32) | lo;
}

// Bounds are (min x, min y, max x, max y). Touching edges count as overlap, leaving the decision
// to the exact test.
bool BoundsOverlap(const glm::vec4& a, const glm::vec4& b) {
  return !(b.x > a.z || a.x > b.z || b.y > a.w || a.y > b.w);
}
}  // namespace

CollisionManager2DImpl::CollisionManager2DImpl() : results_(100, CollisionResult{}) {
  // Slot 0 belongs to no entity, so a default Instance cannot name a real collider; the loops over
  // records start at 1.
  ColliderShape2DComponent& sentinel = records_.emplace_back();
  sentinel.worldShape.points.clear();
  map_.max_load_factor(1.0f);
}

CollisionManager2D::Instance CollisionManager2DImpl::getInstance(Entity e) const {
  auto it = map_.find(e);
  return it == map_.end() ? Instance() : it->second;
}

void CollisionManager2DImpl::create(Entity e, const glm::vec4& shape, ColliderShapeType type) {
  if (e.isNull()) return;
  auto it = map_.find(e);
  if (it != map_.end()) {
    KLOGW(LOG_MODULE_ECS, "Entity:{} already comtains a collider component:{}, will be overwrite", e, it->second);
    // Overwriting replaces only shape and type. The extra scale stays, and the rebuilt shapes
    // follow at the next update in which the entity is active.
    ColliderShape2DComponent& r = records_[it->second.asValue()];
    r.shape = shape;
    r.shapeType = type;
    return;
  }
  const Instance i(static_cast<uint32_t>(records_.size()));
  ColliderShape2DComponent& r = records_.emplace_back();
  r.shape = shape;
  r.shapeType = type;
  r.entity = e;
  map_.emplace(e, i);
}

// The last record takes the freed slot, so indices obtained earlier may be out of date. A pair
// that was overlapping is still in the pair map and is reported as an exit by the next detection.
void CollisionManager2DImpl::destroy(Entity e) {
  auto it = map_.find(e);
  if (it == map_.end()) return;
  const size_t i = it->second.asValue(), last = records_.size() - 1;
  if (i != last) {
    std::swap(records_[i], records_[last]);  // keeps the shapes' storage for reuse
    // Without this the moved entity would still map to the slot removed below.
    map_[records_[i].entity] = Instance(static_cast<uint32_t>(i));
  }
  records_.pop_back();
  map_.erase(e);
}

void CollisionManager2DImpl::setScaleEx(Instance i, float scale) {
  if (valid(i)) records_[i.asValue()].scaleEx = scale;
}

void CollisionManager2DImpl::setScreenSize(int width, int height) {
  // A size that is not positive leaves the previous size and scale in force.
  if (width <= 0 || height <= 0) return;
  screenWidth_ = float(width);
  screenHeight_ = float(height);
  KLOGD(LOG_MODULE_ECS, "{}({},{})", "setScreenSize", width, height);
  screenScale_ = ScreenScaleFor(width, height);
}

bool CollisionManager2DImpl::IsActive(Entity e) const { return IsEntityActive(states_, e, ECS_STATE_COLLIDER_2D); }

// Despite the name, the result is the box's four transformed corners, which need not be aligned to
// the axes.
std::array<glm::vec4, 4> CollisionManager2DImpl::GetVertexAABB(Instance i,
                                                               const std::shared_ptr<TransformManager>& transforms,
                                                               int quarterTurns) const {
  const ColliderShape2DComponent& r = record(i);
  const glm::mat4& world = transforms->getWorldTransform(transforms->getInstance(r.entity));
  const ScreenMapping map(world, quarterTurns, screenWidth_, screenHeight_);
  const glm::vec4 s = r.shape * (screenScale_ * r.scaleEx);
  // The corners run around the perimeter, so neighbours in the array share an edge, as a polygon
  // shape needs.
  const glm::vec2 corners[4] = {{s.x, s.y}, {s.x, s.w}, {s.z, s.w}, {s.z, s.y}};
  std::array<glm::vec4, 4> out;
  for (int k = 0; k < 4; ++k) out[k] = glm::vec4(map.map(corners[k]), 0.0f, 1.0f);
  return out;
}

glm::vec2 CollisionManager2DImpl::GetCircleXY(Instance i, const std::shared_ptr<TransformManager>& transforms,
                                              int quarterTurns) const {
  const ColliderShape2DComponent& r = record(i);
  const glm::mat4& world = transforms->getWorldTransform(transforms->getInstance(r.entity));
  const ScreenMapping map(world, quarterTurns, screenWidth_, screenHeight_);
  // The centre offset is scaled by the same factor as the radius, so a circle placed off the
  // origin keeps its proportions.
  const float k = screenScale_ * r.scaleEx;
  return map.map(glm::vec2(r.shape.x, r.shape.y) * k);
}

// Writes each shape twice, in clip space and in pixels from the screen centre. On a 200 by 100
// screen a clip corner of (0.5, 0.5) becomes (50, 25). The bounds used for the quick check come
// from the pixel version.
void CollisionManager2DImpl::rebuildShapes(Instance i, const std::shared_ptr<TransformManager>& transforms,
                                           int quarterTurns) {
  ColliderShape2DComponent& r = records_[i.asValue()];
  const float hw = screenWidth_ * 0.5f, hh = screenHeight_ * 0.5f;
  SAT::Shape& clip = r.worldShape;
  SAT::Shape& screen = r.screenShape;
  if (r.shapeType == COLLIDER_BOX) {
    const std::array<glm::vec4, 4> corners = GetVertexAABB(i, transforms, quarterTurns);
    clip.type = screen.type = SAT::Shape::kPolygon;
    clip.points.resize(4);
    screen.points.resize(4);
    // Starting from a real corner, not from zero, keeps the bounds tight for boxes away from the
    // screen centre.
    glm::vec2 lo(corners[0].x * hw, corners[0].y * hh), hi = lo;
    for (int k = 0; k < 4; ++k) {
      clip.points[k] = glm::vec2(corners[k]);
      screen.points[k] = glm::vec2(corners[k].x * hw, corners[k].y * hh);
      lo = glm::min(lo, screen.points[k]);
      hi = glm::max(hi, screen.points[k]);
    }
    r.screenBounds = glm::vec4(lo, hi);
  } else {
    const glm::vec2 centre = GetCircleXY(i, transforms, quarterTurns);
    // The entity's transform moves the centre but does not enter the radius, which follows only
    // the screen scale and the extra scale.
    const float radius = screenScale_ * r.scaleEx * r.shape.w;  // in screen pixels
    clip.type = screen.type = SAT::Shape::kCircle;
    clip.points.resize(2);
    screen.points.resize(2);
    clip.points[0] = centre;
    // A circle is stored as two points: the centre, then the radius in x.
    clip.points[1] = glm::vec2(radius, 0.0f);
    screen.points[0] = glm::vec2(centre.x * hw, centre.y * hh);
    screen.points[1] = glm::vec2(radius, 0.0f);
    // A negative scale makes the radius negative; without the absolute value, minimum and maximum
    // would swap and the quick check would fail.
    const float ar = std::abs(radius);
    r.screenBounds = glm::vec4(screen.points[0] - ar, screen.points[0] + ar);
  }
}

// If the resource check fails or the transform manager is gone, detection is skipped too, so the
// previous results and pair states remain.
void CollisionManager2DImpl::update(int quarterTurns) {
  if (!CheckResource()) return;
  std::shared_ptr<TransformManager> transforms = transforms_.lock();
  if (!transforms) return;
  for (size_t i = 1; i < records_.size(); ++i) {
    // Inactive colliders keep their old shapes, which does no harm because detection leaves them
    // out as well.
    if (IsActive(records_[i].entity)) rebuildShapes(Instance(static_cast<uint32_t>(i)), transforms, quarterTurns);
  }
  collisionDetect();
}

void CollisionManager2DImpl::collisionDetect() {
  // The active colliders' bounds side by side, in record order, for the all-pairs sweep.
  active_.clear();
  // Runs after the rebuild, so the copied bounds belong to this update. The index leads back to
  // the full record for the exact test.
  for (size_t i = 1; i < records_.size(); ++i) {
    if (IsActive(records_[i].entity)) active_.push_back({records_[i].screenBounds, static_cast<uint32_t>(i)});
  }
  results_.clear();
  nextPairTypes_.clear();
  // Detection runs on the screen-pixel shapes: box overlaps are the same as in clip space
  // (the scaling keeps them), while a circle keeps its radius in the centre's units.
  const size_t n = active_.size();
  for (size_t ia = 0; ia < n; ++ia) {
    const glm::vec4 boundsA = active_[ia].bounds;
    // Starting after ia visits each pair once and never compares a collider with itself.
    for (size_t ib = ia + 1; ib < n; ++ib) {
      if (!BoundsOverlap(boundsA, active_[ib].bounds)) continue;
      const ColliderShape2DComponent& a = records_[active_[ia].index];
      const ColliderShape2DComponent& b = records_[active_[ib].index];
      if (!SAT::IsOverlap(a.screenShape, b.screenShape)) continue;
      const uint64_t key = PairKey(a.entity, b.entity);
      CollisionType type = CollisionManager2D::COLLISION_ENTER;
      // Erasing does two jobs: success shows that the pair overlapped last time, and what is left
      // in the map afterwards is the set of pairs that have ended.
      if (pairTypes_.erase(key) != 0) type = CollisionManager2D::COLLISION_STAY;
      results_.push_back({a.entity, b.entity, type, glm::vec2(0.0f)});
      nextPairTypes_[key] = type;
    }
  }
  // These pairs were not found again, whether they moved apart or one collider was deactivated or
  // destroyed. They do not enter the next map, so an exit is reported once.
  for (const auto& [key, type] : pairTypes_) {
    (void)type;
    // The entities are rebuilt from the key, so entityA is the one with the larger id here, while
    // enter and stay results use record order.
    results_.push_back({Entity(static_cast<uint32_t>(key >> 32)), Entity(static_cast<uint32_t>(key)),
                        CollisionManager2D::COLLISION_EXIT, glm::vec2(0.0f)});
  }
  numResults_ = static_cast<int>(results_.size());
  // This detection's pairs become the reference for the next one. The ended pairs land in the
  // other map, which is cleared before its next use.
  std::swap(pairTypes_, nextPairTypes_);
}

}  // namespace kelo
