/* Exported C interface of the library. */
#pragma once

#include <stdint.h>

#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version text "major.minor.fix_ALL_<build>_<AI library version>"; valid until the next call. */
KELO_API const char* vkGetVersion(void);

/* Set-up on the host's rendering thread with its GL context current; the arguments are not
   read. 1 when set up (also when it already was), 0 when set-up failed. It starts the library's
   shader trial process in the background, which no wait, waitpid(-1, ...) or SIGCHLD handler of
   the host's ever sees (README, the library's own process); where it cannot, one line says why. */
KELO_API int vkSetup(float* data, int dataSize, float* ardata);
/* Clears the set-up flag and restarts tracking; items, scripts and GL objects stay. */
KELO_API void vkDestroyLibData(void);
KELO_API int vkIsLibraryInit(void);
/* 1 once the GL entry points were loaded and found usable. */
KELO_API int vkGetOpenGLSupported(void);

/* An item from package bytes (a ZIP archive or a sealed envelope); its handle, or 0. */
KELO_API int vkCreateItemFromPackage(const void* data, int size);

/* Ahead-of-time builds of the avatar's programs, with the host's GL context current. Among the
   items (invalid handles skipped) the first whose script has "name" "controller" and a
   "controller_manager" above 0 is the controller item; without one both do nothing.
   vkPrepareGLResource queues the programs the current avatar scene will need; vkIsGLPrepared
   builds queued programs within the scene's "prepare_gl_time_per_frame" budget and gives 1 when
   nothing is left (or there is no controller item), 0 while programs remain, -1 when a build
   failed in this call (that program is dropped). A host calls vkPrepareGLResource once, then
   vkIsGLPrepared once a frame until it gives 1. Both take the global mutex. */
KELO_API void vkPrepareGLResource(int* items, int item_count);
KELO_API int vkIsGLPrepared(int* items, int item_count);
/* First GL error recorded since the last render call, 0 for none. */
KELO_API int vkCheckGLError(void);
/* The GL texture of the face-transfer result (the script function FaceChangeFilter), 0 before
   one exists. Takes the global mutex. */
KELO_API int vkGetFaceTransferTexID(void);
/* A non-zero argument forces the GL 2 code paths for the rest of the process; returns 1. */
KELO_API int vkSetForceUseGL2(int enable);

/* true: render targets keep every configuration they built; false (the default): only the last. */
KELO_API void vkSetRttCacheState(bool enable);

/* Logging: 1 opened; -1 invalid arguments; -2 the file logger could not be made; -3 none resulted. */
KELO_API int vkOpenFileLog(const char* path, int max_file_size, int max_files);
/* Levels 0 trace .. 6 off, for this library and the AI library; returns 1. */
KELO_API int vkSetLogLevel(int level);
KELO_API int vkGetLogLevel(void);
KELO_API void vkSetLogPrefix(const char* prefix);

/* The AI library's profiler; arguments and results are passed through unchanged. */
KELO_API int vkFrameTimeProfileSetEnbale(bool enable);
KELO_API int vkFrameTimeProfileSetReportInterval(int interval);
KELO_API int vkFrameTimeProfileSetReportDetail(bool detail);
KELO_API int vkFrameTimeProfileSetAutoReportToConsole(bool enable);
KELO_API int vkFrameTimeProfileSetAutoReportToFile(bool enable, const char* path);
KELO_API int vkFrameTimeProfileSetAutoReportToServer(bool enable, const char* address, int port);
KELO_API void vkRootTimeProfileStart(const char* name);
KELO_API void vkRootTimeProfileStop(const char* name);
KELO_API void vkStackTimeProfileStart(const char* name);
KELO_API void vkStackTimeProfileStop(const char* name);
KELO_API int vkFrameTimeProfileRelaseMemory(void);

/* Items. vkDestroyItem queues the handle; the next render call or GL release destroys it. */
KELO_API void vkDestroyItem(int item);
KELO_API void vkDestroyAllItems(void);
/* Device loss destroys every item, turns the three orientation states off (vkSetOutputMatrix and
   the input matrices of kelo_frame_api.h) and releases GL objects; the Safe variants delete no GL
   object, for a GL context that is already gone. On its new context the host calls vkSetup, which
   answers 1 and keeps the package keys and the loaded models, sets the orientation states again
   (until then frames come upright, at the unturned size), calls vkOnCameraChange when it now holds
   another camera or orientation (tracking is not restarted), and creates its items again from
   handle 1. */
KELO_API void vkOnDeviceLost(void);
KELO_API void vkOnDeviceLostSafe(void);
KELO_API void vkReleaseGLResources(void);
KELO_API void vkReleaseGLResourcesSafe(void);

/* Binding the count items whose handles items holds (the sources) to the item target: the target
   script's OnBind (OnUnbind) is called once for each source, in order, with that source's script
   object, and the sum of its answers is returned; OnUnbindAll is called with nothing. 0 for a dead
   target, and when a callback fails (the later sources are not called). A binding callback is no
   frame: a native that would draw into the frame's target there is refused with a script error
   naming it. */
KELO_API int vkBindItems(int target, int* items, int count);
KELO_API int vkUnbindItems(int target, int* items, int count);
KELO_API int vkUnbindAllItems(int target);
/* Items bound to an avatar item; the contract handles are accepted and not read. */
KELO_API int vkAvatarBindItems(int avatar, int* items, int count, int* contracts, int contract_count);
KELO_API int vkAvatarUnbindItems(int avatar, int* items, int count);
/* Restarts face and body tracking after the host switched cameras or turned its picture: the
   next frame is then a fresh start's. Without it the first frame after the change is drawn with
   the tracking of the frames before, up to about 13 levels off on a few percent of the pixels;
   from the second frame on it is a fresh start's either way. A frame of another size than the
   one before restarts tracking by itself, whatever the input. */
KELO_API void vkOnCameraChange(void);

/* Frame copies for asynchronous inference: enable, and deep-copy frames into three slots. */
KELO_API int vkSetUseMultiBuffer(int enable, int copy);

/* Item parameters. Array getters copy at most capacity elements and return the full count;
   vkItemGetParams copies at most capacity bytes, writes no terminator and returns the full
   length, or -1 for an empty answer. A null buffer or negative capacity copies nothing. */
KELO_API double vkItemGetParamd(int item, const char* name);
KELO_API int vkItemSetParamd(int item, const char* name, double value);
KELO_API int vkItemSetParamu64(int item, const char* name, uint64_t value);
KELO_API int vkItemSetParamdv(int item, const char* name, double* values, int count);
KELO_API int vkItemGetParamdv(int item, const char* name, double* buffer, int capacity);
KELO_API int vkItemGetParamfv(int item, const char* name, float* buffer, int capacity);
KELO_API int vkItemSetParamu8v(int item, const char* name, const unsigned char* values, int count);
KELO_API int vkItemGetParamu8v(int item, const char* name, unsigned char* buffer, int capacity);
KELO_API int vkItemSetParams(int item, const char* name, const char* value);
KELO_API int vkItemGetParams(int item, const char* name, char* buffer, int capacity);
/* A texture from width x height RGBA pixels handed to the item's SetParam(name, texture). */
KELO_API int vkCreateTexForItem(int item, const char* name, const char* rgba, int width, int height);
KELO_API int vkDeleteTexForItem(int item, const char* name);

#ifdef __cplusplus
}
#endif
