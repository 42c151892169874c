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
