// Wrappers of the controller, layer, bone-tree, bone-matrix, bone-transform and tracking
// functions. Fixed layouts: a matrix is 16 floats, translation-rotation-scale 10, a rotation
// with its pivot 7, a quaternion 4, a point or scale 3.
#include <string>

#include "core/api/kelo_animator_api.h"
#include "modules/animator_wrapper/animator_natives.h"
#include "modules/animator_wrapper/animator_script_args.h"
#include "modules/animator_wrapper/animator_script_functions.h"
#include "modules/animator_wrapper/controller_parts.h"

using namespace kelo::animator_script;

namespace {
using Mat16 = Floats<16>;
using TRS10 = Floats<10>;
using Vec3 = Floats<3>;
using Quat = Floats<4>;
}  // namespace

// Controller
KELO_ANIMATOR_WRAP_NEW(CreateAnimatorController, kControllers, ControllerArgBytes)
KELO_ANIMATOR_WRAP_DELETE(DeleteAnimatorController, kControllers, Handle)
KELO_ANIMATOR_WRAP(PrintAnimatorController, IntegerResult, Handle, Integer)
KELO_ANIMATOR_WRAP(UpdateAnimatorController, IntegerResult, Handle, Double)
KELO_ANIMATOR_WRAP_PART(AddLayerOrderAnimatorController, LayerOrderBytes, IntegerResult, Handle, Text)
KELO_ANIMATOR_WRAP_PART(RemoveLayerOrderAnimatorController, LayerOrderBytes, IntegerResult, Handle, Text)
KELO_ANIMATOR_WRAP_PART(ClearLayerOrderAnimatorController, LayerOrderBytes, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(MixLayerAnimatorController, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(PauseAnimatorController, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(ResetAnimatorController, IntegerResult, Handle)

// Layers: what each holds counts against the controller's item.
KELO_ANIMATOR_WRAP_PART(CreateLayer, LayerAt1Bytes, HandleResult, Handle, Text, Float, Integer)
KELO_ANIMATOR_WRAP_PART(CreateLayerExternal, LayerAt1Bytes, HandleResult, Handle, Text, Float, Integer, Handle)
KELO_ANIMATOR_WRAP_PART(DeleteLayer, LayerAt1Bytes, IntegerResult, Handle, Text)
KELO_ANIMATOR_WRAP_PART(SetLayerMask, LayerAt1Bytes, IntegerResult, Handle, Text, Handle, IntsLength)
KELO_ANIMATOR_WRAP(SetLayerWeight, IntegerResult, Handle, Text, Float)
KELO_ANIMATOR_WRAP(SetLayerAllWeight, IntegerResult, Handle, Float)

// Bone trees
KELO_ANIMATOR_WRAP_NEW(CreateBone, kBoneTrees, BoneTreeArgBytes, Text)
KELO_ANIMATOR_WRAP(PrintBone, IntegerResult, Handle, Integer)
KELO_ANIMATOR_WRAP_DELETE(DeleteBone, kBoneTrees, Handle)
KELO_ANIMATOR_WRAP(MergeBone, IntegerResult, Handle, Text)
KELO_ANIMATOR_WRAP(SeparateBone, IntegerResult, Handle, Text)
KELO_ANIMATOR_WRAP(ReMapBone, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(BoneResetToLocalOrigin, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(BoneLocalToGlobal, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(BoneGlobalToDelta, IntegerResult, Handle)
KELO_ANIMATOR_WRAP(GetRootBoneMat, IntegerResult, Handle, Mat16)
KELO_ANIMATOR_WRAP(SetRootBoneMat, IntegerResult, Handle, Mat16)

// The tree's bone map as text; undefined for a tree that does not exist or has no bones.
int CreateBoneMapWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    char* text = nullptr;
    ::CreateBoneMap(ReadHandle(ctx, 0), &text);
    const std::string copy = text ? text : "";
    if (text) ::DeleteBoneMap(&text);
    if (copy.empty()) duk_push_undefined(ctx);
    else duk_push_lstring(ctx, copy.data(), copy.size());
  });
}

// Bone matrices by name
KELO_ANIMATOR_WRAP(GetBoneLocalMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneLocalMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(MulBoneLocalMatByName, IntegerResult, Handle, Text, Mat16, Integer)
KELO_ANIMATOR_WRAP(TRSMulBoneLocalMatByName, IntegerResult, Handle, Text, TRS10, Integer)
KELO_ANIMATOR_WRAP(GetBoneGlobalMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneGlobalMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(GetBoneDeltaMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneDeltaMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(GetBoneInvBindMatByName, IntegerResult, Handle, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneInvBindMatByName, IntegerResult, Handle, Text, Mat16)

// Bone transform parts and blending
KELO_ANIMATOR_WRAP(GetRootBoneTranslation, IntegerResult, Handle, Vec3)
KELO_ANIMATOR_WRAP(GetRootBoneRotation, IntegerResult, Handle, Quat)
KELO_ANIMATOR_WRAP(GetRootBoneScale, IntegerResult, Handle, Vec3)
KELO_ANIMATOR_WRAP(GetBoneLocalTranslation, IntegerResult, Handle, Text, Vec3)
KELO_ANIMATOR_WRAP(GetBoneLocalRotation, IntegerResult, Handle, Text, Quat)
KELO_ANIMATOR_WRAP(GetBoneLocalScale, IntegerResult, Handle, Text, Vec3)
KELO_ANIMATOR_WRAP(GetBoneGlobalTranslation, IntegerResult, Handle, Text, Vec3)
KELO_ANIMATOR_WRAP(GetBoneGlobalRotation, IntegerResult, Handle, Text, Quat)
KELO_ANIMATOR_WRAP(GetBoneGlobalScale, IntegerResult, Handle, Text, Vec3)
KELO_ANIMATOR_WRAP(SetRootBoneTranslation, IntegerResult, Handle, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneRotation, IntegerResult, Handle, Quat, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneScale, IntegerResult, Handle, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalTranslation, IntegerResult, Handle, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalRotation, IntegerResult, Handle, Text, Quat, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalScale, IntegerResult, Handle, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalTranslation, IntegerResult, Handle, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalRotation, IntegerResult, Handle, Text, Quat, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalScale, IntegerResult, Handle, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneTranslationLerp, IntegerResult, Handle, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneRotationLerp, IntegerResult, Handle, Quat, Quat, Float, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneScaleLerp, IntegerResult, Handle, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalTranslationLerp, IntegerResult, Handle, Text, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalRotationLerp, IntegerResult, Handle, Text, Quat, Quat, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalScaleLerp, IntegerResult, Handle, Text, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalTranslationLerp, IntegerResult, Handle, Text, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalRotationLerp, IntegerResult, Handle, Text, Quat, Quat, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalScaleLerp, IntegerResult, Handle, Text, Vec3, Vec3, Float, Integer)

// Tracking-driven composition. The rotation with a pivot is read whole, as a bone with a
// parent reads it.
KELO_ANIMATOR_WRAP(AddDDETrackToBoneLocalMatByNameRTS, IntegerResult, Handle, Text, TRS10)
KELO_ANIMATOR_WRAP(AddDDETrackToBoneLocalMatByNameRotation, IntegerResult, Handle, Text, Floats<7>)
KELO_ANIMATOR_WRAP(AddBoneLocalWithGlobalMat, IntegerResult, Handle, Text, List<16>, Integer)
KELO_ANIMATOR_WRAP(BoneEyeToCamera, IntegerResult, Handle, Text, Vec3, Float, Float, Float)
KELO_ANIMATOR_WRAP(LerpDDETrackToBoneLocalMatByNameRTS, IntegerResult, Handle, Text, Quat, Float)
KELO_ANIMATOR_WRAP(SetBoneInvBindMatByNameWithTRSOffset, IntegerResult, Handle, Text, List<3>, List<4>, List<3>)
