// Wrappers of the bone-memory functions. A creator gives the script an object whose float view
// is the memory's own storage; the view holds a share of the memory and of that storage, so a
// read after the memory is deleted, or after a copy of another width gave it new storage, never
// reaches released memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animator/api/animator_registries.h"
#include "animator/api/bone_memory.h"
#include "animator/base/bone_map.h"
#include "core/api/kelo_animator_api.h"
#include "modules/animator_wrapper/animator_natives.h"
#include "modules/animator_wrapper/animator_script_args.h"
#include "modules/animator_wrapper/animator_script_functions.h"
#include "script/dukglue/types.h"
#include "script/own_properties.h"
#include "utils/count_limits.h"
#include "utils/log.h"

using namespace kelo::animator_script;

namespace {

constexpr int kMat12Floats = 12;
constexpr int kMat16Floats = 16;
constexpr uint64_t kMaxMemoryFloats = kelo::kMaxEngineBufferBytes / sizeof(float);

struct ViewKeeper {
  std::shared_ptr<BoneMemory> memory;
  std::shared_ptr<const void> storage;
};

NativeTypedArray<float> ViewOf(unsigned int uid) {
  auto& registry = animator::boneMemories();
  const auto it = registry.find(uid);
  if (uid == 0 || it == registry.end() || !it->second) return NativeTypedArray<float>(0);
  const std::shared_ptr<BoneMemory>& memory = it->second;
  auto keeper = std::make_shared<ViewKeeper>(ViewKeeper{memory, memory->ShareStorage()});
  return NativeTypedArray<float>(memory->data.data(), memory->data.size(), std::move(keeper));
}

// Whether a memory of the bone map's bones at the width fits the one typed array that views it;
// logged when it does not. Checked before the memory is made: the width is the script's.
bool MemoryFits(uint64_t floats) {
  if (floats <= kMaxMemoryFloats) return true;
  KLOGE(LOG_MODULE_ANIMATION, "a bone memory of {} floats is above the limit of {}; not made", floats,
        kMaxMemoryFloats);
  return false;
}

// The memory object: the view, "cluster_num" (bones) and "memory_uid"; a refused memory (floats
// per bone of 0 or less, or more floats than a typed array may hold) gives an empty view, 0 bones
// and the uid 0. The memory is counted against the calling item; past its limit the call is a
// script error.
template <typename Create>
void PushMemoryObject(duk_context* ctx, const char* viewName, const std::string& boneMap, int floatsPerBone,
                      Create&& create) {
  const uint64_t floats =
      floatsPerBone > 0 ? uint64_t(animator::makeIndexNameMap(boneMap.c_str()).size()) * uint64_t(floatsPerBone) : 0;
  unsigned int uid = 0;
  if (floatsPerBone > 0 && MemoryFits(floats)) {
    kelo::NewNative native(ctx, kBoneMemories, BoneMemoryBytes(floats, boneMap.size()), "CreateBoneAnimationMemory");
    uid = create();
    native.Made(uid);
  }
  const NativeTypedArray<float> view = ViewOf(uid);
  duk_push_object(ctx);
  dukglue::types::DukType<NativeTypedArray<float>>::push(ctx, view);
  kelo::PublishOwn(ctx, -2, viewName);
  duk_push_uint(ctx, floatsPerBone > 0 ? static_cast<duk_uint_t>(view.size() / uint64_t(floatsPerBone)) : 0u);
  kelo::PublishOwn(ctx, -2, "cluster_num");
  duk_push_uint(ctx, uid);
  kelo::PublishOwn(ctx, -2, "memory_uid");
}

template <unsigned int (*Creator)(const char*, std::vector<float>**), int kFloatsPerBone>
int CreateFixedWidth(DukValue::jscontext js, const char* viewName) {
  return Guarded(js, [viewName](duk_context* ctx) {
    const Text boneMap(ctx, 0);
    PushMemoryObject(ctx, viewName, boneMap.value, kFloatsPerBone, [&] {
      std::vector<float>* data = nullptr;
      return Creator(boneMap.value.c_str(), &data);
    });
  });
}

}  // namespace

int CreateBoneAnimationMemoryWrapper(DukValue::jscontext js) {
  return CreateFixedWidth<::CreateBoneAnimationMemoryVectorFloat, kMat12Floats>(js, "arrvec4_deform");
}

int CreateBoneAnimationMemoryMat16Wrapper(DukValue::jscontext js) {
  return CreateFixedWidth<::CreateBoneAnimationMemoryMat16VectorFloat, kMat16Floats>(js, "arrmat16");
}

int CreateBoneAnimationMemoryVectorFloatWithBoneMapWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    const Text boneMap(ctx, 0);
    const int floatsPerBone = ReadInteger(ctx, 1);
    PushMemoryObject(ctx, "arrvec4_deform", boneMap.value, floatsPerBone, [&] {
      std::vector<float>* data = nullptr;
      return ::CreateBoneAnimationMemoryVectorFloatWithBoneMap(boneMap.value.c_str(), &data, floatsPerBone);
    });
  });
}

KELO_ANIMATOR_WRAP_DELETE(DeleteBoneAnimationMemory, kBoneMemories, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemory, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemoryDeltaMat12, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemoryLocalMat16, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemoryGlobalMat16, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemoryDeltaMat16, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemoryLocalTRS10, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyBoneToMemoryGlobalTRS10, IntegerResult, OwnTree, OwnMemory)
KELO_ANIMATOR_WRAP(CopyMemoryLocalMat16ToBone, IntegerResult, OwnTree, OwnMemory)
