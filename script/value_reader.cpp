#include "script/value_reader.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "script/engine_access.h"
#include "script/engine_interrupt.h"
#include "script/native_path.h"
#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"

namespace kelo {
namespace {

// What a native's refused copy leaves of the limit to the script's own blocks, as a refused native
// object does: the script can still catch the refusal, read its message and go on. The library's
// reading of an answer asks none.
constexpr uint64_t kScriptRoomBytes = uint64_t{1} << 20;

// The reading running on this thread. Trivially destroyed, and reached without a call into the
// loader, as the budget's record is.
struct ReadState {
  bool open = false;
  duk_context* ctx = nullptr;
  ScriptMemory* memory = nullptr;  // null: nothing is charged (the library's own realm, no heap)
  uint32_t realm = 0;
  uint64_t charged = 0;
  uint64_t room = 0;   // what a refused copy leaves below the limit
  uint64_t steps = 0;  // since the last look at the budget
  uint64_t bytes = 0;
};
__attribute__((tls_model("initial-exec"))) constinit thread_local ReadState t_read;

// What a refusal names: the native that reads, then what it reads; only the latter where the
// library reads an answer.
std::string Named(duk_context* ctx, const char* what) {
  std::string path = RunningNativePath(ctx);
  if (path.empty()) return what;
  return *what ? path + ": " + what : path;
}

// What a refusal's line starts with: the running native's name, where one runs.
std::string NativePrefix(duk_context* ctx) {
  std::string path = RunningNativePath(ctx);
  return path.empty() ? path : path + ": ";
}

// The message's first %s is `name`, then the two counts.
[[noreturn]] void Raise(duk_context* ctx, const char* fmt, const std::string& name, uint64_t a, uint64_t b = 0) {
  duk_error(ctx, DUK_ERR_RANGE_ERROR, fmt, name.c_str(), static_cast<unsigned long long>(a),
            static_cast<unsigned long long>(b));
  std::abort();  // not reached: the engine unwinds
}

// Once the budget of the realm in force is spent, the call stops here as its script would, and the
// engine stops that realm's code again at its next step, whatever catches this.
void Look(duk_context* ctx) {
  t_read.steps = 0;
  t_read.bytes = 0;
  if (!ScriptBudgetSpent()) return;
  engine::InterruptSoon(engine::HeapOf(ctx));
  duk_error(ctx, DUK_ERR_RANGE_ERROR, "%s", kBudgetStopMessage);
}

}  // namespace

ReadScope::ReadScope(duk_context* ctx, Call) { Open(ctx, kScriptRoomBytes); }

ReadScope::ReadScope(duk_context* ctx) {
  if (!t_read.open) Open(ctx, 0);
}

void ReadScope::Open(duk_context* ctx, uint64_t room) {
  own_ = true;
  saved_open_ = t_read.open;
  saved_ctx_ = t_read.ctx;
  saved_memory_ = t_read.memory;
  saved_realm_ = t_read.realm;
  saved_charged_ = t_read.charged;
  saved_room_ = t_read.room;
  ScriptHeapState* state = HeapStateOf(ctx);
  const uint32_t realm = state ? state->memory().RunningRealm() : 0;
  t_read = ReadState{true, ctx, realm != 0 ? &state->memory() : nullptr, realm, 0, room, 0, 0};
}

ReadScope::~ReadScope() {
  if (!own_) return;
  if (t_read.memory && t_read.charged) t_read.memory->UncountCopy(t_read.realm, t_read.charged);
  t_read.open = saved_open_;
  t_read.ctx = saved_ctx_;
  t_read.memory = saved_memory_;
  t_read.realm = saved_realm_;
  t_read.charged = saved_charged_;
  t_read.room = saved_room_;
}

void ReadStep(duk_context* ctx, uint64_t steps) {
  if (!t_read.open) return;
  t_read.steps += steps;
  if (t_read.steps >= kReadStepsPerLook) Look(ctx);
}

void ReadCopied(duk_context* ctx, uint64_t bytes) {
  if (bytes == 0 || !t_read.open) return;
  t_read.bytes += bytes;
  if (t_read.bytes >= kReadBytesPerLook) Look(ctx);
  if (!t_read.memory) return;
  const uint64_t footprint = AllocatorFootprint(bytes);
  if (!t_read.memory->CountCopy(t_read.realm, footprint, t_read.room))
    Raise(ctx, "%srefused: the item's memory limit is reached (a copy of %llu bytes)",
          NativePrefix(ctx), bytes);
  t_read.charged += footprint;
}

duk_context* ReadingContext() { return t_read.open ? t_read.ctx : nullptr; }

HeldCopy& HeldCopy::operator=(HeldCopy&& other) noexcept {
  if (this == &other) return *this;
  Release();
  memory_ = std::exchange(other.memory_, nullptr);
  presence_ = std::move(other.presence_);
  realm_ = other.realm_;
  bytes_ = std::exchange(other.bytes_, 0);
  return *this;
}

HeldCopy HeldCopy::TakeCharged() {
  HeldCopy held;
  if (!t_read.open || !t_read.memory || t_read.charged == 0) return held;
  held.memory_ = t_read.memory;
  held.presence_ = t_read.memory->Presence();
  held.realm_ = t_read.realm;
  held.bytes_ = std::exchange(t_read.charged, 0);
  return held;
}

void HeldCopy::Grow(duk_context* ctx, uint64_t bytes) {
  if (!t_read.open || !t_read.memory || bytes == 0) return;
  if (memory_ && (memory_ != t_read.memory || realm_ != t_read.realm || presence_.expired())) return;
  if (!t_read.memory->CountCopy(t_read.realm, bytes, t_read.room))
    Raise(ctx, "%srefused: the item's memory limit is reached (%llu bytes kept)",
          NativePrefix(ctx), bytes);
  if (!memory_) {
    memory_ = t_read.memory;
    presence_ = memory_->Presence();
    realm_ = t_read.realm;
  }
  bytes_ += bytes;
}

void HeldCopy::Resize(uint64_t bytes) {
  if (!memory_ || presence_.expired()) return;
  if (bytes > bytes_) memory_->ChargeCopy(realm_, bytes - bytes_);
  else memory_->UncountCopy(realm_, bytes_ - bytes);
  bytes_ = bytes;
}

void HeldCopy::Release() {
  if (memory_ && bytes_ && !presence_.expired()) memory_->UncountCopy(realm_, bytes_);
  memory_ = nullptr;
  bytes_ = 0;
}

duk_uarridx_t ReadLength(duk_context* ctx, duk_idx_t idx, uint64_t most, const char* what) {
  const duk_size_t length = duk_get_length(ctx, idx);
  if (length > most)
    Raise(ctx, "%s: %llu elements, above the limit of %llu", Named(ctx, what), length, most);
  return static_cast<duk_uarridx_t>(length);
}

uint64_t EntriesAtMost(duk_context* ctx, duk_idx_t idx, bool inherited) {
  return engine::CountListing(ctx, idx, inherited ? 0 : DUK_ENUM_OWN_PROPERTIES_ONLY).keys;
}

void PushOwnEntries(duk_context* ctx, duk_idx_t idx, uint64_t most, const char* what, bool inherited) {
  idx = duk_normalize_index(ctx, idx);
  if (most != UINT64_MAX) {
    if (const uint64_t entries = EntriesAtMost(ctx, idx, inherited); entries > most)
      Raise(ctx, "%s: %llu properties, above the limit of %llu", Named(ctx, what), entries, most);
  }
  const engine::EngineWorkStops stops(ctx);
  duk_enum(ctx, idx, inherited ? 0 : DUK_ENUM_OWN_PROPERTIES_ONLY);
}

bool NextOwnEntry(duk_context* ctx, duk_idx_t entries, uint64_t& walked, uint64_t most, const char* what) {
  ReadStep(ctx);
  const engine::EngineWorkStops stops(ctx);
  if (!duk_next(ctx, entries, 1)) return false;
  // A proxy's keys are known only as they come.
  if (++walked > most)
    Raise(ctx, "%s: more than %llu properties, the limit", Named(ctx, what), most);
  return true;
}

void ReadText(duk_context* ctx, duk_idx_t idx, std::string& out) {
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, idx, &length);
  ReadCopied(ctx, length);
  out.assign(text ? text : "", length);
}

