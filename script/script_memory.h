// The script heap's memory: every block the engine asks for is counted against the realm whose
// code runs (the library's own is realm 0) and against the heap's total, each under its limit in
// utils/count_limits.h (the library's own realm under its own limit alone). A block counts what it takes from the system allocator (its header and
// the allocator's own overhead included), so the limits bound what the process holds. A request
// past a limit gets no memory: the engine collects once, asks again, and failing that raises its
// out-of-memory error in the call that made the request (cmake/duktape/37-refused-allocation.patch).
// Natives the library makes for a realm's script are counted against the same limits.
//
// A block stays counted where it was made while its realm is open, whoever else holds it (the
// engine shares one string between all who make its text). Once the realm has closed, what other
// item realms still hold of it is counted against them from the next collection on
// (cmake/duktape/52-held-blocks-follow-holders.patch), so what an item holds is bounded by its
// limit whoever made it first; what only the library holds stays with the closed realm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "duktape.h"
#include "script/realm_natives.h"
#include "utils/count_limits.h"

namespace kelo {

class ScriptMemory {
 public:
  // Limits of each item's realm, of the heap (every realm together) and of realm 0.
  ScriptMemory(uint64_t realm_limit, uint64_t total_limit, uint64_t library_limit = kMaxLibraryScriptBytes);
  ScriptMemory(const ScriptMemory&) = delete;
  ScriptMemory& operator=(const ScriptMemory&) = delete;

  // The engine's memory functions; udata is the ScriptMemory.
  static void* Alloc(void* udata, duk_size_t size);
  static void* Realloc(void* udata, void* ptr, duk_size_t size);
  static void Free(void* udata, void* ptr);

  // From now on blocks are counted against the realm of the heap's running thread.
  void AttachHeap(void* engine_heap) { heap_ = engine_heap; }

  // A new realm's number. Its count lives on after CloseRealm until all it kept has been freed or
  // has moved to the realms holding it, and only then is the number given again. Closing a realm
  // deletes the natives made for it.
  uint32_t OpenRealm();
  void CloseRealm(uint32_t realm);

  // Whether a new realm of the size the last ones took fits below the heap's limit.
  bool RoomForRealm() const { return total_ + realm_footprint_ <= total_limit_; }
  // What a realm took once it was ready for its script: the room RoomForRealm asks for.
  void NoteRealmFootprint(uint64_t bytes);
  uint64_t RealmFootprint() const { return realm_footprint_; }

  // For the engine's marking: whether this collection moves closed realms' blocks to their
  // holders, the open item realm (0: none) a block counts against, the move of a closed realm's
  // block to the holder's count (false when it is not a closed realm's), and the end of such a
  // collection.
  bool AdoptionWanted() const { return closed_since_adoption_ || orphan_bytes_ > kOrphanAdoptionBytes; }
  uint32_t HolderOf(void* block) const;
  bool Adopt(void* block, uint32_t holder);
  void AdoptionDone() { closed_since_adoption_ = false; }
  // Bytes counted against closed realms.
  uint64_t OrphanBytes() const { return orphan_bytes_; }

  // The realm the running code allocates for.
  uint32_t RunningRealm() const;

  // Bytes a native object made for the realm's script holds, counted as its blocks are: false,
  // and nothing counted, when they would leave less than `room` bytes below the realm's or the
  // heap's limit.
  bool CountNative(uint32_t realm, uint64_t bytes, uint64_t room = 0);
  // Bytes of a native a script object owns, counted with the object's block (the engine's pointer
  // to it) wherever that counts and given back when it is freed: false, and nothing counted, as
  // CountNative.
  bool CountWithBlock(void* block, uint64_t bytes, uint64_t room = 0);
  // The natives counted with the block are `bytes` now: false, and nothing changed, when the growth
  // would leave less than `room` below a limit, unless `force` (what a native has grown by already).
  bool ResizeWithBlock(void* block, uint64_t bytes, uint64_t room, bool force);
  uint64_t NativesWithBlock(void* block) const;
  uint32_t RealmOfBlock(void* block) const;
  // What the library keeps of a block without holding it: `freed(udata, block)` is told as each
  // block KeepWeakly named is freed, before its memory goes (it may read nothing of the heap). A
  // block the engine never moves (an object's) is kept so.
  using WeakFreed = void (*)(void* udata, void* block);
  void SetWeakFreed(WeakFreed freed, void* udata) {
    weak_freed_ = freed;
    weak_udata_ = udata;
  }
  void KeepWeakly(void* block);
  // What a native has grown by already, counted past the limits if need be.
  void ChargeNative(uint32_t realm, uint64_t bytes);
  void UncountNative(uint32_t realm, uint64_t bytes);
  // Bytes the library copies of the realm's values into its own memory (script/value_reader.h),
  // counted against the realm's limit alone, beside its blocks: they are not in the heap, so items
  // that fill the heap refuse no other item's copies. False, and nothing counted, when they would
  // leave less than `room` below the limit; with no room asked, when they would pass it by more than
  // a little, so the library still reads the short answers of an item that filled its limit (the
  // text of its error). ChargeCopy counts past it.
  bool CountCopy(uint32_t realm, uint64_t bytes, uint64_t room);
  void ChargeCopy(uint32_t realm, uint64_t bytes);
  void UncountCopy(uint32_t realm, uint64_t bytes);
  // Expires when this goes: a native that may outlive the heap counts nothing back after it.
  std::weak_ptr<const void> Presence() const { return presence_; }
  // The ledger of the natives made for the realm (null for a realm that is not open).
  RealmNatives* NativesOf(uint32_t realm);

