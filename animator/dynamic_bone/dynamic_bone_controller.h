// The secondary-motion simulation of one skeleton: the chains hung from its bones, their
// colliders and constraints, stepped at a fixed rate with a bound on the steps per update and
// written back into the bone tree. The tree is held weakly; members hold the controller by a back
// reference that the controller clears whenever it lets go of them (remove, clear, destruction).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <tsl/robin_map.h>

#include "animator/base/base.h"
#include "animator/dynamic_bone/dynamic_bone_types.h"

namespace animator {

class DynamicBone;
class DynamicBoneColliderBase;
class DynamicBoneConstraintBase;
class DynamicParticle;
class NodeTrees;
struct Node;

extern int32_t MAXNUMOFUPDATES_DYNAMICBONE;

// A special-stiffness entry: a bone's particle made fully stiff while its group label is on.
struct SpecialBoneData {
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) const;
  nlohmann::json PrintSelf(DetailLevel level) const;

  std::string bonename;
  std::string type = "Unknown";
  float stiffness_origin = 0;
  float stiffness_special = 1.0f;
  float torquedamping_origin = 0;
  float torquedamping_special = 0;
};

class DynamicBoneController : public Base {
 public:
  explicit DynamicBoneController(std::shared_ptr<NodeTrees> const& tree);
  ~DynamicBoneController() override;
  DynamicBoneController(DynamicBoneController const&) = delete;
  DynamicBoneController& operator=(DynamicBoneController const&) = delete;

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // --- Look-ups; empty references when nothing is found ---
  std::weak_ptr<Node> GetNode(std::string const& name);
  std::weak_ptr<Node> GetRootNode();
  std::weak_ptr<DynamicParticle> GetParticle(std::string const& name);
  // By uid, with a warning when absent.
  std::weak_ptr<DynamicBone> GetDynamicBone(uint32_t uid);
  std::weak_ptr<DynamicBoneColliderBase> GetCollider(uint32_t uid);
  std::weak_ptr<DynamicBoneConstraintBase> GetConstraint(uint32_t uid);
  // The first collider on that bone with that index; no message.
  std::weak_ptr<DynamicBoneColliderBase> GetCollider(std::string const& name, int32_t index);
  // The tree while it lives, for members that look several bones up in one operation.
  std::shared_ptr<NodeTrees> LockTree() const { return nodeTrees.lock(); }
  // The collider of that uid or null, without a message: steps skip missing colliders silently.
  DynamicBoneColliderBase* FindCollider(uint32_t uid) const;

  // --- Settings ---
  void SetUpdateRate(float rate);
  float GetUpdateRate() const { return m_UpdateRate; }
  void SetMaxIterationTime(int32_t count);
  int32_t GetMaxIterationTime() const { return m_MaxIterationTime; }

  // --- Membership: add returns the member's uid, 0 for a null member ---
  uint32_t AddDynamicBone(std::shared_ptr<DynamicBone> const& chain);
  uint32_t AddCollider(std::shared_ptr<DynamicBoneColliderBase> const& collider);
  uint32_t AddConstraint(std::shared_ptr<DynamicBoneConstraintBase> const& constraint);
  bool RemoveDynamicBone(uint32_t uid);
  bool RemoveCollider(uint32_t uid);
  bool RemoveConstraint(uint32_t uid);
  void ClearDynamicBones();
  void ClearColliders();
  void ClearConstraints();

  // --- Updates ---
  // Consumes the elapsed time in steps of 1 / m_UpdateRate; a negative or non-finite time counts
  // as 0, and a rate of 0 takes no step (the particles follow their roots).
  void UpdateDynamicBones(float dt);
  bool Update(double dt);
  // Rebuilds (force, or a chain that needs it) or re-parameterises every chain and the
  // bone-to-particle table; false when the tree or its root is gone.
  bool Refresh(bool force);
  bool ResetNodes();
  bool PreUpdate() { return ResetNodes(); }
  bool ResetParticlesPosition();
  void Clear();

  // --- Special stiffness ---
  bool AddSpecialBoneData(std::string const& name, std::string const& type);
  bool RemoveSpecialBoneData(std::string const& name);
  void ClearSpecialBoneData() { m_BoneTypes.clear(); }
  void SpecialBoneDataEnable(std::string const& type);
  void SpecialBoneDataDisable(std::string const& type);
  void SpecialBoneDataDisableAll();

  float m_UpdateRate = 60;
  int32_t m_MaxIterationTime = 8;
  float m_Time = 0;
  tsl::robin_map<std::string, std::shared_ptr<DynamicParticle>> m_NodeParticleMap;
  bool m_TeleportMode = false;
  std::weak_ptr<NodeTrees> nodeTrees;
  tsl::robin_map<uint32_t, std::shared_ptr<DynamicBone>> m_DynamicBones;
  tsl::robin_map<uint32_t, std::shared_ptr<DynamicBoneColliderBase>> m_Colliders;
  tsl::robin_map<uint32_t, std::shared_ptr<DynamicBoneConstraintBase>> m_Constraints;
  tsl::robin_map<std::string, SpecialBoneData> m_BoneTypes;

 private:
  // Sets the stiffness pair of every entry of the label (every entry for null) with a particle.
  void ApplySpecial(std::string const* type, bool enable);
};

}  // namespace animator
