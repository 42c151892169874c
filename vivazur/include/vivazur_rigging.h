// Human skeletons and the human retargeter of the AI library.
//
// A skeleton is a list of bones (name, parent, rest translation, rotation and scale) with a local
// pose per bone and the global pose composed from it. Float arrays cross as a pointer and their
// float count; byte buffers and names as a pointer and their length. Pointers returned by the
// getters refer to the object's own storage and stay valid until the next call on that object.
//
// Layouts:
//   bone TRS record   8 floats: translation x, y, z; rotation x, y, z, w; uniform scale
//   local TRS array   one bone TRS record per bone, in bone order
//   mocap RTS array   per bone, the global pose: rotation x, y, z, w; translation x, y, z; scale
//   transform arrays  16 floats per bone, column-major 4x4
//   bonemap           JSON object, one member per bone: {"<name>": {"index": i, "parentname": p,
//                     "localpos": [3], "localrot": [4], "localscale": [3]}}; "index" (a number or
//                     a text that is a number) orders the bones, on every bone or on none (file
//                     order); the pose members default to the identity
//   retarget config   JSON object {"map": {"<bone>": "<role>"}}; a bone without an entry has its
//                     own name as its role. Retargeting copies each target bone's local rotation
//                     from the source bone of the same role.
//
// The retargeter holds an internal skeleton (the tracked body) and, once given a target bonemap,
// the target skeleton (the avatar). Processing poses the internal skeleton from a mocap RTS array
// and retargets it onto the target. Configuration buffers other than bonemaps and retarget
// configs are JSON, stored as given (an empty buffer stores nothing).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vivazur.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VKAI_HumanSkeleton VKAI_HumanSkeleton;
typedef struct VKAI_HumanSkeletonBoneInfoArray VKAI_HumanSkeletonBoneInfoArray;
typedef struct VKAI_HumanRetargeter VKAI_HumanRetargeter;
typedef struct VKAI_HumanRetargeterResult VKAI_HumanRetargeterResult;

// ---- Bone descriptions ----------------------------------------------------------------------
VKAI_API VKAI_HumanSkeletonBoneInfoArray* VKAI_NewHumanSkeletonBoneInfoArray(void);
VKAI_API void VKAI_DeleteHumanSkeletonBoneInfoArray(VKAI_HumanSkeletonBoneInfoArray* info);
// rotation: 4 floats (x, y, z, w); translation and scale: 3 floats. 0 when refused.
VKAI_API int VKAI_HumanSkeletonBoneInfoArrayAdd(VKAI_HumanSkeletonBoneInfoArray* info, int index, const char* name,
                                                int name_length, const char* parent, int parent_length,
                                                const float* rotation, const float* translation,
                                                const float* scale);

// ---- Skeletons ------------------------------------------------------------------------------
// Null when the bones do not form a tree of unique names with indices 0 to n-1.
VKAI_API VKAI_HumanSkeleton* VKAI_NewHumanSkeletonFromBonemap(const char* bonemap, int length);
VKAI_API VKAI_HumanSkeleton* VKAI_NewHumanSkeletonFromBoneInfoArray(const VKAI_HumanSkeletonBoneInfoArray* info);
VKAI_API void VKAI_DeleteHumanSkeleton(VKAI_HumanSkeleton* skeleton);

// Configuration setters return 0 and keep the old configuration when the text is refused.
VKAI_API int VKAI_HumanSkeletonSetRetargetConfig(VKAI_HumanSkeleton* skeleton, const char* config, int length);
VKAI_API int VKAI_HumanSkeletonSetCollidConfig(VKAI_HumanSkeleton* skeleton, const char* config, int length);
// The stand-in solves nothing: it recomposes the global pose. Returns the number of bones moved.
VKAI_API int VKAI_HumanSkeletonSolveArmCollision(VKAI_HumanSkeleton* skeleton, int iterations, float tolerance);

// space 0 is the local pose; other spaces are refused.
VKAI_API int VKAI_HumanSkeletonSetBoneTRS(int space, VKAI_HumanSkeleton* skeleton, const char* name, int length,
                                          const float* record);
VKAI_API const float* VKAI_HumanSkeletonGetBoneTRS(int space, VKAI_HumanSkeleton* skeleton, const char* name,
                                                   int length);

