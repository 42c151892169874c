// The animation functions of "Vantelisk": their registration, how each argument kind converts,
// fixed layouts, number lists, in-place float views and bone-memory objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animator/api/animator_registries.h"
#include "animator/api/bone_memory.h"
#include "modules/animator_wrapper/animator_script_args.h"
#include "tests/core/log_capture.h"
#include "tests/modules/animator_wrapper/animator_script_fixture.h"

namespace {

using kelo::test::AnimatorScriptTest;
using kelo::test::ChainSkeleton;
using kelo::test::LogCapture;
namespace as = kelo::animator_script;

// The exact names, in registration order, that the script object must carry. The first test
// compares the whole list, so a function added to the binding needs its entry at the matching
// place, and spellings such as "BoneAnimationMemoryToTextrue" must stay as scripts call them. The
// last test walks the same list to call every function with bad arguments.
const char* const kRegisteredNames[] = {
    "LoadAnimationData",
    "LoadAnimationDataForAnimator",
    "LoadAnimationToMemory",
    "UploadAnimationFrame",
    "LoadFloatArrayFrom",
    "LoadFloatArrayToNative",
    "BoneAnimationMemoryToTextrue",
    "CreateAnimatorController",
    "DeleteAnimatorController",
    "PrintAnimatorController",
    "UpdateAnimatorController",
    "AddLayerOrderAnimatorController",
    "RemoveLayerOrderAnimatorController",
    "ClearLayerOrderAnimatorController",
    "MixLayerAnimatorController",
    "PauseAnimatorController",
    "ResetAnimatorController",
    "CreateLayer",
    "CreateLayerExternal",
    "DeleteLayer",
    "SetLayerMask",
    "SetLayerWeight",
    "SetLayerAllWeight",
    "CreateBone",
    "PrintBone",
    "DeleteBone",
    "MergeBone",
    "SeparateBone",
    "ReMapBone",
    "CreateBoneMap",
    "BoneResetToLocalOrigin",
    "BoneLocalToGlobal",
    "BoneGlobalToDelta",
    "GetRootBoneMat",
    "SetRootBoneMat",
    "GetBoneLocalMatByName",
    "SetBoneLocalMatByName",
    "MulBoneLocalMatByName",
    "TRSMulBoneLocalMatByName",
    "GetBoneGlobalMatByName",
    "SetBoneGlobalMatByName",
    "GetBoneDeltaMatByName",
    "SetBoneDeltaMatByName",
    "GetBoneInvBindMatByName",
    "SetBoneInvBindMatByName",
    "GetRootBoneTranslation",
    "GetRootBoneRotation",
    "GetRootBoneScale",
    "GetBoneLocalTranslation",
    "GetBoneLocalRotation",
    "GetBoneLocalScale",
    "GetBoneGlobalTranslation",
    "GetBoneGlobalRotation",
    "GetBoneGlobalScale",
    "SetRootBoneTranslation",
    "SetRootBoneRotation",
    "SetRootBoneScale",
    "SetBoneLocalTranslation",
    "SetBoneLocalRotation",
    "SetBoneLocalScale",
    "SetBoneGlobalTranslation",
    "SetBoneGlobalRotation",
    "SetBoneGlobalScale",
    "SetRootBoneTranslationLerp",
    "SetRootBoneRotationLerp",
    "SetRootBoneScaleLerp",
    "SetBoneLocalTranslationLerp",
    "SetBoneLocalRotationLerp",
    "SetBoneLocalScaleLerp",
    "SetBoneGlobalTranslationLerp",
    "SetBoneGlobalRotationLerp",
    "SetBoneGlobalScaleLerp",
    "AddDDETrackToBoneLocalMatByNameRTS",
    "AddDDETrackToBoneLocalMatByNameRotation",
    "AddBoneLocalWithGlobalMat",
    "BoneEyeToCamera",
    "LerpDDETrackToBoneLocalMatByNameRTS",
    "SetBoneInvBindMatByNameWithTRSOffset",
    "CreateBoneAnimationMemory",
    "CreateBoneAnimationMemoryMat16",
    "CopyBoneToMemory",
    "CreateBoneAnimationMemoryVectorFloatWithBoneMap",
    "DeleteBoneAnimationMemory",
    "CopyBoneToMemoryDeltaMat12",
    "CopyBoneToMemoryLocalMat16",
    "CopyBoneToMemoryGlobalMat16",
    "CopyBoneToMemoryDeltaMat16",
    "CopyBoneToMemoryLocalTRS10",
    "CopyBoneToMemoryGlobalTRS10",
    "CopyMemoryLocalMat16ToBone",
    "CreateBoneAnimPair",
    "DeleteBoneAnimPair",
    "UpdateExternalLayerBoneAnim",
    "UpdateExternalLayerBoneAnim_Mat",
    "CreateBlendShape",
    "PrintBlendShape",
    "DeleteBlendShape",
    "ResizeBlendShape",
    "ResetBlendShape",
    "GetBlendShapeSize",
    "CopyBlendShapeToMemory",
    "CreateBlendShapeAnimPair",
    "DeleteBlendShapeAnimPair",
    "UpdateExternalLayerBlendShapeAnim",
    "CreateCamera",
    "PrintCamera",
    "DeleteCamera",
    "ResetCamera",
    "SetCameraLookAt",
    "SetCameraPosition",
    "GetCameraLookAt",
    "GetCameraPosition",
    "CopyCameraToMemory",
    "CopyCameraToMemoryLookAt",
    "CreateCameraAnimPair",
    "DeleteCameraAnimPair",
    "UpdateExternalLayerCameraAnim",
    "CreateState",
    "CreateState_Camera",
    "DeleteState",
    "GetStateProgress",
    "CreateParam",
    "DeleteParam",
    "SetParamValue",
    "CreateTransition",
    "DeleteTransition",
    "GetTransitionProgress",
    "CreateCondition",
    "DeleteCondition",
    "CreateState_Compatible",
    "CreateState_Camera_Compatible",
    "SetTransitionTime",
    "SetStateLoop",
    "CreateDynamicBoneController",
    "CreateDynamicBoneControllerWithJson",
    "DeleteDynamicBoneController",
    "PrintDynamicBoneController",
    "PreUpdateDynamicBoneController",
    "UpdateDynamicBoneController",
    "RefreshDynamicBoneController",
    "ResetParticlesPositionDynamicBoneController",
    "SetTeleportModeDynamicBoneController",
    "ResetAnimatorSystem",
};

// Builds the same comma-separated text as the script's join, with no comma before the first name.
std::string Joined(const char* const* names, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + std::string(names[i]);
  return out;
}

TEST_F(AnimatorScriptTest, RegistersTheNamesInOrderAndNothingElse) {
  // Object.keys lists such names in the order they were added, so a missing, extra or moved
  // function changes the text.
  EXPECT_EQ(String("Object.keys(Vantelisk).join(',')"), Joined(kRegisteredNames, std::size(kRegisteredNames)));
  EXPECT_EQ(String("typeof Vantelisk.CreateClipMixer"), "undefined");
  // Calling a property that does not exist raises a TypeError in the script, so an unregistered
  // name fails visibly.
  EXPECT_EQ(Error("Vantelisk.CreateClipMixer()").rfind("TypeError", 0), 0u);
  for (const char* name : kRegisteredNames) EXPECT_EQ(String(std::string("typeof Vantelisk.") + name), "function");
}

// Values pushed by a script expression, read by each kind.
struct KindCase {
  // One script expression with the result expected from each of the three readers, all applied to
  // the same stack value.
  const char* expr;
  unsigned int handle;
  int integer;
  float number;  // the float kind
};

TEST_F(AnimatorScriptTest, ArgumentKindsConvertByTheirRules) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Handles drop the fraction and keep the low 32 bits, so -1 gives 4294967295 and 4294967297
  // gives 1. Integers drop the fraction and stop at the ends of the int range. Strings, null,
  // undefined and arrays count as 0, so '3' is not parsed as the script itself would do. The
  // lowest int is written as a subtraction because 2147483648 does not fit an int.
  const KindCase cases[] = {
      {"3.9", 3u, 3, 3.9f},
      {"-1", 4294967295u, -1, -1.0f},
      {"true", 1u, 1, 1.0f},
      {"false", 0u, 0, 0.0f},
      {"'3'", 0u, 0, 0.0f},
      {"null", 0u, 0, 0.0f},
      {"undefined", 0u, 0, 0.0f},
      {"[3]", 0u, 0, 0.0f},
      {"4294967297", 1u, 2147483647, 4294967297.0f},
      {"-2.5", 4294967294u, -2, -2.5f},
      {"NaN", 0u, 0, 0.0f},
      {"1e300", 4294967295u, 2147483647, kInf},
      {"-1e300", 0u, -2147483647 - 1, -kInf},
  };
  duk_context* ctx = heap.get();
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.expr);
    duk_eval_string(ctx, (std::string("(") + c.expr + ")").c_str());
    EXPECT_EQ(as::ReadHandle(ctx, -1), c.handle);
    EXPECT_EQ(as::ReadInteger(ctx, -1), c.integer);
    const float f = as::ReadFloat(ctx, -1);
    // NaN never equals itself, so this case needs its own check.
    if (std::string(c.expr) == "NaN") EXPECT_TRUE(std::isnan(f));
    else EXPECT_EQ(f, c.number);
    duk_pop(ctx);
  }
  duk_eval_string(ctx, "0.1");
  // FloatAsDouble narrows to float before widening, which leaves the rounding error of a float in
  // the double. Double passes the script's number through unchanged.
  EXPECT_EQ(as::FloatAsDouble(ctx, -1).value, 0.10000000149011612);
  EXPECT_EQ(as::Double(ctx, -1).value, 0.1);
  duk_pop(ctx);
}

