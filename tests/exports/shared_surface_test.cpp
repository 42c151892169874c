// Links only libkelo.so, as a host would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/api/kelo.h"
#include "core/api/kelo_cxx_api.h"
#include "utils/log.h"

namespace {

// The library as it was loaded, found through one of its exports: its file name carries the
// soname version, and under the sanitizers a plain "libkelo.so" is not matched to it.
void* LoadedLibrary() {
  Dl_info info{};
  // dladdr answers 0 when no loaded object holds the address, and dli_fname is then not usable.
  // The callers assert on the null returned here.
  if (dladdr(reinterpret_cast<void*>(&vkGetVersion), &info) == 0) return nullptr;
  // RTLD_NOLOAD maps nothing new: it gives a handle only if the library is already in the process,
  // so the tests inspect the same copy their direct calls reach. It still takes a reference, which
  // each test gives back with dlclose.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// The mask is a static data member read by direct reference, so this program links only if the
// variable itself is exported. All 64 bits must be set.
TEST(SharedSurface, LogModuleMaskIsExportedAndAllOnes) {
  EXPECT_EQ(kelo::Log::m_log_modules, 0xFFFFFFFFFFFFFFFFull);
}

// Looks names up at run time, because a direct reference to a hidden symbol would stop this
// program from linking.
TEST(SharedSurface, InternalSymbolsStayHidden) {
  void* self = LoadedLibrary();
  // Stop here on null: glibc takes a null handle as RTLD_DEFAULT, and the lookups below would then
  // search the whole process instead of this library.
  ASSERT_NE(self, nullptr) << dlerror();
  EXPECT_EQ(dlsym(self, "_ZN4kelo3Log8InstanceEv"), nullptr);  // kelo::Log::Instance()
  // Duktape and glad are libraries a host may carry itself; exporting their names from here could
  // bind one side's calls to the other's copy.
  EXPECT_EQ(dlsym(self, "duk_create_heap"), nullptr);
  EXPECT_EQ(dlsym(self, "gladLoadGL"), nullptr);
  dlclose(self);
}

// The physics functions under their names (physicsAddRigidBody under its decorated one) and the
// three variables, which follow set-up and release where the library keeps them.
TEST(SharedSurface, PhysicsIsReachableByItsNames) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  // In the decorated name, 19 is the length of physicsAddRigidBody, Pc is char*, each S_ repeats
  // that type and Pf is float*. Changing a parameter type therefore changes the symbol a host
  // looks up.
  for (const char* name : {"_Z19physicsAddRigidBodyPcS_S_Pf", "physicsSetup", "physicsRemoveRigidBody",
                           "physicsSetGravity", "isPhysicsInited", "physicsUpdateRigidBody",
                           "physicsUpdateRigidBody_Array", "physicsUpdateBones", "physicsRelease", "physicsReset",
                           "setRender", "mouseMoveCallback", "mouseButtonCallback", "vkSetPhysicsClock",
                           "bulletPhysics", "mmdPhysics", "isPhysicsInit"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  EXPECT_EQ(dlsym(self, "physicsAddRigidBody"), nullptr);  // no plain name

  using Setup = int (*)(char*, char*, char*, float*);
  using Release = int (*)();
  // Set-up and add take the same four parameters, so one function type serves both.
  auto setup = reinterpret_cast<Setup>(dlsym(self, "physicsSetup"));
  auto add = reinterpret_cast<Setup>(dlsym(self, "_Z19physicsAddRigidBodyPcS_S_Pf"));
  auto release = reinterpret_cast<Release>(dlsym(self, "physicsRelease"));
  // For a variable dlsym gives its address, not its value. Reading through these two pointers
  // after each call shows the library's current state without another lookup.
  const bool* initialised = static_cast<const bool*>(dlsym(self, "isPhysicsInit"));
  const auto* world = static_cast<const std::shared_ptr<void>*>(dlsym(self, "bulletPhysics"));
  // All five lookups must succeed before anything is called or read through them.
  ASSERT_TRUE(setup && add && release && initialised && world);
  // Writable arrays, since the functions take char* and a string literal does not convert to that
  // in C++.
  char rigid[] = R"({"body0": {"name": "b", "box_type": 2, "size": [1, 0, 0], "body_mode": 2, "mass": 1}})";
  char id[] = "1";
  // Whatever the calls print is captured and dropped, so it stays out of the test's own output.
  testing::internal::CaptureStdout();
  // Adding before set-up also answers 0, so the return value alone does not tell that a body was
  // added. The flag below is what shows that nothing was set up.
  EXPECT_EQ(add(rigid, nullptr, id, nullptr), 0);  // before set-up: nothing
  EXPECT_FALSE(*initialised);
  EXPECT_EQ(setup(rigid, nullptr, id, nullptr), 0);
  EXPECT_TRUE(*initialised);
  EXPECT_NE(world->get(), nullptr);
  EXPECT_EQ(add(rigid, nullptr, id, nullptr), 0);
  EXPECT_EQ(release(), 0);
  testing::internal::GetCapturedStdout();
  // Release must undo both signs of set-up: the flag goes back to false and the shared pointer is
  // emptied. These are the same addresses that read true and non-null above.
  EXPECT_FALSE(*initialised);
  EXPECT_EQ(world->get(), nullptr);
  dlclose(self);
}

// The face-transfer result through the host header: none before any face-change pass.
TEST(SharedSurface, FaceTransferResultIsExported) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  EXPECT_NE(dlsym(self, "vkGetFaceTransferTexID"), nullptr);
  // Called directly through the header, so the declaration and the exported symbol are checked
  // together; 0 means there is no texture.
  EXPECT_EQ(vkGetFaceTransferTexID(), 0);
  dlclose(self);
}

// The exports whose symbols encode their parameter types, by those names, and what they answer
// before set-up.
TEST(SharedSurface, DecoratedExportsResolveByTheirSymbols) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  // The part after the name lists the parameters: in _Z18vkLoadAnimModelSrcPvi, Pv is void* and i
  // is int, while the closing v of GetARMesh2D means none. Return types are not encoded for these
  // plain functions, so this lookup would not notice a changed one.
  for (const char* name : {"_Z18vkLoadAnimModelSrcPvi", "_Z15vkLoadAnimModelPvi",
                           "_Z26vkImageBeautyGetResultImplP11VkImageViewPKcPKiib", "_Z11GetARMesh2Dv",
                           "_Z21vkRenderItemsEx2_ImpliPviS_iiiPiiiPKj"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  EXPECT_EQ(dlsym(self, "vkRenderItemsEx2_Impl"), nullptr);  // the full-path driver has no plain name
  // The handle served only the lookups; the calls below are bound by the linker and do not need
  // it.
  dlclose(self);
  // The answers to empty input are not uniform: 1 from this loader but -1 from the image call on
  // the next line. A host cannot test both with one rule.
  EXPECT_EQ(vkLoadAnimModel(nullptr, 0), 1);
  EXPECT_EQ(vkImageBeautyGetResultImpl(nullptr, nullptr, nullptr, 0, false), -1);
  EXPECT_TRUE(GetARMesh2D().empty());
  EXPECT_EQ(vkProfileResetAllTimers(), 1);
  EXPECT_STREQ(vkProfileGetTimerName(3), "");
}

// Checks small geometry whose answers can be worked out by hand, then the two mesh variables by
// name.
TEST(SharedSurface, FaceGeometryThroughTheHostHeaders) {
  const float a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 0}, d[2] = {2, 0}, p[2] = {0, 1};
  float out[2] = {};
  // Both segments start at the origin, and the length grows from 1 for a-b to 2 for c-d. The point
  // (0, 1) is scaled by the same factor, so its second coordinate comes out as 2.
  ASSERT_EQ(CalcPosFromUV2(out, p, 1, nullptr, 0, nullptr, a, b, c, d, -1, 0, 0, 0, 1.0f), 0);
  EXPECT_NEAR(out[1], 2.0f, 1e-6f);
  // The directions (1, 0) and (0, 1) are at a right angle, which is pi/2 or about 1.5708 radians.
  // The array arguments select the overload taking float pointers.
  EXPECT_NEAR(calcAngle(b, p), 1.5707964f, 1e-6f);
  const float square[] = {0, 0, 1, 0, 1, 1, 0, 1};
  int counts[2] = {};
  // Eight floats hold exactly the four corners as x, y pairs, so the output has no room for an
  // added point. Nine indices would hold three triangles, one more than the square needs.
  float vertices[8];
  int triangles[9];
  ASSERT_EQ(trianglePlaneWithHole(nullptr, 4, square, 10.0f, counts, 0, vertices, triangles, 0), 0);
  // The first count is vertices and the second triangles. A convex outline of n corners splits
  // into n - 2 triangles, so four corners give 2.
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[1], 2);
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  EXPECT_NE(dlsym(self, "g_triangle_mesh"), nullptr);
  EXPECT_NE(dlsym(self, "g_grid_mesh"), nullptr);
  EXPECT_EQ(dlsym(self, "_Z11triangulatePKcP13triangulateioS2_S2_"), nullptr);  // the Qhull wrapper stays inside
  dlclose(self);
}

// The CPU lip segmenter under its own names, with C linkage.
TEST(SharedSurface, LipSegmenterIsReachableByItsNames) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name : {"LipMaskGetSize", "LipMaskRun", "LipMaskRelease", "g_lip_context", "SRGB2YIQ", "distance2",
                           "distancev", "my_aligned_malloc", "my_aligned_free"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);
  EXPECT_EQ(LipMaskGetSize(), 128);
  // 64 is a stricter alignment than a plain malloc promises, so the remainder below really tests
  // the request. The block goes back through the matching my_aligned_free.
  void* block = my_aligned_malloc(100, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  my_aligned_free(block);
  // This test runs no LipMaskRun first, so release has to cope with that and still leave the
  // context null.
  LipMaskRelease();
  EXPECT_EQ(g_lip_context, nullptr);
}

}  // namespace

