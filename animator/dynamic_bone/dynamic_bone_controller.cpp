// The controller's tables, look-ups, settings and membership. A member the controller lets go of
// (remove, clear, destruction) loses its back reference, so nothing still holding it can reach a
// controller that no longer owns it.
#include "animator/dynamic_bone/dynamic_bone_controller.h"

#include <algorithm>

#include "animator/animation/node_trees.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "utils/log.h"

namespace animator {

// Upper bound for SetMaxIterationTime. It must not drop below 0, since std::clamp needs ordered
// bounds, and changing it does not touch counts that were set earlier.
int32_t MAXNUMOFUPDATES_DYNAMICBONE = 8;

namespace {

// A member that has meanwhile been added to another controller points there, and the owner test
// leaves that reference alone.
template <typename Table>
void Detach(Table& table, DynamicBoneController* owner) {
  for (auto& entry : table) {
    if (entry.second && entry.second->dynamicBoneController == owner) entry.second->dynamicBoneController = nullptr;
  }
}

template <typename Table, typename Member>
uint32_t Add(Table& table, std::shared_ptr<Member> const& member, DynamicBoneController* owner,
             char const* operation) {
  if (!member) {
    KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) member is NULL", operation);
    return 0;
  }
  // insert keeps an existing entry, so adding the same member again changes nothing in the table
  // and returns the same uid.
  table.insert({member->uid, member});
  member->dynamicBoneController = owner;
  return member->uid;
}

template <typename Table>
bool Remove(Table& table, uint32_t uid, DynamicBoneController* owner, char const* operation) {
  const auto it = table.find(uid);
  if (it == table.end()) {
    KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) {} is not exist", operation, uid);
    return false;
  }
  // The reference is cleared before the erase, which invalidates the iterator and may release the
  // last owner of the member.
  if (it->second->dynamicBoneController == owner) it->second->dynamicBoneController = nullptr;
  table.erase(it);
  return true;
}

template <typename Member, typename Table>
std::weak_ptr<Member> Find(Table const& table, uint32_t uid, char const* operation) {
  const auto it = table.find(uid);
  if (it != table.end()) return it->second;
  KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) {} is not exist", operation, uid);
  return {};
}

}  // namespace

DynamicBoneController::DynamicBoneController(std::shared_ptr<NodeTrees> const& tree) : nodeTrees(tree) {
  m_NodeParticleMap.max_load_factor(kDynamicBoneLoadFactor);
  m_DynamicBones.max_load_factor(kDynamicBoneLoadFactor);
  m_Colliders.max_load_factor(kDynamicBoneLoadFactor);
  m_Constraints.max_load_factor(kDynamicBoneLoadFactor);
  m_BoneTypes.max_load_factor(kDynamicBoneLoadFactor);
}

// The Clear calls detach the members before the tables release them, because members may be held
// elsewhere and outlive the controller. Resetting nodeTrees only gives up a weak reference; the
// tree itself lives on.
DynamicBoneController::~DynamicBoneController() {
  m_BoneTypes.clear();
  ClearConstraints();
  ClearColliders();
  ClearDynamicBones();
  nodeTrees.reset();
  m_NodeParticleMap.clear();
}

// The tree is locked just for the look-up. Callers get a weak reference and have to lock it and
// test the result before use.
std::weak_ptr<Node> DynamicBoneController::GetNode(std::string const& name) {
  const std::shared_ptr<NodeTrees> tree = nodeTrees.lock();
  if (!tree) return {};
  return tree->GetNode(name);
}

std::weak_ptr<Node> DynamicBoneController::GetRootNode() {
  const std::shared_ptr<NodeTrees> tree = nodeTrees.lock();
  if (!tree) return {};
  return tree->GetRootNode();
}

