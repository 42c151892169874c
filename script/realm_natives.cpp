/*
 * Keeps a ledger of a realm's natives by kind and handle, in step with the byte counts that
 * ScriptMemory holds. Making or changing a native reserves its bytes first; a destructor gives the
 * reservation back unless Made() or Done() settles it. When bytes do not fit, ledger entries whose
 * object is gone are dropped and the count is tried once more. Bytes can also be tied to a script
 * object's block or to a shared keeper, with no ledger entry. The ledger's own methods only return
 * the bytes they drop, so their caller has to uncount them.
 */
#include "script/realm_natives.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "script/script_memory.h"
#include "script/script_realm.h"

namespace kelo {

// A handle can be given again, so finding an object under it is not enough: it must be the very
// object the entry was kept for.
bool RealmNatives::Alive(const Key& key, const Native& native) const {
  const std::shared_ptr<void> now = key.first->find(key.second);
  return now && !native.object.expired() && now == native.object.lock();
}

uint64_t RealmNatives::Keep(const NativeKind& kind, unsigned int handle, uint64_t bytes) {
  Native& native = natives_[Key{&kind, handle}];
  // A handle new to the ledger gets a fresh entry with 0 bytes here, so 0 is returned. Keeping 500
  // bytes over an entry of 300 returns 300.
  const uint64_t replaced = native.bytes;
  native.object = kind.find(handle);
  native.bytes = bytes;
  return replaced;
}

uint64_t* RealmNatives::BytesOf(const NativeKind& kind, unsigned int handle) {
  const auto it = natives_.find(Key{&kind, handle});
  // An entry whose object is gone answers like a missing one but is not erased, so its bytes stay
  // counted until one of the forgetting methods drops it.
  if (it == natives_.end() || !Alive(it->first, it->second)) return nullptr;
  return &it->second.bytes;
}

uint64_t RealmNatives::ForgetGone() {
  uint64_t freed = 0;
  for (auto it = natives_.begin(); it != natives_.end();) {
    if (Alive(it->first, it->second)) {
      ++it;
      continue;
    }
    freed += it->second.bytes;
    it = natives_.erase(it);
  }
  return freed;
}

uint64_t RealmNatives::ForgetIfGone(const NativeKind& kind, unsigned int handle) {
  const auto it = natives_.find(Key{&kind, handle});
  if (it == natives_.end() || Alive(it->first, it->second)) return 0;
  const uint64_t freed = it->second.bytes;
  natives_.erase(it);
  return freed;
}

uint64_t RealmNatives::ReleaseAll() {
  uint64_t freed = 0;
  // The entries are moved out first, so a deletion that came back to this ledger would find it
  // empty and could not disturb the loop.
  std::map<Key, Native> natives = std::move(natives_);
  natives_.clear();
  for (const auto& [key, native] : natives) {
    // A handle that now names another object is left alone, yet the entry's bytes still go into
    // the total, since they were counted until now.
    if (Alive(key, native)) key.first->destroy(key.second);
    freed += native.bytes;
  }
  return freed;
}

namespace {

ScriptMemory* MemoryOf(duk_context* ctx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  return state ? &state->memory() : nullptr;
}

[[noreturn]] void Refuse(const char* what, const char* why) {
  throw std::length_error(std::string(what) + ": " + why);
}

constexpr const char kOverLimit[] = "refused: the item's memory limit is reached";
constexpr const char kNotMade[] = "refused: the item did not make it";

// What natives leave of a limit to the script's own blocks: a script whose natives reach its limit
// can still catch the refusal, read its message and go on.
constexpr uint64_t kScriptRoomBytes = uint64_t{1} << 20;

// Whether count() fits the realm, asked again after forgetting what is gone when it does not.
template <typename Count>
bool FitsOrForget(ScriptMemory& memory, uint32_t realm, Count&& count) {
  // May run twice, so a count() that returns false must leave nothing counted. The second try is
  // made only when forgetting freed some bytes.
  if (count()) return true;
  RealmNatives* natives = memory.NativesOf(realm);
  const uint64_t freed = natives ? natives->ForgetGone() : 0;
  if (freed == 0) return false;
  memory.UncountNative(realm, freed);
  return count();
}

// Counts `bytes` more for the realm, first forgetting what is gone when they do not fit.
bool CountOrForget(ScriptMemory& memory, uint32_t realm, uint64_t bytes) {
  return FitsOrForget(memory, realm, [&] { return memory.CountNative(realm, bytes, kScriptRoomBytes); });
}

}  // namespace

NewNative::NewNative(duk_context* ctx, const NativeKind& kind, uint64_t bytes, const char* what)
    : memory_(MemoryOf(ctx)), kind_(kind), bytes_(bytes) {
  if (!memory_) return;
  realm_ = memory_->RunningRealm();
  if (!CountOrForget(*memory_, realm_, bytes_)) {
    memory_ = nullptr;
    Refuse(what, kOverLimit);
  }
}

NewNative::~NewNative() {
  if (memory_) memory_->UncountNative(realm_, bytes_);
}

void NewNative::Made(unsigned int handle) {
  // With handle 0, memory_ stays set and the destructor gives the bytes back.
  if (!memory_ || handle == 0) return;
  RealmNatives* natives = memory_->NativesOf(realm_);
  if (!natives) return;  // the realm is closing: the count goes back
  const uint64_t replaced = natives->Keep(kind_, handle, bytes_);
  // Both natives are counted at this point: with 300 bytes for the old and 500 for the new, taking
  // off 300 leaves the 500 now in the ledger.
  if (replaced) memory_->UncountNative(realm_, replaced);
  // From here the ledger answers for the bytes, and the destructor must not give them back as
  // well.
  memory_ = nullptr;
}

namespace {

// The bytes counted for the realm's native; null when it has none of that handle (refused when
// the native exists: another realm's), for the native function to answer.
uint64_t* CountedOf(ScriptMemory& memory, uint32_t realm, const NativeKind& kind, unsigned int handle,
                    const char* what) {
  RealmNatives* natives = memory.NativesOf(realm);
  uint64_t* counted = natives ? natives->BytesOf(kind, handle) : nullptr;
  if (!counted && kind.find(handle)) Refuse(what, kNotMade);
  return counted;
}

}  // namespace

void ResizeNative(duk_context* ctx, const NativeKind& kind, unsigned int handle, uint64_t bytes, const char* what) {
  ScriptMemory* memory = MemoryOf(ctx);
  if (!memory) return;
  const uint32_t realm = memory->RunningRealm();
  uint64_t* counted = CountedOf(*memory, realm, kind, handle, what);
  if (!counted) return;  // nothing to resize: the native function says so
  // Only the difference is counted: going from 300 to 500 bytes asks for 200 more, and going from
  // 500 to 300 gives 200 back.
  if (bytes > *counted && !CountOrForget(*memory, realm, bytes - *counted)) Refuse(what, kOverLimit);
  if (bytes < *counted) memory->UncountNative(realm, *counted - bytes);
  // Looked up again because making room can erase ledger entries, and a pointer to an erased one
  // must not be written through.
  counted = memory->NativesOf(realm)->BytesOf(kind, handle);
  if (counted) *counted = bytes;
}

void ForgetIfGone(duk_context* ctx, const NativeKind& kind, unsigned int handle) {
  ScriptMemory* memory = MemoryOf(ctx);
  if (!memory) return;
  const uint32_t realm = memory->RunningRealm();
  RealmNatives* natives = memory->NativesOf(realm);
  const uint64_t freed = natives ? natives->ForgetIfGone(kind, handle) : 0;
  if (freed) memory->UncountNative(realm, freed);
}

NativeChange::NativeChange(duk_context* ctx, const NativeKind& kind, unsigned int handle, uint64_t most,
                           const char* what)
    : memory_(MemoryOf(ctx)), kind_(kind), handle_(handle) {
  if (!memory_) return;
  realm_ = memory_->RunningRealm();
  if (!CountedOf(*memory_, realm_, kind, handle, what)) {
    memory_ = nullptr;
    return;  // nothing to change: the native function says so
  }
  if (!CountOrForget(*memory_, realm_, most)) {
    memory_ = nullptr;
    Refuse(what, kOverLimit);
  }
  room_ = most;
}

NativeChange::~NativeChange() {
  if (memory_) memory_->UncountNative(realm_, room_);
}

void NativeChange::Done(int64_t grown) {
  if (!memory_) return;
  // Clearing memory_ first makes a second Done() do nothing and keeps the destructor from giving
  // the room back again.
  ScriptMemory& memory = *std::exchange(memory_, nullptr);
  // The whole room goes back before the real growth is charged: with 400 reserved and 150 grown,
  // 400 is uncounted and 150 charged, and an entry of 300 becomes 450.
  memory.UncountNative(realm_, room_);
  RealmNatives* natives = memory.NativesOf(realm_);
  uint64_t* counted = natives ? natives->BytesOf(kind_, handle_) : nullptr;
  // With no live entry there is nothing to adjust, and only the room has been given back.
  if (!counted) return;
  if (grown >= 0) {
    memory.ChargeNative(realm_, uint64_t(grown));
    *counted += uint64_t(grown);
    return;
  }
  // Capped at what the entry holds, so the unsigned count cannot wrap: shrinking an entry of 100
  // by 150 uncounts 100 and leaves 0.
  const uint64_t less = std::min(*counted, uint64_t(-grown));
  memory.UncountNative(realm_, less);
  *counted -= less;
}

namespace {

// Gives its bytes back to the realm when the native that holds it goes, unless the heap went first.
class HeldCount {
 public:
  HeldCount(ScriptMemory& memory, uint32_t realm) : memory_(memory), presence_(memory.Presence()), realm_(realm) {}
  ~HeldCount() {
    if (!presence_.expired()) memory_.UncountNative(realm_, bytes_);
  }
  HeldCount(const HeldCount&) = delete;
  HeldCount& operator=(const HeldCount&) = delete;

