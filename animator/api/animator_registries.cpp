/*
 * Hands out the registries through one function template whose static pointer exists once per
 * object type, so repeated calls to an accessor return the same map.
 */
#include "animator/api/animator_registries.h"

#include "animator/animation/blend_shape.h"
#include "animator/animation/camera.h"
#include "animator/animation/node_trees.h"
#include "animator/api/bone_memory.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "animator/state_machine/animator_controller.h"

namespace animator {

namespace {

// Made on first use and never destroyed.
template <typename T>
Registry<T>& Lasting() {
  // The static is only a pointer, so no destructor runs for the map at exit, and owners still
  // registered then are not released.
  static auto* registry = new Registry<T>();
  return *registry;
}

}  // namespace

// The object type alone picks the map: two accessors with the same type would share one registry
// and its handles.
Registry<AnimatorController>& animatorControllers() { return Lasting<AnimatorController>(); }
Registry<ClipMixer>& clipMixers() { return Lasting<ClipMixer>(); }
Registry<NodeTrees>& NodeTreesGroup() { return Lasting<NodeTrees>(); }
Registry<BlendShape>& BlendShapeGroup() { return Lasting<BlendShape>(); }
Registry<Camera>& CameraGroup() { return Lasting<Camera>(); }
Registry<DynamicBoneController>& DynamicBoneControllerGroup() { return Lasting<DynamicBoneController>(); }
Registry<BoneMemory>& boneMemories() { return Lasting<BoneMemory>(); }

}  // namespace animator
