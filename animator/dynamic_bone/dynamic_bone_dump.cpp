// Debug dumps of chains, colliders, constraints, the controller and its special-stiffness
// entries. Each class lists its members once, for a writer of either form; the rapidjson form
// keeps their order.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "animator/animation/node_trees.h"
#include "animator/base/json_value.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"

namespace animator {
namespace {

// Both helpers copy a set into a vector in the set's own iteration order, which is not sorted, so
// two dumps of equal sets may list the entries differently.
std::vector<std::string> Names(BoneNameSet const& set) { return {set.begin(), set.end()}; }
std::vector<uint32_t> Uids(UidSet const& set) { return {set.begin(), set.end()}; }

// Builds one rapidjson object member by member. It keeps a reference to the document and takes all
// memory from that document's allocator, so the document must outlive both the writer and the
// value it hands out. JsonOut offers the same calls, which lets one Members template serve both
// forms.
class RapidOut {
 public:
  RapidOut(rapidjson::Document& document, DetailLevel level) : document_(document), level_(level) {}
  // Starts an empty object on the same document, so the finished child can be moved into its
  // parent without copying between allocators.
  RapidOut Child() const { return RapidOut(document_, level_); }

  // A writer passed as a non-const lvalue goes to the Put overload below, which is the better
  // match. A const or temporary writer would land here and have no conversion.
  template <typename T>
  void Put(std::string const& key, T const& value) {
    Add(key, Convert(value));
  }
  // Moves the child's object out, so the child must not be written to or put a second time.
  void Put(std::string const& key, RapidOut& child) { Add(key, std::move(child.value_)); }
  void PutDump(std::string const& key, Base& object) { Add(key, object.PrintSelf(document_, level_)); }
  // The qualified call runs Base's own PrintSelf for an object of whatever class. A virtual call
  // here would lead back into that class's Members and never end.
  void PutBase(Base& object) { Add("Base", object.Base::PrintSelf(document_, level_)); }
  // The empty value of the rapidjson form.
  void PutNone(std::string const& key) { Add(key, empty_value()); }
  rapidjson::Value Take() { return std::move(value_); }

 private:
  // AddMember appends without looking for an existing key, so putting a key twice leaves two
  // members of that name. Callers have to keep their keys unique.
  void Add(std::string const& key, rapidjson::Value&& value) {
    value_.AddMember(to_value(key, document_), value, document_.GetAllocator());
  }
  template <typename T>
  rapidjson::Value Convert(T const& value) {
    // T is compared exactly: a double is stored directly, the two set types become vectors first,
    // and a float or anything else needs a to_value overload that takes the document.
    if constexpr (std::is_same_v<T, double>) {
      return rapidjson::Value(value);
    } else if constexpr (std::is_same_v<T, UidSet>) {
      return to_value(Uids(value), document_);
    } else if constexpr (std::is_same_v<T, BoneNameSet>) {
      return to_value(Names(value), document_);
    } else {
      return to_value(value, document_);
    }
  }

  rapidjson::Document& document_;
  DetailLevel level_;
  // Must start as an object, because AddMember may not be called on the null value that a default
  // rapidjson::Value holds.
  rapidjson::Value value_{rapidjson::kObjectType};
};

// The nlohmann counterpart of RapidOut. Its values own their memory, so no document is needed.
// Here a repeated key replaces the earlier value, and the default object type sorts its keys
// instead of keeping the order of the Put calls.
class JsonOut {
 public:
  explicit JsonOut(DetailLevel level) : level_(level) {}
  JsonOut Child() const { return JsonOut(level_); }

  template <typename T>
  void Put(std::string const& key, T const& value) {
    // Strings and keys pass through valid_utf8 because nlohmann's dump() throws by default on
    // malformed UTF-8, and bone names end up in both.
    if constexpr (std::is_same_v<T, std::string>) {
      value_[valid_utf8(key)] = valid_utf8(value);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::vector<int32_t>>) {
      value_[valid_utf8(key)] = value;
    } else {
      value_[valid_utf8(key)] = to_value(value);
    }
  }
  void Put(std::string const& key, JsonOut& child) { value_[valid_utf8(key)] = std::move(child.value_); }
  void PutDump(std::string const& key, Base& object) { value_[valid_utf8(key)] = object.PrintSelf(level_); }
  void PutBase(Base& object) { value_["Base"] = object.Base::PrintSelf(level_); }
  // An absent object reads as the number 0 in this form, whereas RapidOut puts empty_value().
  void PutNone(std::string const& key) { value_[valid_utf8(key)] = 0; }
  nlohmann::json Take() { return std::move(value_); }

