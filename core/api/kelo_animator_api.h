/* C API of the animation library's layered state-machine player: animator controllers by
 * handle, their layers by name. Handles are unsigned identifiers, 0 never names an object.
 * Results are 1 when done and 0 on failure (a failed look-up is logged under the animation
 * module bit, naming the function). No lock is taken: call from one thread (the one that
 * renders). */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new controller: paused, speed 1, no layers, parameters or pairs. Never 0. */
KELO_API unsigned int CreateAnimatorController(void);
KELO_API int DeleteAnimatorController(unsigned int controller);
/* Logs the controller's dump (JSON) at info level; detail 0 to 4. */
KELO_API int PrintAnimatorController(unsigned int controller, int detailLevel);
/* Host time in seconds; a time that is not finite changes nothing and returns 0. */
KELO_API int UpdateAnimatorController(unsigned int controller, double time);
/* The mixing order by layer name; empty means creation order. */
KELO_API int AddLayerOrderAnimatorController(unsigned int controller, const char* layerName);
KELO_API int RemoveLayerOrderAnimatorController(unsigned int controller, const char* layerName);
KELO_API int ClearLayerOrderAnimatorController(unsigned int controller);
KELO_API int MixLayerAnimatorController(unsigned int controller);
KELO_API int PauseAnimatorController(unsigned int controller);
KELO_API int ResetAnimatorController(unsigned int controller);
/* A state-machine layer; weight clamped to [0, 1], blending 0 override, 1 additive. The
 * layer's handle, or 0 when the name is taken. */
KELO_API unsigned int CreateLayer(unsigned int controller, const char* name, float weight, int blending);
/* A layer fed from outside for one pair of the controller. */
KELO_API unsigned int CreateLayerExternal(unsigned int controller, const char* name, float weight, int blending,
                                          unsigned int pair);
KELO_API int DeleteLayer(unsigned int controller, const char* layerName);
/* One flag per target of the pair (non-zero keeps it out of the layer); a negative count
 * returns 0. */
KELO_API int SetLayerMask(unsigned int controller, const char* layerName, unsigned int pair, const int* flags,
                          int count);
KELO_API int SetLayerWeight(unsigned int controller, const char* layerName, float weight);
KELO_API int SetLayerAllWeight(unsigned int controller, float weight);

#ifdef __cplusplus
}
#endif

/* Bone trees by handle and their bones by name. Matrices are 16 floats column by column
 * (translation at 12 to 14), vectors 3 floats, rotations 4 floats x, y, z, w. A tree handle that
 * names nothing is logged and returns 0; a bone name the tree lacks, or a null pointer, returns 0;
 * nothing changes on a failure. */
