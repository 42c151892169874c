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
// chain is drawn with what its part left unfinished. What it inserted and kept is its part of the
// chain (ImageFilterMark::Keep), whose draw is its work (ChainPayer).
//
// Every call of an item's code in a frame stands inside one (GuardedScriptCall makes it, and the
// few calls that bypass that guard make their own). Only the outermost one acts: a call made
// inside another (the same item's, or one answering it, whose time is the caller's) belongs to
// the callback around it. Outside a frame nothing is left for passes: it does nothing.
class StoppedPartUndone {
 public:
  explicit StoppedPartUndone(const CRawItem* item);
  // For an item's code reached by its realm's number (an entity's script handler).
  explicit StoppedPartUndone(uint32_t realm);
  ~StoppedPartUndone();
  StoppedPartUndone(const StoppedPartUndone&) = delete;
  StoppedPartUndone& operator=(const StoppedPartUndone&) = delete;

 private:
  // What the callback found.
  struct Found {
    uint32_t texture;
    int external;
    int rgba;
    ImageFilterMark chain;
  };
  uint32_t realm_ = 0;
  bool open_ = false;
  std::optional<Found> found_;  // the outermost one's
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
