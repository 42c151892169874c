/*
 * Declares the record store behind the sprite interface: a vector of components with a reserved
 * slot 0, and a map that must name the current slot of each stored entity. Getters and setters
 * check the instance against the vector and fall back to a neutral value or do nothing. The
 * managers it reads from are held weakly, so drawing and updating first check that they still
 * exist.
 */
#pragma once

#include <unordered_map>
#include <vector>

#include "core/ecs/material.h"
#include "core/ecs/sprite_draw_target.h"
#include "core/ecs/sprite_render_manager.h"

namespace kelo {

class SpriteRenderManagerImpl {
 public:
  using Instance = SpriteRenderManager::Instance;

  struct SpriteComponent {
    // Shared with whoever supplied it; playback position and the playing flag live in the clip,
    // not in this record.
    std::shared_ptr<SpriteClip> clip;
    bool flipX = false;
    bool flipY = false;
    // Both keys start at 127, the middle of the 0 to 255 range, so other sprites can be placed
    // below or above an untouched one.
    uint8_t sortingLayer = 127;
    uint8_t orderInLayer = 127;
    std::shared_ptr<Material> material;  // made on the record's first draw
    float scaleEx = 1.0f;
    // The way back from slot to map key, needed to repair map_ whenever a record moves.
    Entity entity;
  };

  static const std::string& SpriteVertexSource();
  static const std::string& SpriteFragmentSource();

  SpriteRenderManagerImpl();

  bool hasComponent(Entity e) const { return map_.find(e) != map_.end(); }
  Instance getInstance(Entity e) const;
  void create(Entity e);
  void destroy(Entity e);

  void setSprite(Instance i, const std::shared_ptr<SpriteClip>& clip);
  void setFlipX(Instance i, bool flip);
  void setFlipY(Instance i, bool flip);
  bool getFlipX(Instance i) const { return valid(i) && records_[i.asValue()].flipX; }
  bool getFlipY(Instance i) const { return valid(i) && records_[i.asValue()].flipY; }
  void setSortingLayer(Instance i, uint8_t layer);
  void setOrderInLayer(Instance i, uint8_t order);
  // An invalid instance reads as 0, which differs from the 127 of a fresh record.
  uint8_t getSortingLayer(Instance i) const { return valid(i) ? records_[i.asValue()].sortingLayer : 0; }
  uint8_t getOrderInLayer(Instance i) const { return valid(i) ? records_[i.asValue()].orderInLayer : 0; }
  void setMaterial(Instance, Material*) {}

  void update(float dt);
  void sort();
  void Draw(Instance i, int quarterTurns);
  void DrawAll(int quarterTurns);
  bool IsActive(Entity e) const;
  bool CheckResource() const { return !transforms_.expired() && !states_.expired(); }
  // The quad of the record's current frame in clip space; zeros for a sprite without frames.
  SpriteQuad GenerateVBO(Instance i, const std::shared_ptr<TransformManager>& transforms, int quarterTurns) const;

  void SetTransManager(const std::shared_ptr<TransformManager>& t) { transforms_ = t; }
  void SetStateManager(const std::shared_ptr<StateManager>& s) { states_ = s; }
  void SetDrawTarget(const std::shared_ptr<SpriteDrawTarget>& target) { target_ = target; }
  void setScreenSize(int width, int height);

  bool seekFrame(Instance i, const int& frame);
  void pause(Instance i);
  void play(Instance i, const int& frame);
  uint32_t getFrameCount(Instance i) const;
  float getFPS(Instance i) const;
  void setScaleEx(Instance i, float scale);
  float getScaleEx(Instance i) const { return valid(i) ? records_[i.asValue()].scaleEx : 1.0f; }

  // Falls back to the placeholder in slot 0, so the reference is usable for an invalid instance.
  // It lasts only until the array next grows, shrinks or is sorted.
  const SpriteComponent& record(Instance i) const { return records_[valid(i) ? i.asValue() : 0]; }
  float screenScale() const { return screenScale_; }
  bool orderDirty() const { return orderDirty_; }

 private:
  // Accepts slots 1 to size - 1. It cannot tell that a slot has since been taken over by another
  // sprite.
  bool valid(Instance i) const { return i.asValue() != 0 && i.asValue() < records_.size(); }
  // Null covers both a bad instance and a sprite without a clip, so callers need a single test.
  SpriteClip* clipOf(Instance i) const { return valid(i) ? records_[i.asValue()].clip.get() : nullptr; }
  void draw(uint32_t i, const std::shared_ptr<TransformManager>& transforms, int quarterTurns);

  // Weak, so this class does not keep the managers alive; the draw target below is shared and is
  // kept.
  std::weak_ptr<TransformManager> transforms_;
  std::weak_ptr<StateManager> states_;
  std::vector<SpriteComponent> records_;
  std::unordered_map<Entity, Instance> map_;
  std::shared_ptr<SpriteDrawTarget> target_;
  // Set by whatever can disturb the drawing order and cleared only by sort().
  bool orderDirty_ = true;
  // Size and scale in use until setScreenSize receives a positive size.
  float screenWidth_ = 380.0f;
  float screenHeight_ = 672.0f;
  float screenScale_ = 1.0f;
};

}  // namespace kelo