TEST_F(AnimatorScriptTest, HandlesReachTheCFunctionConverted) {
  LogCapture log;
  // No controller exists yet, so each delete returns 0 whatever the handle. Only the logged UID
  // shows which number reached the C function.
  const std::pair<const char*, const char*> cases[] = {
      {"3.9", "UID=3"}, {"-1", "UID=4294967295"}, {"true", "UID=1"}, {"'3'", "UID=0"}};
  for (const auto& [arg, logged] : cases) {
    // Clearing between cases keeps a line logged for an earlier argument from satisfying the next
    // check.
    log.Clear();
    EXPECT_EQ(Number(std::string("Vantelisk.DeleteAnimatorController(") + arg + ")"), 0.0) << arg;
    EXPECT_TRUE(log.Has(std::string("(DeleteAnimatorController) can not find animatorController ") + logged))
        << arg << ": " << log.text();
  }
  // A missing argument reads as undefined: the empty layer name, weight 0, blending 0.
  log.Clear();
  const double controller = Number("Vantelisk.CreateAnimatorController()");
  EXPECT_GT(controller, 0.0);
  EXPECT_GT(Number("Vantelisk.CreateLayer(" + std::to_string(controller) + ")"), 0.0);
  // The empty name finds the layer created just above, which proves that the missing name argument
  // arrived as an empty string.
  EXPECT_EQ(Number("Vantelisk.SetLayerWeight(" + std::to_string(controller) + ", '', 0.5)"), 1.0);
}

