#include "script/script_memory.h"

#include <malloc.h>

#include <cstdlib>

#include "script/engine_access.h"

namespace kelo {
namespace {

// Each block starts with its realm; the engine gets the memory after it, aligned as malloc's is.
struct alignas(std::max_align_t) BlockHeader {
  uint32_t realm;
};

BlockHeader* HeaderOf(void* ptr) { return static_cast<BlockHeader*>(ptr) - 1; }

// What the system allocator keeps beside each block it hands out (its size word), and the
// granularity and least size of its blocks.
constexpr uint64_t kChunkOverhead = sizeof(size_t);
constexpr uint64_t kChunkAlign = 2 * sizeof(size_t);
constexpr uint64_t kMinChunk = 4 * sizeof(size_t);

// The blocks of an error the engine makes at a limit: enough for the error object, its
// properties and its traceback, so the refusal reaches the script as that error.
constexpr uint64_t kErrorGraceBytes = uint64_t{256} << 10;

// Freed bytes past which handing the allocator's free pages back is worth its walk of the heap.
constexpr uint64_t kTrimBytes = uint64_t{32} << 20;

// The footprint a request will have, before it is made.
uint64_t ExpectedFootprint(duk_size_t size) {
  const uint64_t chunk = (uint64_t{size} + sizeof(BlockHeader) + kChunkOverhead + kChunkAlign - 1) & ~(kChunkAlign - 1);
  return chunk < kMinChunk ? kMinChunk : chunk;
}

// What a block takes from the system: its usable size (the request, its header and the
// allocator's rounding), counted as the allocator's chunk of it, so an allocator that hands out
// exact sizes (a sanitizer's) is counted as the system's would be.
uint64_t Footprint(BlockHeader* header) { return ExpectedFootprint(malloc_usable_size(header) - sizeof(BlockHeader)); }

}  // namespace

ScriptMemory::ScriptMemory(uint64_t realm_limit, uint64_t total_limit, uint64_t library_limit)
    : realm_limit_(realm_limit), total_limit_(total_limit), library_limit_(library_limit) {
  realms_.reserve(64);
  realms_.emplace_back();
  realms_.back().open = true;  // the library's
}

uint32_t ScriptMemory::RunningRealm() const {
  const uint32_t realm = heap_ ? engine::RunningRealm(heap_) : 0;
  return realm < realms_.size() ? realm : 0;
}

bool ScriptMemory::Fits(uint32_t realm, uint64_t more) const {
  const uint64_t grace = error_grace_ ? kErrorGraceBytes : 0;
  return total_ + more <= total_limit_ + grace && realms_[realm].bytes + more <= LimitOf(realm) + grace;
}

void ScriptMemory::Count(uint32_t realm, uint64_t bytes) {
  realms_[realm].bytes += bytes;
  total_ += bytes;
}

void ScriptMemory::Uncount(uint32_t realm, uint64_t bytes) {
  realms_[realm].bytes -= bytes;
  total_ -= bytes;
  freed_since_trim_ += bytes;
}

uint32_t ScriptMemory::OpenRealm() {
  for (uint32_t i = 1; i < realms_.size(); ++i) {
    if (!realms_[i].open && realms_[i].bytes == 0) {
      realms_[i].open = true;
      return i;
    }
  }
  realms_.emplace_back();
  realms_.back().open = true;
  return static_cast<uint32_t>(realms_.size() - 1);
}

void ScriptMemory::CloseRealm(uint32_t realm) {
  if (realm == 0 || realm >= realms_.size()) return;
  realms_[realm].open = false;
  const uint64_t released = realms_[realm].natives.ReleaseAll();
  if (released) Uncount(realm, released);
}

RealmNatives* ScriptMemory::NativesOf(uint32_t realm) {
  return realm < realms_.size() && realms_[realm].open ? &realms_[realm].natives : nullptr;
}

bool ScriptMemory::CountNative(uint32_t realm, uint64_t bytes, uint64_t room) {
  if (realm >= realms_.size() || !Fits(realm, bytes + room)) return false;
  Count(realm, bytes);
  return true;
}

void ScriptMemory::ChargeNative(uint32_t realm, uint64_t bytes) {
  if (realm < realms_.size()) Count(realm, bytes);
}

void ScriptMemory::UncountNative(uint32_t realm, uint64_t bytes) {
  if (realm < realms_.size()) Uncount(realm, bytes);
}

bool ScriptMemory::TakeTrimWanted() {
  if (freed_since_trim_ < kTrimBytes) return false;
  freed_since_trim_ = 0;
  return true;
}

void* ScriptMemory::Alloc(void* udata, duk_size_t size) {
  auto* self = static_cast<ScriptMemory*>(udata);
  const uint32_t realm = self->RunningRealm();
  self->refused_at_limit_ = !self->Fits(realm, ExpectedFootprint(size));
  if (self->refused_at_limit_) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->realm = realm;
  self->Count(realm, Footprint(header));
  return header + 1;
}

void* ScriptMemory::Realloc(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return Alloc(udata, size);
  auto* self = static_cast<ScriptMemory*>(udata);
  if (size == 0) {
    Free(udata, ptr);
    return nullptr;
  }
  BlockHeader* old = HeaderOf(ptr);
  const uint32_t realm = old->realm;
  const uint64_t old_footprint = Footprint(old);
  const uint64_t new_footprint = ExpectedFootprint(size);
  // A block stays counted where it was first made; growing it is asked of that realm.
  self->refused_at_limit_ = new_footprint > old_footprint && !self->Fits(realm, new_footprint - old_footprint);
  if (self->refused_at_limit_) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  self->Uncount(realm, old_footprint);
  self->Count(realm, Footprint(header));
  return header + 1;
}

void ScriptMemory::Free(void* udata, void* ptr) {
  if (!ptr) return;
  auto* self = static_cast<ScriptMemory*>(udata);
  BlockHeader* header = HeaderOf(ptr);
  self->Uncount(header->realm, Footprint(header));
  std::free(header);
}

void ReturnFreePages() { malloc_trim(0); }

}  // namespace kelo

// The engine's slow path asks these of the heap's udata: the library's ScriptMemory, or null for a
// heap made with other memory functions (which has no limits).
extern "C" int kelo_script_memory_refused_at_limit(void* udata) {
  return udata && static_cast<const kelo::ScriptMemory*>(udata)->RefusedAtLimit() ? 1 : 0;
}

extern "C" void kelo_script_memory_error_grace(void* udata, int on) {
  if (udata) static_cast<kelo::ScriptMemory*>(udata)->SetErrorGrace(on != 0);
}