// The controller and layer functions under their plain names, and one controller driven
// through them as a host would.
TEST(SharedSurface, AnimatorControllerIsDrivenByHandle) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name :
       {"CreateAnimatorController", "DeleteAnimatorController", "PrintAnimatorController", "UpdateAnimatorController",
        "AddLayerOrderAnimatorController", "RemoveLayerOrderAnimatorController", "ClearLayerOrderAnimatorController",
        "MixLayerAnimatorController", "PauseAnimatorController", "ResetAnimatorController", "CreateLayer",
        "CreateLayerExternal", "DeleteLayer", "SetLayerMask", "SetLayerWeight", "SetLayerAllWeight"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);

  // Creators hand out non-zero handles, and 0 means nothing was made. The other calls here answer
  // 1 for success and 0 for failure.
  const unsigned int controller = CreateAnimatorController();
  ASSERT_NE(controller, 0u);
  EXPECT_NE(CreateLayer(controller, "base", 1.0f, 0), 0u);
  // A second layer of the same name is refused with 0. The first one stays in place, as adding it
  // to the order on the next line shows.
  EXPECT_EQ(CreateLayer(controller, "base", 1.0f, 0), 0u);
  EXPECT_EQ(AddLayerOrderAnimatorController(controller, "base"), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 1.0), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 1.5), 1);
  EXPECT_EQ(MixLayerAnimatorController(controller), 1);
  EXPECT_EQ(SetLayerAllWeight(controller, 0.5f), 1);
  EXPECT_EQ(DeleteAnimatorController(controller), 1);
  // A deleted handle is answered with 0, so a host holding a stale one gets a failure it can test
  // for.
  EXPECT_EQ(UpdateAnimatorController(controller, 2.0), 0);
}

