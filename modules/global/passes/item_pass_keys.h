// What the frame driver and the avatar controller build before the item script passes: the
// sorted pass keys with their key-to-item map, and the frame object of the non-face passes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "modules/global/passes/render_pass_support.h"

namespace kelo {

// Item n gets the key "500_" + (n + 33), or the strings its "Preprocess" returns when called
// with updateObject (a result other than undefined replaces the default key). Keys are
// appended in item order, mapped to their item (a later item takes a repeated key) and sorted
// byte-wise. A failing "Preprocess" is logged and the item keeps its default key.
void MakePassKeys(ActiveItems& items, const DukValue& updateObject, std::vector<std::string>& keys,
                  std::map<std::string, int>& keyToItem);

// A new object holding "frame_id", "w", "h", "face_count" and "focal_length".
DukValue MakeFrameObject(int frameId, int width, int height, int faceCount, float focalLength);

}  // namespace kelo
