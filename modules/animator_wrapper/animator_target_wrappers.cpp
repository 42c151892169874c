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
    const float* p = Get(ReadHandle(ctx, 0));
    if (!p) duk_push_undefined(ctx);
    else kelo::script_args::PushFloats(ctx, {p[0], p[1], p[2]});
  });
}

}  // namespace

// Bone pairs and external bone layers; a pair's deletion takes its tracks out of every clip of the
// controller.
KELO_ANIMATOR_WRAP_PART(CreateBoneAnimPair, PairsBytes, HandleResult, Handle, Handle, Text)
KELO_ANIMATOR_WRAP_PART(DeleteBoneAnimPair, AllPartsBytes, IntegerResult, Handle, Handle)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerBoneAnim, LayerAt1Bytes, IntegerResult, Handle, Text, Handle, ListCount,
                        ListCount, ListCount)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerBoneAnim_Mat, LayerAt1Bytes, IntegerResult, Handle, Text, Handle,
                        ListCount, Integer)

// Blendshapes; the weight set of PrintBlendShape is read as an integer.
KELO_ANIMATOR_WRAP_NEW(CreateBlendShape, kBlendShapes, BlendShapeArgBytes, Integer)
KELO_ANIMATOR_WRAP(PrintBlendShape, IntegerResult, Integer, Integer)
KELO_ANIMATOR_WRAP_DELETE(DeleteBlendShape, kBlendShapes, Handle)

// A set grows only within its item's limit, and only its own item's: a set made by the host or by
// another item is not this item's to grow.
int ResizeBlendShapeWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    const unsigned int handle = ReadHandle(ctx, 0);
    const int count = ReadInteger(ctx, 1);
    if (count >= 0 && count <= kelo::kMaxBlendShapeWeights)
      kelo::ResizeNative(ctx, kBlendShapes, handle, BlendShapeBytes(count), "ResizeBlendShape");
    IntegerResult::Push(ctx, ::ResizeBlendShape(handle, count));
  });
}
KELO_ANIMATOR_WRAP(ResetBlendShape, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(GetBlendShapeSize, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(CopyBlendShapeToMemory, IntegerResult, Handle, FloatsLength)
KELO_ANIMATOR_WRAP_PART(CreateBlendShapeAnimPair, PairsBytes, HandleResult, Handle, Handle)
KELO_ANIMATOR_WRAP_PART(DeleteBlendShapeAnimPair, AllPartsBytes, IntegerResult, Handle, Handle)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerBlendShapeAnim, LayerAt1Bytes, IntegerResult, Handle, Text, Handle, Integer,
                        Integer, FloatsLength)

// Cameras
KELO_ANIMATOR_WRAP_NEW(CreateCamera, kCameras, CameraArgBytes, FloatsLength)
KELO_ANIMATOR_WRAP(PrintCamera, IntegerResult, Handle, Integer)
KELO_ANIMATOR_WRAP_DELETE(DeleteCamera, kCameras, Handle)
KELO_ANIMATOR_WRAP(ResetCamera, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(SetCameraLookAt, IntegerResult, Handle, ListCount)
KELO_ANIMATOR_WRAP(SetCameraPosition, IntegerResult, Handle, ListCount)
KELO_ANIMATOR_WRAP(CopyCameraToMemory, IntegerResult, Handle, FloatsLength)
KELO_ANIMATOR_WRAP(CopyCameraToMemoryLookAt, IntegerResult, Handle, FloatsLength)
KELO_ANIMATOR_WRAP_PART(CreateCameraAnimPair, PairsBytes, HandleResult, Handle, Handle)
KELO_ANIMATOR_WRAP_PART(DeleteCameraAnimPair, AllPartsBytes, IntegerResult, Handle, Handle)
KELO_ANIMATOR_WRAP_PART(UpdateExternalLayerCameraAnim, LayerAt1Bytes, IntegerResult, Handle, Text, Handle,
                        FloatsLength, FloatsLength, FloatsLength, Float)

int GetCameraLookAtWrapper(DukValue::jscontext js) { return CameraPoint<::GetCameraLookAt>(js); }
int GetCameraPositionWrapper(DukValue::jscontext js) { return CameraPoint<::GetCameraPosition>(js); }

// Dynamic bones
KELO_ANIMATOR_WRAP_NEW(CreateDynamicBoneController, kDynamicBoneControllers, DynamicBonesArgBytes, Handle)
KELO_ANIMATOR_WRAP_NEW(CreateDynamicBoneControllerWithJson, kDynamicBoneControllers, DynamicBonesArgBytes, Handle, Text)
KELO_ANIMATOR_WRAP_DELETE(DeleteDynamicBoneController, kDynamicBoneControllers, Handle)
KELO_ANIMATOR_WRAP(PrintDynamicBoneController, IntegerResult, Handle, Integer)
KELO_ANIMATOR_WRAP(PreUpdateDynamicBoneController, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(UpdateDynamicBoneController, IntegerResult, Handle, FloatAsDouble)
KELO_ANIMATOR_WRAP(RefreshDynamicBoneController, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(ResetParticlesPositionDynamicBoneController, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(SetTeleportModeDynamicBoneController, IntegerResult, Handle, Integer)

// Every registry emptied; the script always gets 1.
int ResetAnimatorSystemWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    ::ResetAnimatorSystem();
    duk_push_int(ctx, 1);
  });
}