#ifdef __cplusplus
extern "C" {
#endif

/* A tree holding the bones of the skeleton JSON (an empty or unreadable text gives no bones). */
KELO_API unsigned int CreateBone(const char* skeleton);
/* Logs the tree's dump (JSON) at info level; detail 0 to 4. */
KELO_API int PrintBone(unsigned int tree, int detailLevel);
KELO_API int DeleteBone(unsigned int tree);
/* Adds the skeleton's bones; a bone already held gains one reference. */
KELO_API int MergeBone(unsigned int tree, const char* skeleton);
/* One reference less for each bone named by a member of the JSON object; a bone leaves with its
 * last. */
KELO_API int SeparateBone(unsigned int tree, const char* skeleton);
KELO_API int ReMapBone(unsigned int tree);
/* Stores a new bone-map text ({"bone": {"index": i, "parentname": "..."}}) in *boneMap; give it
 * back with DeleteBoneMap, which releases it and sets *boneMap to NULL. */
KELO_API int CreateBoneMap(unsigned int tree, char** boneMap);
KELO_API int DeleteBoneMap(char** boneMap);
/* The frame's passes: local transforms back to the skeleton's rest pose; global matrices from
 * the local ones, from the root down; delta = global x inverse bind. */
KELO_API int BoneResetToLocalOrigin(unsigned int tree);
KELO_API int BoneLocalToGlobal(unsigned int tree);
KELO_API int BoneGlobalToDelta(unsigned int tree);
/* The root's matrix, which places the whole skeleton. */
KELO_API int GetRootBoneMat(unsigned int tree, float* mat16);
KELO_API int SetRootBoneMat(unsigned int tree, const float* mat16);

/* One matrix of a bone. A local or global matrix written here is returned as written until a part
 * of that side is edited; the global one only until the next BoneLocalToGlobal. */
KELO_API int GetBoneLocalMatByName(unsigned int tree, const char* name, float* mat16);
KELO_API int SetBoneLocalMatByName(unsigned int tree, const char* name, const float* mat16);
/* Local L becomes M x L for mode 0 (M in the parent's frame), L x M for any other mode. */
KELO_API int MulBoneLocalMatByName(unsigned int tree, const char* name, const float* mat16, int mode);
/* As MulBoneLocalMatByName, M = T x R x S of translation, rotation and scale (10 floats). */
KELO_API int TRSMulBoneLocalMatByName(unsigned int tree, const char* name, const float* trs10, int mode);
KELO_API int GetBoneGlobalMatByName(unsigned int tree, const char* name, float* mat16);
KELO_API int SetBoneGlobalMatByName(unsigned int tree, const char* name, const float* mat16);
KELO_API int GetBoneDeltaMatByName(unsigned int tree, const char* name, float* mat16);
KELO_API int SetBoneDeltaMatByName(unsigned int tree, const char* name, const float* mat16);
KELO_API int GetBoneInvBindMatByName(unsigned int tree, const char* name, float* mat16);
KELO_API int SetBoneInvBindMatByName(unsigned int tree, const char* name, const float* mat16);

/* Parts of a transform: the root's (local), or a named bone's local or global ones. The setters
 * combine the value v with the current part c by an operation, per component for translation and
 * scale, by the quaternion product (a x b applies b first) for rotation:
 *   0 v;  1 c + v, c x v;  2 c + v, v x c;  3 c - v, c x v^-1;  4 v - c, v^-1 x c;
 *   5 c * v, c x v;  6 c * v, v x c;  7 c / v, c x v^-1;  8 v / c, v^-1 x c.
 * Another operation, a zero divisor, a zero rotation to invert or a result that is not finite
 * returns 0 and changes nothing. The Lerp setters apply (1 - w) a + w b (rotations along the
 * shorter arc; w not clamped) the same way. A global edit lasts until the next
 * BoneLocalToGlobal. */
KELO_API int GetRootBoneTranslation(unsigned int tree, float* out);
KELO_API int GetRootBoneRotation(unsigned int tree, float* out);
KELO_API int GetRootBoneScale(unsigned int tree, float* out);
KELO_API int GetBoneLocalTranslation(unsigned int tree, const char* name, float* out);
KELO_API int GetBoneLocalRotation(unsigned int tree, const char* name, float* out);
KELO_API int GetBoneLocalScale(unsigned int tree, const char* name, float* out);
KELO_API int GetBoneGlobalTranslation(unsigned int tree, const char* name, float* out);
KELO_API int GetBoneGlobalRotation(unsigned int tree, const char* name, float* out);
KELO_API int GetBoneGlobalScale(unsigned int tree, const char* name, float* out);
KELO_API int SetRootBoneTranslation(unsigned int tree, const float* value, int operation);
KELO_API int SetRootBoneRotation(unsigned int tree, const float* value, int operation);
KELO_API int SetRootBoneScale(unsigned int tree, const float* value, int operation);
KELO_API int SetBoneLocalTranslation(unsigned int tree, const char* name, const float* value, int operation);
KELO_API int SetBoneLocalRotation(unsigned int tree, const char* name, const float* value, int operation);
KELO_API int SetBoneLocalScale(unsigned int tree, const char* name, const float* value, int operation);
KELO_API int SetBoneGlobalTranslation(unsigned int tree, const char* name, const float* value, int operation);
KELO_API int SetBoneGlobalRotation(unsigned int tree, const char* name, const float* value, int operation);
KELO_API int SetBoneGlobalScale(unsigned int tree, const char* name, const float* value, int operation);
KELO_API int SetRootBoneTranslationLerp(unsigned int tree, const float* a, const float* b, float weight, int operation);
KELO_API int SetRootBoneRotationLerp(unsigned int tree, const float* a, const float* b, float weight, int operation);
KELO_API int SetRootBoneScaleLerp(unsigned int tree, const float* a, const float* b, float weight, int operation);
KELO_API int SetBoneLocalTranslationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                         float weight, int operation);
KELO_API int SetBoneLocalRotationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                      float weight, int operation);
KELO_API int SetBoneLocalScaleLerp(unsigned int tree, const char* name, const float* a, const float* b, float weight,
                                   int operation);
KELO_API int SetBoneGlobalTranslationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                          float weight, int operation);
KELO_API int SetBoneGlobalRotationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                       float weight, int operation);
KELO_API int SetBoneGlobalScaleLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                    float weight, int operation);

