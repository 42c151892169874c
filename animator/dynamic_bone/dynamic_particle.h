// One simulated point of a dynamic bone chain: a bone's particle, or an end particle beyond a
// leaf bone (no bone, an offset in its parent bone's space). Positions are in model space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/base/base.h"

namespace animator {

class DynamicParticle : public Base {
 public:
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  bool isEndLength = false;
  std::string m_Transform_nodename;
  int32_t m_ParentIndex = -1;
  std::vector<int32_t> m_ChildrenIndex;
  float m_Damping = 0;
  float m_Elasticity = 0;
  float m_Stiffness = 0;
  float m_Inert = 0;
  float m_Friction = 0;
  float m_TorqueDamping = 0;
  float m_Radius = 0;
  float m_BoneLength = 0;
  bool m_isCollide = false;
  glm::vec3 m_Position{0.0f};
  glm::vec3 m_PrevPosition{0.0f};
  glm::vec3 m_Forward{0.0f, 0.0f, 1.0f};
  glm::vec3 m_RestForward{0.0f, 0.0f, 1.0f};
  glm::vec3 m_LocalForward{0.0f, 0.0f, 1.0f};
  glm::vec3 m_EndOffset{0.0f};
  glm::vec3 m_InitLocalPosition{0.0f};
  glm::quat m_InitLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace animator
