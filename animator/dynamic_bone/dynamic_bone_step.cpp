// What a chain does at every update: follow the root (with optional speed limits), integrate,
// keep its shape, collide, carry the particles along in an update without a step, and write the
// particles back into the bones' global side.
#include <algorithm>
#include <cmath>

#include "animator/animation/node_trees.h"
#include "animator/base/transform.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "utils/log.h"

namespace animator {
namespace {

// This glm constructor takes w first, so the leading 1 is the real part.
constexpr glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// q v q^-1, also for a quaternion that is not of unit length.
glm::vec3 Rotate(glm::quat const& q, glm::vec3 const& v) {
  // glm's inverse divides by the squared length, so the scale of q cancels: q and 2q give the same
  // result.
  const glm::quat r = q * glm::quat(0.0f, v) * glm::inverse(q);
  return {r.x, r.y, r.z};
}

// A root particle is not simulated: it moves to its bone (when found), keeping the last place.
void FollowBone(DynamicParticle& p, Node* bone) {
  // Saved before the move, so the difference of the two is the latest displacement. When the bone
  // is missing both become equal and the particle rests where it was.
  p.m_PrevPosition = p.m_Position;
  if (bone == nullptr) return;
  bone->SyncGlobalCopy();
  p.m_Position = bone->globalTranslate;
}

}  // namespace

// The glm constructor accounts for both lengths, so neither vector has to be normalized. Opposite
// vectors give a half turn about a perpendicular axis.
glm::quat RotationFromTo(glm::vec3 const& u, glm::vec3 const& v) { return glm::quat(u, v); }

// Makes current and target agree with the root as it stands, so a jump up to now is not seen as
// motion by the next DoRootMove. The particles themselves are not moved.
void DynamicBone::ResetRootMove() {
  if (!HasController("ResetRootMove")) return;
  const std::shared_ptr<Node> root = dynamicBoneController->GetNode(m_Root_nodename).lock();
  if (!root) return;
  root->SyncGlobalCopy();
  m_InertMove = glm::vec3(0.0f);
  m_Current_Position = root->globalTranslate;
  m_Target_Position = m_Current_Position;
  m_Current_Rotation = root->globalRotate;
  m_Target_Rotation = m_Current_Rotation;
  // Only the x scale is read, so the chain assumes the root is scaled equally on all axes.
  m_UniformScale = root->globalScale.x;
}

void DynamicBone::DoRootMove(float step, bool limit) {
  if (!HasController("DoRootMove")) return;
  const std::shared_ptr<Node> root = dynamicBoneController->GetNode(m_Root_nodename).lock();
  if (!root) return;
  root->SyncGlobalCopy();
  m_Target_Position = root->globalTranslate;
  m_Target_Rotation = root->globalRotate;
  m_UniformScale = root->globalScale.x;
  const glm::vec3 d = m_Target_Position - m_Current_Position;
  m_InertMove = d;
  if (limit) {
    bool limited = false;
    glm::vec3 allowed = d;
    const float maxMove = m_MaxTranslateSpeed * step;
    // With a speed of 2 and a step of 0.5, maxMove is 1. A displacement of length 4 is then cut to
    // a quarter, leaving an excess of length 3. A zero displacement never passes the test, so the
    // division is safe from a zero length.
    if (m_RootTranslateSpeedLimitMode && glm::dot(d, d) > maxMove * maxMove) {
      allowed = d * (maxMove / glm::length(d));
      limited = true;
    }
    glm::quat qa = m_Target_Rotation;
    if (m_RootRotateSpeedLimitMode) {
      const float a = QuatToAngle(m_Target_Rotation, m_Current_Rotation);
      const float maxTurn = step * m_MaxRotateSpeed;
      if (std::fabs(a) > maxTurn) {
        // If the turn is 30 and maxTurn is 10, in the unit of QuatToAngle, slerp stops a third of
        // the way.
        qa = glm::slerp(m_Current_Rotation, m_Target_Rotation, maxTurn / std::fabs(a));
        limited = true;
      }
    }
    if (limited) {
      // Carry every particle but the root rigidly through the excess motion, keeping velocities.
      const glm::vec3 excess = d - allowed;
      const glm::quat currentInverse = glm::inverse(m_Current_Rotation);
      // Full turn times the inverse of the permitted turn, which leaves the remainder: 20 of 30
      // when 10 are permitted. It is the identity if only the translation was limited.
      const glm::quat c = (m_Target_Rotation * currentInverse) * glm::inverse(qa * currentInverse);
      const glm::vec3 t = m_Target_Position;
      for (size_t i = 1; i < m_Particles.size(); ++i) {
        DynamicParticle& p = *m_Particles[i];
        const glm::vec3 old = p.m_Position;
        // Shifts by the excess first, then turns about the root's new position.
        p.m_Position = t + Rotate(c, old + excess - t);
        p.m_PrevPosition += p.m_Position - old;
      }
      // The excess has already been given to the particles, so only the permitted part may remain
      // as inert motion. Otherwise it would be applied twice.
      m_InertMove = allowed;
    }
  }
  // The full target is taken over even when limited, so no leftover motion carries into the next
  // update.
  m_Current_Position = m_Target_Position;
  m_Current_Rotation = m_Target_Rotation;
}

void DynamicBone::Particles_Integration(std::shared_ptr<Node> const& rootBone, float step) {
  if (!HasController("Particles_Integration")) return;
  const glm::vec3 g = m_Gravity;
  const glm::vec3 n = normalize_safe(m_Gravity);
  // Without a root bone this is zero, nothing is subtracted below and gravity acts in full.
  const glm::vec3 r = rootBone ? rootBone->transformDirection(m_LocalGravity) : glm::vec3(0.0f);
  if (m_Particles.empty()) return;
  const float along = glm::dot(r, n);
  // Gravity loses the part that the turned local gravity already has along it. With g and r both
  // (0, -10, 0), along is 10 and nothing is left. If r points the other way, along is negative and
  // g stays whole. The step is squared because the result is added as a displacement, not a
  // velocity.
  const glm::vec3 force = ((g - n * (along > 0 ? along : 0.0f)) + m_Force) * m_UniformScale * step * step * 1000.0f;
  // Fills bones_ in step with m_Particles, with null where no bone was found. The pointers are
  // used only until tree_ is reset at the end, so each method resolves them anew.
  ResolveBones();
  for (size_t i = 0; i < m_Particles.size(); ++i) {
    DynamicParticle& p = *m_Particles[i];
    if (p.m_ParentIndex < 0) {
      FollowBone(p, bones_[i]);
      continue;
    }
    const glm::vec3 v = p.m_Position - p.m_PrevPosition;
    const glm::vec3 move = m_InertMove * p.m_Inert;
    // Both positions shift by the inert move, so it does not turn into velocity at the next step.
    p.m_PrevPosition = p.m_Position + move;
    float damping = p.m_Damping;
    if (p.m_isCollide) {
      // Friction counts for one step after a collision, then the flag is cleared. The cap keeps
      // 0.8 + 0.5 from exceeding 1, which would reverse the velocity.
      damping = std::min(1.0f, damping + p.m_Friction);
      p.m_isCollide = false;
    }
    p.m_Position = p.m_Position + v * (1 - damping) + force + move;
  }
  tree_.reset();
}

void DynamicBone::Particles_ShapeKeep() {
  if (!HasController("Particles_ShapeKeep")) return;
  ResolveBones();
  for (size_t i = 1; i < m_Particles.size(); ++i) {
    DynamicParticle& p = *m_Particles[i];
    if (p.m_ParentIndex < 0) continue;
    // A parent at a lower index has already been corrected in this pass, and its child is measured
    // against that new position.
    const DynamicParticle& parent = *m_Particles[size_t(p.m_ParentIndex)];
    Node* own = bones_[i];
    Node* parentBone = bones_[size_t(p.m_ParentIndex)];
    if (parentBone == nullptr) continue;
    parentBone->SyncGlobalCopy();
    float restLength;
    if (own != nullptr) {
      own->SyncGlobalCopy();
      restLength = glm::distance(parentBone->globalTranslate, own->globalTranslate);
    } else {
      restLength = glm::length(p.m_EndOffset);
    }
    if (p.m_Stiffness > 0 || p.m_Elasticity > 0) {
      glm::mat4 m = parentBone->GetGlobalMat();
      // Column 3 is the translation. Replacing it keeps the parent bone's rotation and scale but
      // places it at the simulated position, so rest is where the child would sit on a rigid
      // parent.
      m[3] = glm::vec4(parent.m_Position, 1.0f);
      glm::vec3 local = p.m_EndOffset;
      if (own != nullptr) {
        own->SyncLocalCopy();
        local = own->localTranslate;
      }
      const glm::vec3 rest = glm::vec3(m * glm::vec4(local, 1.0f));
      p.m_Position += (rest - p.m_Position) * p.m_Elasticity;
      if (p.m_Stiffness > 0) {
        const glm::vec3 delta = rest - p.m_Position;
        const float len = glm::length(delta);
        // Stiffness sets how far a particle may stray from rest. At 0.9 with a rest length of 1
        // the limit is 0.2, so a distance of 0.5 is pulled in by 0.3. At 1 the particle is held at
        // rest.
        const float allowed = (1 - p.m_Stiffness) * restLength * 2;
        if (len > allowed) p.m_Position += delta * ((len - allowed) / len);
      }
    }
    const glm::vec3 delta = parent.m_Position - p.m_Position;
    const float len = glm::length(delta);
    // Comes last so that the pulls above cannot leave the link stretched. At length 1.5 and rest
    // length 1 the particle moves 0.5 towards the parent; at 0.8 it is pushed 0.2 away. At length
    // 0 there is no direction to use.
    if (len > 0) p.m_Position += delta * ((len - restLength) / len);
  }
  tree_.reset();
}

void DynamicBone::Particles_Collide() {
  if (!HasController("Particles_Collide")) return;
  // Rebuilt at each call, since the raw pointers are valid only while the controller holds the
  // colliders.
  colliders_.clear();
  for (const uint32_t uid : m_Colliders) {
    if (DynamicBoneColliderBase* collider = dynamicBoneController->FindCollider(uid)) colliders_.push_back(collider);
  }
  if (colliders_.empty()) return;
  for (size_t i = 1; i < m_Particles.size(); ++i) {
    DynamicParticle& p = *m_Particles[i];
    // Written as a negation so that a NaN radius is skipped too.
    if (!(p.m_Radius > 0)) continue;
    if (!m_ExclusionColliders.empty() && m_ExclusionColliders.find(p.m_Transform_nodename) != m_ExclusionColliders.end())
      continue;
    const float r = p.m_Radius * m_UniformScale;
    // Every collider is asked, each seeing the position the earlier ones left.
    for (DynamicBoneColliderBase* collider : colliders_) p.m_isCollide |= collider->Collide(p.m_Position, r);
  }
}

void DynamicBone::SkipUpdateParticles() {
  if (!HasController("SkipUpdateParticles")) return;
  ResolveBones();
  for (size_t i = 0; i < m_Particles.size(); ++i) {
    DynamicParticle& p = *m_Particles[i];
    if (p.m_ParentIndex < 0) {
      FollowBone(p, bones_[i]);
      continue;
    }
    // Both positions get the whole root motion, not scaled by m_Inert, so the velocity is the same
    // when the next real step comes.
    p.m_PrevPosition += m_InertMove;
    p.m_Position += m_InertMove;
  }
  tree_.reset();
}

void DynamicBone::ApplyParticlesToTransforms() {
  if (!HasController("ApplyParticlesToTransforms")) return;
  ResolveBones();
  const size_t count = m_Particles.size();
  for (size_t i = 1; i < count; ++i) {
    DynamicParticle& p = *m_Particles[i];
    if (p.m_Transform_nodename.empty() || p.m_ParentIndex < 0) continue;
    // Collected for all particles before any bone is written, because the second loop moves and
    // turns the bones these directions come from. A particle without children uses its parent's
    // bone.
    Node* frame = p.m_ChildrenIndex.empty() ? bones_[size_t(p.m_ParentIndex)] : bones_[i];
    if (frame != nullptr) p.m_RestForward = frame->transformDirection(p.m_LocalForward);
  }
  for (size_t i = 1; i < count; ++i) {
    DynamicParticle& p = *m_Particles[i];
    if (p.m_Transform_nodename.empty() || p.m_ParentIndex < 0) continue;
    Node* bone = bones_[i];
    if (bone == nullptr) continue;
    glm::quat swing = kIdentity;
    if (!p.m_ChildrenIndex.empty()) {
      bone->SetGlobalTranslate(p.m_Position);
      // Averaged over the children that have a bone: end particles add nothing to either sum.
      glm::vec3 localSum(0.0f);
      glm::vec3 positionSum(0.0f);
      int contributors = 0;
      for (const int32_t c : p.m_ChildrenIndex) {
        Node* child = bones_[size_t(c)];
        if (child == nullptr) continue;
        child->SyncLocalCopy();
        localSum += child->localTranslate;
        positionSum += m_Particles[size_t(c)]->m_Position;
        ++contributors;
      }
      // If the child offsets cancel out or no child has a bone, there is no direction to aim along
      // and swing stays the identity.
      if (glm::dot(localSum, localSum) > 0) {
        const float k = float(contributors);
        // u is where the bone now points towards its children on average, v is where the simulated
        // children are.
        const glm::vec3 u = bone->transformDirection(localSum / k);
        const glm::vec3 v = positionSum / k - p.m_Position;
        if (glm::dot(v, v) > 0) swing = RotationFromTo(u, v);
      }
    } else {
      const DynamicParticle& parent = *m_Particles[size_t(p.m_ParentIndex)];
      Node* parentBone = bones_[size_t(p.m_ParentIndex)];
      if (parentBone == nullptr) continue;
      bone->SyncLocalCopy();
      // Read before the bone is moved, so it is the offset from the parent as it was before this
      // write.
      const glm::vec3 l = bone->localTranslate;
      bone->SetGlobalTranslate(p.m_Position);
      if (glm::dot(l, l) > 0) swing = RotationFromTo(parentBone->transformDirection(l), p.m_Position - parent.m_Position);
    }
    const float tau = p.m_TorqueDamping;
    // At 0 the rest direction is taken as it is and twist does nothing. At 0.25 a quarter of the
    // previous m_Forward is mixed in, so the turn lags behind.
    const glm::vec3 f = (1 - tau) * p.m_RestForward + tau * p.m_Forward;
    const glm::quat twist = RotationFromTo(p.m_RestForward, f);
    // The rightmost factor acts first: the bone's own rotation, then swing, then twist.
    bone->SetGlobalRotate((twist * swing) * bone->globalRotate);
    p.m_Forward = f;
  }
  tree_.reset();
}

}  // namespace animator
