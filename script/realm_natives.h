// What the library's natives make for a realm's script beside the script heap (animation objects
// and the like, named by handles): each is counted against the realm's memory limit by the bytes
// it holds, as the realm's script blocks are, and deleted when the realm goes with its item. One
// deleted another way (by its script, the host, another item) stops being counted once the ledger
// finds it gone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "duktape.h"

namespace kelo {

class ScriptMemory;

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

// A native of the running realm changes size to `bytes`; throws std::length_error naming `what`
// when the growth does not fit, or when the realm did not make it (it cannot grow what it does
// not hold). Counts nothing on a heap without the library's memory.
void ResizeNative(duk_context* ctx, const NativeKind& kind, unsigned int handle, uint64_t bytes, const char* what);

// The running realm stops counting the native if it is gone (after its script deleted it).
void ForgetIfGone(duk_context* ctx, const NativeKind& kind, unsigned int handle);

}  // namespace kelo