TEST_F(AnimatorScriptTest, NumberListsAreCopiedAndOtherValuesGiveAnEmptyList) {
  const float values[10] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 1};
  const unsigned int camera = CreateCamera(values, 10);
  Eval("var cam = " + std::to_string(camera) + ";");
  EXPECT_EQ(Number("Vantelisk.SetCameraLookAt(cam, [1, 2, 3])"), 1.0);
  EXPECT_EQ(String("join(Vantelisk.GetCameraLookAt(cam))"), "1,2,3");
  // These list arguments take plain script arrays only. A typed array counts as an empty list, and
  // the call returns 0 without raising an error.
  EXPECT_EQ(Number("Vantelisk.SetCameraLookAt(cam, new Float32Array([4, 5, 6]))"), 0.0);
  // A list of the wrong length is refused by the return value as well; a position needs three
  // numbers.
  EXPECT_EQ(Number("Vantelisk.SetCameraPosition(cam, [1, 2])"), 0.0);

  // An element of the wrong type raises a script error instead of returning 0, and the message
  // names the expected and the actual type.
  const std::string error = Error("Vantelisk.SetCameraLookAt(cam, [7, 'a', 9])");
  EXPECT_NE(error.find("expected float, got string"), std::string::npos) << error;
  // A percent sign left in the text would mean that a format placeholder was not filled in.
  EXPECT_EQ(error.find("%"), std::string::npos) << error;
  // The message proper starts two characters after the error's name, behind the colon and the
  // space, and must begin with "Argument ".
  EXPECT_EQ(error.find("Argument "), error.find(": ") + 2) << error;
  // The look-at point is still the one from the first call: neither the refused array nor the list
  // that failed at its second element changed the camera.
  EXPECT_EQ(String("join(Vantelisk.GetCameraLookAt(cam))"), "1,2,3");

  // Each call gives a new array; changing it changes nothing in the camera.
  EXPECT_EQ(String("var p = Vantelisk.GetCameraLookAt(cam); p[0] = 99; join(Vantelisk.GetCameraLookAt(cam))"), "1,2,3");
  // An unknown camera gives undefined and not an empty array, so scripts can test for it.
  EXPECT_EQ(String("typeof Vantelisk.GetCameraLookAt(cam + 1000)"), "undefined");
}