#ifdef __cplusplus
}
#endif

/* Tracking: one bone's local matrix L composed from a transform given in model space, through the
 * bone's bind matrix B (the inverse of its inverse bind matrix IB, bind position p) or its parent's
 * global matrix GP (the tree's root matrix for a top bone). A singular IB or GP, or a result that
 * is not finite, returns 0 and changes nothing. */
#ifdef __cplusplus
extern "C" {
#endif

/* Ten floats: rotation x, y, z, w, translation, scale; L becomes L IB T(p) A T(-p) B. */
KELO_API int AddDDETrackToBoneLocalMatByNameRTS(unsigned int tree, const char* name, const float* rts10);
/* Rotation x, y, z, w, then a model-space pivot (read for a bone with a parent only). */
KELO_API int AddDDETrackToBoneLocalMatByNameRotation(unsigned int tree, const char* name,
                                                     const float* rotationPivot);
/* M (16 floats) about the bind position for pivot > 0, about the model origin otherwise. */
KELO_API int AddBoneLocalWithGlobalMat(unsigned int tree, const char* name, const float* mat16, int pivot);
/* Turns the bone's model +z toward the camera (x, y + height_adjust, z + distance_adjust) by the
 * fraction weight of the angle; parallel directions, or a camera at the eye, leave it. */
KELO_API int BoneEyeToCamera(unsigned int tree, const char* name, const float* camera, float height_adjust,
                             float distance_adjust, float weight);
/* Only the rotation of the ten floats is read; a weight below 0.0001 returns 1 at once. */
KELO_API int LerpDDETrackToBoneLocalMatByNameRTS(unsigned int tree, const char* name, const float* rts10,
                                                 float weight);
/* IB rebuilt from the loaded one: bind translation + t, rotation x r, scale * s. */
KELO_API int SetBoneInvBindMatByNameWithTRSOffset(unsigned int tree, const char* name, const float* translation,
                                                  const float* rotation, const float* scale);

/* Bone memories: a fixed list of bone names (from a bone map, or an array) and a float buffer of
 * a fixed number of floats per bone, bone after bone. Copies write every slot; a name the tree
 * lacks gets identity values. A copy of another width than the buffer's gives it new storage, so
 * addresses handed out earlier no longer refer to it. Creators return 0 for a null text or out
 * argument, a negative count or a missing name. */
KELO_API unsigned int CreateBoneAnimationMemory(const char* boneMap, float** data, unsigned int* count);
KELO_API unsigned int CreateBoneAnimationMemoryMat16(const char* boneMap, float** data, unsigned int* count);
KELO_API int DeleteBoneAnimationMemory(unsigned int memory);
/* Delta matrices recomputed from the stored global ones, then copied as three rows (12 floats). */
KELO_API int CopyBoneToMemory(unsigned int tree, unsigned int memory);
KELO_API int CopyBoneToMemoryDeltaMat12(unsigned int tree, unsigned int memory);
KELO_API int CopyBoneToMemoryDeltaMat16(unsigned int tree, unsigned int memory);
KELO_API int CopyBoneToMemoryLocalMat16(unsigned int tree, unsigned int memory);
KELO_API int CopyBoneToMemoryGlobalMat16(unsigned int tree, unsigned int memory);
/* Translation, rotation x, y, z, w, scale (10 floats). */
KELO_API int CopyBoneToMemoryLocalTRS10(unsigned int tree, unsigned int memory);
KELO_API int CopyBoneToMemoryGlobalTRS10(unsigned int tree, unsigned int memory);
/* 16 floats a bone into the local matrices; a buffer of another length returns 0. */
KELO_API int CopyMemoryLocalMat16ToBone(unsigned int tree, unsigned int memory);

#ifdef __cplusplus
}

#include <vector>

/* The creators that hand out the memory's float vector itself (C linkage, C++ types). */
extern "C" {
KELO_API unsigned int CreateBoneAnimationMemoryVectorFloat(const char* boneMap, std::vector<float>** data);
KELO_API unsigned int CreateBoneAnimationMemoryMat16VectorFloat(const char* boneMap, std::vector<float>** data);
KELO_API unsigned int CreateBoneAnimationMemoryVectorFloatWithBoneMap(const char* boneMap, std::vector<float>** data,
                                                                      int floatsPerBone);
KELO_API unsigned int CreateBoneAnimationMemoryVectorFloatWithBoneArray(const char** names, int count,
                                                                        std::vector<float>** data, int floatsPerBone);
}
#endif

