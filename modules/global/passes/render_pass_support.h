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

// The global object "Vantelisk" of the context's heap (undefined before set-up made it).
DukValue VanteliskObject();
// True when the global's "m_is_bgra" reads as 1 or 4.
bool FrameIsBgra(const DukValue& vantelisk);

}  // namespace kelo
