// The script heap's memory: every block the engine asks for is counted against the realm whose
// code runs (the library's own is realm 0) and against the heap's total, each under its limit in
// utils/count_limits.h. A block counts what it takes from the system allocator (its header and
// the allocator's own overhead included), so the limits bound what the process holds. A request
// past a limit gets no memory: the engine collects once, asks again, and failing that raises its
// out-of-memory error in the call that made the request (cmake/duktape/37-refused-allocation.patch).
// Natives the library makes for a realm's script are counted against the same limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

  // A new realm's number. Its count lives on after CloseRealm until all it kept has been freed,
  // and only then is the number given again. Closing a realm deletes the natives made for it.
  uint32_t OpenRealm();
  void CloseRealm(uint32_t realm);

  // The realm the running code allocates for.
  uint32_t RunningRealm() const;

  // Bytes a native object made for the realm's script holds, counted as its blocks are: false,
  // and nothing counted, when they would leave less than `room` bytes below the realm's or the
  // heap's limit.
  bool CountNative(uint32_t realm, uint64_t bytes, uint64_t room = 0);
  // What a native has grown by already, counted past the limits if need be.
  void ChargeNative(uint32_t realm, uint64_t bytes);
  void UncountNative(uint32_t realm, uint64_t bytes);
  // Expires when this goes: a native that may outlive the heap counts nothing back after it.
  std::weak_ptr<const void> Presence() const { return presence_; }
  // The ledger of the natives made for the realm (null for a realm that is not open).
  RealmNatives* NativesOf(uint32_t realm);

  uint64_t RealmBytes(uint32_t realm) const { return realm < realms_.size() ? realms_[realm].bytes : 0; }
  uint64_t TotalBytes() const { return total_; }
  uint64_t LimitOf(uint32_t realm) const { return realm == 0 ? library_limit_ : realm_limit_; }

  // For the engine's slow path: whether the last request was refused at a limit (not by the
  // system allocator), and a grace past the limits for the blocks of an error being made.
  bool RefusedAtLimit() const { return refused_at_limit_; }
  void SetErrorGrace(bool on) { error_grace_ = on; }

  // True once the blocks and natives freed since it last was add up to enough that the allocator
  // may have whole free pages to hand back to the system (ReturnFreePages).
  bool TakeTrimWanted();

 private:
  struct Realm {
    uint64_t bytes = 0;
    bool open = false;
    RealmNatives natives;
  };

  bool Fits(uint32_t realm, uint64_t more) const;
  void Count(uint32_t realm, uint64_t bytes);
  void Uncount(uint32_t realm, uint64_t bytes);

  const uint64_t realm_limit_;
  const uint64_t total_limit_;
  const uint64_t library_limit_;
  void* heap_ = nullptr;
  std::vector<Realm> realms_;
  uint64_t total_ = 0;
  bool refused_at_limit_ = false;
  bool error_grace_ = false;
  uint64_t freed_since_trim_ = 0;
  const std::shared_ptr<const void> presence_ = std::make_shared<char>();
};

// Hands the system allocator's free pages back to the system (after items went).
void ReturnFreePages();

}  // namespace kelo
