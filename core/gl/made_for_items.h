// What the GL layer tells the gl object's checks about the library objects it keeps for items (the
// textures it loads or makes for an item, the library buffers an item's data is put in), which
// those checks define (modules/webgl/made_for_items.cpp). Each object is known by its address; only
// the items it is made for reach its GL name, as they reach the library's own. What a texture holds
// is charged where it takes it, to the item the library works for, so every loader is charged.
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

// The object (a texture, or the GL buffers a native made for itself) holds `bytes` of storage in
// `objects` GL objects from now on, in place of what it held before: charged to the items it is
// charged to, or, the first time, to the item the library works for in a call of that item's
// script (none outside such calls), until it goes (MadeObjectGone). False, with one line naming
// `what` and nothing changed, past one of those items' limits. `charged`, when given, says whether
// any item is charged for it.
bool ObjectHoldsStorage(const void* object, uint64_t bytes, uint32_t objects, const char* what,
                        bool* charged = nullptr);
// Whether that would fit; nothing is charged.
bool ObjectStorageFits(const void* object, uint64_t bytes, uint32_t objects, const char* what);
// The object grows to `bytes` (a texture's mip chain): as ObjectHoldsStorage, for an object
// charged to items already; nothing for one charged to none.
bool ObjectStorageGrows(const void* object, uint64_t bytes, const char* what);

// The library's render target `name` is about to be made, or resized, at width x height (with a
// depth buffer, and `samples` samples a pixel, as asked): while the library works for an item in a
// call of that item's script, that item is charged for it as for a target its arguments size.
// False, with one line naming the target, past its limit: the target is left as it was.
bool NamedTargetFits(const std::string& name, int width, int height, bool depth, int samples);

// While it lives, what textures and targets made on this thread take is charged by whoever made
// them (an item's creation, which counts its pictures itself, decodes them before the item exists
// and away from the global mutex; the named resources items share, charged as shares), not to the
// item the library works for.
class ChargedByMaker {
 public:
  ChargedByMaker();
  ~ChargedByMaker();
  ChargedByMaker(const ChargedByMaker&) = delete;
  ChargedByMaker& operator=(const ChargedByMaker&) = delete;
};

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
