// The rigid bodies and joints an item's script puts in the physics world. The identifiers an item
// names are its own: another item's bodies under the same identifier are out of its reach. What
// they hold counts against the item's memory limit (script/realm_natives.h) and their number
// against kMaxItemPhysicsObjects (utils/count_limits.h); past either the call is a script error,
// and they go with the item. The library's own scripts act for the host, as the C functions do.
#pragma once

#include <string>

#include "duktape.h"

namespace kelo::physics {

// Adds the bodies and joints of the texts under the calling item's identifier, the world made
// first; texts that are refused add nothing (logged).
void AddItemBodies(duk_context* ctx, const std::string& rigid, const std::string& joints, const std::string& item,
                   const float* position);
// Removes the calling item's bodies and joints of the identifier.
void RemoveItemBodies(duk_context* ctx, const std::string& item);
// Removes every body and joint of the calling item, and the world once it holds none; the
// library's own scripts release the world.
void ClearItemBodies(duk_context* ctx);
// Whom the calling script's frame steps are for (null: every body).
const void* CallingOwner(duk_context* ctx);

}  // namespace kelo::physics
