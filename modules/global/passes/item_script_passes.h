// The item script passes of a frame: one named script function of every active item, called for
// each face and each occurrence of a pass key, faces in the outer loop and the sorted keys in the
// inner one. Each occurrence calls the item that gave it, so a key two items give runs both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/render_pass_support.h"

namespace kelo {
// Makes the item of the key's occurrence current and applies the mask test (none when masks is
// null) for a face of this identifier; the item's script object (an empty value for an item
// without one), or null when the occurrence is skipped.
DukValue* PassItem(const PassKey& key, ActiveItems& items, const uint32_t* masks, uint32_t faceIdentifier);
}  // namespace kelo

// Calls funcName of the item of each key occurrence once per face ("OnUpdatePerFace").
void DoPass(std::vector<DukValue>& faceParams, const kelo::PassKeys& passKeys, ActiveItems& activeItems,
            void* itemFaceMasks, const std::string& funcName);

// The same as a shadow sweep over the items that have "Shadow", then a main sweep over all items
// that hands each item's "hack_type", "isTracked" and "boards_bk" to the face ("Render",
// "RenderNonFace").
void DoRender(std::vector<DukValue>& faceParams, const kelo::PassKeys& passKeys, ActiveItems& activeItems,
              void* itemFaceMasks, const std::string& funcName);