// The bone-tree, bone-matrix and bone-part functions under their plain names, and one tree
// driven through them as a host would.
TEST(SharedSurface, BoneTreesAreDrivenByHandle) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name :
       {"CreateBone", "PrintBone", "DeleteBone", "MergeBone", "SeparateBone", "ReMapBone", "CreateBoneMap",
        "DeleteBoneMap", "BoneResetToLocalOrigin", "BoneLocalToGlobal", "BoneGlobalToDelta", "GetRootBoneMat",
        "SetRootBoneMat", "GetBoneLocalMatByName", "SetBoneLocalMatByName", "MulBoneLocalMatByName",
        "TRSMulBoneLocalMatByName", "GetBoneGlobalMatByName", "SetBoneGlobalMatByName", "GetBoneDeltaMatByName",
        "SetBoneDeltaMatByName", "GetBoneInvBindMatByName", "SetBoneInvBindMatByName", "GetRootBoneTranslation",
        "GetRootBoneRotation", "GetRootBoneScale", "GetBoneLocalTranslation", "GetBoneLocalRotation",
        "GetBoneLocalScale", "GetBoneGlobalTranslation", "GetBoneGlobalRotation", "GetBoneGlobalScale",
        "SetRootBoneTranslation", "SetRootBoneRotation", "SetRootBoneScale", "SetBoneLocalTranslation",
        "SetBoneLocalRotation", "SetBoneLocalScale", "SetBoneGlobalTranslation", "SetBoneGlobalRotation",
        "SetBoneGlobalScale", "SetRootBoneTranslationLerp", "SetRootBoneRotationLerp", "SetRootBoneScaleLerp",
        "SetBoneLocalTranslationLerp", "SetBoneLocalRotationLerp", "SetBoneLocalScaleLerp",
        "SetBoneGlobalTranslationLerp", "SetBoneGlobalRotationLerp", "SetBoneGlobalScaleLerp"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);

  const unsigned int tree = CreateBone("");
  ASSERT_NE(tree, 0u);
  // The bone joins a tree that already exists, so the handle from CreateBone stays the one to use
  // afterwards.
  EXPECT_EQ(MergeBone(tree, R"({"arm":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})"),
            1);
  const float up[3] = {0, 0, 2};
  // With 1 as the last argument the move is added to the bone's own position: (0, 1, 0) plus (0,
  // 0, 2) gives (0, 1, 2). Had it replaced the position, the check of global[1] below would find
  // 0.
  EXPECT_EQ(SetBoneLocalTranslation(tree, "arm", up, 1), 1);
  // Global values are worked out from the local ones by this call, so it has to come between the
  // change and the reading.
  EXPECT_EQ(BoneLocalToGlobal(tree), 1);
  float global[3] = {0, 0, 0};
  EXPECT_EQ(GetBoneGlobalTranslation(tree, "arm", global), 1);
  EXPECT_EQ(global[1], 1.0f);
  EXPECT_EQ(global[2], 2.0f);
  // The library allocates the text and stores it through the pointer's address. DeleteBoneMap
  // takes that address too, which lets it clear the caller's pointer after freeing.
  char* map = nullptr;
  EXPECT_EQ(CreateBoneMap(tree, &map), 1);
  EXPECT_EQ(DeleteBoneMap(&map), 1);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(DeleteBone(tree), 1);
  EXPECT_EQ(BoneLocalToGlobal(tree), 0);
}

