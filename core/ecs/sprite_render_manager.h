// Frame-animated textured quads over the frame, drawn in sorting order.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ecs/entity.h"
#include "core/ecs/entity_instance.h"
#include "core/ecs/sprite_clip.h"

namespace kelo {

class Material;
class SpriteDrawTarget;
class SpriteRenderManagerImpl;
class StateManager;
class TransformManager;

class SpriteRenderManager {
 public:
  using Instance = EntityInstance<SpriteRenderManager, false>;

  SpriteRenderManager();
  ~SpriteRenderManager();
  SpriteRenderManager(const SpriteRenderManager&) = delete;
  SpriteRenderManager& operator=(const SpriteRenderManager&) = delete;

  bool hasComponent(Entity e) const;
  Instance getInstance(Entity e) const;
  void create(Entity e);
  void destroy(Entity e);

  void setSprite(Instance i, const std::shared_ptr<SpriteClip>& clip);
  void setFlipX(Instance i, bool flip);
  void setFlipY(Instance i, bool flip);
  bool getFlipX(Instance i) const;
  bool getFlipY(Instance i) const;
  void setSortingLayer(Instance i, uint8_t layer);
  void setOrderInLayer(Instance i, uint8_t order);
  uint8_t getSortingLayer(Instance i) const;
  uint8_t getOrderInLayer(Instance i) const;
  // No effect: a sprite draws with the material it makes on its first draw.
  void setMaterial(Instance i, Material* material);

  // Re-sorts when keys changed, then advances the clips of active, playing sprites by dt ms.
  void update(float dt);
  void Draw(Instance i, int quarterTurns);
  void DrawAll(int quarterTurns);
  void SetTransManager(const std::shared_ptr<TransformManager>& transforms);
  void SetStateManager(const std::shared_ptr<StateManager>& states);
  void SetDrawTarget(const std::shared_ptr<SpriteDrawTarget>& target);
  void setScreenSize(int width, int height);

  bool seekFrame(Instance i, const int& frame);
  void pause(Instance i);
  void play(Instance i, const int& frame);
  uint32_t getFrameCount(Instance i) const;
  float getFPS(Instance i) const;
  void setScaleEx(Instance i, float scale);
  float getScaleEx(Instance i) const;

 private:
  std::unique_ptr<SpriteRenderManagerImpl> impl_;
};

}  // namespace kelo