TEST_F(AnimatorScriptTest, FloatViewsAreWrittenInPlaceAndShortOnesRefused) {
  const unsigned int tree = CreateBone(ChainSkeleton(2).c_str());
  Eval("var tree = " + std::to_string(tree) + ";");
  // The local matrix of b1: one unit up.
  EXPECT_EQ(Number("var m = new Float32Array(16); Vantelisk.GetBoneLocalMatByName(tree, 'b1', m)"), 1.0);
  // The translation sits in elements 12 to 14, so the one unit up along y shows at index 13,
  // between the ones of the diagonal.
  EXPECT_EQ(String("[m[0], m[5], m[10], m[13], m[15]].join(',')"), "1,1,1,1,1");
  EXPECT_EQ(Number("var plain = []; for (var i = 0; i < 16; ++i) plain.push(-1);"
                   "Vantelisk.GetBoneLocalMatByName(tree, 'b1', plain)"),
            0.0);
  // The plain array was refused before anything was written, so its filler value is still there.
  EXPECT_EQ(Number("plain[13]"), -1.0);
  // A matrix needs 16 floats. One element too few refuses the whole call, and nothing is written
  // up to the point where the view ends.
  EXPECT_EQ(Number("var short = new Float32Array(15); Vantelisk.GetBoneLocalMatByName(tree, 'b1', short)"), 0.0);
  EXPECT_EQ(Number("short[13]"), 0.0);
  // The length is checked for input views too, since a translation is read as three floats and
  // this view holds two.
  EXPECT_EQ(Number("Vantelisk.SetBoneLocalTranslation(tree, 'b1', new Float32Array([1, 2]), 0)"), 0.0);

  // A view one byte off the buffer's start goes through an aligned copy and is written back.
  EXPECT_EQ(
      Number("var dv = new DataView(new ArrayBuffer(68), 1, 64); Vantelisk.GetBoneLocalMatByName(tree, 'b1', dv)"),
      1.0);
  // DataView offsets are in bytes: 52 is element 13 and 60 is element 15. The true argument reads
  // little-endian, which is how the floats were stored.
  EXPECT_EQ(String("[dv.getFloat32(0, true), dv.getFloat32(52, true), dv.getFloat32(60, true)].join(',')"), "1,1,1");
  EXPECT_EQ(Number("Vantelisk.SetBoneLocalTranslation(tree, 'b1', new Float32Array([4, 5, 6]), 0)"), 1.0);
  // Reading through the same unaligned view again gives the new y of 5, so the write-back happens
  // on each call.
  EXPECT_EQ(Number("Vantelisk.GetBoneLocalMatByName(tree, 'b1', dv); dv.getFloat32(52, true)"), 5.0);
  DeleteBone(tree);
}

