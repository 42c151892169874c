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
KELO_ANIMATOR_WRAP_DELETE(DeleteAnimatorController, kControllers, OwnController)
KELO_ANIMATOR_WRAP(PrintAnimatorController, IntegerResult, OwnController, Integer)
KELO_ANIMATOR_WRAP(UpdateAnimatorController, IntegerResult, OwnController, Double)
KELO_ANIMATOR_WRAP_PART(AddLayerOrderAnimatorController, LayerOrderBytes, IntegerResult, OwnController, Text)
KELO_ANIMATOR_WRAP_PART(RemoveLayerOrderAnimatorController, LayerOrderBytes, IntegerResult, OwnController, Text)
KELO_ANIMATOR_WRAP_PART(ClearLayerOrderAnimatorController, LayerOrderBytes, IntegerResult, OwnController)
KELO_ANIMATOR_WRAP(MixLayerAnimatorController, IntegerResult, OwnController)
KELO_ANIMATOR_WRAP(PauseAnimatorController, IntegerResult, OwnController)
KELO_ANIMATOR_WRAP(ResetAnimatorController, IntegerResult, OwnController)

// Layers: what each holds counts against the controller's item.
KELO_ANIMATOR_WRAP_PART(CreateLayer, LayerAt1Bytes, HandleResult, OwnController, Text, Float, Integer)
KELO_ANIMATOR_WRAP_PART(CreateLayerExternal, LayerAt1Bytes, HandleResult, OwnController, Text, Float, Integer, Handle)
KELO_ANIMATOR_WRAP_PART(DeleteLayer, LayerAt1Bytes, IntegerResult, OwnController, Text)
KELO_ANIMATOR_WRAP_PART(SetLayerMask, LayerAt1Bytes, IntegerResult, OwnController, Text, Handle, IntsLength)
KELO_ANIMATOR_WRAP(SetLayerWeight, IntegerResult, OwnController, Text, Float)
KELO_ANIMATOR_WRAP(SetLayerAllWeight, IntegerResult, OwnController, Float)

// Bone trees
KELO_ANIMATOR_WRAP_NEW(CreateBone, kBoneTrees, BoneTreeArgBytes, Text)
KELO_ANIMATOR_WRAP(PrintBone, IntegerResult, OwnTree, Integer)
KELO_ANIMATOR_WRAP_DELETE(DeleteBone, kBoneTrees, OwnTree)
KELO_ANIMATOR_WRAP(MergeBone, IntegerResult, OwnTree, Text)
KELO_ANIMATOR_WRAP(SeparateBone, IntegerResult, OwnTree, Text)
KELO_ANIMATOR_WRAP(ReMapBone, IntegerResult, OwnTree)
KELO_ANIMATOR_WRAP(BoneResetToLocalOrigin, IntegerResult, OwnTree)
KELO_ANIMATOR_WRAP(BoneLocalToGlobal, IntegerResult, OwnTree)
KELO_ANIMATOR_WRAP(BoneGlobalToDelta, IntegerResult, OwnTree)
KELO_ANIMATOR_WRAP(GetRootBoneMat, IntegerResult, OwnTree, Mat16)
KELO_ANIMATOR_WRAP(SetRootBoneMat, IntegerResult, OwnTree, Mat16)

// The tree's bone map as text; undefined for a tree that does not exist or has no bones.
int CreateBoneMapWrapper(DukValue::jscontext js) {
  // Written by hand because the C function returns its text through a char pointer it fills in,
  // not as a result. The wrapping macros read the C function's parameters from the script's
  // arguments and push an integer or a handle, so they have no place for such an out parameter.
  // The script passes one argument, the tree's handle at index 0. The two branches at the end push
  // one value each, and that value is what the script receives, so a new path through this body
  // has to push exactly one as well.
  return Guarded(js, [](duk_context* ctx) {
    // Null until the C call stores a buffer here, so a call that stores nothing can be told from
    // one that made text; the two tests below rely on this start value. The handle passes through
    // OwnHandle first: for an item's script, a handle 7 that names another item's tree reaches the
    // C function as 0, just as if the script had named no tree, and the same happens once the item
    // is gone. A script of realm 0 keeps its 7.
    char* text = nullptr;
    ::CreateBoneMap(OwnHandle(ctx, kBoneTrees, ReadHandle(ctx, 0)), &text);
    // The text has to be copied while the C buffer still exists, since the buffer is released on
    // the next line and the push comes after that. The null test is required because constructing
    // a std::string from a null pointer is undefined behaviour; null becomes an empty string here.
    // The copy ends at the buffer's first zero byte.
    const std::string copy = text ? text : "";
    // Releases the buffer through the call that pairs with CreateBoneMap, and before anything is
    // pushed: a Duktape push can raise an error and leave this body early, and the buffer would
    // then stay allocated. From here on only the copy may be read. With no buffer there is nothing
    // to release, so the call is skipped.
    if (text) ::DeleteBoneMap(&text);
    // A null buffer and an empty text both arrive here as an empty copy, so the script has one
    // case to test for and does not receive an empty string. Otherwise the length is passed
    // explicitly: a copy of "ab" is pushed as 2 bytes, without the terminator. Duktape makes its
    // own string from those bytes, so the local copy may go away when this body returns.
    if (copy.empty()) duk_push_undefined(ctx);
    else duk_push_lstring(ctx, copy.data(), copy.size());
  });
}

