// The dynamic-bone chain functions of the animation C API: chains on a controller, their root
// speed limits, per-bone and end parameters, end offset, gravity and force. The setters clamp as
// the chain does; a value that is not finite is refused.
#include <string>

#include "core/api/api_dynamic_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::DynamicBone;
using animator::DynamicBoneController;
using kelo::dynamic_bone_api::Finite;
using kelo::dynamic_bone_api::Named;
using kelo::dynamic_bone_api::OnChain;

// Changes the settings of dynamic-bone chains, each addressed by a controller handle and a chain
// uid. A setter export only picks a member of DynamicBone, as a pointer to a function or a field,
// and passes it to the helper for that kind of value. The helper goes through OnChain, which finds
// the controller and then the chain, and checks the input before it stores anything. Creating and
// deleting a chain go to the controller instead, as there the controller's own set of chains
// changes.
template <typename F>
int OnChainValue(const char* api, unsigned int controller, unsigned int chain, std::initializer_list<float> values,
                 F&& store) {
  return OnChain(api, controller, chain, [&](DynamicBone& c) {
    // All values are checked before the store, so a call takes effect as a whole or not at all:
    // (1, NaN, 0) leaves the chain's old vector in place, x included.
    if (!Finite(api, values)) return 0;
    store(c);
    return 1;
  });
}

// A per-bone override: the value under the bone's name, the chain default untouched.
int SetPerBone(const char* api, unsigned int controller, unsigned int chain, const char* bone, float value,
               void (DynamicBone::*setter)(std::string const&, float)) {
  return OnChain(api, controller, chain, [&](DynamicBone& c) {
    // The name check has to precede the setter, which takes a std::string: building one from a
    // null pointer is undefined. With a null name, the value is not looked at.
    if (!Named(api, bone) || !Finite(api, {value})) return 0;
    (c.*setter)(bone, value);
    return 1;
  });
}

// An end parameter has one value per chain, so there is no bone name to check and the finite test
// is enough.
int SetEnd(const char* api, unsigned int controller, unsigned int chain, float value,
           void (DynamicBone::*setter)(float)) {
  // The braces make a temporary array that lasts only until this call returns, so OnChainValue may
  // read the list but must not keep it.
  return OnChainValue(api, controller, chain, {value}, [&](DynamicBone& c) { (c.*setter)(value); });
}

// Takes the components apart so that each can be tested, and joins them into a vec3 only once all
// three have passed.
int SetVector(const char* api, unsigned int controller, unsigned int chain, float x, float y, float z,
              void (DynamicBone::*setter)(glm::vec3 const&)) {
  return OnChainValue(api, controller, chain, {x, y, z}, [&](DynamicBone& c) { (c.*setter)(glm::vec3(x, y, z)); });
}

// Writes the field directly, without a setter. An int is always finite, so there is no value test.
int SetMode(const char* api, unsigned int controller, unsigned int chain, bool DynamicBone::*field, int mode) {
  return OnChain(api, controller, chain, [&](DynamicBone& c) {
    // 0 switches the mode off, and any other number, such as 2 or -1, switches it on.
    c.*field = mode != 0;
    return 1;
  });
}

