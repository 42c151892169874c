// The native objects behind the entity script classes. Each holds one id and nothing else,
// and looks its component up at the moment of every call; a missing component gives nothing,
// or the fixed default of each getter. An entity the calling script does not reach (another
// item's, entity_reach.h) is a missing one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelo {

class Sprite;
class Transform;
class Script;
class AnimCurves;
class Collision2D;

class GameObject {
 public:
  GameObject() = default;  // a script `new GameObject()`: entity 0
  explicit GameObject(uint32_t entity) : entity_(entity) {}

  std::shared_ptr<Sprite> getSpriteComponent() const;
  std::shared_ptr<Transform> getTransformComponent() const;
  std::vector<std::shared_ptr<Script>> getScriptComponents() const;
  std::shared_ptr<AnimCurves> getAnimCurvesComponent() const;
  std::shared_ptr<Collision2D> getCollision2dComponent() const;
  uint32_t getId() const { return entity_; }
  void disable() const;
  void enable() const;
  // "" for entity 0; null when the entity has no name record.
  const char* getName() const;
  void setName(const std::string& name);  // not const: the script host binds non-const setters

 private:
  uint32_t entity_ = 0;
};

class Transform {
 public:
  Transform() = default;
  explicit Transform(uint32_t entity) : entity_(entity) {}

  // 4x4 matrices column by column; 2-D forms are M[0][0], M[0][1], M[1][0], M[1][1], M[3][0], M[3][1].
  std::vector<float> getLocalTrans() const;
  void setLocalTrans(const std::vector<float>& m) const;  // exactly 16 numbers, else nothing
  std::vector<float> getWorldTrans() const;
  std::vector<float> getLocalTrans2D() const;
  void setLocalTrans2D(const std::vector<float>& m) const;  // exactly 6 numbers, else nothing
  std::vector<float> getWorldTrans2D() const;
  void translate(const std::vector<float>& v) const;  // missing components count as 0

 private:
  uint32_t entity_ = 0;
};

class Sprite {
 public:
  Sprite() = default;
  explicit Sprite(uint32_t entity) : entity_(entity) {}

  uint32_t getFrameCount() const;
  void pause() const;
  void play(int frame) const;
  bool seekFrame(int frame) const;
  void disable() const;
  void enable() const;
  float getFPS() const;
  void setScaleEx(float scale) const;

 private:
  uint32_t entity_ = 0;
};

class Script {
 public:
  Script() = default;
  explicit Script(uint32_t instance) : instance_(instance) {}

  // The component's script object (a DukValue*), the same object and not a copy; null when
  // there is none, which scripts see as undefined.
  void* getScriptObj() const;

 private:
  uint32_t instance_ = 0;  // a script-component instance, not an entity
};

class AnimCurves {
 public:
  AnimCurves() = default;
  explicit AnimCurves(uint32_t entity) : entity_(entity) {}

  void enable() const;
  void disable() const;
  std::vector<std::string> getBindedClipIDs() const;
  void activeClip(const std::string& name) const;
  void deactiveClip(const std::string& name) const;

 private:
  uint32_t entity_ = 0;
};

class Collision2D {
 public:
  Collision2D() = default;
  explicit Collision2D(uint32_t entity) : entity_(entity) {}

  void enable() const;
  void disable() const;
  void setScaleEx(float scale) const;

 private:
  uint32_t entity_ = 0;
};

// The two lookups on the "Vantelisk" object. Null (undefined) for an empty name or one no
// entity the caller reaches carries, and for id 0; any other id gets a handle whether or not the
// entity exists.
std::shared_ptr<GameObject> GetGameObjectByName(const std::string& name);
std::shared_ptr<GameObject> GetGameObjectById(int32_t id);

}  // namespace kelo
