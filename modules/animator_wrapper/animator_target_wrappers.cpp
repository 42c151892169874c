// Wrappers of the bone-pair, blendshape, camera, dynamic-bone and reset functions.
#include "core/api/kelo_animator_api.h"
#include "modules/animator_wrapper/animator_natives.h"
#include "modules/animator_wrapper/animator_script_args.h"
#include "modules/animator_wrapper/animator_script_functions.h"
#include "modules/animator_wrapper/controller_parts.h"
#include "modules/global/vantelisk/script_args.h"
#include "utils/count_limits.h"

using namespace kelo::animator_script;

namespace {

// A camera's point as a new array [x, y, z]; undefined for a camera that does not exist.
template <float* (*Get)(unsigned int)>
int CameraPoint(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    const float* p = Get(OwnHandle(ctx, kCameras, ReadHandle(ctx, 0)));
    if (!p) duk_push_undefined(ctx);
    else kelo::script_args::PushFloats(ctx, {p[0], p[1], p[2]});
  });
}

}  // namespace

// Bone pairs and external bone layers; a pair's deletion takes its tracks out of every clip of the
// controller.
KELO_ANIMATOR_WRAP_PART(CreateBoneAnimPair, PairsBytes, HandleResult, OwnController, OwnTree, Text)
KELO_ANIMATOR_WRAP_PART(DeleteBoneAnimPair, AllPartsBytes, IntegerResult, OwnController, Handle)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerBoneAnim, LayerAt1Bytes, IntegerResult, OwnController, Text, Handle,
                        ListCount, ListCount, ListCount)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerBoneAnim_Mat, LayerAt1Bytes, IntegerResult, OwnController, Text, Handle,
                        ListCount, Integer)

// Blendshapes; the weight set of PrintBlendShape is read as an integer.
KELO_ANIMATOR_WRAP_NEW(CreateBlendShape, kBlendShapes, BlendShapeArgBytes, Integer)
KELO_ANIMATOR_WRAP(PrintBlendShape, IntegerResult, Own<kBlendShapes, ReadInteger>, Integer)
KELO_ANIMATOR_WRAP_DELETE(DeleteBlendShape, kBlendShapes, OwnShapes)

// A set grows only within its item's limit, and only its own item's: a set made by the host or by
// another item is not this item's to grow.
int ResizeBlendShapeWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    const unsigned int handle = OwnHandle(ctx, kBlendShapes, ReadHandle(ctx, 0));
    const int count = ReadInteger(ctx, 1);
    if (count >= 0 && count <= kelo::kMaxBlendShapeWeights)
      kelo::ResizeNative(ctx, kBlendShapes, handle, BlendShapeBytes(count), "ResizeBlendShape");
    IntegerResult::Push(ctx, ::ResizeBlendShape(handle, count));
  });
}
KELO_ANIMATOR_WRAP(ResetBlendShape, IntegerResult, OwnShapes)
KELO_ANIMATOR_WRAP(GetBlendShapeSize, IntegerResult, OwnShapes)
KELO_ANIMATOR_WRAP(CopyBlendShapeToMemory, IntegerResult, OwnShapes, FloatsLength)
KELO_ANIMATOR_WRAP_PART(CreateBlendShapeAnimPair, PairsBytes, HandleResult, OwnController, OwnShapes)
KELO_ANIMATOR_WRAP_PART(DeleteBlendShapeAnimPair, AllPartsBytes, IntegerResult, OwnController, Handle)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerBlendShapeAnim, LayerAt1Bytes, IntegerResult, OwnController, Text, Handle,
                        Integer, Integer, FloatsLength)

// Cameras
KELO_ANIMATOR_WRAP_NEW(CreateCamera, kCameras, CameraArgBytes, FloatsLength)
KELO_ANIMATOR_WRAP(PrintCamera, IntegerResult, OwnCamera, Integer)
KELO_ANIMATOR_WRAP_DELETE(DeleteCamera, kCameras, OwnCamera)
KELO_ANIMATOR_WRAP(ResetCamera, IntegerResult, OwnCamera)
KELO_ANIMATOR_WRAP(SetCameraLookAt, IntegerResult, OwnCamera, ListCount)
KELO_ANIMATOR_WRAP(SetCameraPosition, IntegerResult, OwnCamera, ListCount)
KELO_ANIMATOR_WRAP(CopyCameraToMemory, IntegerResult, OwnCamera, FloatsLength)
KELO_ANIMATOR_WRAP(CopyCameraToMemoryLookAt, IntegerResult, OwnCamera, FloatsLength)
KELO_ANIMATOR_WRAP_PART(CreateCameraAnimPair, PairsBytes, HandleResult, OwnController, OwnCamera)
KELO_ANIMATOR_WRAP_PART(DeleteCameraAnimPair, AllPartsBytes, IntegerResult, OwnController, Handle)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerCameraAnim, LayerAt1Bytes, IntegerResult, OwnController, Text, Handle,
                        FloatsLength, FloatsLength, FloatsLength, Float)

int GetCameraLookAtWrapper(DukValue::jscontext js) { return CameraPoint<::GetCameraLookAt>(js); }
int GetCameraPositionWrapper(DukValue::jscontext js) { return CameraPoint<::GetCameraPosition>(js); }

// Dynamic bones
KELO_ANIMATOR_WRAP_NEW(CreateDynamicBoneController, kDynamicBoneControllers, DynamicBonesArgBytes, OwnTree)
KELO_ANIMATOR_WRAP_NEW(CreateDynamicBoneControllerWithJson, kDynamicBoneControllers, DynamicBonesArgBytes, OwnTree,
                       Text)
KELO_ANIMATOR_WRAP_DELETE(DeleteDynamicBoneController, kDynamicBoneControllers, OwnDynamicBones)
KELO_ANIMATOR_WRAP(PrintDynamicBoneController, IntegerResult, OwnDynamicBones, Integer)
KELO_ANIMATOR_WRAP(PreUpdateDynamicBoneController, IntegerResult, OwnDynamicBones)
KELO_ANIMATOR_WRAP(UpdateDynamicBoneController, IntegerResult, OwnDynamicBones, FloatAsDouble)
KELO_ANIMATOR_WRAP(RefreshDynamicBoneController, IntegerResult, OwnDynamicBones)
KELO_ANIMATOR_WRAP(ResetParticlesPositionDynamicBoneController, IntegerResult, OwnDynamicBones)
KELO_ANIMATOR_WRAP(SetTeleportModeDynamicBoneController, IntegerResult, OwnDynamicBones, Integer)

// What the calling item made emptied (every registry for the library's own scripts); the script
// always gets 1.
int ResetAnimatorSystemWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    ResetCallingItemAnimation(ctx);
    duk_push_int(ctx, 1);
  });
}