// The setters need exactly 8 (TRS, RTS) or 16 (transforms) floats per bone.
VKAI_API int VKAI_HumanSkeletonSetLocalTRS(VKAI_HumanSkeleton* skeleton, const float* trs, int64_t count);
VKAI_API int VKAI_HumanSkeletonSetLocalTransform(VKAI_HumanSkeleton* skeleton, const float* transforms,
                                                 int64_t count);
VKAI_API void VKAI_HumanSkeletonUpdateGlobalPose(VKAI_HumanSkeleton* skeleton);
VKAI_API const float* VKAI_HumanSkeletonGetLocalTransform(VKAI_HumanSkeleton* skeleton, int* count);
VKAI_API const float* VKAI_HumanSkeletonGetGlobalTransform(VKAI_HumanSkeleton* skeleton, int* count);
VKAI_API int VKAI_HumanSkeletonSetMocapRTS(VKAI_HumanSkeleton* skeleton, const float* rts, int64_t count);
VKAI_API const float* VKAI_HumanSkeletonGetMocapRTS(VKAI_HumanSkeleton* skeleton, int* count);

// The rest rotation of every bone of skeleton whose role source has becomes source's; the pose
// returns to the rest pose.
VKAI_API void VKAI_HumanSkeletonAdjustBindPose(VKAI_HumanSkeleton* skeleton, const VKAI_HumanSkeleton* source);
// Copies local rotations by role from source onto target (with copy_translation, the local
// translations too) and recomposes target's global pose.
VKAI_API void VKAI_HumanSkeletonRetarget(const VKAI_HumanSkeleton* source, VKAI_HumanSkeleton* target,
                                         bool copy_translation);
// The first bone's global position less its rest position.
VKAI_API int VKAI_HumanSkeletonGetCurFootToBindFootDert(VKAI_HumanSkeleton* skeleton, float* x, float* y, float* z);
// Moves every bone without a parent by (x, y, z) in its local pose.
VKAI_API void VKAI_HumanSkeletonTranslateRoot(VKAI_HumanSkeleton* skeleton, float x, float y, float z);
VKAI_API void VKAI_HumanSkeletonResetToBind(VKAI_HumanSkeleton* skeleton);
// The rest pose as a bonemap that VKAI_NewHumanSkeletonFromBonemap reads back.
VKAI_API const char* VKAI_HumanSkeletonGetBonemap(VKAI_HumanSkeleton* skeleton, int* length);
VKAI_API int VKAI_HumanSkeletonGetBoneCount(VKAI_HumanSkeleton* skeleton);
VKAI_API const char* VKAI_HumanSkeletonGetBoneName(VKAI_HumanSkeleton* skeleton, int index, int* length);

// ---- Retargeter -----------------------------------------------------------------------------
// config: a JSON object ({"follow_mode": m} sets the first follow mode); internal_bonemap: the
// internal skeleton; the other four may be empty. Null when any is refused.
VKAI_API VKAI_HumanRetargeter* VKAI_NewHumanRetargeterFromBuffers(
    const char* config, int config_length, const char* internal_bonemap, int internal_bonemap_length,
    const char* internal_retarget_config, int internal_retarget_config_length, const char* target_retarget_config,
    int target_retarget_config_length, const char* target_mirror_info, int target_mirror_info_length,
    const char* target_twist_info, int target_twist_info_length);
// A JSON object with the six buffers as members of those names ("config", "internal_bonemap", ...),
// each a JSON value.
VKAI_API VKAI_HumanRetargeter* VKAI_NewHumanRetargeterFromBundle(const char* bundle, int length);
VKAI_API void VKAI_DeleteHumanRetargeter(VKAI_HumanRetargeter* retargeter);
VKAI_API VKAI_HumanRetargeterResult* VKAI_NewHumanRetargeterResult(void);
VKAI_API void VKAI_DeleteHumanRetargeterResult(VKAI_HumanRetargeterResult* result);

