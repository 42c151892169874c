/*
 * Places each shape in world space from its bone and pushes particles, or the segment between two
 * of them, out of it. UpdateCollider turns the local settings into world values (centre or ends,
 * radii, plane point and normal), and the Collide methods read just those, so a changed setting
 * takes effect at the next placement. The sphere's point test and the capsule's rounded ends share
 * BallContact, and both Collide forms of the capsule share Contact. The tests are written so that
 * a NaN distance compares false and counts as no contact.
 */
#include "animator/dynamic_bone/dynamic_bone_collider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animator/animation/node.h"
#include "animator/base/segment_distance.h"
#include "animator/base/transform.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"

namespace animator {
namespace {

// The larger of the value and 0; NaN gives 0.
float AtLeast0(float value) { return value > 0 ? value : 0.0f; }

glm::vec3 Apply(glm::mat4 const& m, glm::vec3 const& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// Contact of point p with a ball of radius reach about centre: none at the centre or at exactly
// reach. The point form gives the moved point, the segment form the push vector.
bool BallContact(glm::vec3 const& centre, float reach, glm::vec3 const& p, bool segment, glm::vec3& out) {
  // The point form may get the same vector as p and out, so p is read here, before out is written.
  const glm::vec3 d = p - centre;
  const float q = glm::dot(d, d);
  if (!(q > 0 && reach * reach > q)) return false;
  const float len = std::sqrt(q);
  // With reach 2 and len 0.5 the push is 1.5 long, and the moved point is centre + d * 4, which
  // lies exactly 2 from the centre.
  out = segment ? d / len * (reach - len) : centre + d * (reach / len);
  return true;
}

}  // namespace

DynamicBoneColliderBase::DynamicBoneColliderBase(DynamicBoneColliderType shape, std::string name, int index)
    : type(shape), m_Name(std::move(name)), m_Index(index) {}

std::shared_ptr<Node> DynamicBoneColliderBase::LockBone() const {
  if (dynamicBoneController == nullptr) return nullptr;
  return dynamicBoneController->GetNode(m_Name).lock();
}

DynamicBoneColliderSphere::DynamicBoneColliderSphere(std::string name, int index)
    : DynamicBoneColliderBase(DynamicBoneColliderType::Sphere, std::move(name), index) {}

DynamicBoneColliderCapsule::DynamicBoneColliderCapsule(std::string name, int index)
    : DynamicBoneColliderBase(DynamicBoneColliderType::Capsule, std::move(name), index) {}

DynamicBoneColliderPlane::DynamicBoneColliderPlane(std::string name, int index)
    : DynamicBoneColliderBase(DynamicBoneColliderType::Plane, std::move(name), index) {}

// The fields behind these setters are public, so the lower bound of 0 holds only for values that
// come in through the setters.
void DynamicBoneColliderSphere::SetRadius(float value) { m_Radius = AtLeast0(value); }
void DynamicBoneColliderCapsule::SetLength(float value) { m_Length = AtLeast0(value); }
void DynamicBoneColliderCapsule::SetStartRadius(float value) { m_StartRadius = AtLeast0(value); }
void DynamicBoneColliderCapsule::SetEndRadius(float value) { m_EndRadius = AtLeast0(value); }

glm::vec3 DynamicBoneColliderCapsule::GetLocalDir() const {
  switch (m_Direction) {
    case Direction::X: return {1, 0, 0};
    case Direction::Y: return {0, 1, 0};
    default: return {0, 0, 1};
  }
}

glm::vec3 DynamicBoneColliderCapsule::GetLocalUp() const {
  // Perpendicular to GetLocalDir in each case: Y pairs with Z, while X, Z and an unknown value
  // pair with Y.
  return m_Direction == Direction::Y ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
}

// --- Placement ---

void DynamicBoneColliderSphere::UpdateCollider() {
  const std::shared_ptr<Node> bone = LockBone();
  if (!bone) return;
  const glm::mat4 g = bone->GetGlobalMat();
  bone->SyncGlobalCopy();
  // Only the x scale counts, and its sign is dropped: m_Radius 0.5 on a bone scaled by -2 gives a
  // radius of 1.
  radius = m_Radius * std::fabs(bone->globalScale.x);
  sphereP = Apply(g, m_Center);
}

void DynamicBoneColliderCapsule::UpdateCollider() {
  const std::shared_ptr<Node> bone = LockBone();
  if (!bone) return;
  const glm::mat4 g = bone->GetGlobalMat();
  bone->SyncGlobalCopy();
  const float s = std::fabs(bone->globalScale.x);
  capsuleR0 = m_StartRadius * s;
  capsuleR1 = m_EndRadius * s;
  // The length runs between the centres of the two end balls. The defaults put them 0.5 to either
  // side of m_Center, and the radii of 0.5 make the whole shape 2 long before scaling.
  const float h = m_Length * 0.5f;
  glm::vec3 start = m_Center;
  glm::vec3 end = m_Center;
  // The enum value serves as the vector component index, so X, Y and Z have to stay 0, 1 and 2.
  const int axis = static_cast<int>(m_Direction);
  if (axis >= 0 && axis <= 2) {
    start[axis] -= h;
    end[axis] += h;
  }
  // The ends are turned about m_Center in bone space first; the bone's matrix then carries them
  // into the world.
  capsuleP0 = Apply(g, RotateAround(start, m_Center, m_Rotate));
  capsuleP1 = Apply(g, RotateAround(end, m_Center, m_Rotate));
}

void DynamicBoneColliderPlane::UpdateCollider() {
  const std::shared_ptr<Node> bone = LockBone();
  if (!bone) return;
  PlaneP = Apply(bone->GetGlobalMat(), m_Center);
  Normal = bone->transformDirection(m_Rotate * m_LocalNormal);
}

// --- Contact ---

bool DynamicBoneColliderSphere::Collide(glm::vec3& position, float r) {
  return BallContact(sphereP, r + radius, position, false, position);
}

bool DynamicBoneColliderSphere::Collide(glm::vec3& p0, glm::vec3& p1, float r) {
  const DistPointSegment::Result hit = DistPointSegment::GetResult(sphereP, p0, p1, true);
  if (!hit.inside) return false;
  const glm::vec3 e = hit.offset;
  const float q = glm::dot(e, e);
  const float reach = r + radius;
  if (!(q > 0 && reach * reach > q)) return false;
  const float len = std::sqrt(q);
  // The ends move against the offset by what is missing to reach: an offset 0.5 long and a reach
  // of 2 shift both by 1.5. One shared vector keeps the segment's length and direction.
  const glm::vec3 move = e * ((reach - len) / len);
  p0 -= move;
  p1 -= move;
  return true;
}

// Finds the place tc along the axis (0 at capsuleP0, 1 at capsuleP1) whose ball is tested against
// c. Beyond either end this is a plain ball contact; between them the radius is blended from the
// two end radii.
bool DynamicBoneColliderCapsule::Contact(glm::vec3 const& c, float r, bool segment, glm::vec3& out) const {
  const glm::vec3 d = capsuleP1 - capsuleP0;
  const float L = glm::dot(d, d);
  const glm::vec3 v = c - capsuleP0;
  const float t = glm::dot(v, d) / L;
  const glm::vec3 off = v - t * d;
  const float Q = glm::dot(off, off);
  const float D = capsuleR0 - capsuleR1;
  const float denominator = segment ? L * (L + D * D) : (L - D * D) * L;
  // The slanted side shifts the foot point from t toward the thicker end; equal radii give D = 0
  // and tc = t. Point form with axis length 5, radii 4 and 1, t = 0.5 and Q = 4: the denominator
  // is 16 * 25 = 400, the shift is 0.1 * 3, and tc = 0.2.
  const float tc = t - std::sqrt(Q / denominator) * D;
  if (tc <= 0) return BallContact(capsuleP0, capsuleR0 + r, c, segment, out);
  if (tc >= 1) return BallContact(capsuleP1, capsuleR1 + r, c, segment, out);
  // Side (also reached when tc is not a number, which then reports no contact).
  const glm::vec3 u = v - tc * d;
  const float l = glm::length(u);
  // Continuing those numbers, l is 2.5 and the blended radius 3.4, so gap is -0.9; a particle of
  // radius 0.1 is pushed out by 1.0.
  const float gap = l - capsuleR0 * (1 - tc) - capsuleR1 * tc;
  // A point on the axis has no push direction: it is left alone.
  if (!(r > gap) || !(l > 0)) return false;
  out = segment ? (u / l) * (r - gap) : c + (u / l) * (r - gap);
  return true;
}

bool DynamicBoneColliderCapsule::Collide(glm::vec3& position, float r) {
  return Contact(position, r, false, position);
}

bool DynamicBoneColliderCapsule::Collide(glm::vec3& p0, glm::vec3& p1, float r) {
  // The segment is reduced to one point, and the push found for it moves both ends alike.
  const glm::vec3 c = DistSegmentSegment::GetResult(p0, p1, capsuleP0, capsuleP1).closest[0];
  glm::vec3 push;
  if (!Contact(c, r, true, push)) return false;
  p0 += push;
  p1 += push;
  return true;
}

bool DynamicBoneColliderPlane::Collide(glm::vec3& position, float r) {
  // Signed distance, negative behind the plane: with r = 0.5 and dist = -2 the point moves 2.5
  // along Normal. It ends exactly r in front as long as Normal has length 1.
  const float dist = glm::dot(position - PlaneP, Normal);
  if (!(r > dist)) return false;
  position += Normal * (r - dist);
  return true;
}

bool DynamicBoneColliderPlane::Collide(glm::vec3&, glm::vec3&, float) { return false; }

}  // namespace animator
