// What the global render passes share: the frame's active-item list, the global script object
// and the frame's pixel order.
#pragma once

#include <utility>
#include <vector>

#include "script/duk_value.h"

class CRawItem;

// The frame's active items in the host's order, each with its script object.
using ActiveItems = std::vector<std::pair<CRawItem*, DukValue*>>;

namespace kelo {

// The global object "Vantelisk" of realm (a realm's thread; null: the realm the library works for
// now, the running script's, else the current item's), undefined before set-up made it.
DukValue VanteliskObject(duk_context* realm = nullptr);
// Values of the frame the library publishes on "Vantelisk" for every item (the raw input, the face
// being drawn, the frame's flags): the same in every realm.
void PublishEverywhere(const char* name, double number);
// A value the library made, on "Vantelisk" of its own realm and, as each one's own copy, of the
// realm of every item listed.
void PublishToItems(const char* name, const DukValue& value, const ActiveItems& items);
// True when the global's "m_is_bgra" reads as 1 or 4.
bool FrameIsBgra(const DukValue& vantelisk);

}  // namespace kelo
