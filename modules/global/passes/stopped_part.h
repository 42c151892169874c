// What an item's callback leaves for the frame's passes after it, kept only where its part of the
// frame did not stop in it.
#pragma once

#include <cstdint>
#include <optional>

#include "modules/global/passes/image_filter_state.h"
#include "script/script_budget.h"

class CRawItem;

namespace kelo {

// Around an item's callback in the frame's passes: the frame's input it publishes for the passes
// after it (the raw input's texture and kind) and what it inserts into the filter chain stand
// only if its part of the frame did not stop in the callback, which may have published a target
// it had not finished drawing or inserted part of what it draws with. Else the input it found and
// the chain as it stood are put back, and the frame goes on as though the stopped part had drawn
// nothing there; and so is every part of the chain it inserted in its callbacks before, for the
// chain is drawn with what its part left unfinished.
class StoppedPartUndone {
 public:
  explicit StoppedPartUndone(const CRawItem* item);
  ~StoppedPartUndone();
  StoppedPartUndone(const StoppedPartUndone&) = delete;
  StoppedPartUndone& operator=(const StoppedPartUndone&) = delete;

 private:
  const CRawItem* item_;
  uint32_t texture_;
  int external_;
  int rgba_;
  ImageFilterMark chain_;
};

// While it lives the library's own draw of the chain is the work of the item whose part of the
// chain came last (its texts are its items'), not of whichever item is current; nothing changes
// while it holds none, or where an item's script draws it through a native (its own work).
class ChainPayer {
 public:
  ChainPayer();
  ChainPayer(const ChainPayer&) = delete;
  ChainPayer& operator=(const ChainPayer&) = delete;

 private:
  std::optional<RealmBudgetScope> scope_;
};

// Takes back every part of the chain whose item's time has run out in the call (the chain's draw
// refused for want of it); whether there was one.
bool TakeBackStoppedParts();

}  // namespace kelo
