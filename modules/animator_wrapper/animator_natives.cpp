#include "modules/animator_wrapper/animator_natives.h"

#include <memory>
#include <vector>

#include "animator/animation/blend_shape.h"
#include "animator/animation/camera.h"
#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "animator/api/bone_memory.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/kelo_animator_api.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "utils/count_limits.h"
#include "script/value_reader.h"

namespace kelo::animator_script {
namespace {

template <typename T, animator::Registry<T>& (*Group)()>
std::shared_ptr<void> Find(unsigned int handle) {
  const auto& registry = Group();
  const auto it = registry.find(handle);
  return it != registry.end() ? std::shared_ptr<void>(it->second) : nullptr;
}

template <auto Delete>
void Destroy(unsigned int handle) {
  Delete(handle);
}

}  // namespace

const NativeKind kBlendShapes{"blendshape set", &Find<animator::BlendShape, animator::BlendShapeGroup>,
                              &Destroy<::DeleteBlendShape>};
const NativeKind kCameras{"camera", &Find<animator::Camera, animator::CameraGroup>, &Destroy<::DeleteCamera>};
const NativeKind kBoneTrees{"bone tree", &Find<animator::NodeTrees, animator::NodeTreesGroup>, &Destroy<::DeleteBone>};
const NativeKind kBoneMemories{"bone memory", &Find<BoneMemory, animator::boneMemories>,
                               &Destroy<::DeleteBoneAnimationMemory>};
const NativeKind kControllers{"animator controller", &Find<animator::AnimatorController, animator::animatorControllers>,
                              &Destroy<::DeleteAnimatorController>};
const NativeKind kDynamicBoneControllers{
    "dynamic-bone controller", &Find<animator::DynamicBoneController, animator::DynamicBoneControllerGroup>,
    &Destroy<::DeleteDynamicBoneController>};

namespace {

// The bytes of the string at i; 0 for any other value.
uint64_t TextBytes(duk_context* ctx, duk_idx_t i) { return TextView(ctx, i).size(); }

// A node of a bone tree or a particle of a dynamic-bone chain (its matrices, name and links) takes
// a few times the bytes of the text that describes it.
constexpr uint64_t kBytesPerDescriptionByte = 8;
// A controller before its layers, and a dynamic-bone controller's particles for a usual rig.
constexpr uint64_t kControllerBytes = 4 << 10;
constexpr uint64_t kDynamicBonesBytes = 64 << 10;
constexpr uint64_t kCameraBytes = 256;

}  // namespace

uint64_t BlendShapeBytes(int count) {
  const int weights = count < 0 ? 0 : count > kMaxBlendShapeWeights ? kMaxBlendShapeWeights : count;
  return kNativeBaseBytes + uint64_t(weights) * sizeof(float);
}

uint64_t BlendShapeArgBytes(duk_context* ctx) { return BlendShapeBytes(ReadInteger(ctx, 0)); }

uint64_t CameraArgBytes(duk_context*) { return kNativeBaseBytes + kCameraBytes; }

uint64_t BoneTreeArgBytes(duk_context* ctx) { return kNativeBaseBytes + kBytesPerDescriptionByte * TextBytes(ctx, 0); }

uint64_t ControllerArgBytes(duk_context*) { return kNativeBaseBytes + kControllerBytes; }

uint64_t DynamicBonesArgBytes(duk_context* ctx) {
  return kNativeBaseBytes + kDynamicBonesBytes + kBytesPerDescriptionByte * TextBytes(ctx, 1);
}

uint64_t BoneMemoryBytes(uint64_t floats, size_t map_bytes) {
  return kNativeBaseBytes + floats * sizeof(float) + map_bytes;
}

namespace {

// The ledger of what the calling script's item made; null for the library's own scripts (realm 0)
// and on a heap without the library's memory, which reach every object. `gone`: the item is gone,
// and its script reaches nothing.
RealmNatives* CallerNatives(duk_context* ctx, bool& gone) {
  gone = false;
  ScriptHeapState* state = HeapStateOf(ctx);
  if (!state) return nullptr;
  const uint32_t realm = state->memory().RunningRealm();
  if (realm == 0) return nullptr;
  RealmNatives* natives = state->memory().NativesOf(realm);
  gone = natives == nullptr;
  return natives;
}

// Deletes the objects of the registry that the ledger holds.
template <typename T, animator::Registry<T>& (*Group)()>
void DeleteHeld(duk_context* ctx, RealmNatives& natives, const NativeKind& kind) {
  std::vector<unsigned int> held;
  for (const auto& [handle, object] : Group())
    if (natives.BytesOf(kind, handle)) held.push_back(handle);
  for (const unsigned int handle : held) {
    kind.destroy(handle);
    ForgetIfGone(ctx, kind, handle);
  }
}

}  // namespace

unsigned int OwnHandle(duk_context* ctx, const NativeKind& kind, unsigned int handle) {
  bool gone = false;
  RealmNatives* natives = CallerNatives(ctx, gone);
  if (handle == 0 || (!natives && !gone)) return handle;
  return natives && natives->BytesOf(kind, handle) ? handle : 0;
}

void ResetCallingItemAnimation(duk_context* ctx) {
  bool gone = false;
  RealmNatives* natives = CallerNatives(ctx, gone);
  if (gone) return;
  if (!natives) {
    ::ResetAnimatorSystem();
    return;
  }
  // Owners first, as the C function empties them: their pairs let go of the targets.
  DeleteHeld<animator::AnimatorController, animator::animatorControllers>(ctx, *natives, kControllers);
  DeleteHeld<animator::NodeTrees, animator::NodeTreesGroup>(ctx, *natives, kBoneTrees);
  DeleteHeld<animator::BlendShape, animator::BlendShapeGroup>(ctx, *natives, kBlendShapes);
  DeleteHeld<animator::Camera, animator::CameraGroup>(ctx, *natives, kCameras);
  DeleteHeld<animator::DynamicBoneController, animator::DynamicBoneControllerGroup>(ctx, *natives,
                                                                                    kDynamicBoneControllers);
}

}  // namespace kelo::animator_script