TEST_F(AnimatorScriptTest, ViewsWithALengthPassTheirElementCount) {
  // The element count selects the projection: 10 floats give mode 0 and 11 give mode 1. A wrong
  // count would therefore create a different camera.
  const float lookAt[11] = {0, 0, 5, 0, 0, 0, 0, 1, 0, 1, 1};
  // The lambda leaves a comma after the last number. An array literal allows that without adding
  // an element, so the array still has 11.
  Eval("var init = new Float32Array([" + [&] {
    std::string s;
    for (float v : lookAt) s += std::to_string(v) + ",";
    return s;
  }() + "]);");
  // The subarray shares a buffer of 11 floats but is 10 long, so the binding has to pass the
  // view's length and not the buffer's.
  const unsigned int perspective = static_cast<unsigned int>(Number("Vantelisk.CreateCamera(init.subarray(0, 10))"));
  const unsigned int ortho = static_cast<unsigned int>(Number("Vantelisk.CreateCamera(init)"));
  EXPECT_EQ(GetCameraProjectMode(perspective), 0);
  EXPECT_EQ(GetCameraProjectMode(ortho), 1);

  Eval("var cam = " + std::to_string(perspective) + ";");
  EXPECT_EQ(String("var out = new Float32Array(10); Vantelisk.CopyCameraToMemoryLookAt(cam, out); join(out)"),
            "0,0,5,0,0,0,0,1,0,1");
  // A destination too short for the camera is left untouched although the call returns 1. The
  // blend shape copy below behaves differently and fills as many elements as fit.
  EXPECT_EQ(String("var few = fill(new Float32Array(4), 7); Vantelisk.CopyCameraToMemoryLookAt(cam, few) + ':' +"
                   " join(few)"),
            "1:7,7,7,7");

  // 52 weights into a view of 10 over a larger array: exactly 10 written.
  EXPECT_EQ(String("var bs = Vantelisk.CreateBlendShape(52); var all = fill(new Float32Array(12), 7);"
                   "Vantelisk.CopyBlendShapeToMemory(bs, all.subarray(0, 10)) + ':' + join(all)"),
            "1:0,0,0,0,0,0,0,0,0,0,7,7");
}

// Prepares a chain of 60 bones and leaves its handle and bone map in the script globals tree and
// map. The expected sizes follow from the 60 bones: 720 floats at 12 per bone and 960 at 16.
class AnimatorMemoryScriptTest : public AnimatorScriptTest {
 protected:
  void SetUp() override {
    tree = CreateBone(ChainSkeleton(60).c_str());
    // Tree creation reports failure as 0, and every test of this class depends on the handle, so
    // setup stops here.
    ASSERT_NE(tree, 0u);
    Eval("var tree = " + std::to_string(tree) + "; var map = Vantelisk.CreateBoneMap(tree);");
  }
  // Looks the memory up in the native registry, where at() throws for an unknown handle. The
  // reference is good only until that memory is deleted, so tests take it again after such
  // changes.
  const std::vector<float>& Native(double uid) {
    return animator::boneMemories().at(static_cast<unsigned int>(uid))->data;
  }
  unsigned int tree = 0;
};

TEST_F(AnimatorMemoryScriptTest, MemoryObjectsViewTheMemorysOwnFloats) {
  EXPECT_EQ(String("typeof map"), "string");
  // The key order is checked along with the names, because the keys are joined unsorted.
  EXPECT_EQ(String("Object.keys(Vantelisk.CreateBoneAnimationMemory(map)).join(',')"),
            "arrvec4_deform,cluster_num,memory_uid");
  Eval("var m = Vantelisk.CreateBoneAnimationMemory(map);");
  EXPECT_EQ(Number("m.arrvec4_deform.length"), 720.0);
  EXPECT_EQ(String("m.arrvec4_deform instanceof Float32Array"), "true");
  EXPECT_EQ(Number("m.cluster_num"), 60.0);
  const double uid = Number("m.memory_uid");
  ASSERT_GT(uid, 0.0);

  EXPECT_EQ(Number("Vantelisk.SetBoneLocalTranslation(tree, 'b1', new Float32Array([1, 2, 3]), 0)"), 1.0);
  EXPECT_EQ(Number("Vantelisk.BoneLocalToGlobal(tree) + Vantelisk.BoneGlobalToDelta(tree)"), 2.0);
  // Posing the bones does not touch the memory. The view changes only after the copy on the next
  // line.
  EXPECT_EQ(Number("m.arrvec4_deform[12 + 3]"), 0.0);
  EXPECT_EQ(Number("Vantelisk.CopyBoneToMemoryDeltaMat12(tree, m.memory_uid)"), 1.0);
  const std::vector<float>& native = Native(uid);
  ASSERT_EQ(native.size(), 720u);
  // The samples cover the first float, the start of bone 1, its three translation entries at 15,
  // 19 and 23, and the last float at 719, so a wrong offset or length is noticed.
  for (int i : {0, 3, 12, 15, 19, 23, 719})
    EXPECT_EQ(Number("m.arrvec4_deform[" + std::to_string(i) + "]"), native[size_t(i)]) << i;
  // Two buffers full of zeros would pass the comparison above, so one moved entry must differ from
  // 0.
  EXPECT_NE(native[15], 0.0f);

  Eval("var w = Vantelisk.CreateBoneAnimationMemoryMat16(map);");
  EXPECT_EQ(String("Object.keys(w).join(',')"), "arrmat16,cluster_num,memory_uid");
  EXPECT_EQ(Number("w.arrmat16.length"), 960.0);
  EXPECT_EQ(Number("w.cluster_num"), 60.0);
  // A second memory made from the same bone map gets its own handle.
  EXPECT_NE(Number("w.memory_uid"), uid);
}

