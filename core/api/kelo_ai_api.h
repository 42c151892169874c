/* Exported AI processor functions: tune the face, human and hand processors and read the results
   of the frame the AI side currently exposes. None takes the library's global mutex.

   Getters returning const float* into a buffer of the function (Rect, Joint2ds, PofJoint2ds,
   HandRect, HairMask, HeadMask) keep it until the next call of the same function; without a
   result they return the earlier contents (null before the first fill). Other pointers belong to
   the AI result and live until the next inference. A null size, width or height pointer is
   refused: the getter logs an error and returns null. */
#pragma once

#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Human processor. */
KELO_API void vkHumanProcessorReset(void);
KELO_API void vkHumanProcessorSetMaxHumans(int n);
KELO_API int vkHumanProcessorGetNumResults(void);
KELO_API int vkHumanProcessorGetResultTrackId(int index);
KELO_API const float* vkHumanProcessorGetResultRect(int index);
KELO_API const float* vkHumanProcessorGetResultJoint2ds(int index, int* size);
KELO_API const float* vkHumanProcessorGetResultJoint3ds(int index, int* size);
KELO_API const float* vkHumanProcessorGetResultPofJoint2ds(int index, int* size);
KELO_API const float* vkHumanProcessorGetResultPofJointScores(int index, int* size);
KELO_API float vkHumanProcessorGetFov(void);
KELO_API void vkHumanProcessorSetFov(float fov);
KELO_API int vkSetHumanProcessorDetectMode(int mode);
KELO_API void vkHumanProcessorSetEnableBVHOutput(bool enable);
KELO_API void vkHumanProcessorSetBVHInPlaneRotation(int rotation /* VKAIHUMANROTTYPE */);
KELO_API void vkHumanProcessorSetBVHInPlaneMirrorType(int mirror /* VKAIHUMANMIRRORTYPE */);
KELO_API const float* vkHumanProcessorGetResultBVHMotionFrameOutput(int index, int* size);
KELO_API const float* vkHumanProcessorGetResultHumanMask(int index, int* width, int* height);
KELO_API int vkHumanProcessorGetResultActionType(int index);
KELO_API float vkHumanProcessorGetResultActionScore(int index);
KELO_API void vkHumanProcessorSetAvatarAnimFilterParams(int window, float a, float b);
KELO_API int vkHumanProcessorGetHumanState(int index);
KELO_API const int* vkHumanProcessorGetGestureTypes(int index, int* size);

/* Face processor. vkSetFaceProcessorDetectMode also records the mode for the beauty filter. */
KELO_API int vkSetFaceProcessorDetectMode(int mode);
KELO_API void vkFaceProcessorSetMinFaceRatio(float ratio);
KELO_API const float* vkFaceProcessorGetResultHairMask(int index, int* width, int* height);
KELO_API const float* vkFaceProcessorGetResultHeadMask(int index, int* width, int* height);
KELO_API int vkFaceProcessorGetResultFaceOcclusion(int index);
KELO_API float vkFaceProcessorGetConfidenceScore(int index);
KELO_API int vkFaceProcessorGetNumResults(void);
KELO_API void vkFaceProcessorSetFaceLandmarkQuality(int quality);
KELO_API void vkFaceProcessorSetDetectSmallFace(int use);
KELO_API int vkFaceProcessorSetUseCaptureEyeLookCam(int enable);

/* Hand detector. */
KELO_API int vkHandDetectorGetResultNumHands(void);
KELO_API const float* vkHandDetectorGetResultHandRect(int index);
KELO_API int vkHandDetectorGetResultGestureType(int index);
KELO_API float vkHandDetectorGetResultHandScore(int index);

/* Action match over float arrays of the given counts; -1 for a null array or a count below 1. */
KELO_API float vkHumanActionMatchDistance(const float* a, int a_count, const float* b, int b_count);
KELO_API float vkHumanActionMatchLeftRightHandDistance(const float* a, int a_count, const float* b, int b_count,
                                                       bool mirrored);

#ifdef __cplusplus
}
#endif
