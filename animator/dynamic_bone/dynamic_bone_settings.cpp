// A chain's setters, per-bone overrides and its links to colliders and bone-name sets.
#include <cmath>

#include "animator/base/transform.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "utils/log.h"

namespace animator {
namespace {

// The comparison is false for NaN, so NaN becomes 0 just as -2 does. There is no upper limit.
float AtLeast0(float value) { return value > 0 ? value : 0.0f; }

// Uses find, not operator[], so a lookup never adds an entry. Presence decides: an override of 0
// still wins over a default of 0.3.
float Override(BoneFloatMap const& map, std::string const& name, float value) {
  const auto it = map.find(name);
  return it == map.end() ? value : it->second;
}

// Not equal, counting a NaN on either side as a change.
bool Differs(float a, float b) { return !(a == b); }

// The second part of insert's result tells whether the key was new. A duplicate leaves the set as
// it was, logs a warning and returns false.
template <typename Set, typename Key>
bool AddTo(Set& set, Key const& key, char const* operation) {
  if (set.insert(key).second) return true;
  KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) {} is already exist", operation, key);
  return false;
}

// erase returns the number of removed keys, so 0 means the key was absent. That is logged and
// reported as false, and the set is unchanged.
template <typename Set, typename Key>
bool RemoveFrom(Set& set, Key const& key, char const* operation) {
  if (set.erase(key) > 0) return true;
  KLOGW(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) {} is not exist", operation, key);
  return false;
}

}  // namespace

float DynamicBone::Evaluate(BoneFloatMap& map, std::string name, float value) { return Override(map, name, value); }

// These setters change only the fallback, so bones with an override keep their value. The
// simulation reads the copies held by the particles, not these fields, and a new value has no
// effect on a step until the particles have taken it over.
void DynamicBone::SetDamping(float value) { m_Damping_default = Clamp01(value); }
void DynamicBone::SetElasticity(float value) { m_Elasticity_default = Clamp01(value); }
void DynamicBone::SetStiffness(float value) { m_Stiffness_default = Clamp01(value); }
void DynamicBone::SetInert(float value) { m_Inert_default = Clamp01(value); }
void DynamicBone::SetFriction(float value) { m_Friction_default = Clamp01(value); }
void DynamicBone::SetTorqueDamping(float value) { m_TorqueDamping_default = Clamp01(value); }
// A radius is a length, so it is only kept from going negative and not limited to 1 like the
// factors above.
void DynamicBone::SetRadius(float value) { m_Radius_default = AtLeast0(value); }

// Adds the override or replaces an existing one. The name is not checked against the chain, so it
// may be set before such a bone exists.
void DynamicBone::SetDamping(std::string const& name, float value) { m_Damping[name] = Clamp01(value); }
void DynamicBone::SetElasticity(std::string const& name, float value) { m_Elasticity[name] = Clamp01(value); }
void DynamicBone::SetStiffness(std::string const& name, float value) { m_Stiffness[name] = Clamp01(value); }
void DynamicBone::SetInert(std::string const& name, float value) { m_Inert[name] = Clamp01(value); }
void DynamicBone::SetFriction(std::string const& name, float value) { m_Friction[name] = Clamp01(value); }
void DynamicBone::SetTorqueDamping(std::string const& name, float value) { m_TorqueDamping[name] = Clamp01(value); }
void DynamicBone::SetRadius(std::string const& name, float value) { m_Radius[name] = AtLeast0(value); }

// With a default of 0.1 and an override of 0.5 for one bone, that bone gets 0.5 and every other
// name gets 0.1.
float DynamicBone::GetDamping(std::string const& name) const { return Override(m_Damping, name, m_Damping_default); }
float DynamicBone::GetElasticity(std::string const& name) const {
  return Override(m_Elasticity, name, m_Elasticity_default);
}
float DynamicBone::GetStiffness(std::string const& name) const {
  return Override(m_Stiffness, name, m_Stiffness_default);
}
float DynamicBone::GetInert(std::string const& name) const { return Override(m_Inert, name, m_Inert_default); }
float DynamicBone::GetFriction(std::string const& name) const {
  return Override(m_Friction, name, m_Friction_default);
}
float DynamicBone::GetTorqueDamping(std::string const& name) const {
  return Override(m_TorqueDamping, name, m_TorqueDamping_default);
}
float DynamicBone::GetRadius(std::string const& name) const { return Override(m_Radius, name, m_Radius_default); }

// The end values live in fields of their own, which the getters by name above never consult.
void DynamicBone::SetEndDamping(float value) { m_EndDamping = Clamp01(value); }
void DynamicBone::SetEndElasticity(float value) { m_EndElasticity = Clamp01(value); }
void DynamicBone::SetEndStiffness(float value) { m_EndStiffness = Clamp01(value); }
void DynamicBone::SetEndInert(float value) { m_EndInert = Clamp01(value); }
void DynamicBone::SetEndFriction(float value) { m_EndFriction = Clamp01(value); }
void DynamicBone::SetEndTorqueDamping(float value) { m_EndTorqueDamping = Clamp01(value); }
void DynamicBone::SetEndRadius(float value) { m_EndRadius = AtLeast0(value); }

// The comparison has to come before the store, or old and new would always match. Setting the same
// length again does not request new particles, and the flag is only raised here, never cleared.
void DynamicBone::SetEndLength(float value) {
  if (Differs(value, m_EndLength)) needReCreateParticles = true;
  m_EndLength = value;
}

void DynamicBone::SetEndOffset(glm::vec3 const& value) {
  if (Differs(value.x, m_EndOffset.x) || Differs(value.y, m_EndOffset.y) || Differs(value.z, m_EndOffset.z))
    needReCreateParticles = true;
  m_EndOffset = value;
}

// The existing particles still belong to the old root, so a changed name asks for them to be
// created again.
void DynamicBone::SetRoot_nodename(std::string const& name) {
  if (name != m_Root_nodename) needReCreateParticles = true;
  m_Root_nodename = name;
}

// Only the uid is stored and it is not looked up here. Particles_Collide resolves it at each call
// and skips a uid the controller does not know.
bool DynamicBone::AddCollider(unsigned int uid) { return AddTo(m_Colliders, uid, "AddCollider"); }
bool DynamicBone::RemoveCollider(unsigned int uid) { return RemoveFrom(m_Colliders, uid, "RemoveCollider"); }
// Holds bone names, not colliders: a particle whose bone is listed is skipped by Particles_Collide
// for all colliders.
bool DynamicBone::AddExclusionCollider(std::string const& name) {
  return AddTo(m_ExclusionColliders, name, "AddExclusionCollider");
}
bool DynamicBone::RemoveExclusionCollider(std::string const& name) {
  return RemoveFrom(m_ExclusionColliders, name, "RemoveExclusionCollider");
}
bool DynamicBone::AddExclusion(std::string const& name) { return AddTo(m_Exclusions, name, "AddExclusion"); }
bool DynamicBone::RemoveExclusion(std::string const& name) {
  return RemoveFrom(m_Exclusions, name, "RemoveExclusion");
}

}  // namespace animator
