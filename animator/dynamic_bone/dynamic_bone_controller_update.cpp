// The controller's fixed-rate update, refresh, resets and special-stiffness groups.
#include <cmath>

#include "animator/animation/node_trees.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "utils/log.h"

namespace animator {

// Turns elapsed time into whole steps, places the colliders, moves the chains and writes the
// result to the bones. At rate 50 a step is 0.02, so dt = 0.05 from an empty m_Time takes two
// steps and keeps 0.01 for the next call.
void DynamicBoneController::UpdateDynamicBones(float dt) {
  // A NaN would stay in m_Time for good; a negative or infinite time is no time either.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  int32_t steps = 0;
  float step = 0;
  if (m_UpdateRate > 0) {
    step = 1.0f / m_UpdateRate;
    m_Time += dt;
    while (m_Time >= step) {
      m_Time -= step;
      ++steps;
      // At the limit the remaining time is dropped, so one long frame leaves no backlog for later
      // updates. The test follows the increment, so a limit of 0 still lets one step through.
      if (steps >= m_MaxIterationTime) {
        m_Time = 0;
        break;
      }
    }
  }
  // Placed before any particle moves, so all steps of this update collide with the same shapes.
  for (auto& entry : m_Colliders) entry.second->UpdateCollider();
  // Teleport mode has already consumed its time above, so no steps pile up for the moment it ends.
  if (steps < 1 || m_TeleportMode) {
    for (auto& entry : m_DynamicBones) entry.second->DoRootMove(step, false);
    for (auto& entry : m_DynamicBones) {
      DynamicBone& chain = *entry.second;
      if (!GetNode(chain.m_Root_nodename).expired()) chain.SkipUpdateParticles();
    }
  } else {
    for (auto& entry : m_DynamicBones) entry.second->DoRootMove(step, true);
    // All chains are integrated before the constraints run, because a spring may join particles of
    // two chains. Collision follows the springs so that it can correct positions they have just
    // pulled into a collider.
    for (int32_t i = 0; i < steps; ++i) {
      for (auto& entry : m_DynamicBones) {
        DynamicBone& chain = *entry.second;
        // The locked pointer keeps the root bone alive across both calls; a chain whose root bone
        // is gone skips the simulation.
        if (const std::shared_ptr<Node> root = GetNode(chain.m_Root_nodename).lock()) {
          chain.Particles_Integration(root, step);
          chain.Particles_ShapeKeep();
        }
      }
      for (auto& entry : m_Constraints) entry.second->SolverConstraint();
      for (auto& entry : m_DynamicBones) {
        DynamicBone& chain = *entry.second;
        if (!GetNode(chain.m_Root_nodename).expired()) chain.Particles_Collide();
      }
      for (auto& entry : m_Constraints) entry.second->Collide();
    }
  }
  for (auto& entry : m_DynamicBones) entry.second->ApplyParticlesToTransforms();
}

bool DynamicBoneController::Update(double dt) {
  UpdateDynamicBones(static_cast<float>(dt));
  return true;
}

bool DynamicBoneController::Refresh(bool force) {
  const std::shared_ptr<Node> root = GetRootNode().lock();
  // Leaving before the map is cleared keeps the old bone-to-particle table when there is no root.
  if (!root) return false;
  m_NodeParticleMap.clear();
  // Runs before the loop, so the chains are set up from reset transforms and recomputed global
  // matrices.
  ResetNodes();
  for (auto& entry : m_DynamicBones) {
    DynamicBone& chain = *entry.second;
    chain.ResetRootMove();
    if (force || chain.needReCreateParticles) {
      chain.SetupParticles(root);
    } else {
      chain.UpdateParameters();
    }
    for (const std::shared_ptr<DynamicParticle>& particle : chain.m_Particles) {
      // If two chains contain the same bone, the chain visited last supplies the particle for that
      // name.
      if (!particle->isEndLength) m_NodeParticleMap[particle->m_Transform_nodename] = particle;
    }
  }
  return true;
}

bool DynamicBoneController::ResetNodes() {
  for (auto& entry : m_DynamicBones) entry.second->ResetTransform();
  const std::shared_ptr<NodeTrees> tree = nodeTrees.lock();
  // One pass over the tree after all chains are reset is enough; it is skipped when there are no
  // chains.
  if (tree && !m_DynamicBones.empty()) tree->LocalMatToGlobalMat();
  return true;
}

bool DynamicBoneController::ResetParticlesPosition() {
  for (auto& entry : m_DynamicBones) {
    entry.second->ResetRootMove();
    entry.second->ResetParticlesPosition();
  }
  return true;
}

// The settings repeat the member initialisers in the header, so a changed default has to be edited
// in both places. nodeTrees is kept, so the controller can be filled again for the same skeleton.
void DynamicBoneController::Clear() {
  m_UpdateRate = 60;
  m_MaxIterationTime = 8;
  m_Time = 0;
  m_NodeParticleMap.clear();
  m_TeleportMode = false;
  ClearConstraints();
  ClearColliders();
  ClearDynamicBones();
  m_BoneTypes.clear();
}

// Needs a Refresh first, since the origin values are copied from the particle found in the map.
bool DynamicBoneController::AddSpecialBoneData(std::string const& name, std::string const& type) {
  const auto it = m_NodeParticleMap.find(name);
  if (it == m_NodeParticleMap.end()) return false;
  SpecialBoneData entry;
  entry.bonename = name;
  entry.type = type;
  entry.stiffness_origin = it->second->m_Stiffness;
  entry.torquedamping_origin = it->second->m_TorqueDamping;
  // insert keeps an existing entry: adding a name again while its group is enabled does not record
  // the special values as the origin, but it does not change the label either.
  m_BoneTypes.insert({name, entry});
  return true;
}

// Only the entry goes. A particle holding special values keeps them, so disable the group first if
// the origin values should return.
bool DynamicBoneController::RemoveSpecialBoneData(std::string const& name) {
  if (m_BoneTypes.erase(name) > 0) return true;
  KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (RemoveSpecialBoneData) {} is not exist", name);
  return false;
}

void DynamicBoneController::ApplySpecial(std::string const* type, bool enable) {
  for (auto& [name, entry] : m_BoneTypes) {
    if (type != nullptr && entry.type != *type) continue;
    const auto it = m_NodeParticleMap.find(entry.bonename);
    if (it == m_NodeParticleMap.end()) continue;
    // Both directions write stored values, so repeated calls do not add up. With the default
    // special values, an origin of stiffness 0.3 and torque damping 0.2 becomes 1 and 0, and
    // disabling brings back 0.3 and 0.2.
    it->second->m_Stiffness = enable ? entry.stiffness_special : entry.stiffness_origin;
    it->second->m_TorqueDamping = enable ? entry.torquedamping_special : entry.torquedamping_origin;
  }
}

void DynamicBoneController::SpecialBoneDataEnable(std::string const& type) { ApplySpecial(&type, true); }
void DynamicBoneController::SpecialBoneDataDisable(std::string const& type) { ApplySpecial(&type, false); }
void DynamicBoneController::SpecialBoneDataDisableAll() { ApplySpecial(nullptr, false); }

}  // namespace animator
