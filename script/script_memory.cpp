#include "script/script_memory.h"

#include <cstdlib>

#include "script/engine_access.h"

namespace kelo {
namespace {

// Each block starts with its size and realm; the engine gets the memory after it, aligned as
// malloc's is.
struct alignas(std::max_align_t) BlockHeader {
  uint64_t size;
  uint32_t realm;
};

BlockHeader* HeaderOf(void* ptr) { return static_cast<BlockHeader*>(ptr) - 1; }

}  // namespace

ScriptMemory::ScriptMemory(uint64_t realm_limit, uint64_t total_limit)
    : realm_limit_(realm_limit), total_limit_(total_limit) {
  realms_.reserve(64);
  realms_.push_back(Realm{0, true});  // the library's
}

uint32_t ScriptMemory::RunningRealm() const {
  const uint32_t realm = heap_ ? engine::RunningRealm(heap_) : 0;
  return realm < realms_.size() ? realm : 0;
}

bool ScriptMemory::Fits(uint32_t realm, uint64_t more) const {
  if (total_ + more > total_limit_) return false;
  return realm == 0 || realms_[realm].bytes + more <= realm_limit_;
}

void ScriptMemory::Count(uint32_t realm, uint64_t bytes) {
  realms_[realm].bytes += bytes;
  total_ += bytes;
}

void ScriptMemory::Uncount(uint32_t realm, uint64_t bytes) {
  realms_[realm].bytes -= bytes;
  total_ -= bytes;
}

uint32_t ScriptMemory::OpenRealm() {
  for (uint32_t i = 1; i < realms_.size(); ++i) {
    if (!realms_[i].open && realms_[i].bytes == 0) {
      realms_[i].open = true;
      return i;
    }
  }
  realms_.push_back(Realm{0, true});
  return static_cast<uint32_t>(realms_.size() - 1);
}

void ScriptMemory::CloseRealm(uint32_t realm) {
  if (realm > 0 && realm < realms_.size()) realms_[realm].open = false;
}

void* ScriptMemory::Alloc(void* udata, duk_size_t size) {
  auto* self = static_cast<ScriptMemory*>(udata);
  const uint32_t realm = self->RunningRealm();
  if (!self->Fits(realm, size)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  header->realm = realm;
  self->Count(realm, size);
  return header + 1;
}

void* ScriptMemory::Realloc(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return Alloc(udata, size);
  auto* self = static_cast<ScriptMemory*>(udata);
  BlockHeader* old = HeaderOf(ptr);
  const uint32_t realm = old->realm;
  const uint64_t old_size = old->size;
  if (size == 0) {
    Free(udata, ptr);
    return nullptr;
  }
  // A block stays counted where it was first made; growing it is asked of that realm.
  if (size > old_size && !self->Fits(realm, size - old_size)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  self->Uncount(realm, old_size);
  self->Count(realm, size);
  return header + 1;
}

void ScriptMemory::Free(void* udata, void* ptr) {
  if (!ptr) return;
  auto* self = static_cast<ScriptMemory*>(udata);
  BlockHeader* header = HeaderOf(ptr);
  self->Uncount(header->realm, header->size);
  std::free(header);
}

}  // namespace kelo