// The tracking and bone-memory functions under their plain names, and one memory filled from a
// tree as a host would.
TEST(SharedSurface, BoneMemoriesAreFilledByHandle) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name :
       {"AddDDETrackToBoneLocalMatByNameRTS", "AddDDETrackToBoneLocalMatByNameRotation", "AddBoneLocalWithGlobalMat",
        "BoneEyeToCamera", "LerpDDETrackToBoneLocalMatByNameRTS", "SetBoneInvBindMatByNameWithTRSOffset",
        "CreateBoneAnimationMemory", "CreateBoneAnimationMemoryMat16", "CreateBoneAnimationMemoryVectorFloat",
        "CreateBoneAnimationMemoryMat16VectorFloat", "CreateBoneAnimationMemoryVectorFloatWithBoneMap",
        "CreateBoneAnimationMemoryVectorFloatWithBoneArray", "DeleteBoneAnimationMemory", "CopyBoneToMemory",
        "CopyBoneToMemoryDeltaMat12", "CopyBoneToMemoryDeltaMat16", "CopyBoneToMemoryLocalMat16",
        "CopyBoneToMemoryGlobalMat16", "CopyBoneToMemoryLocalTRS10", "CopyBoneToMemoryGlobalTRS10",
        "CopyMemoryLocalMat16ToBone"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);

  const unsigned int tree =
      CreateBone(R"({"arm":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})");
  float* rows = nullptr;
  unsigned int count = 0;
  const unsigned int memory = CreateBoneAnimationMemory(R"({"arm":{"index":0}})", &rows, &count);
  ASSERT_NE(memory, 0u);
  // One bone fills 12 floats, three rows of four. The assertion also guards the read of rows[11],
  // the last of them.
  ASSERT_EQ(count, 12u);
  // The order is rotation, translation, scale: the quaternion (0, 0, 0, 1) for no turn, a move of
  // 2 along z, then a scale of 1 on each axis.
  const float track[10] = {0, 0, 0, 1, 0, 0, 2, 1, 1, 1};
  EXPECT_EQ(AddDDETrackToBoneLocalMatByNameRTS(tree, "arm", track), 1);
  // The order matters: the track changes the local matrix, the global one is derived from it, and
  // the delta from the global one. Only then is there a current delta to copy.
  EXPECT_EQ(BoneLocalToGlobal(tree), 1);
  EXPECT_EQ(BoneGlobalToDelta(tree), 1);
  EXPECT_EQ(CopyBoneToMemoryDeltaMat12(tree, memory), 1);
  // Index 11 is row 2, column 3 (2 * 4 + 3), the z translation. The tracked move of 2 arrives
  // there.
  EXPECT_EQ(rows[11], 2.0f);
  EXPECT_EQ(DeleteBoneAnimationMemory(memory), 1);
  // The tree is still alive here, so the 0 comes from the deleted memory handle alone.
  EXPECT_EQ(CopyBoneToMemoryDeltaMat12(tree, memory), 0);
  EXPECT_EQ(DeleteBone(tree), 1);
}

