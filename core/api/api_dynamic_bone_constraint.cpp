// The constraint functions of the animation C API: springs between two named bones of a
// dynamic-bone controller, their segment collision and its colliders.
#include <string>

#include "core/api/api_dynamic_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::DynamicBoneConstraintBase;
using animator::DynamicBoneController;
using kelo::dynamic_bone_api::OnConstraint;

// The setters name the uid "_constraintUID" in their line, the link functions "uid".
constexpr const char* kSetterNames = "Constraint _constraintUID";
// Handed to OnConstraint as the wording for its messages. It has no effect on which constraint is
// found.
constexpr const char* kLinkNames = "Constraint uid";

// Shared path for linking and unlinking a collider. The caller passes the member function to run,
// and its bool becomes the 1 or 0 of the API.
int ColliderLink(const char* api, unsigned int controller, unsigned int constraint, unsigned int collider,
                 bool (DynamicBoneConstraintBase::*operation)(unsigned int)) {
  return OnConstraint(api, controller, constraint, kLinkNames,
                      [&](DynamicBoneConstraintBase& c) { return (c.*operation)(collider); });
}

}  // namespace

extern "C" {

// Returns the result of AddConstraint, or 0 when the controller or either bone name is refused.
KELO_API unsigned int CreateConstraint(unsigned int controller, const char* boneA, const char* boneB,
                                       float elasticity) {
  return kelo::dynamic_bone_api::OnController(__func__, controller, 0u, [&](DynamicBoneController& c) -> unsigned int {
    // The || stops at the first refused name, so boneB is not examined when boneA already failed.
    // Both must pass before the spring is built from them.
    if (!kelo::dynamic_bone_api::Named("CreateConstraint", boneA) ||
        !kelo::dynamic_bone_api::Named("CreateConstraint", boneB))
      return 0u;
    return c.AddConstraint(std::make_shared<animator::DynamicBoneConstraintSpring>(boneA, boneB, elasticity));
  });
}

KELO_API int DeleteConstraint(unsigned int controller, unsigned int constraint) {
  // The result is RemoveConstraint's own answer, passed on as the API's int.
  return kelo::dynamic_bone_api::OnController(__func__, controller,
                                              [&](DynamicBoneController& c) { return c.RemoveConstraint(constraint); });
}

KELO_API int SetConstraintIsCollider(unsigned int controller, unsigned int constraint, int flag) {
  // Any nonzero flag turns the setting on, so 1, 2 and -1 mean the same.
  return OnConstraint(__func__, controller, constraint, kSetterNames, [&](DynamicBoneConstraintBase& c) {
    c.isCollider = flag != 0;
    return 1;
  });
}

KELO_API int SetConstraintColliderRadius(unsigned int controller, unsigned int constraint, float radius) {
  return OnConstraint(__func__, controller, constraint, kSetterNames, [&](DynamicBoneConstraintBase& c) {
    // The test comes before the assignment, so a NaN or infinite radius returns 0 and the earlier
    // radius stays in force. The name is a literal because __func__ would name the lambda here.
    if (!kelo::dynamic_bone_api::Finite("SetConstraintColliderRadius", {radius})) return 0;
    c.colliderRadius = radius;
    return 1;
  });
}

KELO_API int AddConstraintCollider(unsigned int controller, unsigned int constraint, unsigned int collider) {
  // The two uids share a type, so the compiler will not notice a swap: the constraint is the one
  // looked up, the collider is the argument of the operation.
  return ColliderLink(__func__, controller, constraint, collider, &DynamicBoneConstraintBase::AddCollider);
}

KELO_API int RemoveConstraintCollider(unsigned int controller, unsigned int constraint, unsigned int collider) {
  return ColliderLink(__func__, controller, constraint, collider, &DynamicBoneConstraintBase::RemoveCollider);
}

}  // extern "C"
