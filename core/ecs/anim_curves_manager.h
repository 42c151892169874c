// Curve clips bound to entities, driving their 2-D local transforms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ecs/anim_curves_clip.h"
#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"

namespace kelo {

class AnimCurvesManagerImpl;
class StateManager;
class TransformManager;

// The defaults leave a clip silent: it needs both the active flag and a ratio that is not close to
// zero to contribute.
struct KeyFrameBlendParam {
  bool active = false;
  float blendRatio = 0.0f;
};

class AnimCurvesManager {
 public:
  using Instance = EntityInstance<AnimCurvesManager, false>;

  AnimCurvesManager();
  // Defined in the source file, because unique_ptr needs the complete implementation type to
  // delete it.
  ~AnimCurvesManager();
  AnimCurvesManager(const AnimCurvesManager&) = delete;
  AnimCurvesManager& operator=(const AnimCurvesManager&) = delete;

  bool hasComponent(Entity e) const;
  Instance getInstance(Entity e) const;
  void create(Entity e);
  void destroy(Entity e);
  void addClip(Instance i, std::shared_ptr<AnimCurvesClip> clip, const KeyFrameBlendParam& param);
  std::vector<std::string> getBindedClipIDs(Instance i) const;
  // Affects the first bound clip with this name and does not restart the component's clock.
  void activeClip(Instance i, std::string name);
  void deactiveClip(Instance i, std::string name);
  // Adds the elapsed time to each active component, then writes its blended matrix to the entity's
  // transform.
  void update(float elapsedMs);
  // Captures every component's base from its entity's current local transform.
  void OnAwake();
  // The manager keeps only a weak reference, so the caller must keep the object alive.
  void SetTransManager(const std::shared_ptr<TransformManager>& transforms);
  void SetStateManager(const std::shared_ptr<StateManager>& states);

 private:
  std::unique_ptr<AnimCurvesManagerImpl> impl_;
};

}  // namespace kelo
