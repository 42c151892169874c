// The process-wide registries of the animation C API: handle to shared owner, one per kind of
// top-level object. Each is made on first use and never destroyed, so a static destructor that
// runs at exit can still call the API. No lock: every call comes from the render thread.
#pragma once

#include <memory>
#include <string>

#include <tsl/robin_map.h>

#include "utils/log.h"

class BoneMemory;

namespace animator {

class AnimatorController;
class BlendShape;
class Camera;
class ClipMixer;
class DynamicBoneController;
class NodeTrees;

template <typename T>
using Registry = tsl::robin_map<unsigned int, std::shared_ptr<T>>;

Registry<AnimatorController>& animatorControllers();
Registry<ClipMixer>& clipMixers();
Registry<NodeTrees>& NodeTreesGroup();
Registry<BlendShape>& BlendShapeGroup();
Registry<Camera>& CameraGroup();
Registry<DynamicBoneController>& DynamicBoneControllerGroup();
Registry<BoneMemory>& boneMemories();

// The registered object, or null after logging "(<api>) <missing text>" with the handle.
template <typename T>
T* LookUp(Registry<T>& registry, unsigned int handle, const char* api, const char* missing) {
  const auto it = registry.find(handle);
  if (it != registry.end() && it->second) return it->second.get();
  KLOGE(LOG_MODULE_ANIMATION, "({}) {}{}", api, missing, handle);
  return nullptr;
}

// Registers a new object and returns its handle (its uid).
template <typename T>
unsigned int Register(Registry<T>& registry, std::shared_ptr<T> object) {
  const unsigned int handle = object->uid;
  registry.insert({handle, std::move(object)});
  return handle;
}

// What a failed look-up names, after the function: one text per registry.
inline constexpr const char* kNoController = "can not find animatorController UID=";
inline constexpr const char* kNoClipMixer = "can not find clipMixers UID=";
inline constexpr const char* kNoBoneTree = "can not find bone uid=";
inline constexpr const char* kNoBlendShape = "can not find BlendShape uid=";
inline constexpr const char* kNoCamera = "can not find Camera uid=";
inline constexpr const char* kNoDynamicBoneController = "can not find DynamicBoneController uid=";
inline constexpr const char* kNoBoneMemory = "can not find boneMemories UID=";

}  // namespace animator
