/*
 * Hands an instance's dynamic-bone resets and refreshes to its animator, together with the matrix
 * that its root bone currently follows. Both calls choose that matrix in the same way, so a reset
 * and a later refresh agree as long as the instance's settings stay the same.
 */
#include "modules/avt_components/controller/instance_dynamic_bones.h"

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"

namespace Controller {
namespace {

// Returns a reference into the state, valid only while that state lives.
const glm::mat4& RootBoneMatrix(const Instance::State& state) {
  return state.model_mat_to_bone ? state.model_matrix : state.root_matrix;
}

}  // namespace

const MeshComponentObject* MeshObjectOfBundle(const Instance& instance, int bundle) {
  for (const auto& object : instance.mesh_objects)
    if (object && object->GetHandle() == bundle) return object.get();
  return nullptr;
}

void ResetInstanceDynamicBones(Instance& instance, bool now) {
  if (instance.state && instance.state->animator)
    instance.state->animator->ResetDynamicBone(now, RootBoneMatrix(*instance.state));
}

void RefreshInstanceDynamicBones(Instance& instance, bool now) {
  if (instance.state && instance.state->animator)
    instance.state->animator->RefreshDynamicBone(now, RootBoneMatrix(*instance.state));
}

}  // namespace Controller