// The dynamic-bone functions under their plain names, and one controller loaded and stepped as a
// host would.
TEST(SharedSurface, DynamicBonesAreDrivenByHandle) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name :
       {"CreateDynamicBoneController", "DeleteDynamicBoneController", "PrintDynamicBoneController",
        "PreUpdateDynamicBoneController", "UpdateDynamicBoneController", "RefreshDynamicBoneController",
        "ResetParticlesPositionDynamicBoneController", "SpecialBoneDataEnableDynamicBoneController",
        "SpecialBoneDataDisableDynamicBoneController", "SpecialBoneDataDisableAllDynamicBoneController",
        "SetUpdateRateDynamicBoneController", "SetMaxIterationTimeDynamicBoneController",
        "SetTeleportModeDynamicBoneController", "SetRootTranslateSpeedLimitMode", "SetRootRotateSpeedLimitMode",
        "CreateDynamicBone", "DeleteDynamicBone", "SetDynamicBoneRootTranslateSpeedLimitMode",
        "SetDynamicBoneMaxTranslateSpeed", "SetDynamicBoneRootRotateSpeedLimitMode", "SetDynamicBoneMaxRotateSpeed",
        "SetDynamicBoneDamping", "SetDynamicBoneElasticity", "SetDynamicBoneStiffness", "SetDynamicBoneInert",
        "SetDynamicBoneFriction", "SetDynamicBoneTorqueDamping", "SetDynamicBoneRadius", "SetDynamicBoneEndLength",
        "SetDynamicBoneEndDamping", "SetDynamicBoneEndElasticity", "SetDynamicBoneEndStiffness",
        "SetDynamicBoneEndInert", "SetDynamicBoneEndFriction", "SetDynamicBoneEndTorqueDamping",
        "SetDynamicBoneEndRadius", "SetDynamicBoneEndOffset", "SetDynamicBoneGravity", "SetDynamicBoneForce",
        "CreateCollider", "DeleteCollider", "SetColliderCenter", "SetColliderRotate", "SetColliderDirection",
        "SetColliderRadius0", "SetColliderRadius1", "SetColliderLength", "AddDynamicBoneCollider",
        "RemoveDynamicBoneCollider", "AddDynamicBoneExclusion", "RemoveDynamicBoneExclusion",
        "AddDynamicBoneExclusionCollider", "RemoveDynamicBoneExclusionCollider", "CreateConstraint",
        "DeleteConstraint", "SetConstraintIsCollider", "SetConstraintColliderRadius", "AddConstraintCollider",
        "RemoveConstraintCollider", "CreateDynamicBoneControllerWithJson"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);

  // The tail's position is relative to top: (0, 1, 0) plus (0, -1, 0) puts it at the origin.
  // Rotation and scale are left out, and the tree is still accepted.
  const unsigned int tree = CreateBone(
      R"({"top":{"parentname":"","localpos":[0,1,0]},"tail":{"parentname":"top","localpos":[0,-1,0]}})");
  ASSERT_NE(tree, 0u);
  // The controller is tied to the tree by handle and finds its root by bone name, so the tree must
  // come first and contain "top".
  const unsigned int controller = CreateDynamicBoneControllerWithJson(tree, R"({"dynamicBone":[
      {"root_bonename":"top","EndLength":0,"EndLength_Parameter":false,"EndOffset":[0,0,0],
       "Gravity":[0,-1,0],"Force":[0,0,0]}]})");
  ASSERT_NE(controller, 0u);
  // One frame runs in this order: the pre-update, then the tree's global matrices, then the
  // simulation step with its elapsed time.
  EXPECT_EQ(PreUpdateDynamicBoneController(controller), 1);
  EXPECT_EQ(BoneLocalToGlobal(tree), 1);
  EXPECT_EQ(UpdateDynamicBoneController(controller, 1.0 / 60.0), 1);
  // A refused collider answers 0, and the controller can still be deleted normally afterwards.
  EXPECT_EQ(CreateCollider(controller, "top", 0, 3), 0u);
  EXPECT_EQ(DeleteDynamicBoneController(controller), 1);
  EXPECT_EQ(RefreshDynamicBoneController(controller), 0);
  // The tree outlives the controller built on it, so the host deletes it separately.
  EXPECT_EQ(DeleteBone(tree), 1);
}