TEST_F(AnimatorMemoryScriptTest, AViewOutlivesItsStorageWithoutReachingReleasedMemory) {
  Eval("var m = Vantelisk.CreateBoneAnimationMemory(map);");
  EXPECT_EQ(Number("Vantelisk.BoneLocalToGlobal(tree) + Vantelisk.BoneGlobalToDelta(tree)"), 2.0);
  EXPECT_EQ(Number("Vantelisk.CopyBoneToMemoryDeltaMat12(tree, m.memory_uid)"), 1.0);
  // This first diagonal entry of the delta matrix shows that the view is filled before its storage
  // is replaced.
  EXPECT_EQ(Number("m.arrvec4_deform[0]"), 1.0);
  // A copy of another width gives the memory new storage: the old view reads zeros.
  EXPECT_EQ(Number("Vantelisk.CopyBoneToMemoryLocalMat16(tree, m.memory_uid)"), 1.0);
  EXPECT_EQ(Number("m.arrvec4_deform.length"), 720.0);
  // Absolute values are summed so that entries of opposite sign cannot cancel out. A total of 0
  // means that every one of the 720 floats is zero.
  EXPECT_EQ(Number("var s = 0; for (var i = 0; i < 720; ++i) s += Math.abs(m.arrvec4_deform[i]); s"), 0.0);
  // The detached view can still be written, and the next line shows that the memory itself now has
  // 60 * 16 = 960 floats.
  EXPECT_EQ(Number("m.arrvec4_deform[5] = 3; m.arrvec4_deform[5]"), 3.0);
  EXPECT_EQ(Native(Number("m.memory_uid")).size(), 960u);

  Eval("var d = Vantelisk.CreateBoneAnimationMemory(map);");
  EXPECT_EQ(Number("Vantelisk.CopyBoneToMemoryDeltaMat12(tree, d.memory_uid)"), 1.0);
  EXPECT_EQ(Number("Vantelisk.DeleteBoneAnimationMemory(d.memory_uid)"), 1.0);
  // The first delete already removed the handle, so the second finds nothing and returns 0.
  EXPECT_EQ(Number("Vantelisk.DeleteBoneAnimationMemory(d.memory_uid)"), 0.0);
  // Deleting the memory, unlike changing its width, leaves the old values readable through the
  // view. Element 708 is 59 * 12, the start of the last bone, and both diagonal entries are 1.
  EXPECT_EQ(Number("d.arrvec4_deform[0] + d.arrvec4_deform[708]"), 2.0);
  // Dropping the last references and collecting now makes the views' cleanup run inside the test,
  // after their memories were replaced or deleted.
  Eval("d = null; m = null; Duktape.gc();");
}

