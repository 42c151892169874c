#include "script/script_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

#include "script/engine_access.h"
#include "script/script_realm.h"

namespace kelo {
namespace {

// Each block starts with its realm, whether the library keeps it weakly, and the bytes of the
// natives counted with it; the engine gets the memory after it, aligned as malloc's is.
struct alignas(std::max_align_t) BlockHeader {
  uint32_t realm;
  bool weak;
  uint64_t natives;
};

BlockHeader* HeaderOf(void* ptr) { return static_cast<BlockHeader*>(ptr) - 1; }

// The blocks of an error the engine makes at a limit: enough for the error object, its
// properties and its traceback, so the refusal reaches the script as that error.
constexpr uint64_t kErrorGraceBytes = uint64_t{256} << 10;

// Freed bytes past which handing the allocator's free pages back is worth its walk of the heap.
constexpr uint64_t kTrimBytes = uint64_t{32} << 20;

// The footprint a request will have, before it is made.
uint64_t ExpectedFootprint(duk_size_t size) { return AllocatorFootprint(uint64_t{size} + sizeof(BlockHeader)); }

// What a block takes from the system: its usable size (the request, its header and the
// allocator's rounding), counted as the allocator's chunk of it, so an allocator that hands out
// exact sizes (a sanitizer's) is counted as the system's would be; and the natives counted with it.
uint64_t Footprint(BlockHeader* header) {
  return ExpectedFootprint(malloc_usable_size(header) - sizeof(BlockHeader)) + header->natives;
}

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
  const uint64_t bytes = realms_[realm].bytes + realms_[realm].copies;
  // The library's own realm is held to its own limit alone: items that fill the heap's never
  // refuse the library's work for the others.
  const bool in_total = realm != 0;
  if (!error_grace_) return (!in_total || total_ + more <= total_limit_) && bytes + more <= LimitOf(realm);
  // An error's blocks fit a little past what is held even when that is past the limit already (a
  // realm that took over what a gone one made), so the refusal reaches its script.
  return (!in_total || total_ + more <= std::max(total_, total_limit_) + kErrorGraceBytes) &&
         bytes + more <= std::max(bytes, LimitOf(realm)) + kErrorGraceBytes;
}

void ScriptMemory::Count(uint32_t realm, uint64_t bytes) {
  realms_[realm].bytes += bytes;
  total_ += bytes;
  if (Closed(realm)) orphan_bytes_ += bytes;
}

void ScriptMemory::Uncount(uint32_t realm, uint64_t bytes) {
  realms_[realm].bytes -= bytes;
  total_ -= bytes;
  freed_since_trim_ += bytes;
  if (Closed(realm)) orphan_bytes_ -= bytes;
}

void ScriptMemory::Move(void* block, uint32_t to) {
  BlockHeader* header = HeaderOf(block);
  const uint64_t bytes = Footprint(header);
  const uint32_t from = header->realm;
  realms_[from].bytes -= bytes;
  if (Closed(from)) orphan_bytes_ -= bytes;
  realms_[to].bytes += bytes;
  if (Closed(to)) orphan_bytes_ += bytes;
  header->realm = to;
}

uint32_t ScriptMemory::HolderOf(void* block) const {
  const uint32_t realm = HeaderOf(block)->realm;
  return realm != 0 && realm < realms_.size() && realms_[realm].open ? realm : 0;
}

bool ScriptMemory::Adopt(void* block, uint32_t holder) {
  const uint32_t realm = HeaderOf(block)->realm;
  if (realm == holder || realm >= realms_.size() || !Closed(realm)) return false;
  Move(block, holder);
  return true;
}

void ScriptMemory::NoteRealmFootprint(uint64_t bytes) { realm_footprint_ = bytes; }

uint32_t ScriptMemory::OpenRealm() {
  for (uint32_t i = 1; i < realms_.size(); ++i) {
    if (!realms_[i].open && realms_[i].bytes == 0 && realms_[i].copies == 0) {
      realms_[i].open = true;
      realms_[i].opening = ++openings_;
      return i;
    }
  }
  realms_.emplace_back();
  realms_.back().open = true;
  realms_.back().opening = ++openings_;
  return static_cast<uint32_t>(realms_.size() - 1);
}

void ScriptMemory::CloseRealm(uint32_t realm) {
  if (realm == 0 || realm >= realms_.size() || !realms_[realm].open) return;
  realms_[realm].open = false;
  orphan_bytes_ += realms_[realm].bytes;
  closed_since_adoption_ = true;
  const uint64_t released = realms_[realm].natives.ReleaseAll();
  if (released) Uncount(realm, released);
}

RealmNatives* ScriptMemory::NativesOf(uint32_t realm) {
  return realm < realms_.size() && realms_[realm].open ? &realms_[realm].natives : nullptr;
}

bool ScriptMemory::CountWithBlock(void* block, uint64_t bytes, uint64_t room) {
  BlockHeader* header = HeaderOf(block);
  if (!CountNative(header->realm, bytes, room)) return false;
  header->natives += bytes;
  return true;
}

bool ScriptMemory::ResizeWithBlock(void* block, uint64_t bytes, uint64_t room, bool force) {
  BlockHeader* header = HeaderOf(block);
  if (bytes > header->natives) {
    const uint64_t more = bytes - header->natives;
    if (force) ChargeNative(header->realm, more);
    else if (!CountNative(header->realm, more, room)) return false;
  } else {
    UncountNative(header->realm, header->natives - bytes);
  }
  header->natives = bytes;
  return true;
}

uint64_t ScriptMemory::NativesWithBlock(void* block) const { return HeaderOf(block)->natives; }

uint32_t ScriptMemory::RealmOfBlock(void* block) const { return HeaderOf(block)->realm; }

void ScriptMemory::KeepWeakly(void* block) { HeaderOf(block)->weak = weak_freed_ != nullptr; }

bool ScriptMemory::CountNative(uint32_t realm, uint64_t bytes, uint64_t room) {
  if (realm >= realms_.size()) return false;
  if (__builtin_expect(plan_.countdown != 0, 0) && RefusedByPlan(realm)) {
    plan_.just_refused = false;  // the engine's own requests alone read it
    return false;
  }
  if (!Fits(realm, bytes + room)) return false;
  Count(realm, bytes);
  return true;
}

void ScriptMemory::ChargeNative(uint32_t realm, uint64_t bytes) {
  if (realm < realms_.size()) Count(realm, bytes);
}

void ScriptMemory::UncountNative(uint32_t realm, uint64_t bytes) {
  if (realm < realms_.size()) Uncount(realm, bytes);
}

bool ScriptMemory::CountCopy(uint32_t realm, uint64_t bytes, uint64_t room) {
  if (realm >= realms_.size()) return false;
  const Realm& r = realms_[realm];
  if (r.bytes + r.copies + bytes + room > LimitOf(realm) + (room == 0 ? kCopyGraceBytes : 0)) return false;
  realms_[realm].copies += bytes;
  return true;
}

void ScriptMemory::ChargeCopy(uint32_t realm, uint64_t bytes) {
  if (realm < realms_.size()) realms_[realm].copies += bytes;
}

void ScriptMemory::UncountCopy(uint32_t realm, uint64_t bytes) {
  if (realm < realms_.size()) realms_[realm].copies -= std::min(bytes, realms_[realm].copies);
}

bool ScriptMemory::TakeTrimWanted() {
  if (freed_since_trim_ < kTrimBytes) return false;
  freed_since_trim_ = 0;
  return true;
}

void ScriptMemory::PlanRefusals(uint64_t nth, uint64_t run, uint32_t realm) {
  plan_ = RefusalPlan{};
  plan_.countdown = nth;
  plan_.run = nth == 0 ? 0 : std::max<uint64_t>(run, 1);
  plan_.realm = realm;
  plan_.openings = openings_;
}

bool ScriptMemory::RefusedByPlan(uint32_t realm) {
  if (plan_.realm == kNewRealms ? realms_[realm].opening <= plan_.openings || realm == 0
                                : plan_.realm != kEveryRealm && plan_.realm != realm)
    return false;
  if (--plan_.countdown != 0) return false;
  ++plan_.refused;
  if (--plan_.run != 0) plan_.countdown = 1;
  refused_at_limit_ = true;
  plan_.just_refused = true;
  return true;
}

void* ScriptMemory::Alloc(void* udata, duk_size_t size) {
  auto* self = static_cast<ScriptMemory*>(udata);
  const uint32_t realm = self->RunningRealm();
  if (__builtin_expect(self->plan_.countdown != 0, 0) && self->RefusedByPlan(realm)) return nullptr;
  self->refused_at_limit_ = !self->Fits(realm, ExpectedFootprint(size));
  if (self->refused_at_limit_) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->realm = realm;
  header->weak = false;
  header->natives = 0;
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
  // A block stays counted where it was first made; growing it is asked of that realm, or of the
  // realm that grows it once its own has closed.
  if (self->Closed(old->realm)) {
    const uint32_t running = self->RunningRealm();
    if (running != 0 && !self->Closed(running)) self->Move(ptr, running);
  }
  const uint32_t realm = old->realm;
  if (__builtin_expect(self->plan_.countdown != 0, 0) && self->RefusedByPlan(realm)) return nullptr;
  const uint64_t old_footprint = Footprint(old);
  const uint64_t new_footprint = ExpectedFootprint(size) + old->natives;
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
  if (header->weak) self->weak_freed_(self->weak_udata_, ptr);
  self->Uncount(header->realm, Footprint(header));
  std::free(header);
}

ErrorGraceScope::ErrorGraceScope(duk_context* ctx) {
  ScriptHeapState* state = HeapStateOf(ctx);
  memory_ = state ? &state->memory() : nullptr;
  if (memory_) memory_->SetErrorGrace(true);
}

ErrorGraceScope::~ErrorGraceScope() {
  if (memory_) memory_->SetErrorGrace(false);
}

void ReturnFreePages() { malloc_trim(0); }

}  // namespace kelo

