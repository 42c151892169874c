// What the techniques were set for draws that did not come. A stretch of work (an item's
// callback, a frame) that ends before its draws, by an error or a stop, drops what every
// technique was set since it began: the next use of each finds it as its last draw left it,
// whatever route set it, and declares nothing twice. Only used on the GL thread.
#pragma once

#include <cstddef>

namespace kelo {

size_t PendingDrawsMark();
void DiscardPendingDrawsSince(size_t mark);

}  // namespace kelo