// The map is filled by Refresh, so a chain added since then has no particles here yet, and springs
// on its bones do nothing. Particles marked isEndLength are left out of it.
std::weak_ptr<DynamicParticle> DynamicBoneController::GetParticle(std::string const& name) {
  const auto it = m_NodeParticleMap.find(name);
  if (it == m_NodeParticleMap.end()) return {};
  return it->second;
}

std::weak_ptr<DynamicBone> DynamicBoneController::GetDynamicBone(uint32_t uid) {
  return Find<DynamicBone>(m_DynamicBones, uid, "GetDynamicBone");
}

std::weak_ptr<DynamicBoneColliderBase> DynamicBoneController::GetCollider(uint32_t uid) {
  return Find<DynamicBoneColliderBase>(m_Colliders, uid, "GetCollider");
}

std::weak_ptr<DynamicBoneConstraintBase> DynamicBoneController::GetConstraint(uint32_t uid) {
  return Find<DynamicBoneConstraintBase>(m_Constraints, uid, "GetConstraint");
}

// Scans the whole table. If several colliders share the name and index, the table's iteration
// order decides which one is found, not the order of adding.
std::weak_ptr<DynamicBoneColliderBase> DynamicBoneController::GetCollider(std::string const& name, int32_t index) {
  for (auto& [uid, collider] : m_Colliders) {
    if (collider->m_Name == name && collider->m_Index == index) return collider;
  }
  return {};
}

// The raw pointer carries no ownership: it is valid only while the table holds the collider, so
// use it at once and do not store it.
DynamicBoneColliderBase* DynamicBoneController::FindCollider(uint32_t uid) const {
  const auto it = m_Colliders.find(uid);
  return it == m_Colliders.end() ? nullptr : it->second.get();
}

// NaN fails the comparison too and becomes 0, so the division in UpdateDynamicBones only ever sees
// a positive rate from here.
void DynamicBoneController::SetUpdateRate(float rate) { m_UpdateRate = rate >= 0 ? rate : 0.0f; }

void DynamicBoneController::SetMaxIterationTime(int32_t count) {
  // With the bound at 8, a count of 20 becomes 8 and -3 becomes 0.
  m_MaxIterationTime = std::clamp(count, 0, MAXNUMOFUPDATES_DYNAMICBONE);
}

uint32_t DynamicBoneController::AddDynamicBone(std::shared_ptr<DynamicBone> const& chain) {
  return Add(m_DynamicBones, chain, this, "AddDynamicBone");
}
uint32_t DynamicBoneController::AddCollider(std::shared_ptr<DynamicBoneColliderBase> const& collider) {
  return Add(m_Colliders, collider, this, "AddCollider");
}
uint32_t DynamicBoneController::AddConstraint(std::shared_ptr<DynamicBoneConstraintBase> const& constraint) {
  return Add(m_Constraints, constraint, this, "AddConstraint");
}

// This leaves m_NodeParticleMap alone, so GetParticle can still find the removed chain's particles
// until Refresh rebuilds the map or Clear empties it.
bool DynamicBoneController::RemoveDynamicBone(uint32_t uid) {
  return Remove(m_DynamicBones, uid, this, "RemoveDynamicBone");
}
// Springs that list this uid keep it in their own sets; FindCollider then returns null for it and
// they skip it.
bool DynamicBoneController::RemoveCollider(uint32_t uid) { return Remove(m_Colliders, uid, this, "RemoveCollider"); }
bool DynamicBoneController::RemoveConstraint(uint32_t uid) {
  return Remove(m_Constraints, uid, this, "RemoveConstraint");
}

// Detaching comes first because the members can no longer be reached through the table once it is
// cleared. The same order holds for colliders and constraints below.
void DynamicBoneController::ClearDynamicBones() {
  Detach(m_DynamicBones, this);
  m_DynamicBones.clear();
}
void DynamicBoneController::ClearColliders() {
  Detach(m_Colliders, this);
  m_Colliders.clear();
}
void DynamicBoneController::ClearConstraints() {
  Detach(m_Constraints, this);
  m_Constraints.clear();
}

}  // namespace animator