VKAI_API void VKAI_HumanRetargeterSetUseCollision(VKAI_HumanRetargeter* retargeter, bool use);
// Replaces the target's retarget config.
VKAI_API int VKAI_HumanRetargeterSetRetargetConfig(VKAI_HumanRetargeter* retargeter, const char* config, int length);
VKAI_API void VKAI_HumanRetargeterSetFollowMode(VKAI_HumanRetargeter* retargeter, VKAI_HumanFollowMode mode);
VKAI_API VKAI_HumanFollowMode VKAI_HumanRetargeterGetTargetFollowMode(VKAI_HumanRetargeter* retargeter);
VKAI_API void VKAI_HumanRetargeterSetFixModeTransScale(VKAI_HumanRetargeter* retargeter, float x, float y, float z);
VKAI_API int VKAI_HumanRetargeterSetTwistInfo(VKAI_HumanRetargeter* retargeter, const char* info, int length);
VKAI_API void VKAI_HumanRetargeterSetUseEulerLimits(VKAI_HumanRetargeter* retargeter, bool use);
VKAI_API int VKAI_HumanRetargeterSetEulerLimitConfig(VKAI_HumanRetargeter* retargeter, const char* config,
                                                     int length);
VKAI_API void VKAI_HumanRetargeterSetUseTargetMotion(VKAI_HumanRetargeter* retargeter, bool use);
VKAI_API void VKAI_HumanRetargeterSetTargetMotionUseMotionController(VKAI_HumanRetargeter* retargeter, bool use);
VKAI_API void VKAI_HumanRetargeterSetTargetMotionStartFromOrigin(VKAI_HumanRetargeter* retargeter, bool start);
VKAI_API void VKAI_HumanRetargeterSetUseTwoHandsGesture(VKAI_HumanRetargeter* retargeter, bool use);
VKAI_API int VKAI_HumanRetargeterSetTwoHandsGestureConfig(VKAI_HumanRetargeter* retargeter, const char* config,
                                                          int length);
VKAI_API int VKAI_HumanRetargeterSetCollisionConfig(VKAI_HumanRetargeter* retargeter, const char* config,
                                                    int length);
// The target skeleton, from the avatar's bonemap (space 0 only). 0 when refused; the old target stays.
VKAI_API int VKAI_HumanRetargeterSetTargetBonemap(VKAI_HumanRetargeter* retargeter, int space, const char* bonemap,
                                                  size_t length);
// Counter-clockwise quarter turns 0 to 3, and the mirror (0 x, 1 y, 2 both, 3 none): stored.
VKAI_API void VKAI_HumanRetargeterSetCCWRot(VKAI_HumanRetargeter* retargeter, VKAI_HumanRotation rotation);
VKAI_API void VKAI_HumanRetargeterSetMirrorType(VKAI_HumanRetargeter* retargeter, VKAI_HumanMirrorType mirror);

// Poses the internal skeleton from rts (the internal skeleton's mocap RTS array) and retargets it
// onto the target; the result then holds the target's local pose. 0 (and an empty result) without
// a target or with rts of another size.
VKAI_API int VKAI_HumanRetargeterProcess2Result(VKAI_HumanRetargeter* retargeter, VKAI_SceneState scene_state,
                                                int track_id, const float* rts, int rts_count,
                                                const int* gesture_types, int gesture_count,
                                                const int* foot_contacts, int foot_count,
                                                VKAI_HumanRetargeterResult* result);
// 16 floats per target bone; the rotations 4 and the translations 3 per target bone.
VKAI_API const float* VKAI_HumanRetargeterGetTargetTransformArrayFromResult(VKAI_HumanRetargeterResult* result,
                                                                           int* count);
VKAI_API const float* VKAI_HumanRetargeterGetTargetLocalRotationFromResult(VKAI_HumanRetargeterResult* result,
                                                                          int* count);
VKAI_API const float* VKAI_HumanRetargeterGetTargetLocalTranslationFromResult(VKAI_HumanRetargeterResult* result,
                                                                             int* count);
// Both skeletons back to their rest poses; the result emptied.
VKAI_API void VKAI_ResetHumanRetargeter(VKAI_HumanRetargeter* retargeter);
VKAI_API void VKAI_ResetHumanRetargeterResult(VKAI_HumanRetargeterResult* result);
// 1 when the last processed track id is among ids.
VKAI_API int VKAI_HumanRetargeterCheckValidTrackIds(VKAI_HumanRetargeter* retargeter, const int* ids, int64_t count);
// A new skeleton, owned by the caller: a copy of the internal skeleton in its current pose.
VKAI_API VKAI_HumanSkeleton* VKAI_HumanRetargeterCopyInternalSkeleton(VKAI_HumanRetargeter* retargeter);

#ifdef __cplusplus
}
#endif
