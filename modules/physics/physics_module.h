// The physics functions of item scripts, on "Vantelisk": set-up with an item's bodies and joints,
// the frame step with the avatar's bones (JSON text or half-float records), removal, gravity,
// release, and the merge of the physics result with an animation frame into a bone texture.
#pragma once

#include <cstdint>

#include "duktape.h"

// physics_module_init (modules/module_initialisers.h) installs them; this counterpart is never
// called and does nothing.
int physics_module_destory();

namespace kelo::physics {

// The bone records of n bones merged, physics over animation: a bone whose animation record is
// the identity takes the physics record, one whose physics record is the identity the animation
// record, any other the product of both. Mode 1 uploads them into the 2 x n half-float texture
// of the script object at `target`; any other mode writes n x 8 floats into the buffer there.
// The caller has checked the target's kind and size.
void FrameUpdatePhysics(duk_context* ctx, duk_idx_t target, int n, const uint16_t* animation,
                        const uint16_t* physics, int mode);

}  // namespace kelo::physics