TEST_F(AnimatorMemoryScriptTest, AWidthOfZeroOrLessMakesNoMemory) {
  // An undefined width converts to 0 and so takes the same path as the explicit 0.
  for (const char* width : {"0", "-3", "undefined"}) {
    SCOPED_TRACE(width);
    Eval(std::string("var z = Vantelisk.CreateBoneAnimationMemoryVectorFloatWithBoneMap(map, ") + width + ");");
    // The script still receives an object with its usual keys, so it can test memory_uid for 0 and
    // read the empty view without an error.
    EXPECT_EQ(Number("z.memory_uid"), 0.0);
    EXPECT_EQ(Number("z.cluster_num"), 0.0);
    EXPECT_EQ(Number("z.arrvec4_deform.length"), 0.0);
  }
  Eval("var t = Vantelisk.CreateBoneAnimationMemoryVectorFloatWithBoneMap(map, 10);");
  // 60 bones at 10 floats each give 600, so any positive width sets the size and not only 12 or
  // 16.
  EXPECT_EQ(Number("t.arrvec4_deform.length"), 600.0);
  EXPECT_EQ(Number("t.cluster_num"), 60.0);
  // A bone map that does not parse: a memory without bones.
  EXPECT_EQ(String("var e = Vantelisk.CreateBoneAnimationMemory('not json'); [e.arrvec4_deform.length, e.cluster_num,"
                   " e.memory_uid > 0].join(',')"),
            "0,0,true");
}

// The view is one typed array: a memory of more floats than one holds is not made. The map has 60
// bones.
TEST_F(AnimatorMemoryScriptTest, AMemoryLargerThanATypedArrayIsNotMade) {
  // The widths sit on both sides of the limit: 69905 * 60 = 4194300 still fits in 4194304, while
  // 69906 * 60 = 4194360 does not. The last width times 60 is beyond the range of a 32-bit int, so
  // the size has to be computed in a wider type for the limit to catch it.
  const struct {
    const char* width;
    double floats;  // in the view; 0 for a memory not made
    bool logged;
  } cases[] = {{"69905", 4194300.0, false}, {"69906", 0.0, true}, {"2147483647", 0.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    LogCapture log;
    Eval(std::string("var z = Vantelisk.CreateBoneAnimationMemoryVectorFloatWithBoneMap(map, ") + c.width + ");");
    EXPECT_EQ(Number("z.arrvec4_deform.length"), c.floats);
    // A handle and the log line exclude each other: a memory is either made silently or refused
    // with a message.
    EXPECT_EQ(Number("z.memory_uid") > 0, !c.logged);
    EXPECT_EQ(log.Count("floats is above the limit of 4194304; not made"), c.logged ? 1u : 0u);
    // The largest view takes about 16 MB, so it is released before the next case. For a refused
    // memory the handle is 0 and the delete has nothing to remove.
    Eval("Vantelisk.DeleteBoneAnimationMemory(z.memory_uid); z = null; Duktape.gc();");
  }
}

TEST_F(AnimatorScriptTest, BoneMapTextOrUndefined) {
  // No bone tree has this handle, so the result is undefined and not an empty string.
  EXPECT_EQ(String("typeof Vantelisk.CreateBoneMap(12345)"), "undefined");
  Eval("var t = Vantelisk.CreateBone('" + ChainSkeleton(2) + "');");
  // The keys are sorted first, so the test does not depend on the order in which the map lists the
  // bones.
  EXPECT_EQ(String("var bm = JSON.parse(Vantelisk.CreateBoneMap(t)); Object.keys(bm).sort().join(',')"), "b0,b1");
}

// Every function called with no arguments, and with arguments of every wrong kind, returns a
// value or raises a script error; nothing crashes.
TEST_F(AnimatorScriptTest, EveryFunctionSurvivesMissingAndWrongArguments) {
  for (const char* name : kRegisteredNames) {
    SCOPED_TRACE(name);
    const std::string call = std::string("Vantelisk.") + name;
    // Error() catches what the script raises and returns it as text, so the loop goes on. The
    // result is ignored because a returned value and a script error are equally acceptable.
    Error(call + "()");
    // The 17 values mix every script type with extreme numbers. The object with a length of 1e9
    // has no elements, so code that trusted its length would read far beyond what exists.
    Error(call +
          "(-1, {}, [1, 2], new Uint8Array(3), 'x', null, true, NaN, 1e300, -7, {length: 1e9}, [], 2, 3, 4, 5, 6)");
  }
}

}  // namespace