  uint64_t RealmBytes(uint32_t realm) const { return realm < realms_.size() ? realms_[realm].bytes : 0; }
  uint64_t RealmCopies(uint32_t realm) const { return realm < realms_.size() ? realms_[realm].copies : 0; }
  uint64_t TotalBytes() const { return total_; }
  uint64_t TotalLimit() const { return total_limit_; }
  uint64_t LimitOf(uint32_t realm) const { return realm == 0 ? library_limit_ : realm_limit_; }

  // For the engine's slow path: whether the last request was refused at a limit (not by the
  // system allocator), and a grace past the limits (or past what is held, beyond them) for the
  // blocks of an error being made or read. Calls nest: each on has its off.
  bool RefusedAtLimit() const { return refused_at_limit_; }
  void SetErrorGrace(bool on) { error_grace_ += on ? 1 : -1; }

  // True once the blocks and natives freed since it last was add up to enough that the allocator
  // may have whole free pages to hand back to the system (ReturnFreePages).
  bool TakeTrimWanted();

  // For tests of what a refused request does wherever it comes: counting the requests made for
  // `realm` from now on (kEveryRealm: all; kNewRealms: the realms opened from now on), the `nth`
  // one and the `run` - 1 after it are refused as at a limit (nth 0: none; one no run reaches only
  // counts). Off, it costs each request one predictable branch.
  static constexpr uint32_t kEveryRealm = UINT32_MAX;
  static constexpr uint32_t kNewRealms = UINT32_MAX - 1;
  void PlanRefusals(uint64_t nth, uint64_t run = 1, uint32_t realm = kEveryRealm);
  // How many requests the plan refused. Once its last refusal is made the plan is done. The
  // natives made for a realm are requests too.
  uint64_t PlannedRefusals() const { return plan_.refused; }
  // For the engine: whether the request that just failed was refused by the plan, which stands
  // for all its retries (cmake/duktape/60-planned-refusals.patch); asking clears it.
  bool TakePlannedRefusal() { return std::exchange(plan_.just_refused, false); }

 private:
  struct Realm {
    uint64_t bytes = 0;
    uint64_t copies = 0;  // CountCopy's, within the realm's limit only
    bool open = false;
    uint64_t opening = 0;  // the count of realm openings when it opened
    RealmNatives natives;
  };

  // What copies that ask no room may take past a realm's limit.
  static constexpr uint64_t kCopyGraceBytes = uint64_t{4} << 20;

  // Closed realms' bytes past which every collection looks for their holders, not only the first
  // after a realm closes: what the library keeps of gone items (names it pinned while one ran)
  // stays below it, so a holder can take at most this much that is counted against no open realm.
  static constexpr uint64_t kOrphanAdoptionBytes = uint64_t{1} << 20;

  struct RefusalPlan {
    uint64_t countdown = 0;  // requests to the next refusal; 0: off
    uint64_t run = 0;        // refusals still to make, that one included
    uint32_t realm = kEveryRealm;
    uint64_t openings = 0;   // realm openings when it was made
    uint64_t refused = 0;
    bool just_refused = false;
  };

  // Counts a request for the realm against the plan: true when the plan refuses it.
  bool RefusedByPlan(uint32_t realm);
  bool Fits(uint32_t realm, uint64_t more) const;
  bool Closed(uint32_t realm) const { return realm != 0 && !realms_[realm].open; }
  void Count(uint32_t realm, uint64_t bytes);
  void Uncount(uint32_t realm, uint64_t bytes);
  // The block's bytes count against `to` from now on; the heap's total stays.
  void Move(void* block, uint32_t to);

  const uint64_t realm_limit_;
  const uint64_t total_limit_;
  const uint64_t library_limit_;
  void* heap_ = nullptr;
  std::vector<Realm> realms_;
  uint64_t total_ = 0;
  uint64_t orphan_bytes_ = 0;
  bool closed_since_adoption_ = false;
  // Until a realm has been made: about what one takes with the library's globals.
  uint64_t realm_footprint_ = uint64_t{1} << 20;
  bool refused_at_limit_ = false;
  int error_grace_ = 0;
  uint64_t freed_since_trim_ = 0;
  uint64_t openings_ = 0;
  RefusalPlan plan_;
  WeakFreed weak_freed_ = nullptr;
  void* weak_udata_ = nullptr;
  const std::shared_ptr<const void> presence_ = std::make_shared<char>();
};

// The grace for an error's blocks on ctx's heap while it lives: the library reads the text of
// an error raised at a limit.
class ErrorGraceScope {
 public:
  explicit ErrorGraceScope(duk_context* ctx);
  ~ErrorGraceScope();
  ErrorGraceScope(const ErrorGraceScope&) = delete;
  ErrorGraceScope& operator=(const ErrorGraceScope&) = delete;

 private:
  ScriptMemory* memory_;
};

// Work that lets go of what the library holds in ctx's heap, where nothing may be thrown (a
// destructor, a step of a release): under a protected call, with the error grace. A script error,
// a refused request or a C++ exception ends `work` there; false then.
template <typename Work>
bool ReleaseInEngine(duk_context* ctx, Work&& work) {
  if (!ctx || !duk_check_stack(ctx, 1)) return false;
  const ErrorGraceScope grace(ctx);
  const duk_int_t rc = duk_safe_call(
      ctx,
      [](duk_context* c, void* udata) -> duk_ret_t {
        try {
          (*static_cast<std::remove_reference_t<Work>*>(udata))(c);
        } catch (const std::exception&) {
          return DUK_RET_ERROR;
        }
        return 0;
      },
      &work, 0, 1);
  duk_pop(ctx);
  return rc == DUK_EXEC_SUCCESS;
}

// Hands the system allocator's free pages back to the system (after items went).
void ReturnFreePages();

}  // namespace kelo
