// The physics world of each item: the rigid bodies and joints an item's script adds go into a
// world of the item's own, which only that item's calls reach and step, and which goes with the
// item. The library's own scripts act for the host and reach the host's world (physicsSetup's),
// as the C functions do. What an item's world holds counts against the item's memory limit
// (script/realm_natives.h): each body and joint, and for each body the most overlapping pairs it
// may make (kMaxPhysicsPairsPerBody, utils/count_limits.h), past which the world makes no pair,
// so a step's collisions, contacts and solver work stay bounded. Bodies and joints count against
// kMaxItemPhysicsObjects; past either bound the call is a script error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "duktape.h"

class MMDPhysics;

namespace kelo::physics {

// Adds the bodies and joints of the texts under the identifier to the calling item's world, the
// world made first; texts that are refused add nothing (logged).
void AddItemBodies(duk_context* ctx, const std::string& rigid, const std::string& joints, const std::string& item,
                   const float* position);
// Removes the calling item's bodies and joints of the identifier.
void RemoveItemBodies(duk_context* ctx, const std::string& item);
// Releases the calling item's world; the library's own scripts release the host's.
void ClearItemBodies(duk_context* ctx);
// The calling item's world (the host's for the library's own scripts), null when there is none.
MMDPhysics* CallerWorld(duk_context* ctx);
// The frame steps of the calling item's world (physics_exports.h); a step that left pairs out at
// the bound says so in one line, once a world.
const char* StepItemText(duk_context* ctx, const char* frame);
void StepItemBuffer(duk_context* ctx, uint16_t* data, size_t count, const char* ids, size_t idCount);
// The bodies every item's world holds together.
size_t BodiesOfItems();

}  // namespace kelo::physics