// The target, clip-mixer, pair, external-input and reset functions under their plain names, and
// fed weights reaching a target through a controller as a host would drive it.
TEST(SharedSurface, AnimationTargetsAreFedByHandle) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name :
       {"CreateBlendShape", "PrintBlendShape", "DeleteBlendShape", "ResizeBlendShape", "ResetBlendShape",
        "GetBlendShapeSize", "CopyBlendShapeToMemory", "CreateCamera", "PrintCamera", "DeleteCamera", "ResetCamera",
        "SetCameraLookAt", "SetCameraPosition", "GetCameraLookAt", "GetCameraPosition", "CopyCameraToMemory",
        "CopyCameraToMemoryLookAt", "SetCameraProjectMode", "GetCameraProjectMode", "CreateClipMixer",
        "DeleteClipMixer", "PrintClipMixer", "UpdateClipMixer", "PauseClipMixer", "ResetClipMixer",
        "PlayClipMixUnitClipMixer", "SetLerpDurationClipMixer", "GetLerpProgressClipMixer", "DeleteClipMixUnit",
        "GetClipMixUnitProgress", "SetMixUnitLoop", "CreateBoneAnimPair", "DeleteBoneAnimPair",
        "CreateBlendShapeAnimPair", "DeleteBlendShapeAnimPair", "CreateCameraAnimPair", "DeleteCameraAnimPair",
        "CreateBoneAnimPairClipMixer", "DeleteBoneAnimPairClipMixer", "CreateBlendShapeAnimPairClipMixer",
        "DeleteBlendShapeAnimPairClipMixer", "CreateCameraAnimPairClipMixer", "DeleteCameraAnimPairClipMixer",
        "UpdateExternalLayerBoneAnim", "UpdateExternalLayerBoneAnim_Mat", "UpdateExternalLayerBlendShapeAnim",
        "UpdateExternalLayerCameraAnim", "UpdateExternalClipMixUnitBoneAnimClipMixer",
        "UpdateExternalClipMixUnitBlendShapeAnimClipMixer", "UpdateExternalClipMixUnitCameraAnimClipMixer",
        "ResetAnimatorSystem"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);

  const unsigned int controller = CreateAnimatorController();
  const unsigned int weights = CreateBlendShape(2);
  // The pair links the controller to the weights it drives. The external layer is then created
  // with this pair, and the feed names both the layer and the pair.
  const unsigned int pair = CreateBlendShapeAnimPair(controller, weights);
  ASSERT_NE(pair, 0u);
  ASSERT_NE(CreateLayerExternal(controller, "face", 1.0f, 0, pair), 0u);
  const float fed[] = {0.5f, 0.25f};
  // The count of 2 matches the size the target was created with.
  EXPECT_EQ(UpdateExternalLayerBlendShapeAnim(controller, "face", pair, 0, 1, fed, 2), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 1.0), 1);
  // The values travel by feed, update, mix and copy. At a layer weight of 1.0 the second one
  // arrives as 0.25 * 1.0, and 0.25 is exact in binary, so the check below needs no tolerance.
  EXPECT_EQ(MixLayerAnimatorController(controller), 1);
  float out[2] = {};
  EXPECT_EQ(CopyBlendShapeToMemory(weights, out, 2), 1);
  EXPECT_EQ(out[1], 0.25f);
  ResetAnimatorSystem();
  // The reset drops the target without a DeleteBlendShape: a size that was 2 now reads 0 through
  // the old handle.
  EXPECT_EQ(GetBlendShapeSize(weights), 0);
}

