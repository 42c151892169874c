// Shapes fixed to a bone that dynamic-bone particles may not enter: a sphere, a tapered capsule
// and a plane whose whole back side is solid. The controller places every collider once per
// update (UpdateCollider); chains push single particles out, springs the segment between two.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/base/base.h"

namespace animator {

class DynamicBoneController;
struct Node;

class DynamicBoneColliderBase : public Base {
 public:
  DynamicBoneColliderBase(DynamicBoneColliderType type, std::string name, int index);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  // Recomputes the world placement from the bone; keeps the last one without controller or bone.
  virtual void UpdateCollider() {}
  // Moves the position (or both segment ends by one vector) out of the shape; true on contact.
  virtual bool Collide(glm::vec3& /*position*/, float /*radius*/) { return false; }
  virtual bool Collide(glm::vec3& /*p0*/, glm::vec3& /*p1*/, float /*radius*/) { return false; }

  DynamicBoneColliderType type;
  std::string m_Name;
  int32_t m_Index;
  glm::vec3 m_Center{0.0f};
  DynamicBoneController* dynamicBoneController = nullptr;

 protected:
  // The bone, held for one placement; null without controller or bone.
  std::shared_ptr<Node> LockBone() const;
};

class DynamicBoneColliderSphere : public DynamicBoneColliderBase {
 public:
  DynamicBoneColliderSphere(std::string name, int index);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  void UpdateCollider() override;
  bool Collide(glm::vec3& position, float radius) override;
  bool Collide(glm::vec3& p0, glm::vec3& p1, float radius) override;

  void SetRadius(float value);
  float GetRadius() const { return m_Radius; }

  float m_Radius = 0.5f;
  float radius = 0;
  glm::vec3 sphereP{0.0f};
};

class DynamicBoneColliderCapsule : public DynamicBoneColliderBase {
 public:
  DynamicBoneColliderCapsule(std::string name, int index);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  void UpdateCollider() override;
  bool Collide(glm::vec3& position, float radius) override;
  bool Collide(glm::vec3& p0, glm::vec3& p1, float radius) override;

  void SetRotate(glm::quat const& value) { m_Rotate = value; }
  glm::quat GetRotate() const { return m_Rotate; }
  void SetDirection(Direction value) { m_Direction = value; }
  Direction GetDirection() const { return m_Direction; }
  void SetLength(float value);
  float GetLength() const { return m_Length; }
  void SetStartRadius(float value);
  float GetStartRadius() const { return m_StartRadius; }
  void SetEndRadius(float value);
  float GetEndRadius() const { return m_EndRadius; }
  glm::vec3 GetLocalDir() const;
  glm::vec3 GetLocalUp() const;

  glm::quat m_Rotate{1.0f, 0.0f, 0.0f, 0.0f};
  Direction m_Direction = Direction::Y;
  float m_Length = 1.0f;
  float m_StartRadius = 0.5f;
  float m_EndRadius = 0.5f;
  glm::vec3 capsuleP0{0.0f};
  glm::vec3 capsuleP1{0.0f};
  float capsuleR0 = 0;
  float capsuleR1 = 0;

 private:
  // Contact of point c, for a particle of radius r: the point form gives the moved point, the
  // segment form the push vector (the cone term's denominator differs between the two).
  bool Contact(glm::vec3 const& c, float r, bool segment, glm::vec3& out) const;
};

class DynamicBoneColliderPlane : public DynamicBoneColliderBase {
 public:
  DynamicBoneColliderPlane(std::string name, int index);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  void UpdateCollider() override;
  bool Collide(glm::vec3& position, float radius) override;
  // The plane never pushes a segment.
  bool Collide(glm::vec3& p0, glm::vec3& p1, float radius) override;

  void SetRotate(glm::quat const& value) { m_Rotate = value; }
  glm::quat GetRotate() const { return m_Rotate; }

  glm::quat m_Rotate{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 Normal{0.0f, 1.0f, 0.0f};
  glm::vec3 PlaneP{0.0f};
  glm::vec3 m_LocalNormal{0.0f, 1.0f, 0.0f};
};

}  // namespace animator
