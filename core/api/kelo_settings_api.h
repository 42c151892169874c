/* C API of tracking without rendering, tracking settings, the tongue model, AI model packages,
 * render, cache and resource settings, and lite items. Every setter that changes state the
 * frame reads takes the global mutex; none of them is saved. */
#pragma once

#include <stdint.h>

#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Tracking without rendering ----
 * Describes a CPU image (format 0 BGRA, 4 RGBA, 2 contiguous NV21, 8 NV12PlanesFrame) to the AI
 * library, runs inference on it synchronously and returns the number of faces; any other format
 * is refused with 0 and runs nothing. Leaves synchronous inference and both multi-buffer switches
 * off. The tongue variant also scores every face into the tongue score table. */
KELO_API int vkTrackFace(int in_format, void* in_ptr, int width, int height);
KELO_API int vkTrackFaceWithTongue(int in_format, void* in_ptr, int width, int height);
/* The AI types of a tracking call; 0 (the default) means the face processor. */
KELO_API void vkSetTrackFaceAIType(uint64_t ai_type);

/* ---- Tracking settings ---- */
/* 1 to 10 faces: returns n; anything else is refused with 0. */
KELO_API int vkSetMaxFaces(int n);
KELO_API void vkSetFaceProcessorDetectEveryNFramesWhenNoFace(int n);
KELO_API void vkSetFaceProcessorDetectEveryNFramesWhenFace(int n);
/* Kept for old hosts; they only log. vkSetASYNCTrackFace returns 0. */
KELO_API void vkSetStrictTracking(void);
KELO_API int vkSetASYNCTrackFace(int enable);
/* The tongue-expression switch: 1 when enable > 0, else 0; the next item frame sets it again. */
KELO_API int vkSetTongueTracking(int enable);

/* ---- Tongue model ----
 * A signed envelope holding "tongue.vkmodel", a model wrapped with the model key. 1 when the
 * model was loaded; 0 otherwise. Once a model is loaded further calls return 0; a failed load
 * may be retried. */
KELO_API int vkLoadTongueModel(const void* data, int size);

/* ---- AI model packages (ai_type: one VKAITYPE bit) ----
 * Load: 1 loaded; 0 envelope, signature or creation failure; -1 size below 4 or an exception.
 * Preprocess: the envelope is opened without its signature check; 1 done, 0 when it does not open.
 * Release: 1 for a type the library knows, else 0. */
KELO_API int vkLoadAIModelFromPackage(const void* data, int size, int ai_type);
KELO_API int vkPreprocessAIModelFromPackage(const void* data, int size, int ai_type);
KELO_API int vkReleaseAIModel(int ai_type);
KELO_API int vkIsAIModelLoaded(int ai_type);
KELO_API void vkProcessorChangeModel(int ai_type);

/* ---- Item time budget ----
 * How long each item's work may take in one exported call, in milliseconds: 3000 (the default),
 * or what this sets, from the next call on; 0 puts the default back. A number below 0 is refused
 * (0, with one line). A host on a machine far slower than a phone, or a test that is not about
 * time, gives more; a script still running past the budget is stopped as ever. */
KELO_API int vkSetItemTimeBudget(int milliseconds);

/* ---- Render, callback and AI settings ---- */
/* BGRA read-back through two pixel-pack buffers (one frame of latency); returns 1. */
KELO_API int vkSetUsePbo(bool enable);
/* Texture inputs and outputs are used in place as "g_specified_rtt_context"; returns 1. */
KELO_API int vkSetUseTexAsync(bool enable);
/* Called on the render thread, under the global mutex, with hand 0's gesture type in frames
 * whose AI types include hand gestures. Null clears it. */
KELO_API void vkSetHandGestureCallBack(void (*callback)(int gesture_type));
/* Registers callback with the library and hands the item's script SetCallBack an opaque id
 * naming it (never the address). 1 when the item took it, else 0. */
KELO_API int vkSetItemCallBack(int handle, void (*callback)(int, int));
/* Asynchronous inference on a worker (one frame of latency) with frame copies; returns 1. */
KELO_API int vkSetUseAsyncAIInference(int enable);
/* true: broadcasts "OnApplicationPause" to the item scenes; the next full frame restarts its clock. */
KELO_API void vkSetRenderPauseState(bool pause);
/* 0 off; 1 to 4 force the rotation modes 0 to 3 (Vantelisk.force_portrait). */
KELO_API void vkSetForcePortraitMode(int mode);
/* The face processor's field of view; the getter gives 0 without a face processor. */
KELO_API int vkSetFaceProcessorFov(float fov);
KELO_API float vkGetFaceProcessorFov(void);
KELO_API void vkSetFaceDelayLeaveFrameNum(int frame_num);
KELO_API void vkSetFaceDelayLeaveEnable(bool use);
KELO_API void vkSetHumanSegScene(int seg_scene);
KELO_API void vkSetHandDetectEveryNFramesWhenNoHand(int frame_num);
/* Stores the mode as the human segmentation mode and the human model configuration. */
KELO_API void vkSetHumanSegMode(int flag);
/* Read when the face or human processor is next created. */
KELO_API void vkSetFaceModelConfig(int config);
KELO_API void vkSetFaceAlgorithmConfig(int config);
KELO_API void vkSetHumanModelConfig(int config);
KELO_API void vkSetHumanAlgorithmConfig(int config);
KELO_API void vkSetModelToCPU(void);
KELO_API void vkSetMachineType(int flag);
/* false: a makeup item that already loaded its resources does not load them again. */
KELO_API void vkSetMakeupCoverResource(bool is_cover);
/* Whether an item of the last full-path frame asked for spot removal. */
KELO_API bool vkGetDelspotStatus(void);

/* ---- Lite items ----
 * A signed envelope unpacked into decoded images and its avatar JSON texts, stored under index
 * (replacing an earlier one). 1 stored; 0 when it did not open or verify (a plain ZIP included). */
KELO_API int vkCreateLiteItemFromPackage(int index, const void* data, int size);

#ifdef __cplusplus
}
#endif
