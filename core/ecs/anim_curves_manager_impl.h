/*
 * Holds the state behind the curve manager: a dense component array, a map from entity to array
 * index, and weak links to the transform and state managers. Array and map must change together,
 * since an Instance is just an index into the array.
 */
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/ecs/anim_curves_manager.h"

namespace kelo {

class AnimCurvesManagerImpl {
 public:
  using Instance = AnimCurvesManager::Instance;

  // Each component has one clock for its clips, the captured rest matrix and the last blended
  // matrix. The clips themselves are shared and may be bound to several entities.
  struct AnimCurvesComponent {
    Entity entity;
    std::vector<std::pair<std::shared_ptr<AnimCurvesClip>, KeyFrameBlendParam>> bindings;
    glm::mat4 animated{0.0f};
    glm::mat4 base{0.0f};  // zero until OnAwake
    double time = 0.0;     // ms, shared by all bindings
  };

  AnimCurvesManagerImpl();
  virtual ~AnimCurvesManagerImpl();

  bool hasComponent(Entity e) const { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const;
  void create(Entity e);
  void destroy(Entity e);
  void addClip(Instance i, std::shared_ptr<AnimCurvesClip> clip, const KeyFrameBlendParam& param);
  std::vector<std::string> getBindedClipIDs(Instance i) const;
  void activeClip(Instance i, const std::string& name) { setClipActive(i, name, true); }
  void deactiveClip(Instance i, const std::string& name) { setClipActive(i, name, false); }
  void update(float elapsedMs);
  void OnAwake();
  void SetTransManager(const std::shared_ptr<TransformManager>& t) { transforms_ = t; }
  void SetStateManager(const std::shared_ptr<StateManager>& s) { states_ = s; }

  bool IsActive(Entity e) const;
  void update2d(Instance i, float elapsedMs);
  void applyAnim2d(Instance i);
  void OnAwake(Instance i);

  // An invalid instance gives the placeholder in slot 0, so the reference is usable without a
  // check. It lasts only until components are added or removed.
  const AnimCurvesComponent& component(Instance i) const { return components_[valid(i) ? i.asValue() : 0]; }

 private:
  // Rejects the placeholder and indices past the end, but cannot tell whether a slot has since
  // passed to another entity.
  bool valid(Instance i) const { return i.asValue() != 0 && i.asValue() < components_.size(); }
  void setClipActive(Instance i, const std::string& name, bool active);

  std::unordered_map<Entity, Instance> map_;
  std::vector<AnimCurvesComponent> components_;
  std::weak_ptr<TransformManager> transforms_;
  std::weak_ptr<StateManager> states_;
};

}  // namespace kelo
