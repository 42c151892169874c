#include "script/realm_natives.h"

#include <stdexcept>
#include <string>

#include "script/script_memory.h"
#include "script/script_realm.h"

namespace kelo {

bool RealmNatives::Alive(const Key& key, const Native& native) const {
  const std::shared_ptr<void> now = key.first->find(key.second);
  return now && !native.object.expired() && now == native.object.lock();
}

uint64_t RealmNatives::Keep(const NativeKind& kind, unsigned int handle, uint64_t bytes) {
  Native& native = natives_[Key{&kind, handle}];
  const uint64_t replaced = native.bytes;
  native.object = kind.find(handle);
  native.bytes = bytes;
  return replaced;
}

uint64_t* RealmNatives::BytesOf(const NativeKind& kind, unsigned int handle) {
  const auto it = natives_.find(Key{&kind, handle});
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
  std::map<Key, Native> natives = std::move(natives_);
  natives_.clear();
  for (const auto& [key, native] : natives) {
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

// Counts `bytes` more for the realm, first forgetting what is gone when they do not fit.
bool CountOrForget(ScriptMemory& memory, uint32_t realm, uint64_t bytes) {
  if (memory.CountNative(realm, bytes)) return true;
  RealmNatives* natives = memory.NativesOf(realm);
  const uint64_t freed = natives ? natives->ForgetGone() : 0;
  if (freed == 0) return false;
  memory.UncountNative(realm, freed);
  return memory.CountNative(realm, bytes);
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
  if (!memory_ || handle == 0) return;
  RealmNatives* natives = memory_->NativesOf(realm_);
  if (!natives) return;  // the realm is closing: the count goes back
  const uint64_t replaced = natives->Keep(kind_, handle, bytes_);
  if (replaced) memory_->UncountNative(realm_, replaced);
  memory_ = nullptr;
}

void ResizeNative(duk_context* ctx, const NativeKind& kind, unsigned int handle, uint64_t bytes, const char* what) {
  ScriptMemory* memory = MemoryOf(ctx);
  if (!memory) return;
  const uint32_t realm = memory->RunningRealm();
  RealmNatives* natives = memory->NativesOf(realm);
  uint64_t* counted = natives ? natives->BytesOf(kind, handle) : nullptr;
  if (!counted) {
    if (kind.find(handle)) Refuse(what, kNotMade);
    return;  // nothing to resize: the native function says so
  }
  if (bytes > *counted && !CountOrForget(*memory, realm, bytes - *counted)) Refuse(what, kOverLimit);
  if (bytes < *counted) memory->UncountNative(realm, *counted - bytes);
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

}  // namespace kelo
