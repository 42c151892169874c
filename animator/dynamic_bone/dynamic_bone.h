// A dynamic bone chain: the bones below one named root bone of a skeleton become particles of a
// damped Verlet system pulled back toward the animated pose, and the result is written back
// into the skeleton's global side. The chain holds no bone: it keeps names and asks its
// controller at every use, and does nothing (logging) without a controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/base/base.h"
#include "animator/dynamic_bone/dynamic_bone_types.h"
#include "animator/dynamic_bone/dynamic_particle.h"

namespace animator {

class DynamicBoneController;
class DynamicBoneColliderBase;
class NodeTrees;
struct Node;

class DynamicBone : public Base {
 public:
  explicit DynamicBone(std::string rootName);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // --- Building and resets ---
  static float Evaluate(BoneFloatMap& map, std::string name, float value);
  void SetupParticles(std::shared_ptr<Node> const& treeRoot);
  void AppendParticles(std::shared_ptr<Node> const& bone, int32_t parentIndex, float boneLength,
                       std::shared_ptr<Node> const& treeRoot, bool isEnd);
  void InitLocalForward();
  void UpdateParameters();
  void ResetTransform();
  void ResetParticlesPosition();

  // --- One update ---
  void ResetRootMove();
  void DoRootMove(float step, bool limit);
  void Particles_Integration(std::shared_ptr<Node> const& rootBone, float step);
  void Particles_ShapeKeep();
  void Particles_Collide();
  void SkipUpdateParticles();
  void ApplyParticlesToTransforms();

  // --- Settings: factors clamp to [0, 1], radii to at least 0 ---
  void SetDamping(float value);
  float GetDamping() const { return m_Damping_default; }
  void SetElasticity(float value);
  float GetElasticity() const { return m_Elasticity_default; }
  void SetStiffness(float value);
  float GetStiffness() const { return m_Stiffness_default; }
  void SetInert(float value);
  float GetInert() const { return m_Inert_default; }
  void SetFriction(float value);
  float GetFriction() const { return m_Friction_default; }
  void SetTorqueDamping(float value);
  float GetTorqueDamping() const { return m_TorqueDamping_default; }
  void SetRadius(float value);
  float GetRadius() const { return m_Radius_default; }
  void SetDamping(std::string const& name, float value);
  float GetDamping(std::string const& name) const;
  void SetElasticity(std::string const& name, float value);
  float GetElasticity(std::string const& name) const;
  void SetStiffness(std::string const& name, float value);
  float GetStiffness(std::string const& name) const;
  void SetInert(std::string const& name, float value);
  float GetInert(std::string const& name) const;
  void SetFriction(std::string const& name, float value);
  float GetFriction(std::string const& name) const;
  void SetTorqueDamping(std::string const& name, float value);
  float GetTorqueDamping(std::string const& name) const;
  void SetRadius(std::string const& name, float value);
  float GetRadius(std::string const& name) const;
  void SetEndDamping(float value);
  float GetEndDamping() const { return m_EndDamping; }
  void SetEndElasticity(float value);
  float GetEndElasticity() const { return m_EndElasticity; }
  void SetEndStiffness(float value);
  float GetEndStiffness() const { return m_EndStiffness; }
  void SetEndInert(float value);
  float GetEndInert() const { return m_EndInert; }
  void SetEndFriction(float value);
  float GetEndFriction() const { return m_EndFriction; }
  void SetEndTorqueDamping(float value);
  float GetEndTorqueDamping() const { return m_EndTorqueDamping; }
  void SetEndRadius(float value);
  float GetEndRadius() const { return m_EndRadius; }
  // The root name, the end length and the end offset change which particles exist.
  void SetEndLength(float value);
  float GetEndLength() const { return m_EndLength; }
  void SetEndOffset(glm::vec3 const& value);
  glm::vec3 GetEndOffset() const { return m_EndOffset; }
  void SetRoot_nodename(std::string const& name);
  std::string GetRoot_nodename() const { return m_Root_nodename; }
  void SetGravity(glm::vec3 const& value) { m_Gravity = value; }
  glm::vec3 GetGravity() const { return m_Gravity; }
  void SetForce(glm::vec3 const& value) { m_Force = value; }
  glm::vec3 GetForce() const { return m_Force; }
  float GetBoneTotalLength() const { return m_BoneTotalLength; }