  void Counted(uint64_t bytes) { bytes_ = bytes; }

 private:
  ScriptMemory& memory_;
  // The keeper can outlive the heap, and memory_ is a plain reference, so the destructor checks
  // this before it uses memory_.
  const std::weak_ptr<const void> presence_;
  const uint32_t realm_;
  uint64_t bytes_ = 0;
};

}  // namespace

void CountWithObject(duk_context* ctx, duk_idx_t idx, uint64_t bytes, const char* what) {
  ScriptMemory* memory = MemoryOf(ctx);
  if (!memory) return;
  void* block = duk_require_heapptr(ctx, idx);
  // The object's own realm is asked, not the running one, so the entries forgotten to make room
  // belong to the realm that pays.
  if (!FitsOrForget(*memory, memory->RealmOfBlock(block),
                    [&] { return memory->CountWithBlock(block, bytes, kScriptRoomBytes); }))
    Refuse(what, kOverLimit);
}

void ResizeWithObject(duk_context* ctx, duk_idx_t idx, uint64_t bytes, const char* what) {
  ScriptMemory* memory = MemoryOf(ctx);
  if (!memory) return;
  void* block = duk_require_heapptr(ctx, idx);
  if (!FitsOrForget(*memory, memory->RealmOfBlock(block),
                    [&] { return memory->ResizeWithBlock(block, bytes, kScriptRoomBytes, false); }))
    Refuse(what, kOverLimit);
}

void RecountWithObject(duk_context* ctx, duk_idx_t idx, uint64_t bytes) {
  // Bypasses FitsOrForget, as there is nothing to refuse: the bytes are held already.
  if (ScriptMemory* memory = MemoryOf(ctx)) memory->ResizeWithBlock(duk_require_heapptr(ctx, idx), bytes, 0, true);
}

uint64_t CountedWithObject(duk_context* ctx, duk_idx_t idx) {
  ScriptMemory* memory = MemoryOf(ctx);
  return memory ? memory->NativesWithBlock(duk_require_heapptr(ctx, idx)) : 0;
}

std::shared_ptr<const void> CountWhileHeld(duk_context* ctx, uint64_t bytes, const char* what) {
  ScriptMemory* memory = MemoryOf(ctx);
  if (!memory) return nullptr;
  const uint32_t realm = memory->RunningRealm();
  // Made before counting, so a failed allocation leaves nothing counted. Its bytes stay 0 until
  // the count succeeds, so on a refusal its destructor gives back 0.
  auto held = std::make_shared<HeldCount>(*memory, realm);
  if (!CountOrForget(*memory, realm, bytes)) Refuse(what, kOverLimit);
  held->Counted(bytes);
  return held;
}

}  // namespace kelo
