// What the GL layer tells the gl object's checks about the library objects it keeps for items (the
// textures it loads or makes for an item, the library buffers an item's data is put in), which
// those checks define (modules/webgl/made_for_items.cpp). Each object is known by its address; only
// the items it is made for reach its GL name, as they reach the library's own.
#pragma once

#include <cstdint>

namespace kelo {

// An object made for items has the GL name `name` now, 0 when it has none any more. `later`: the
// context deletes the old name later (QueueGLDelete), and no item reaches it until then.
void NameMadeObject(const void* object, uint32_t name, bool later = false);
// The object is gone.
void MadeObjectGone(const void* object);
// The library's buffer `object` of GL name `buffer` holds the data of the item whose script calls
// now: from now on only that item reaches the name, every item when the library's own realm calls.
void BufferHoldsCallerData(const void* object, uint32_t buffer);
// The context deleted the names it kept for later.
void LaterNamesDeleted();

}  // namespace kelo