  // --- Links and name sets: false (with a warning) when nothing changed ---
  bool AddCollider(unsigned int uid);
  bool RemoveCollider(unsigned int uid);
  void ClearColliders() { m_Colliders.clear(); }
  bool AddExclusionCollider(std::string const& name);
  bool RemoveExclusionCollider(std::string const& name);
  void ClearExclusionColliders() { m_ExclusionColliders.clear(); }
  bool AddExclusion(std::string const& name);
  bool RemoveExclusion(std::string const& name);
  void ClearExclusions() { m_Exclusions.clear(); }

  BoneFloatMap m_Damping = MakeDynamicBoneTable<BoneFloatMap>();
  float m_Damping_default = 0.1f;
  BoneFloatMap m_Elasticity = MakeDynamicBoneTable<BoneFloatMap>();
  float m_Elasticity_default = 0.1f;
  BoneFloatMap m_Stiffness = MakeDynamicBoneTable<BoneFloatMap>();
  float m_Stiffness_default = 0.1f;
  BoneFloatMap m_Inert = MakeDynamicBoneTable<BoneFloatMap>();
  float m_Inert_default = 0;
  BoneFloatMap m_Friction = MakeDynamicBoneTable<BoneFloatMap>();
  float m_Friction_default = 0;
  BoneFloatMap m_TorqueDamping = MakeDynamicBoneTable<BoneFloatMap>();
  float m_TorqueDamping_default = 0;
  BoneFloatMap m_Radius = MakeDynamicBoneTable<BoneFloatMap>();
  float m_Radius_default = 0;
  float m_EndLength = 0;
  float m_EndDamping = 0.1f;
  float m_EndElasticity = 0.1f;
  float m_EndStiffness = 0.1f;
  float m_EndInert = 0;
  float m_EndFriction = 0;
  float m_EndTorqueDamping = 0;
  float m_EndRadius = 0;
  glm::vec3 m_EndOffset{0.0f};
  glm::vec3 m_Gravity{0.0f};
  glm::vec3 m_Force{0.0f};
  glm::vec3 m_LocalGravity{0.0f};
  float m_BoneTotalLength = 0;
  float m_UniformScale = 1;
  glm::vec3 m_InertMove{0.0f};
  glm::vec3 m_Target_Position{0.0f};
  glm::vec3 m_Current_Position{0.0f};
  glm::quat m_Target_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat m_Current_Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  DynamicBoneController* dynamicBoneController = nullptr;
  std::string m_Root_nodename;
  bool m_RootTranslateSpeedLimitMode = false;
  float m_MaxTranslateSpeed = 40;
  bool m_RootRotateSpeedLimitMode = false;
  float m_MaxRotateSpeed = 3.1415927f;
  std::vector<std::shared_ptr<DynamicParticle>> m_Particles;
  UidSet m_Colliders = MakeDynamicBoneTable<UidSet>();
  BoneNameSet m_ExclusionColliders = MakeDynamicBoneTable<BoneNameSet>();
  BoneNameSet m_Exclusions = MakeDynamicBoneTable<BoneNameSet>();
  bool needReCreateParticles = true;

 private:
  // Without a controller: logs "(operation) dynamicBoneController is NULL" and answers false.
  bool HasController(char const* operation) const;
  // Resolves every particle's bone (null for end particles and bones not found) into bones_,
  // once per operation, so a step looks each name up once. Holds the tree while in use.
  bool ResolveBones();
  Node* Bone(std::string const& name) const;

  std::shared_ptr<NodeTrees> tree_;           // held only during one operation
  std::vector<Node*> bones_;                  // by particle index
  std::vector<DynamicBoneColliderBase*> colliders_;  // by the order of m_Colliders
  size_t particleLimit_ = 0;                  // bound of one build's walk
};

// The rotation taking direction u onto direction v (any lengths); identity for a zero vector,
// a half-turn about a perpendicular axis for opposite vectors.
glm::quat RotationFromTo(glm::vec3 const& u, glm::vec3 const& v);

}  // namespace animator
