// The chain-link functions of the animation C API: colliders linked to a chain by uid, bones cut
// out of a chain and bones kept out of collisions. True only when the set changed.
#include <string>

#include "core/api/api_dynamic_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::DynamicBone;
using kelo::dynamic_bone_api::Named;
using kelo::dynamic_bone_api::OnChain;

// Common path of the four functions that take a bone name. Since api is a parameter here, it keeps
// the exported function's name inside the lambda, where __func__ would not.
int NameLink(const char* api, unsigned int controller, unsigned int chain, const char* bone,
             bool (DynamicBone::*operation)(std::string const&)) {
  // The order of the && matters: the operation takes a std::string, and the bone pointer is
  // converted to one only after Named has accepted it. A refused name and an unchanged set both
  // come back as 0.
  return OnChain(api, controller, chain, [&](DynamicBone& c) { return Named(api, bone) && (c.*operation)(bone); });
}

// The collider uid is passed to the operation as it came. This function looks up the controller
// and the chain, and leaves the judgement of the uid to the chain.
int ColliderLink(const char* api, unsigned int controller, unsigned int chain, unsigned int collider,
                 bool (DynamicBone::*operation)(unsigned int)) {
  return OnChain(api, controller, chain, [&](DynamicBone& c) { return (c.*operation)(collider); });
}

}  // namespace

extern "C" {

KELO_API int AddDynamicBoneCollider(unsigned int controller, unsigned int chain, unsigned int collider) {
  // Linking works per chain, so a collider meant for several chains needs one call for each.
  return ColliderLink(__func__, controller, chain, collider, &DynamicBone::AddCollider);
}
KELO_API int RemoveDynamicBoneCollider(unsigned int controller, unsigned int chain, unsigned int collider) {
  return ColliderLink(__func__, controller, chain, collider, &DynamicBone::RemoveCollider);
}
KELO_API int AddDynamicBoneExclusion(unsigned int controller, unsigned int chain, const char* bone) {
  // Exclusion and exclusion collider are separate operations with the same signature. The compiler
  // accepts either here, so check the member name when copying one of these functions.
  return NameLink(__func__, controller, chain, bone, &DynamicBone::AddExclusion);
}
KELO_API int RemoveDynamicBoneExclusion(unsigned int controller, unsigned int chain, const char* bone) {
  return NameLink(__func__, controller, chain, bone, &DynamicBone::RemoveExclusion);
}
KELO_API int AddDynamicBoneExclusionCollider(unsigned int controller, unsigned int chain, const char* bone) {
  // Affects collisions of the named bone. Cutting the bone out of the chain is the job of
  // AddDynamicBoneExclusion.
  return NameLink(__func__, controller, chain, bone, &DynamicBone::AddExclusionCollider);
}
KELO_API int RemoveDynamicBoneExclusionCollider(unsigned int controller, unsigned int chain, const char* bone) {
  return NameLink(__func__, controller, chain, bone, &DynamicBone::RemoveExclusionCollider);
}

}  // extern "C"
