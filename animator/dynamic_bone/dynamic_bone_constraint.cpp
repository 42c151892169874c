/*
 * Joins two particles, looked up by bone name through the controller, with a spring and an
 * optional collision test of the segment between them. In each simulation step the controller
 * first calls SolverConstraint, which moves the particles toward the bones' distance, and later
 * Collide, which pushes both out of the listed colliders. Nothing is cached between calls: bones,
 * particles and colliders are looked up each time, and a missing bone or particle turns the call
 * into a no-op.
 */
#include "animator/dynamic_bone/dynamic_bone_constraint.h"

#include <utility>

#include "animator/animation/node.h"
#include "animator/base/transform.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "animator/dynamic_bone/dynamic_particle.h"
#include "utils/log.h"

namespace animator {

DynamicBoneConstraintBase::DynamicBoneConstraintBase(std::string a, std::string b)
    : pA(std::move(a)), pB(std::move(b)) {}

bool DynamicBoneConstraintBase::CheckSame(DynamicBoneConstraintBase const& other) const {
  return (pA == other.pA && pB == other.pB) || (pA == other.pB && pB == other.pA);
}

// The uid is not checked against the controller's table; Collide passes over one that has no
// collider there.
bool DynamicBoneConstraintBase::AddCollider(unsigned int uid) {
  if (m_Colliders.insert(uid).second) return true;
  KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (AddCollider_Constraint) {} is already exist", uid);
  return false;
}

bool DynamicBoneConstraintBase::RemoveCollider(unsigned int uid) {
  if (m_Colliders.erase(uid) > 0) return true;
  KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (RemoveCollider_Constraint) {} is not exist", uid);
  return false;
}

DynamicBoneConstraintSpring::DynamicBoneConstraintSpring(std::string a, std::string b, float elasticity)
    : DynamicBoneConstraintBase(std::move(a), std::move(b)), m_Elasticity(Clamp01(elasticity)) {}

void DynamicBoneConstraintSpring::SolverConstraint() {
  if (dynamicBoneController == nullptr || !(m_Elasticity > 0)) return;
  const std::shared_ptr<Node> boneA = dynamicBoneController->GetNode(pA).lock();
  const std::shared_ptr<Node> boneB = dynamicBoneController->GetNode(pB).lock();
  if (!boneA || !boneB) return;
  // The sync has to come before globalTranslate is read below.
  boneA->SyncGlobalCopy();
  boneB->SyncGlobalCopy();
  const glm::vec3 apart = boneA->globalTranslate - boneB->globalTranslate;
  const float rest2 = glm::dot(apart, apart);
  // Coinciding bones give no distance to keep.
  if (!(rest2 > 0)) return;
  const std::shared_ptr<DynamicParticle> a = dynamicBoneController->GetParticle(pA).lock();
  const std::shared_ptr<DynamicParticle> b = dynamicBoneController->GetParticle(pB).lock();
  if (!a || !b) return;
  const glm::vec3 d = b->m_Position - a->m_Position;
  // Approximates the spring correction without a square root; k is 0 at the rest distance,
  // negative when stretched and positive when squeezed. Rest 2 and distance 4 give 4 / 20 - 0.5 =
  // -0.3, so at elasticity 1 each end moves 1.2 inward and the distance becomes 1.6. Since rest2
  // is above 0, coinciding particles cause no division by zero, but they also stay together
  // because d is 0.
  const float k = rest2 / (glm::dot(d, d) + rest2) - 0.5f;
  a->m_Position -= d * k * m_Elasticity;
  b->m_Position += d * k * m_Elasticity;
}

bool DynamicBoneConstraintSpring::Collide() {
  if (dynamicBoneController == nullptr || !isCollider || !(colliderRadius > 0)) return false;
  const std::shared_ptr<DynamicParticle> a = dynamicBoneController->GetParticle(pA).lock();
  const std::shared_ptr<DynamicParticle> b = dynamicBoneController->GetParticle(pB).lock();
  if (!a || !b) return false;
  isInCollide = false;
  for (const uint32_t uid : m_Colliders) {
    DynamicBoneColliderBase* collider = dynamicBoneController->FindCollider(uid);
    // Each collider sees the positions left by the one before it. The |= does not short-circuit,
    // so later colliders still run after a hit.
    if (collider != nullptr) isInCollide |= collider->Collide(a->m_Position, b->m_Position, colliderRadius);
  }
  // The flags are only raised here, which keeps a contact already recorded on the particle.
  a->m_isCollide = a->m_isCollide || isInCollide;
  b->m_isCollide = b->m_isCollide || isInCollide;
  return isInCollide;
}

}  // namespace animator