// Also writes its field directly, so a finite value is stored exactly as given, with no chain
// setter in between to adjust it.
int SetMaximum(const char* api, unsigned int controller, unsigned int chain, float DynamicBone::*field, float value) {
  return OnChainValue(api, controller, chain, {value}, [&](DynamicBone& c) { c.*field = value; });
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateDynamicBone(unsigned int controller, const char* rootBone) {
  // The 0u picks the OnController overload that takes a failure value, which keeps the result
  // unsigned; the shorter overload would turn it into an int.
  return kelo::dynamic_bone_api::OnController(__func__, controller, 0u, [&](DynamicBoneController& c) -> unsigned int {
    if (!Named("CreateDynamicBone", rootBone)) return 0u;
    // The number returned identifies the new chain within this controller, so the other exports
    // need it together with the same controller handle.
    return c.AddDynamicBone(std::make_shared<DynamicBone>(rootBone));
  });
}

KELO_API int DeleteDynamicBone(unsigned int controller, unsigned int chain) {
  // Skips OnChain, since RemoveDynamicBone takes the uid itself. An unknown chain therefore does
  // not produce the "can not find" line that the setters log.
  return kelo::dynamic_bone_api::OnController(__func__, controller,
                                              [&](DynamicBoneController& c) { return c.RemoveDynamicBone(chain); });
}

// Sets the flag only. The limit itself is a separate field, so switching the mode off and on again
// keeps the maximum set through SetDynamicBoneMaxTranslateSpeed.
KELO_API int SetDynamicBoneRootTranslateSpeedLimitMode(unsigned int controller, unsigned int chain, int mode) {
  return SetMode(__func__, controller, chain, &DynamicBone::m_RootTranslateSpeedLimitMode, mode);
}
KELO_API int SetDynamicBoneMaxTranslateSpeed(unsigned int controller, unsigned int chain, float value) {
  return SetMaximum(__func__, controller, chain, &DynamicBone::m_MaxTranslateSpeed, value);
}
// Independent of the translation pair above: rotation has a flag and a maximum of its own.
KELO_API int SetDynamicBoneRootRotateSpeedLimitMode(unsigned int controller, unsigned int chain, int mode) {
  return SetMode(__func__, controller, chain, &DynamicBone::m_RootRotateSpeedLimitMode, mode);
}
KELO_API int SetDynamicBoneMaxRotateSpeed(unsigned int controller, unsigned int chain, float value) {
  return SetMaximum(__func__, controller, chain, &DynamicBone::m_MaxRotateSpeed, value);
}

// bone is the name of a bone, not a uid. It must not be null, and it has to be given with each
// call, as this export cannot set a value for the whole chain.
KELO_API int SetDynamicBoneDamping(unsigned int controller, unsigned int chain, const char* bone, float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetDamping);
}
KELO_API int SetDynamicBoneElasticity(unsigned int controller, unsigned int chain, const char* bone, float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetElasticity);
}
KELO_API int SetDynamicBoneStiffness(unsigned int controller, unsigned int chain, const char* bone, float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetStiffness);
}
KELO_API int SetDynamicBoneInert(unsigned int controller, unsigned int chain, const char* bone, float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetInert);
}
KELO_API int SetDynamicBoneFriction(unsigned int controller, unsigned int chain, const char* bone, float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetFriction);
}
KELO_API int SetDynamicBoneTorqueDamping(unsigned int controller, unsigned int chain, const char* bone,
                                         float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetTorqueDamping);
}
KELO_API int SetDynamicBoneRadius(unsigned int controller, unsigned int chain, const char* bone, float value) {
  return SetPerBone(__func__, controller, chain, bone, value, &DynamicBone::SetRadius);
}

// Length is the one end value without a per-bone setter above; the other seven have one of the
// same kind.
KELO_API int SetDynamicBoneEndLength(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndLength);
}
KELO_API int SetDynamicBoneEndDamping(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndDamping);
}
KELO_API int SetDynamicBoneEndElasticity(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndElasticity);
}
KELO_API int SetDynamicBoneEndStiffness(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndStiffness);
}
KELO_API int SetDynamicBoneEndInert(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndInert);
}
KELO_API int SetDynamicBoneEndFriction(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndFriction);
}
KELO_API int SetDynamicBoneEndTorqueDamping(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndTorqueDamping);
}
KELO_API int SetDynamicBoneEndRadius(unsigned int controller, unsigned int chain, float value) {
  return SetEnd(__func__, controller, chain, value, &DynamicBone::SetEndRadius);
}

// There is no way to set one component alone: a caller who wants to change y has to pass the x and
// z to keep as well.
KELO_API int SetDynamicBoneEndOffset(unsigned int controller, unsigned int chain, float x, float y, float z) {
  return SetVector(__func__, controller, chain, x, y, z, &DynamicBone::SetEndOffset);
}
KELO_API int SetDynamicBoneGravity(unsigned int controller, unsigned int chain, float x, float y, float z) {
  return SetVector(__func__, controller, chain, x, y, z, &DynamicBone::SetGravity);
}
// Goes to a setter of its own, apart from gravity, so a caller can change one without passing the
// other again.
KELO_API int SetDynamicBoneForce(unsigned int controller, unsigned int chain, float x, float y, float z) {
  return SetVector(__func__, controller, chain, x, y, z, &DynamicBone::SetForce);
}

}  // extern "C"
