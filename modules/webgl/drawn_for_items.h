// What an item may read of the library's drawing: of each texture a framebuffer of the library's
// drew into (core/gl/gl_drawn_for.h), only what was last drawn for it or for no item, and what
// the frame hands it now (its input, the skin-smoothed frame, a texture of the framebuffer its
// call draws into), which by design carries the earlier items' drawing. A texture last drawn
// while the library worked for another item is none of its business, by number or through a
// render target asked for by name.
#pragma once

#include <cstdint>

#include "modules/webgl/item_gl_ledger.h"

namespace kelo::webgl {

// Stamps the library's drawing with whom it works for: the calling item in a call for it (its
// script or a native it called), the current item while the library's passes run, nothing for
// code whose draws are dropped. Set with the gl object's gate.
void StampDrawingWithWorker();

// Whether the texture holds what the library last drew for another item than owner, and the frame
// does not hand it to owner now. Never for the library's own realm (null).
bool HoldsAnothersDrawing(uint32_t texture, GLOwner owner);

}  // namespace kelo::webgl