// Bone matrices by name
KELO_ANIMATOR_WRAP(GetBoneLocalMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneLocalMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(MulBoneLocalMatByName, IntegerResult, OwnTree, Text, Mat16, Integer)
KELO_ANIMATOR_WRAP(TRSMulBoneLocalMatByName, IntegerResult, OwnTree, Text, TRS10, Integer)
KELO_ANIMATOR_WRAP(GetBoneGlobalMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneGlobalMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(GetBoneDeltaMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneDeltaMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(GetBoneInvBindMatByName, IntegerResult, OwnTree, Text, Mat16)
KELO_ANIMATOR_WRAP(SetBoneInvBindMatByName, IntegerResult, OwnTree, Text, Mat16)

// Bone transform parts and blending
KELO_ANIMATOR_WRAP(GetRootBoneTranslation, IntegerResult, OwnTree, Vec3)
KELO_ANIMATOR_WRAP(GetRootBoneRotation, IntegerResult, OwnTree, Quat)
KELO_ANIMATOR_WRAP(GetRootBoneScale, IntegerResult, OwnTree, Vec3)
KELO_ANIMATOR_WRAP(GetBoneLocalTranslation, IntegerResult, OwnTree, Text, Vec3)
KELO_ANIMATOR_WRAP(GetBoneLocalRotation, IntegerResult, OwnTree, Text, Quat)
KELO_ANIMATOR_WRAP(GetBoneLocalScale, IntegerResult, OwnTree, Text, Vec3)
KELO_ANIMATOR_WRAP(GetBoneGlobalTranslation, IntegerResult, OwnTree, Text, Vec3)
KELO_ANIMATOR_WRAP(GetBoneGlobalRotation, IntegerResult, OwnTree, Text, Quat)
KELO_ANIMATOR_WRAP(GetBoneGlobalScale, IntegerResult, OwnTree, Text, Vec3)
KELO_ANIMATOR_WRAP(SetRootBoneTranslation, IntegerResult, OwnTree, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneRotation, IntegerResult, OwnTree, Quat, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneScale, IntegerResult, OwnTree, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalTranslation, IntegerResult, OwnTree, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalRotation, IntegerResult, OwnTree, Text, Quat, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalScale, IntegerResult, OwnTree, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalTranslation, IntegerResult, OwnTree, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalRotation, IntegerResult, OwnTree, Text, Quat, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalScale, IntegerResult, OwnTree, Text, Vec3, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneTranslationLerp, IntegerResult, OwnTree, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneRotationLerp, IntegerResult, OwnTree, Quat, Quat, Float, Integer)
KELO_ANIMATOR_WRAP(SetRootBoneScaleLerp, IntegerResult, OwnTree, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalTranslationLerp, IntegerResult, OwnTree, Text, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalRotationLerp, IntegerResult, OwnTree, Text, Quat, Quat, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneLocalScaleLerp, IntegerResult, OwnTree, Text, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalTranslationLerp, IntegerResult, OwnTree, Text, Vec3, Vec3, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalRotationLerp, IntegerResult, OwnTree, Text, Quat, Quat, Float, Integer)
KELO_ANIMATOR_WRAP(SetBoneGlobalScaleLerp, IntegerResult, OwnTree, Text, Vec3, Vec3, Float, Integer)

// Tracking-driven composition. The rotation with a pivot is read whole, as a bone with a
// parent reads it.
KELO_ANIMATOR_WRAP(AddDDETrackToBoneLocalMatByNameRTS, IntegerResult, OwnTree, Text, TRS10)
KELO_ANIMATOR_WRAP(AddDDETrackToBoneLocalMatByNameRotation, IntegerResult, OwnTree, Text, Floats<7>)
KELO_ANIMATOR_WRAP(AddBoneLocalWithGlobalMat, IntegerResult, OwnTree, Text, List<16>, Integer)
KELO_ANIMATOR_WRAP(BoneEyeToCamera, IntegerResult, OwnTree, Text, Vec3, Float, Float, Float)
KELO_ANIMATOR_WRAP(LerpDDETrackToBoneLocalMatByNameRTS, IntegerResult, OwnTree, Text, Quat, Float)
KELO_ANIMATOR_WRAP(SetBoneInvBindMatByNameWithTRSOffset, IntegerResult, OwnTree, Text, List<3>, List<4>, List<3>)