 private:
  DetailLevel level_;
  // Starts as an object, so a writer that received nothing gives {} and not null.
  nlohmann::json value_ = nlohmann::json::object();
};

template <typename Out>
void Members(DynamicBoneColliderBase& c, Out& out) {
  out.PutBase(c);
  out.Put("type", to_string(c.type));
  out.Put("m_Name", c.m_Name);
  out.Put("m_Index", c.m_Index);
  out.Put("m_Center", c.m_Center);
}

// A shape's dump opens with the base class's, under the base's name.
template <typename Out>
void ColliderBaseMembers(DynamicBoneColliderBase& c, Out& out) {
  // The parameter type of c selects the base overload of Members, even when the object is a
  // sphere, capsule or plane. The shape itself does not call PutBase, so its "Base" entry sits
  // inside this nested object, next to type and m_Name.
  Out base = out.Child();
  Members(c, base);
  out.Put("DynamicBoneColliderBase", base);
}

template <typename Out>
void Members(DynamicBoneColliderSphere& c, Out& out) {
  ColliderBaseMembers(c, out);
  out.Put("m_Radius", c.m_Radius);
  out.Put("radius", c.radius);
  out.Put("sphereP", c.sphereP);
}

template <typename Out>
void Members(DynamicBoneColliderCapsule& c, Out& out) {
  ColliderBaseMembers(c, out);
  out.Put("m_Rotate", c.m_Rotate);
  out.Put("m_Direction", to_string(c.m_Direction));
  out.Put("m_Length", c.m_Length);
  out.Put("m_StartRadius", c.m_StartRadius);
  out.Put("m_EndRadius", c.m_EndRadius);
  out.Put("capsuleP0", c.capsuleP0);
  out.Put("capsuleP1", c.capsuleP1);
  out.Put("capsuleR0", c.capsuleR0);
  out.Put("capsuleR1", c.capsuleR1);
}

template <typename Out>
void Members(DynamicBoneColliderPlane& c, Out& out) {
  ColliderBaseMembers(c, out);
  out.Put("m_Rotate", c.m_Rotate);
  out.Put("Normal", c.Normal);
  out.Put("PlaneP", c.PlaneP);
}

template <typename Out>
void Members(DynamicBoneConstraintBase& c, Out& out) {
  out.PutBase(c);
  out.Put("pA", c.pA);
  out.Put("pB", c.pB);
  out.Put("isCollider", c.isCollider);
  out.Put("colliderRadius", c.colliderRadius);
  out.Put("m_Colliders", c.m_Colliders);
  out.Put("isInCollide", c.isInCollide);
}

template <typename Out>
void Members(DynamicBoneConstraintSpring& c, Out& out) {
  Out base = out.Child();
  // The cast selects the base overload. Without it the call would pick this same function again
  // and recurse without end.
  Members(static_cast<DynamicBoneConstraintBase&>(c), base);
  out.Put("DynamicBoneConstraintBase", base);
  out.Put("m_Elasticity", c.m_Elasticity);
}

template <typename Out>
void Members(DynamicBone& c, Out& out) {
  out.PutBase(c);
  // The controller is named by uid only. Its own dump prints its chains in full, so printing it
  // from here would loop between the two.
  if (c.dynamicBoneController != nullptr) {
    out.Put("dynamicBoneController uid", c.dynamicBoneController->uid);
  } else {
    out.PutNone("dynamicBoneController uid");
  }
  out.Put("m_Root_nodename", c.m_Root_nodename);
  // The _default values are the fallbacks. The maps of the same name further down hold per-bone
  // values, which win over them when a bone is listed.
  out.Put("m_Damping_default", c.m_Damping_default);
  out.Put("m_Elasticity_default", c.m_Elasticity_default);
  out.Put("m_Stiffness_default", c.m_Stiffness_default);
  out.Put("m_Inert_default", c.m_Inert_default);
  out.Put("m_Friction_default", c.m_Friction_default);
  out.Put("m_TorqueDamping_default", c.m_TorqueDamping_default);
  out.Put("m_Radius_default", c.m_Radius_default);
  out.Put("m_Damping", c.m_Damping);
  out.Put("m_Elasticity", c.m_Elasticity);
  out.Put("m_Stiffness", c.m_Stiffness);
  out.Put("m_Inert", c.m_Inert);
  out.Put("m_Friction", c.m_Friction);
  out.Put("m_TorqueDamping", c.m_TorqueDamping);
  out.Put("m_Radius", c.m_Radius);
  out.Put("m_EndLength", c.m_EndLength);
  out.Put("m_EndDamping", c.m_EndDamping);
  out.Put("m_EndElasticity", c.m_EndElasticity);
  out.Put("m_EndStiffness", c.m_EndStiffness);
  out.Put("m_EndInert", c.m_EndInert);
  out.Put("m_EndFriction", c.m_EndFriction);
  out.Put("m_EndTorqueDamping", c.m_EndTorqueDamping);
  out.Put("m_EndRadius", c.m_EndRadius);
  out.Put("m_EndOffset", c.m_EndOffset);
  out.Put("m_Gravity", c.m_Gravity);
  out.Put("m_Force", c.m_Force);
  out.Put("m_LocalGravity", c.m_LocalGravity);
  out.Put("m_BoneTotalLength", c.m_BoneTotalLength);
  out.Put("m_UniformScale", c.m_UniformScale);
  out.Put("m_InertMove", c.m_InertMove);
  out.Put("m_Target_Position", c.m_Target_Position);
  out.Put("m_Current_Position", c.m_Current_Position);
  out.Put("m_Target_Rotation", c.m_Target_Rotation);
  out.Put("m_Current_Rotation", c.m_Current_Rotation);
  out.Put("m_RootTranslateSpeedLimitMode", c.m_RootTranslateSpeedLimitMode);
  out.Put("m_MaxTranslateSpeed", c.m_MaxTranslateSpeed);
  out.Put("m_RootRotateSpeedLimitMode", c.m_RootRotateSpeedLimitMode);
  out.Put("m_MaxRotateSpeed", c.m_MaxRotateSpeed);
  out.Put("needReCreateParticles", c.needReCreateParticles);
  out.Put("m_Exclusions", c.m_Exclusions);
  out.Put("m_ExclusionColliders", c.m_ExclusionColliders);
  out.Put("m_Colliders", c.m_Colliders);
  // Every end particle has the empty name: a repeated key gets the particle's index appended,
  // so no particle is lost from the dump.
  BoneNameSet keys;
  for (size_t i = 0; i < c.m_Particles.size(); ++i) {
    // With unnamed particles at index 3 and 5 the keys are "m_Particles[]" and "m_Particles[]5".
    // An appended index cannot clash with a plain key, since plain keys end in a bracket and the
    // index differs for each particle.
    std::string key = "m_Particles[" + c.m_Particles[i]->m_Transform_nodename + "]";
    if (!keys.insert(key).second) key += std::to_string(i);
    out.PutDump(key, *c.m_Particles[i]);
  }
}

// Takes a const reference because the PrintSelf methods of SpecialBoneData are const. There is no
// "Base" entry here.
template <typename Out>
void Members(SpecialBoneData const& s, Out& out) {
  out.Put("bonename", s.bonename);
  out.Put("type", s.type);
  // As a double the value takes the direct rapidjson::Value branch of RapidOut::Convert.
  out.Put("stiffness_origin", static_cast<double>(s.stiffness_origin));
  out.Put("stiffness_special", static_cast<double>(s.stiffness_special));
}

template <typename Out>
void Members(DynamicBoneController& c, Out& out) {
  out.PutBase(c);
  // The locked pointer keeps the tree alive while its uid is read. A tree that is already gone
  // takes the else branch.
  if (const std::shared_ptr<NodeTrees> tree = c.LockTree()) {
    out.Put("nodeTrees uid", tree->uid);
  } else {
    out.PutNone("nodeTrees uid");
  }
  out.Put("m_UpdateRate", c.m_UpdateRate);
  out.Put("m_Time", c.m_Time);
  out.Put("m_TeleportMode", c.m_TeleportMode);
  // Only the particle's uid is written here. Full particle dumps come from the chains, under their
  // m_Particles keys.
  for (auto& [name, particle] : c.m_NodeParticleMap) out.Put("m_NodeParticleMap[" + name + "]", particle->uid);
  for (auto& [uid, chain] : c.m_DynamicBones) out.PutDump("m_DynamicBones[" + std::to_string(uid) + "]", *chain);
  for (auto& [uid, collider] : c.m_Colliders) out.PutDump("m_Colliders[" + std::to_string(uid) + "]", *collider);
  for (auto& [uid, constraint] : c.m_Constraints)
    out.PutDump("m_Constraints[" + std::to_string(uid) + "]", *constraint);
  for (auto& [name, entry] : c.m_BoneTypes) {
    // Entries are written through a child writer, as PutDump accepts only objects derived from
    // Base.
    Out child = out.Child();
    Members(entry, child);
    out.Put("m_BoneTypes[" + name + "]", child);
  }
}

// The static type of object decides which Members overload runs. T may be deduced as const, which
// is how SpecialBoneData gets through.
template <typename T>
rapidjson::Value Rapid(T& object, rapidjson::Document& document, DetailLevel level) {
  RapidOut out(document, level);
  Members(object, out);
  return out.Take();
}

template <typename T>
nlohmann::json Json(T& object, DetailLevel level) {
  JsonOut out(level);
  Members(object, out);
  return out.Take();
}

}  // namespace

// Defines both PrintSelf forms for one class. Each class needs its own pair because *this must
// have that class's static type: a shape that merely inherited them would print only the base
// members.
#define KELO_DYNAMIC_BONE_DUMPS(Class)                                                   \
  rapidjson::Value Class::PrintSelf(rapidjson::Document& document, DetailLevel level) { \
    return Rapid(*this, document, level);                                               \
  }                                                                                     \
  nlohmann::json Class::PrintSelf(DetailLevel level) { return Json(*this, level); }

KELO_DYNAMIC_BONE_DUMPS(DynamicBone)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneColliderBase)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneColliderSphere)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneColliderCapsule)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneColliderPlane)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneConstraintBase)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneConstraintSpring)
KELO_DYNAMIC_BONE_DUMPS(DynamicBoneController)
#undef KELO_DYNAMIC_BONE_DUMPS

rapidjson::Value SpecialBoneData::PrintSelf(rapidjson::Document& document, DetailLevel level) const {
  return Rapid(*this, document, level);
}
nlohmann::json SpecialBoneData::PrintSelf(DetailLevel level) const { return Json(*this, level); }

}  // namespace animator
