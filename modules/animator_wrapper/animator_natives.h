// The animation objects an item's script makes through "Vantelisk" (blendshape sets, cameras, bone
// trees, bone memories, controllers, dynamic-bone controllers): each is counted against the
// item's memory limit by what it holds and deleted when the item goes (script/realm_natives.h).
// An item's handles name only what it made: a handle of another item's object, or of one the host
// made, names nothing for it. The library's own scripts act for the host and reach every object.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "modules/animator_wrapper/animator_script_args.h"
#include "script/realm_natives.h"

namespace kelo::animator_script {

extern const NativeKind kBlendShapes;
extern const NativeKind kCameras;
extern const NativeKind kBoneTrees;
extern const NativeKind kBoneMemories;
extern const NativeKind kControllers;
extern const NativeKind kDynamicBoneControllers;

// What a native holds beyond its payload: the object, its registry slot, its shared owner.
inline constexpr uint64_t kNativeBaseBytes = 256;

// The bytes of a blendshape set of `count` weights.
uint64_t BlendShapeBytes(int count);
// What a native made from the call's arguments holds, read from them.
uint64_t BlendShapeArgBytes(duk_context* ctx);        // CreateBlendShape(count)
uint64_t CameraArgBytes(duk_context* ctx);            // CreateCamera(values)
uint64_t BoneTreeArgBytes(duk_context* ctx);          // CreateBone(skeleton text)
uint64_t ControllerArgBytes(duk_context* ctx);        // CreateAnimatorController()
uint64_t DynamicBonesArgBytes(duk_context* ctx);      // CreateDynamicBoneController(tree[, description])
// A bone memory of `floats` floats for the bone map's text.
uint64_t BoneMemoryBytes(uint64_t floats, size_t map_bytes);

// The handle as the calling script may use it: 0 (no object) when it names an object of the kind
// that the script's item did not make.
unsigned int OwnHandle(duk_context* ctx, const NativeKind& kind, unsigned int handle);

// An argument that names an object of `Kind`, read by `Read`, as the calling script may use it.
template <const NativeKind& Kind, auto Read = ReadHandle>
struct Own {
  Own(duk_context* ctx, duk_idx_t i) : value(OwnHandle(ctx, Kind, static_cast<unsigned int>(Read(ctx, i)))) {}
  std::tuple<decltype(Read(nullptr, 0))> Params() const { return {static_cast<decltype(Read(nullptr, 0))>(value)}; }
  unsigned int value;
};
using OwnController = Own<kControllers>;
using OwnTree = Own<kBoneTrees>;
using OwnMemory = Own<kBoneMemories>;
using OwnShapes = Own<kBlendShapes>;
using OwnCamera = Own<kCameras>;
using OwnDynamicBones = Own<kDynamicBoneControllers>;

// Empties what the calling script's item made of the animation objects, bone memories aside (as
// the C function keeps them); the library's own scripts empty every registry (ResetAnimatorSystem).
void ResetCallingItemAnimation(duk_context* ctx);

// A creating wrapper: the native's bytes (`bytes(ctx)`, read from the call's arguments) are
// counted against the calling item before `Fn` makes it; past the item's limit the call is a
// script error and nothing is made.
template <auto Fn, typename... Kinds>
int WrapNew(DukValue::jscontext js, const NativeKind& kind, uint64_t (*bytes)(duk_context*), const char* name) {
  return Guarded(js, [&](duk_context* ctx) {
    NewNative native(ctx, kind, bytes(ctx), name);
    const unsigned int handle = Reader<Kinds...>::Run(ctx, 0, [](auto... p) { return Fn(p...); });
    native.Made(handle);
    HandleResult::Push(ctx, handle);
  });
}

// A deleting wrapper: what `Fn` deletes (the handle at argument 0) stops being counted.
template <auto Fn, typename... Kinds>
int WrapDelete(DukValue::jscontext js, const NativeKind& kind) {
  return Guarded(js, [&](duk_context* ctx) {
    const unsigned int handle = ReadHandle(ctx, 0);
    const int done = Reader<Kinds...>::Run(ctx, 0, [](auto... p) { return Fn(p...); });
    ForgetIfGone(ctx, kind, handle);
    IntegerResult::Push(ctx, done);
  });
}

}  // namespace kelo::animator_script

// NameWrapper of a C function that makes a native of `Kind`, `Bytes` its size.
#define KELO_ANIMATOR_WRAP_NEW(Name, Kind, Bytes, ...)                                                     \
  int Name##Wrapper(DukValue::jscontext js) {                                                              \
    return kelo::animator_script::WrapNew<&::Name __VA_OPT__(, ) __VA_ARGS__>(js, kelo::animator_script::Kind, \
                                                                               Bytes, #Name);              \
  }
// NameWrapper of a C function that deletes a native of `Kind`.
#define KELO_ANIMATOR_WRAP_DELETE(Name, Kind, ...)                                                        \
  int Name##Wrapper(DukValue::jscontext js) {                                                             \
    return kelo::animator_script::WrapDelete<&::Name __VA_OPT__(, ) __VA_ARGS__>(js,                      \
                                                                                  kelo::animator_script::Kind); \
  }