// The state, parameter, transition and clip-builder functions under their plain names, and a
// state built from arrays that a trigger starts, as a host would drive it.
TEST(SharedSurface, StatesAreBuiltFromArraysByHandle) {
  void* self = LoadedLibrary();
  ASSERT_NE(self, nullptr) << dlerror();
  for (const char* name :
       {"CreateState", "DeleteState", "GetStateProgress", "SetStateLoop", "CreateParam", "DeleteParam",
        "SetParamValue", "CreateTransition", "DeleteTransition", "GetTransitionProgress", "SetTransitionTime",
        "CreateCondition", "DeleteCondition", "CreateClipMixUnit", "CreateState_Camera", "CreateClipMixUnit_Camera",
        "CreateState_Compatible", "CreateClipMixUnit_Compatible", "CreateState_Camera_Compatible",
        "CreateClipMixUnit_Camera_Compatible"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  dlclose(self);

  const unsigned int controller = CreateAnimatorController();
  const unsigned int weights = CreateBlendShape(1);
  const unsigned int pair = CreateBlendShapeAnimPair(controller, weights);
  ASSERT_NE(CreateLayer(controller, "base", 1.0f, 0), 0u);
  const float rest[] = {0.0f}, smile[] = {0.75f};
  // Each NULL followed by 0 is an array this state does not have; only the last array, with its
  // single weight, is given.
  ASSERT_NE(CreateState(controller, "base", "rest", 1, 1.0f, 1, 0, 0, NULL, 0, NULL, 0, NULL, 0, NULL, 0, pair, 0, 0,
                        rest, 1),
            0u);
  // This variant takes its weights as JSON text instead of an array. The single value, 0.75, has
  // to equal smile[0], which the final check compares with.
  ASSERT_NE(CreateState_Compatible(controller, "base", "smile", 1, 1.0f, 1, 0, 0, NULL, 0, NULL, 0, pair, 1,
                                   "{\"expressions\": [[0.75]]}"),
            0u);
  ASSERT_NE(CreateParam(controller, 3, "smile", 0.0f), 0u);
  // Both states must exist before the transition names them, and the transition before the
  // condition, which finds it by the same two state names. The second "smile" in the condition is
  // the parameter, not the state.
  ASSERT_NE(CreateTransition(controller, "base", "rest", "smile", 0, 0.0f, 1, 0.0f, 0.0f, 0, 1, 1), 0u);
  ASSERT_NE(CreateCondition(controller, "base", "rest", "smile", "smile", 6, 1.0f), 0u);
  // This update runs while the parameter is still 0, so the controller has started in "rest"
  // before the trigger is set.
  EXPECT_EQ(UpdateAnimatorController(controller, 1.0), 1);
  EXPECT_EQ(SetParamValue(controller, "smile", 1.0f), 1);
  EXPECT_EQ(UpdateAnimatorController(controller, 1.5), 1);
  EXPECT_EQ(MixLayerAnimatorController(controller), 1);
  // -1 is neither state's weight, so a copy that wrote nothing would be noticed.
  float out = -1.0f;
  EXPECT_EQ(CopyBlendShapeToMemory(weights, &out, 1), 1);
  // Exactly 0.75 means "smile" has fully taken over. A half-finished blend with the 0 of "rest"
  // would give 0.375.
  EXPECT_EQ(out, smile[0]);
  EXPECT_EQ(DeleteAnimatorController(controller), 1);
  EXPECT_EQ(DeleteBlendShape(weights), 1);
}
