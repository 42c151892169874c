// The segmentation filters kept for the passes of later frames, one record per item that keeps
// one (KeloContext::m_item_filters) beside the library's own: an item's natives write their
// caller's record only, and a pass draws an item's record only in a frame that item is in, in a
// stage of the library's or a call for that item.
#pragma once

#include <type_traits>

struct BgSegFilterState;
struct GreenScreenFilterState;

namespace kelo::kept {

// The records the calling script keeps: the library's own for the library's code, else the
// calling item's, made on first use. Refused, with the gl object's script error naming the
// native, for code the library is not working for (an answer, an item not current, a gone one):
// it keeps nothing for later passes.
BgSegFilterState& SegmentFilterOfCaller();
GreenScreenFilterState& GreenScreenFilterOfCaller();

using DrawKept = void (*)(void* data, BgSegFilterState& segment, GreenScreenFilterState& green);
void ForEachShown(DrawKept draw, void* data);
// Each record the pass running now draws, the library's first, then those of the frame's items in
// the frame's order.
template <class F>
void ForEachShown(F&& draw) {
  using Draw = std::remove_reference_t<F>;
  ForEachShown([](void* d, BgSegFilterState& s, GreenScreenFilterState& g) { (*static_cast<Draw*>(d))(s, g); },
               static_cast<void*>(&draw));
}
// Whether any record ForEachShown would give has a filter switched on.
bool AnyShownSwitchedOn();

}  // namespace kelo::kept
