// What an item's callback leaves for the frame's passes after it, kept only where its part of the
// frame did not stop in it; and the frame's filter chain drawn with each item's part its own.
#pragma once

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

// Whether the item's part stopped in its last callback, as that callback's end judged it (what it
// left for the passes after it was put back there): a look at its budget after it finds a stop
// that came once the callback's work stood. A callback made inside another's is judged by the
// budget as it is.
bool StoppedInItsLastCallback(const CRawItem* item);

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
  // without the payer's parts, or, drawn by an item's code, left as it is for that code's stop).
  bool Stopped() const;
  bool ByItemCode() const { return by_item_code_; }

 private:
  uint32_t realm_ = 0;
  bool by_item_code_ = false;
  mutable bool stopped_ = false;  // as Stopped last found it
  uint64_t stage_ = 0;
  std::optional<RealmBudgetScope> scope_;
};

// How one draw of the chain by its payer ended.
enum class PaidChainDraw { kDrawn, kNotDrawn, kPayerStopped, kDrawerStopped };
template <class Draw>
PaidChainDraw DrawPaidChain(Draw& draw) {
  const ChainPayer payer;
  const bool drawn = draw();
  if (!payer.Stopped()) return drawn ? PaidChainDraw::kDrawn : PaidChainDraw::kNotDrawn;
  return payer.ByItemCode() ? PaidChainDraw::kDrawerStopped : PaidChainDraw::kPayerStopped;
}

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
// tries log is said only by those lines. Drawn by an item's code whose time ran out, at any of
// these draws, nothing of the chain goes: that code's stop puts back the chain it found.
template <class Draw>
bool DrawChainEachPartItsOwn(const char* who, Draw&& draw) {
  std::optional<HeldLines> held(std::in_place);
  do {
    const PaidChainDraw drawn = DrawPaidChain(draw);
    if (drawn == PaidChainDraw::kDrawn) return true;
    if (drawn == PaidChainDraw::kDrawerStopped) return false;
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
    const PaidChainDraw drawn = DrawPaidChain(draw);
    if (drawn == PaidChainDraw::kDrawn) return true;
    if (drawn == PaidChainDraw::kDrawerStopped) return false;
    // Its payer's time ran out in it: no part failed there.
    if (TakeBackStoppedParts()) {
      tried.Drop();
      continue;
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
// How many stages of the planned realm began since the plan; the first that ended stopped (0:
// none); and each stage's kind and the looks at budgets counted (BudgetLooks) as it began and
// ended.
uint64_t StagesBegun();
uint64_t StageOfStop();
struct StageLooks {
  bool chain_draw;  // a draw of the chain it paid for, not a callback
  uint64_t begun, ended;
};
StageLooks LooksOfStage(uint64_t stage);

}  // namespace testing

}  // namespace kelo