void ReadCText(duk_context* ctx, duk_idx_t idx, std::string& out) {
  const char* text = duk_get_string(ctx, idx);
  const size_t length = text ? std::strlen(text) : 0;
  ReadCopied(ctx, length);
  out.assign(text ? text : "", length);
}

void ReadAsText(duk_context* ctx, duk_idx_t idx, std::string& out) {
  duk_dup(ctx, idx);
  duk_to_string(ctx, -1);
  ReadText(ctx, -1, out);
  duk_pop(ctx);
}

void ReadAsTextSafely(duk_context* ctx, duk_idx_t idx, std::string& out) {
  duk_dup(ctx, idx);
  duk_safe_to_string(ctx, -1);
  ReadText(ctx, -1, out);
  duk_pop(ctx);
}

void PushElement(duk_context* ctx, duk_idx_t idx, duk_uarridx_t i) {
  ReadStep(ctx);
  duk_get_prop_index(ctx, idx, i);
}

const void* ReadBytes(duk_context* ctx, duk_idx_t idx, duk_size_t* bytes) {
  duk_size_t size = 0;
  const void* data = BufferView(ctx, idx, &size);
  ReadCopied(ctx, size);
  if (bytes) *bytes = size;
  return data;
}

std::string_view TextView(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_string(ctx, idx)) return {};
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, idx, &length);
  return {text, length};
}

void* BufferView(duk_context* ctx, duk_idx_t idx, duk_size_t* bytes) {
  duk_size_t size = 0;
  void* data = duk_is_buffer_data(ctx, idx) ? duk_get_buffer_data(ctx, idx, &size) : nullptr;
  if (bytes) *bytes = data ? size : 0;
  return data;
}

}  // namespace kelo
