// What the library's natives make for a realm's script beside the script heap (animation objects
// and the like, named by handles): each is counted against the realm's memory limit by the bytes
// it holds, as the realm's script blocks are, and deleted when the realm goes with its item. One
// deleted another way (by its script, the host, another item) stops being counted once the ledger
// finds it gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "duktape.h"

namespace kelo {

class ScriptMemory;

// What the system allocator takes for a request of `bytes`: its size word beside the block, its
// granularity and its least chunk. Script blocks and natives are counted so.
constexpr uint64_t AllocatorFootprint(uint64_t bytes) {
  constexpr uint64_t kOverhead = sizeof(size_t), kAlign = 2 * sizeof(size_t), kLeast = 4 * sizeof(size_t);
  const uint64_t chunk = (bytes + kOverhead + kAlign - 1) & ~(kAlign - 1);
  return chunk < kLeast ? kLeast : chunk;
}

// A kind of native: the object a handle names now (null when none), and its deletion.
struct NativeKind {
  const char* name;
  std::shared_ptr<void> (*find)(unsigned int handle);
  void (*destroy)(unsigned int handle);
};

// The natives of one realm.
class RealmNatives {
 public:
  RealmNatives() = default;
  RealmNatives(const RealmNatives&) = delete;
  RealmNatives& operator=(const RealmNatives&) = delete;
  RealmNatives(RealmNatives&&) = default;
  RealmNatives& operator=(RealmNatives&&) = default;

  // Returns the bytes of a native the handle named before (a handle given again), no longer counted.
  uint64_t Keep(const NativeKind& kind, unsigned int handle, uint64_t bytes);
  // The bytes counted for the native, or null when the realm did not make it (or it is gone).
  uint64_t* BytesOf(const NativeKind& kind, unsigned int handle);
  // Stops counting what is gone (all of it, or the one native); returns the bytes no longer
  // counted.
  uint64_t ForgetGone();
  uint64_t ForgetIfGone(const NativeKind& kind, unsigned int handle);
  // Deletes every native still there; returns the bytes they were counted for.
  uint64_t ReleaseAll();
  bool empty() const { return natives_.empty(); }

 private:
  struct Native {
    std::weak_ptr<void> object;
    uint64_t bytes = 0;
  };
  using Key = std::pair<const NativeKind*, unsigned int>;
  bool Alive(const Key& key, const Native& native) const;

  std::map<Key, Native> natives_;
};

// Counts a native about to be made for the script that runs on ctx against that script's realm;
// throws std::length_error naming `what` when it does not fit. Made() keeps it in the realm's
// ledger; otherwise the count is given back when this goes. Counts nothing on a heap without the
// library's memory.
class NewNative {
 public:
  NewNative(duk_context* ctx, const NativeKind& kind, uint64_t bytes, const char* what);
  ~NewNative();
  NewNative(const NewNative&) = delete;
  NewNative& operator=(const NewNative&) = delete;

  // 0: nothing was made.
  void Made(unsigned int handle);

 private:
  ScriptMemory* memory_ = nullptr;
  const NativeKind& kind_;
  uint32_t realm_ = 0;
  uint64_t bytes_ = 0;
};

// A change that a call of its script makes to a native of the running realm (parts it adds to it or
// takes from it). Room for `most` bytes more, the most the call can add, is asked before the call:
// throws std::length_error naming `what` when they do not fit, or when the realm did not make the
// native (it cannot grow what it does not hold). Done() counts what the native grew or shrank by
// in place of that room; otherwise the room is given back when this goes. Counts nothing for a
// handle that names no native, nor on a heap without the library's memory.
class NativeChange {
 public:
  NativeChange(duk_context* ctx, const NativeKind& kind, unsigned int handle, uint64_t most, const char* what);
  ~NativeChange();
  NativeChange(const NativeChange&) = delete;
  NativeChange& operator=(const NativeChange&) = delete;

  // The native is made already: what it grew by counts past the limit too.
  void Done(int64_t grown);

 private:
  ScriptMemory* memory_ = nullptr;
  const NativeKind& kind_;
  unsigned int handle_;
  uint32_t realm_ = 0;
  uint64_t room_ = 0;
};

// Counts `bytes` of a native about to be made for the script that runs on ctx against that
// script's realm for as long as the returned keeper lives; throws std::length_error naming `what`
// when they do not fit. For a native that only its script's objects hold: the keeper goes with
// it. Null on a heap without the library's memory.
std::shared_ptr<const void> CountWhileHeld(duk_context* ctx, uint64_t bytes, const char* what);

// Counts `bytes` of a native about to be made for the script object at idx (a new one its script
// made) with that object: against the realm it counts against, wherever that is, until it is
// freed. Throws std::length_error naming `what` when they do not fit. Counts nothing on a heap
// without the library's memory.
void CountWithObject(duk_context* ctx, duk_idx_t idx, uint64_t bytes, const char* what);

// The native counted with the script object at idx (CountWithObject) holds `bytes` now, before it
// grows: throws std::length_error naming `what` when the growth does not fit. Counts nothing on a
// heap without the library's memory.
void ResizeWithObject(duk_context* ctx, duk_idx_t idx, uint64_t bytes, const char* what);
// The same for what it holds already, counted past the limit if need be: its next growth is
// refused then.
void RecountWithObject(duk_context* ctx, duk_idx_t idx, uint64_t bytes);
// What is counted with the script object at idx (0 on a heap without the library's memory).
uint64_t CountedWithObject(duk_context* ctx, duk_idx_t idx);

// A T that holds its keeper, freed before the count is given back.
template <typename T>
struct Counted {
  template <typename... Args>
  explicit Counted(std::shared_ptr<const void> k, Args&&... args)
      : keeper(std::move(k)), value(std::forward<Args>(args)...) {}
  std::shared_ptr<const void> keeper;
  T value;
};

// A T made for the script that runs on ctx, counted against its realm by `bytes` while it lives.
template <typename T, typename... Args>
std::shared_ptr<T> MakeCounted(duk_context* ctx, uint64_t bytes, const char* what, Args&&... args) {
  std::shared_ptr<const void> keeper = CountWhileHeld(ctx, bytes, what);
  auto counted = std::make_shared<Counted<T>>(std::move(keeper), std::forward<Args>(args)...);
  return std::shared_ptr<T>(counted, &counted->value);
}

// A native of the running realm changes size to `bytes`; throws std::length_error naming `what`
// when the growth does not fit, or when the realm did not make it (it cannot grow what it does
// not hold). Counts nothing on a heap without the library's memory.
void ResizeNative(duk_context* ctx, const NativeKind& kind, unsigned int handle, uint64_t bytes, const char* what);

// The running realm stops counting the native if it is gone (after its script deleted it).
void ForgetIfGone(duk_context* ctx, const NativeKind& kind, unsigned int handle);

}  // namespace kelo
