/* C API of the rigid-body physics of avatar bones: one process-wide world and rigid-body manager,
 * made by the first set-up; items add and remove their bodies and joints (JSON texts), each frame
 * moves the bone-following bodies, steps the world and writes the simulated bodies back. No lock
 * is taken: call from one thread (the one that renders). Messages go to standard output, JSON
 * failures to standard error. physicsAddRigidBody and the variables bulletPhysics, mmdPhysics and
 * isPhysicsInit have C++ symbols (kelo_cxx_api.h). */
#pragma once

#include <stdint.h>

#include "utils/kelo_api.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the world on first use, then adds one item (physicsAddRigidBody). Null texts describe
 * nothing; init_pos, three floats or null, places the item. 0, or -1 when the item is refused:
 * a text that does not parse or holds a value of the wrong kind, a negative or non-finite mass
 * or size, or a joint naming a body that is not the item's. A refused item adds nothing. */
KELO_API int physicsSetup(char* rigid_json, char* joints_json, char* item_id, float* init_pos);
/* Removes an item's bodies and joints; 0 (also before set-up). */
KELO_API int physicsRemoveRigidBody(char* item_id);
/* The world's gravity becomes (0, g, 0); nothing before set-up. */
KELO_API void physicsSetGravity(float g);
KELO_API bool isPhysicsInited(void);
/* One frame: mode 0 takes the frame JSON text and returns it updated (valid until the next text
 * update or the release); any other mode takes a buffer of half-float bone records (eight per
 * bone, at the slots the text form stored), rewrites it in place and returns "". "" before
 * set-up, for a null frame and for a frame that is refused; never null. p is not used. */
KELO_API char* physicsUpdateRigidBody(char* frame, int* p, int mode);
/* The same with the bodies' item identifier bytes beside the buffer (eight per slot, or null). */
KELO_API char* physicsUpdateRigidBody_Array(char* frame, char* ids, int* p, int mode);
/* Deprecated: print their replacement. 0 and -1. */
KELO_API int physicsUpdateBones(void);
KELO_API int physicsReset(void);
/* Drops every joint, the manager and the world; the next set-up starts afresh. 0, also before
 * set-up. */
KELO_API int physicsRelease(void);

/* Mouse picking: the camera (eye point, point looked at) and the viewport in pixels; a left
 * press (button 0, state 1) holds the dynamic body under the pixel, moves drag it, a release lets
 * go. setRender does nothing before set-up; the mouse functions return -1 then, else 0. */
KELO_API int setRender(float px, float py, float pz, float tx, float ty, float tz, unsigned int width,
                       unsigned int height);
KELO_API int mouseMoveCallback(float x, float y);
KELO_API int mouseButtonCallback(int button, int state, float x, float y);

/* The clock of the physics time step, in microseconds: a host that drives physics by its own
 * frames (so the simulation does not depend on how fast it runs) gives its source; null puts the
 * steady clock back. */
KELO_API void vkSetPhysicsClock(uint64_t (*now_microseconds)(void));

#ifdef __cplusplus
}
#endif
