// The library's own textures a draw of an item's program samples in place of one the driver would
// sample as incomplete (core/gl/gl_texture_completeness.h): transparent black, one texel on every
// face and layer, for each target the context has and each kind of read a sampler makes (floats,
// signed and unsigned integers, and a depth compared so that every comparison fails). Each is made
// when a program that may read it is linked (or at a library pass's first draw that binds one),
// never in a warm frame, and goes with the device's GL.
#pragma once

#include <cstdint>

namespace kelo {

enum class SamplerReads : uint8_t { kFloat, kShadow, kInt, kUnsigned };

// Makes the one for a target and read where this device has none yet; what the context cannot
// make (a multisample texture, a shadow read of a 3D one) it leaves undone.
void MakeStandInTexture(uint32_t target, SamplerReads reads);
// The one made for them on this device, 0 for none.
uint32_t StandInTexture(uint32_t target, SamplerReads reads);
// Forgets them, deleting them first where the context that made them is current.
void ReleaseStandInTextures(bool delete_names);

}  // namespace kelo