// The engine's slow path asks these of the heap's udata: the library's ScriptMemory, or null for a
// heap made with other memory functions (which has no limits).
extern "C" int kelo_script_memory_refused_at_limit(void* udata) {
  return udata && static_cast<const kelo::ScriptMemory*>(udata)->RefusedAtLimit() ? 1 : 0;
}

extern "C" int kelo_script_memory_take_planned_refusal(void* udata) {
  return udata && static_cast<kelo::ScriptMemory*>(udata)->TakePlannedRefusal() ? 1 : 0;
}

extern "C" void kelo_script_memory_error_grace(void* udata, int on) {
  if (udata) static_cast<kelo::ScriptMemory*>(udata)->SetErrorGrace(on != 0);
}

// The engine's marking, moving what closed realms made to the open ones holding it.
extern "C" int kelo_script_memory_adoption_wanted(void* udata) {
  return udata && static_cast<const kelo::ScriptMemory*>(udata)->AdoptionWanted() ? 1 : 0;
}

extern "C" uint32_t kelo_script_memory_holder(void* udata, void* block) {
  return static_cast<const kelo::ScriptMemory*>(udata)->HolderOf(block);
}

extern "C" int kelo_script_memory_adopt(void* udata, void* block, uint32_t holder) {
  return static_cast<kelo::ScriptMemory*>(udata)->Adopt(block, holder) ? 1 : 0;
}

extern "C" void kelo_script_memory_adoption_done(void* udata) {
  static_cast<kelo::ScriptMemory*>(udata)->AdoptionDone();
}
