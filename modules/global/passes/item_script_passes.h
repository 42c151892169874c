// The item script passes of a frame: one named script function of every active item, called for
// each face and each pass key, faces in the outer loop and the sorted keys in the inner one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "modules/global/passes/render_pass_support.h"

// Calls funcName of the item of every key once per face ("OnUpdatePerFace").
void DoPass(std::vector<DukValue>& faceParams, const std::vector<std::string>& passKeys,
            std::map<std::string, int>& passKeyToItem, ActiveItems& activeItems, void* itemFaceMasks,
            const std::string& funcName);

// The same as a shadow sweep over the items that have "Shadow", then a main sweep over all items
// that hands each item's "hack_type", "isTracked" and "boards_bk" to the face ("Render",
// "RenderNonFace").
void DoRender(std::vector<DukValue>& faceParams, const std::vector<std::string>& passKeys,
              std::map<std::string, int>& passKeyToItem, ActiveItems& activeItems, void* itemFaceMasks,
              const std::string& funcName);
