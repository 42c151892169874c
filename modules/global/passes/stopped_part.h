// What an item's callback leaves for the frame's passes after it, kept only where its part of the
// frame did not stop in it; and the frame's filter chain drawn with each item's part its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "script/script_budget.h"
#include "utils/log.h"

class CRawItem;

namespace kelo {

// Around an item's callback in the frame's passes: the frame's input it publishes for the passes
// after it (the raw input's texture and kind), the frame targets it draws into in place and what
// it inserts into the filter chain stand only if its part of the frame did not stop in the
// callback, which may have published a target it had not finished drawing, drawn part of a filter
// over the frame or inserted part of what it draws with. Else the input it found, the targets'
// pixels and the chain as it stood are put back (a draw of the chain in it took the other items'
// parts as well: they are back for the passes after it), and the frame goes on as though the
// stopped part had drawn nothing there; and every part of the chain it inserted in its callbacks
// before goes too, for the chain is drawn with what its part left unfinished. What it inserted
// and kept is its part of the chain, whose draw is its work (ChainPayer).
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
  };
  uint32_t realm_ = 0;
  bool open_ = false;
  uint64_t stage_ = 0;
  std::optional<Found> found_;  // the outermost one's
};

// While it lives the library's own draw of the chain is the work of the item whose part of the
// chain came last (its texts are its items'), not of whichever item is current; nothing changes
// while it holds none, or where an item's script draws it through a native (its own work).
class ChainPayer {
 public:
  ChainPayer();
  ~ChainPayer();
  ChainPayer(const ChainPayer&) = delete;
  ChainPayer& operator=(const ChainPayer&) = delete;

  // Whether the payer's time ran out (its draw then counts for nothing: it is drawn again
  // without the payer's parts).
  bool Stopped() const { return realm_ != 0 && RealmBudgetSpent(realm_); }

 private:
  uint32_t realm_ = 0;
  uint64_t stage_ = 0;
  std::optional<RealmBudgetScope> scope_;
};

// Takes back every part of the chain whose item's time has run out in the call (the chain's draw
// refused for want of it); whether there was one.
bool TakeBackStoppedParts();

// While it lives the chain holds only the parts of one item, and its draws write no pixels: a try
// of whether that item's part builds, as that item's work. The chain is whole again when it ends.
class PartTriedAlone {
 public:
  explicit PartTriedAlone(uint32_t realm);
  ~PartTriedAlone();
  PartTriedAlone(const PartTriedAlone&) = delete;
  PartTriedAlone& operator=(const PartTriedAlone&) = delete;

 private:
  RealmBudgetScope scope_;
  unsigned char mask_[4];
};

// The item's parts of the chain go, with one line that names it and why (`why`, the first line its
// try logged); none where its budget is spent, whose stop's line says it.
void TakeOutFailingPart(const char* who, uint32_t realm, const std::string& why);
// The realms with parts in the chain, in the order of their first part; 0 past the last.
uint32_t ChainItemRealm(size_t n);

// Draws the chain with `draw` (true when drawn) so that each item's part of it is its own: parts of
// an item whose time ran out in the draw (drawn or not) are taken back and the chain drawn again
// without them;
// where it does not build for another reason, each item's part is tried alone, the parts that do
// not build so go, one line naming each such item, and it is drawn again; and where the parts that
// build alone do not build together, the last ones go, one line each, until it builds. What the
// tries log is said only by those lines.
template <class Draw>
bool DrawChainEachPartItsOwn(const char* who, Draw&& draw) {
  std::optional<HeldLines> held(std::in_place);
  do {
    const ChainPayer payer;
    if (draw() && !payer.Stopped()) return true;
  } while (TakeBackStoppedParts());
  if (ChainItemRealm(0) == 0) return false;  // the library's own draw: its lines say why
  held->Drop();
  uint32_t failing[8] = {};
  std::string why[8];
  size_t count = 0;
  for (size_t n = 0; ChainItemRealm(n) != 0 && count < std::size(failing); ++n) {
    const uint32_t realm = ChainItemRealm(n);
    HeldLines tried;
    bool built = false;
    {
      const PartTriedAlone alone(realm);
      built = draw();
    }
    if (!built) {
      failing[count] = realm;
      why[count++] = tried.TakeFirst();
    }
    tried.Drop();
  }
  held.reset();
  for (size_t i = 0; i < count; ++i) TakeOutFailingPart(who, failing[i], why[i]);
  while (true) {
    HeldLines tried;
    {
      const ChainPayer payer;
      if (draw()) return true;
    }
    size_t n = 0;
    while (ChainItemRealm(n + 1) != 0) ++n;
    const uint32_t last = ChainItemRealm(n);
    if (last == 0) return false;
    const std::string first = tried.TakeFirst();
    TakeOutFailingPart(who, last, first.empty() ? "it does not build with the parts before it" : first);
  }
}

namespace testing {

// The stages of an item's work in the frames from now on: each outermost callback (and read) of
// it, and each draw of the chain it pays for. From the plan on, the stages of `realm` are counted;
// with `stop_at` above 0 its budget is spent as that stage begins, so nothing of it runs.
void PlanStageStop(uint32_t realm, uint64_t stop_at);
// How many stages of the planned realm began since the plan; the first that ended with its budget
// spent (0: none); and each stage's times as its budget counts them, begun and ended.
uint64_t StagesBegun();
uint64_t StageOfStop();
struct StageTimes {
  std::chrono::nanoseconds begun, ended;
  bool chain_draw;  // a draw of the chain it paid for, not a callback
};
StageTimes TimesOfStage(uint64_t stage);

}  // namespace testing

}  // namespace kelo