/* Dynamic-bone controllers by handle over a bone tree, with their chains, colliders and
 * constraints by uid inside the controller. Time is in seconds; modes and flags are on when
 * non-zero. A handle or uid that names nothing is logged (prefix "DYNAMICBONE --- ") and returns
 * 0; a null name or a value that is not finite returns 0; nothing changes on a failure. Chain
 * parameters and exclusions reach the simulation at the next refresh. */
#ifdef __cplusplus
extern "C" {
#endif

/* A controller over the tree, held weakly: once the tree is gone a refresh returns 0. */
KELO_API unsigned int CreateDynamicBoneController(unsigned int tree);
KELO_API int DeleteDynamicBoneController(unsigned int controller);
/* Logs the controller's dump (JSON) at info level; detail 0 to 4. */
KELO_API int PrintDynamicBoneController(unsigned int controller, int detailLevel);
/* The frame's order: PreUpdate, the pose, BoneLocalToGlobal, Update, BoneGlobalToDelta. */
KELO_API int PreUpdateDynamicBoneController(unsigned int controller);
/* Steps of 1 / rate seconds, at most the iteration bound; a bad elapsed time counts as 0. */
KELO_API int UpdateDynamicBoneController(unsigned int controller, double elapsed);
/* Rebuilds every chain's particles from the tree and the chains' parameters. */
KELO_API int RefreshDynamicBoneController(unsigned int controller);
KELO_API int ResetParticlesPositionDynamicBoneController(unsigned int controller);
/* Special-bone groups by name: stiff while enabled, until disabled or the next refresh. */
KELO_API int SpecialBoneDataEnableDynamicBoneController(unsigned int controller, const char* type);
KELO_API int SpecialBoneDataDisableDynamicBoneController(unsigned int controller, const char* type);
KELO_API int SpecialBoneDataDisableAllDynamicBoneController(unsigned int controller);
/* Steps per second (a negative or NaN rate stores 0: no step); steps per update, 0 to 8. */
KELO_API int SetUpdateRateDynamicBoneController(unsigned int controller, float rate);
KELO_API int SetMaxIterationTimeDynamicBoneController(unsigned int controller, int count);
KELO_API int SetTeleportModeDynamicBoneController(unsigned int controller, int mode);
/* The root speed-limit modes of every chain the controller holds now. */
KELO_API int SetRootTranslateSpeedLimitMode(unsigned int controller, int mode);
KELO_API int SetRootRotateSpeedLimitMode(unsigned int controller, int mode);

/* Chains under a root bone. Factors are clamped to [0, 1], radii to at least 0; per-bone values
 * override the chain default for that bone; speed maxima are per second. */
KELO_API unsigned int CreateDynamicBone(unsigned int controller, const char* rootBone);
KELO_API int DeleteDynamicBone(unsigned int controller, unsigned int chain);
KELO_API int SetDynamicBoneRootTranslateSpeedLimitMode(unsigned int controller, unsigned int chain, int mode);
KELO_API int SetDynamicBoneMaxTranslateSpeed(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneRootRotateSpeedLimitMode(unsigned int controller, unsigned int chain, int mode);
KELO_API int SetDynamicBoneMaxRotateSpeed(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneDamping(unsigned int controller, unsigned int chain, const char* bone, float value);
KELO_API int SetDynamicBoneElasticity(unsigned int controller, unsigned int chain, const char* bone, float value);
KELO_API int SetDynamicBoneStiffness(unsigned int controller, unsigned int chain, const char* bone, float value);
KELO_API int SetDynamicBoneInert(unsigned int controller, unsigned int chain, const char* bone, float value);
KELO_API int SetDynamicBoneFriction(unsigned int controller, unsigned int chain, const char* bone, float value);
KELO_API int SetDynamicBoneTorqueDamping(unsigned int controller, unsigned int chain, const char* bone, float value);
KELO_API int SetDynamicBoneRadius(unsigned int controller, unsigned int chain, const char* bone, float value);
/* A new end length or end offset rebuilds the chain's particles at the next refresh. */
KELO_API int SetDynamicBoneEndLength(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndDamping(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndElasticity(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndStiffness(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndInert(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndFriction(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndTorqueDamping(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndRadius(unsigned int controller, unsigned int chain, float value);
KELO_API int SetDynamicBoneEndOffset(unsigned int controller, unsigned int chain, float x, float y, float z);
KELO_API int SetDynamicBoneGravity(unsigned int controller, unsigned int chain, float x, float y, float z);
KELO_API int SetDynamicBoneForce(unsigned int controller, unsigned int chain, float x, float y, float z);

/* Colliders on a bone: type 0 sphere, 1 capsule, 2 plane. A field the kind lacks returns 0 with
 * a line naming the kind; radii and length store at least 0; rotations are x, y, z, w. */
KELO_API unsigned int CreateCollider(unsigned int controller, const char* bone, int index, int type);
KELO_API int DeleteCollider(unsigned int controller, unsigned int collider);
KELO_API int SetColliderCenter(unsigned int controller, unsigned int collider, float x, float y, float z);
KELO_API int SetColliderRotate(unsigned int controller, unsigned int collider, float x, float y, float z, float w);
KELO_API int SetColliderDirection(unsigned int controller, unsigned int collider, int direction);
KELO_API int SetColliderRadius0(unsigned int controller, unsigned int collider, float radius);
KELO_API int SetColliderRadius1(unsigned int controller, unsigned int collider, float radius);
KELO_API int SetColliderLength(unsigned int controller, unsigned int collider, float length);

/* A chain's links: colliders by uid, bones cut out (from the next refresh), bones kept out of
 * collisions. 1 only when the set changed. */
KELO_API int AddDynamicBoneCollider(unsigned int controller, unsigned int chain, unsigned int collider);
KELO_API int RemoveDynamicBoneCollider(unsigned int controller, unsigned int chain, unsigned int collider);
KELO_API int AddDynamicBoneExclusion(unsigned int controller, unsigned int chain, const char* bone);
KELO_API int RemoveDynamicBoneExclusion(unsigned int controller, unsigned int chain, const char* bone);
KELO_API int AddDynamicBoneExclusionCollider(unsigned int controller, unsigned int chain, const char* bone);
KELO_API int RemoveDynamicBoneExclusionCollider(unsigned int controller, unsigned int chain, const char* bone);

/* Springs between two bones' particles (elasticity clamped to [0, 1]), whose segment may collide. */
KELO_API unsigned int CreateConstraint(unsigned int controller, const char* boneA, const char* boneB, float elasticity);
KELO_API int DeleteConstraint(unsigned int controller, unsigned int constraint);
KELO_API int SetConstraintIsCollider(unsigned int controller, unsigned int constraint, int flag);
KELO_API int SetConstraintColliderRadius(unsigned int controller, unsigned int constraint, float radius);
KELO_API int AddConstraintCollider(unsigned int controller, unsigned int constraint, unsigned int collider);
KELO_API int RemoveConstraintCollider(unsigned int controller, unsigned int constraint, unsigned int collider);

/* A whole controller over the tree from its JSON description; 0, with nothing registered, when the
 * text does not parse or breaks the format. */
KELO_API unsigned int CreateDynamicBoneControllerWithJson(unsigned int tree, const char* description);

#ifdef __cplusplus
}
#endif

/* Blendshape and camera targets, clip mixers, pairs, external input and the reset. A handle that
 * names nothing is logged and returns the failure value (0, false, -1.0 for a fade reading, NULL
 * for a pointer); a negative count or a null array the call would read returns it too. */
#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* A target of count weights, all 0. */
KELO_API unsigned int CreateBlendShape(int count);
KELO_API int PrintBlendShape(unsigned int blendShape, int detailLevel);
KELO_API int DeleteBlendShape(unsigned int blendShape);
/* Keeps the first weights; added ones are 0. */
KELO_API int ResizeBlendShape(unsigned int blendShape, int count);
KELO_API int ResetBlendShape(unsigned int blendShape);
KELO_API int GetBlendShapeSize(unsigned int blendShape);
/* The first min(count, capacity) weights; the rest of out stays. */
KELO_API int CopyBlendShapeToMemory(unsigned int blendShape, float* out, int capacity);

/* Eye position, look-at point, up vector (3 floats each), field of view or orthographic size,
 * then optionally a mode (above 0.5: orthographic). Fewer than 10 values give zeros and
 * perspective. */
KELO_API unsigned int CreateCamera(const float* values, int count);
KELO_API int PrintCamera(unsigned int camera, int detailLevel);
KELO_API int DeleteCamera(unsigned int camera);
/* Current values and mode back to the created ones. */
KELO_API int ResetCamera(unsigned int camera);
/* False, changing nothing, for fewer than 3 values. */
KELO_API bool SetCameraLookAt(unsigned int camera, const float* values, int count);
KELO_API bool SetCameraPosition(unsigned int camera, const float* values, int count);
/* 3 floats inside the camera, valid while it lives; writing them moves the camera. */
KELO_API float* GetCameraLookAt(unsigned int camera);
KELO_API float* GetCameraPosition(unsigned int camera);
/* The right-handed view matrix column by column, then the field of view or size; nothing is
 * written under 17 floats of capacity (the result is still 1). */
KELO_API int CopyCameraToMemory(unsigned int camera, float* out, int capacity);
/* The 10 current values; nothing is written under 10. */
KELO_API int CopyCameraToMemoryLookAt(unsigned int camera, float* out, int capacity);
/* 0 perspective, any other value orthographic. */
KELO_API int SetCameraProjectMode(unsigned int camera, int mode);
KELO_API int GetCameraProjectMode(unsigned int camera);

/* Clip mixers: one unit played at a time on the mixer's pairs, a cross-fade (1 s at first) on
 * each play. The first update after creation, a pause or a reset steps 0. */
KELO_API unsigned int CreateClipMixer(void);
KELO_API int DeleteClipMixer(unsigned int mixer);
KELO_API int PrintClipMixer(unsigned int mixer, int detailLevel);
/* Host time in seconds (not finite: 0, nothing changes); the progress arguments replace the
 * clock's for the unit and the fade when their flags are set. */
KELO_API int UpdateClipMixer(unsigned int mixer, double time, double progress, bool useProgress, double lerpProgress,
                             bool useLerpProgress);
KELO_API int PauseClipMixer(unsigned int mixer);
KELO_API int ResetClipMixer(unsigned int mixer);
/* An unknown name changes nothing and returns 1. */
KELO_API int PlayClipMixUnitClipMixer(unsigned int mixer, const char* unitName);
/* Seconds; negative or NaN stores 0, which switches fades off. */
KELO_API int SetLerpDurationClipMixer(unsigned int mixer, float seconds);
/* The fade's position while one runs, -1 otherwise. */
KELO_API float GetLerpProgressClipMixer(unsigned int mixer);
KELO_API bool DeleteClipMixUnit(unsigned int mixer, const char* unitName);
KELO_API float GetClipMixUnitProgress(unsigned int mixer, const char* unitName);
KELO_API int SetMixUnitLoop(unsigned int mixer, const char* unitName, int loop);

/* Pairs bind a bone tree (bone i of its tracks named by the bone map), a blendshape target or a
 * camera to a controller or a mixer; the pair's uid, or 0. Any delete function removes a pair of
 * any kind; a pair the owner lacks still returns 1. */
KELO_API unsigned int CreateBoneAnimPair(unsigned int controller, unsigned int tree, const char* boneMap);
KELO_API unsigned int CreateBlendShapeAnimPair(unsigned int controller, unsigned int blendShape);
KELO_API unsigned int CreateCameraAnimPair(unsigned int controller, unsigned int camera);
KELO_API int DeleteBoneAnimPair(unsigned int controller, unsigned int pair);
KELO_API int DeleteBlendShapeAnimPair(unsigned int controller, unsigned int pair);
KELO_API int DeleteCameraAnimPair(unsigned int controller, unsigned int pair);
KELO_API unsigned int CreateBoneAnimPairClipMixer(unsigned int mixer, unsigned int tree, const char* boneMap);
KELO_API unsigned int CreateBlendShapeAnimPairClipMixer(unsigned int mixer, unsigned int blendShape);
KELO_API unsigned int CreateCameraAnimPairClipMixer(unsigned int mixer, unsigned int camera);
KELO_API int DeleteBoneAnimPairClipMixer(unsigned int mixer, unsigned int pair);
KELO_API int DeleteBlendShapeAnimPairClipMixer(unsigned int mixer, unsigned int pair);
KELO_API int DeleteCameraAnimPairClipMixer(unsigned int mixer, unsigned int pair);

/* External input into a pair's tracks on a named layer of a controller, or on a mixer's working
 * clip. Sizes must match exactly (n bones: 3n translations, 4n rotations w, x, y, z first, 3n
 * scales; or offset + 16n floats of matrices column by column); weights start to end inclusive
 * are read at their own index and widen the track; camera vectors take exactly 3 floats. A
 * refused call writes nothing. */
KELO_API int UpdateExternalLayerBoneAnim(unsigned int controller, const char* layerName, unsigned int pair,
                                         const float* translate, int translateLength, const float* rotate,
                                         int rotateLength, const float* scale, int scaleLength);
KELO_API int UpdateExternalLayerBoneAnim_Mat(unsigned int controller, const char* layerName, unsigned int pair,
                                             const float* matrices, int length, int hackOffset);
KELO_API int UpdateExternalLayerBlendShapeAnim(unsigned int controller, const char* layerName, unsigned int pair,
                                               int startIndex, int endIndex, const float* weights, int length);
KELO_API int UpdateExternalLayerCameraAnim(unsigned int controller, const char* layerName, unsigned int pair,
                                           const float* position, int positionLength, const float* lookat,
                                           int lookatLength, const float* up, int upLength, float fovOrthsize);
KELO_API int UpdateExternalClipMixUnitBoneAnimClipMixer(unsigned int mixer, unsigned int pair, const float* translate,
                                                        int translateLength, const float* rotate, int rotateLength,
                                                        const float* scale, int scaleLength);
KELO_API int UpdateExternalClipMixUnitBlendShapeAnimClipMixer(unsigned int mixer, unsigned int pair, int startIndex,
                                                              int endIndex, const float* weights, int length);
KELO_API int UpdateExternalClipMixUnitCameraAnimClipMixer(unsigned int mixer, unsigned int pair, const float* position,
                                                          int positionLength, const float* lookat, int lookatLength,
                                                          const float* up, int upLength, float fovOrthsize);

/* Empties every registry but the bone memories; new identifiers start again (at 1 when no bone
 * memory is alive). Handles from before name nothing. */
KELO_API void ResetAnimatorSystem(void);

/* States, parameters, transitions and conditions of a controller's layers, by name, and the
 * clip builders. The builders take frame-major float arrays with their float counts (unit i of
 * frame f at (f x units + i) x k: bones 3 translation, 4 rotation x, y, z, w and 3 scale floats,
 * one weight per blendshape start..end, camera 3 + 3 + 3 + 1 floats a frame) and name the clip
 * <name>_clip and its tracks <name>_translate, _rotate, _scale, _expression or _camera_position,
 * _lookat_position, _camera_up, _camera_fov_orthsize. An array shorter than what its track reads,
 * a frame count below 1, an fps that is not positive and finite or a last weight below the first
 * returns 0 with nothing built. A pair handle of 0 leaves its tracks out. The first state a layer
 * takes gets the Entry state's transition; the first unit of a mixer with no current unit plays. */
KELO_API unsigned int CreateState(unsigned int animatorControllerUID, const char* layerName, const char* stateName,
                                  int frameNum, float fps, int isLoop, int internalLerp, unsigned int bonesPairUID,
                                  const char* boneMap, int boneNum, const float* translate, int _translate_length,
                                  const float* rotate, int _rotate_length, const float* scale, int _scale_length,
                                  unsigned int bsPairUID, int _bsStartIndex, int _bsEndIndex, const float* expression,
                                  int _expression_length);
/* On an External layer 0 (it holds no states); otherwise 1, and a transition-less Entry state
 * is given one to the layer's first state. */
KELO_API int DeleteState(unsigned int animatorControllerUID, const char* layerName, const char* stateName);
/* Plays of the state's clip (past 1 on later loops); 0 on failure. */
KELO_API float GetStateProgress(unsigned int animatorControllerUID, const char* layerName, const char* stateName);
/* 0 for Entry, AnyState and Exit, which have no clip. */
KELO_API int SetStateLoop(unsigned int animatorControllerUID, const char* layerName, const char* stateName, int loop);
/* Type 0 float, 1 int (truncated, saturated to 32 bits, NaN 0), 2 bool, 3 trigger (non-zero is
 * true); 0 for another type or a name in use. */
KELO_API unsigned int CreateParam(unsigned int animatorControllerUID, int type, const char* paramName, float value);
KELO_API int DeleteParam(unsigned int animatorControllerUID, const char* paramName);
KELO_API int SetParamValue(unsigned int animatorControllerUID, const char* paramName, float value);
/* Times below 0 or NaN are stored as 0; 0 when the source is an Entry state that has its one
 * transition. */
KELO_API unsigned int CreateTransition(unsigned int animatorControllerUID, const char* layerName,
                                       const char* sourceStateName, const char* targetStateName, int hasExitTime,
                                       float exitTime, int fixedDuration, float duration, float offset,
                                       int interruptionSource, int orderedInterruption, int canTransitionToSelf);
/* Every transition of the source to states of that name. */
KELO_API int DeleteTransition(unsigned int animatorControllerUID, const char* layerName, const char* sourceStateName,
                              const char* targetStateName);
/* The running transition's progress when it leaves or enters the named state, else -1. */
KELO_API float GetTransitionProgress(unsigned int animatorControllerUID, const char* layerName, const char* stateName);
/* The duration of every transition of the layer's states and Any State (Entry's stays); 0 on an
 * External layer. */
KELO_API int SetTransitionTime(unsigned int animatorControllerUID, const char* layerName, float duration);
/* Compare type 0 greater, 1 less, 2 equals, 3 not equal, 4 true, 5 false, 6 trigger; one
 * condition per parameter name on a transition. */
KELO_API unsigned int CreateCondition(unsigned int animatorControllerUID, const char* layerName,
                                      const char* sourceStateName, const char* targetStateName, const char* paramName,
                                      int compareType, float compareValue);
KELO_API int DeleteCondition(unsigned int animatorControllerUID, const char* layerName, const char* sourceStateName,
                             const char* targetStateName, const char* paramName);
KELO_API unsigned int CreateClipMixUnit(unsigned int clipMixerUID, const char* unitName, int frameNum, float fps,
                                        int isLoop, int internalLerp, int blendingType, unsigned int bonesPairUID,
                                        const char* boneMap, int boneNum, const float* translate,
                                        int _translate_length, const float* rotate, int _rotate_length,
                                        const float* scale, int _scale_length, unsigned int bsPairUID,
                                        int _bsStartIndex, int _bsEndIndex, const float* expression,
                                        int _expression_length);
KELO_API unsigned int CreateState_Camera(unsigned int animatorControllerUID, const char* layerName,
                                         const char* stateName, int frameNum, float fps, int isLoop, int internalLerp,
                                         unsigned int cameraPairUID, const float* cameraPosition,
                                         int _camera_position_length, const float* lookatPosition,
                                         int _lookat_position_length, const float* cameraUp, int _camera_up_length,
                                         const float* cameraFovOrthsize, int _camera_fov_orthsize_length);
KELO_API unsigned int CreateClipMixUnit_Camera(unsigned int clipMixerUID, const char* unitName, int frameNum, float fps,
                                               int isLoop, int internalLerp, int blendingType,
                                               unsigned int cameraPairUID, const float* cameraPosition,
                                               int _camera_position_length, const float* lookatPosition,
                                               int _lookat_position_length, const float* cameraUp,
                                               int _camera_up_length, const float* cameraFovOrthsize,
                                               int _camera_fov_orthsize_length);
/* Legacy input: frameNum x boneNum column-major 4x4 local matrices, bone-major (bone b of frame
 * f at (b x frameNum + f) x 16), decomposed into translation, rotation and scale; the weights
 * from the "expressions" rows of a JSON text, exactly frameNum x bsNum of them. */
KELO_API unsigned int CreateState_Compatible(unsigned int animatorControllerUID, const char* layerName,
                                             const char* stateName, int frameNum, float fps, int isLoop,
                                             int internalLerp, unsigned int bonesPairUID, const char* boneMap,
                                             int boneNum, const float* mat, int mat_length, unsigned int bsPairUID,
                                             int bsNum, const char* expressionJson);
KELO_API unsigned int CreateClipMixUnit_Compatible(unsigned int clipMixerUID, const char* unitName, int frameNum,
                                                   float fps, int isLoop, int internalLerp, int blendingType,
                                                   unsigned int bonesPairUID, const char* boneMap, int boneNum,
                                                   const float* mat, int mat_length, unsigned int bsPairUID, int bsNum,
                                                   const char* expressionJson);
/* Legacy camera input: one column-major view matrix a frame (a matrix without an inverse returns
 * 0) and one fov or orthographic size a frame. */
KELO_API unsigned int CreateState_Camera_Compatible(unsigned int animatorControllerUID, const char* layerName,
                                                    const char* stateName, int frameNum, float fps, int isLoop,
                                                    int internalLerp, unsigned int cameraPairUID,
                                                    const float* cameraMat, int _camera_mat_length,
                                                    const float* cameraFovOrthsize, int _camera_fov_orthsize_length);
KELO_API unsigned int CreateClipMixUnit_Camera_Compatible(unsigned int clipMixerUID, const char* unitName,
                                                          int frameNum, float fps, int isLoop, int internalLerp,
                                                          int blendingType, unsigned int cameraPairUID,
                                                          const float* cameraMat, int _camera_mat_length,
                                                          const float* cameraFovOrthsize,
                                                          int _camera_fov_orthsize_length);

#ifdef __cplusplus
}
#endif
