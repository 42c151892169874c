// The one reader of an item's values for the library's natives and for the library's reads of an
// item's answers (Preprocess, GetParam and the like): arrays, objects' own entries, strings and
// buffers. The engine's budget check never stops a native, and nothing counts what a native copies
// into the host's memory, so the reader does both as it goes:
// - every kReadStepsPerLook elements or kReadBytesPerLook bytes it looks at the budget of the realm
//   in force, and once that is spent it stops the call there with the budget's own error, before the
//   native has changed anything of the library's (a native reads its arguments first);
// - what it copies into the host's memory is counted against the memory limit of the realm whose
//   call it reads for while the copy is the library's: until the native's call returns, or, for what
//   the library keeps beyond it (a frame's pass keys), until it lets go of its HeldCopy. A copy past
//   what is left is refused with a script error naming the native, as a native object would be;
// - it bounds a count before anything is made for it (ReadLength, ForEachOwnEntry).
// The reads raise script errors, so they run inside a call of the engine: a native, or the body of
// a protected call (dukglue::detail::safe_run), each of which opens a ReadScope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "duktape.h"

namespace kelo {

class ScriptMemory;

// How often a reading looks at the budget: a few thousand elements or a few hundred KiB copied,
// each far below a millisecond of work.
inline constexpr uint32_t kReadStepsPerLook = 4096;
inline constexpr uint64_t kReadBytesPerLook = uint64_t{256} << 10;

// One stretch of reading. A native's own scope (Call) gives back what it charged when the native
// returns; a scope opened inside it adds to it, and one opened outside any (the library reading an
// answer) gives back its own at its end.
class ReadScope {
 public:
  struct Call {};
  ReadScope(duk_context* ctx, Call);
  explicit ReadScope(duk_context* ctx);
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  void Open(duk_context* ctx, uint64_t room);

  bool own_ = false;  // this scope holds the charges, not one around it
  duk_context* saved_ctx_ = nullptr;
  ScriptMemory* saved_memory_ = nullptr;
  uint32_t saved_realm_ = 0;
  uint64_t saved_charged_ = 0;
  uint64_t saved_room_ = 0;
  bool saved_open_ = false;
};

// Outside a scope (library code outside any call of the engine) the reader looks and charges
// nothing, and never raises.
// `steps` elements visited: the budget is looked at every kReadStepsPerLook of them.
void ReadStep(duk_context* ctx, uint64_t steps = 1);
// `bytes` are about to be copied into the host's memory for the reading: counted against the
// realm's limit (refused past it with a script error) and looked at the budget by.
void ReadCopied(duk_context* ctx, uint64_t bytes);

// The context the running scope reads for, null outside one: work over what was read where no
// context is handed down (a library parser over an item's text) steps and copies through it.
duk_context* ReadingContext();

// The charge of a copy the library keeps beyond the scope that made it: what the running scope
// charged so far moves to it, and is given back when it is released or goes.
class HeldCopy {
 public:
  HeldCopy() = default;
  ~HeldCopy() { Release(); }
  HeldCopy(HeldCopy&& other) noexcept { *this = std::move(other); }
  HeldCopy& operator=(HeldCopy&& other) noexcept;
  HeldCopy(const HeldCopy&) = delete;
  HeldCopy& operator=(const HeldCopy&) = delete;

  // Takes over what the running scope has charged.
  static HeldCopy TakeCharged();
  // `bytes` more, about to be kept, counted against the realm the running scope reads for (the one
  // this was charged to first): refused with a script error past its limit, before they are kept.
  // Nothing outside a scope, for the library's own realm, or for another realm than its first.
  void Grow(duk_context* ctx, uint64_t bytes);
  // What is kept is `bytes` now, counted past the limit if need be (what is kept already): its next
  // growth is refused then. Nothing before Grow first charged it.
  void Resize(uint64_t bytes);
  void Release();
  uint64_t bytes() const { return bytes_; }

 private:
  ScriptMemory* memory_ = nullptr;
  std::weak_ptr<const void> presence_;
  uint32_t realm_ = 0;
  uint64_t bytes_ = 0;
};

// The length of the array or array-like at idx, as the engine reads it: past `most`, refused with a
// script error that names what is read (`what`) and the limit, before anything is made for it.
duk_uarridx_t ReadLength(duk_context* ctx, duk_idx_t idx, uint64_t most, const char* what);

// Pushes element i of the array-like at idx: a step.
void PushElement(duk_context* ctx, duk_idx_t idx, duk_uarridx_t i);

// Pushes element i of the array-like at idx for each i below length, calls fn(i) with it on top,
// and pops it; a step each.
template <typename Fn>
void ForEachElement(duk_context* ctx, duk_idx_t idx, duk_uarridx_t length, Fn&& fn) {
  idx = duk_normalize_index(ctx, idx);
  for (duk_uarridx_t i = 0; i < length; ++i) {
    PushElement(ctx, idx, i);
    fn(i);
    duk_pop(ctx);
  }
}

// The entries a walk of the object at idx lists at most (its own, or with `inherited` its
// prototypes' too), counted from what the objects are made of before any is listed, never from what
// a value answers about itself (a Proxy's length): a Proxy that may answer with a trap, and what
// lies past it, counts nothing here, and its entries are counted as they come.
uint64_t EntriesAtMost(duk_context* ctx, duk_idx_t idx, bool inherited);

// The own enumerable entries of the object at idx, as a for-in over it without its prototypes
// finds them: fn(key, value) with their indexes for each, a step each. More than `most` is refused
// as ReadLength refuses, before any is read where EntriesAtMost tells, else when the walk reaches
// one more; the engine's own listing of them (every index key of a String object or a typed array,
// made before the first step) ends at the budget as the walk does. With `inherited`, the entries a
// for-in over the object finds, its prototypes' included.
void PushOwnEntries(duk_context* ctx, duk_idx_t idx, uint64_t most, const char* what, bool inherited = false);
bool NextOwnEntry(duk_context* ctx, duk_idx_t entries, uint64_t& walked, uint64_t most, const char* what);
template <typename Fn>
void ForEachOwnEntry(duk_context* ctx, duk_idx_t idx, uint64_t most, const char* what, Fn&& fn) {
  idx = duk_normalize_index(ctx, idx);
  PushOwnEntries(ctx, idx, most, what);
  const duk_idx_t entries = duk_get_top_index(ctx);
  uint64_t walked = 0;
  while (NextOwnEntry(ctx, entries, walked, most, what)) {
    fn(entries + 1, entries + 2);
    duk_pop_2(ctx);
  }
  duk_pop(ctx);
}

// The text of the string at idx (its bytes, zeros included), copied into out.
void ReadText(duk_context* ctx, duk_idx_t idx, std::string& out);
// The same up to its first zero byte, as a C string reads it.
void ReadCText(duk_context* ctx, duk_idx_t idx, std::string& out);
// The value at idx turned into text as String() turns it (its toString may throw), copied into
// out; the value at idx is left as it was.
void ReadAsText(duk_context* ctx, duk_idx_t idx, std::string& out);
// The same where an error of that turning gives its own text instead (console lines).
void ReadAsTextSafely(duk_context* ctx, duk_idx_t idx, std::string& out);
// The bytes of the buffer or buffer view at idx (null for any other value), charged as copied: for
// a native that copies them.
const void* ReadBytes(duk_context* ctx, duk_idx_t idx, duk_size_t* bytes);

// What is read in place, copied nowhere: valid while the value stays on the stack. A native that
// copies from it says so with ReadCopied.
// The text of the string at idx (empty for any other value).
std::string_view TextView(duk_context* ctx, duk_idx_t idx);
// The bytes of the buffer or buffer view at idx; null, and 0 bytes, for any other value.
void* BufferView(duk_context* ctx, duk_idx_t idx, duk_size_t* bytes);

}  // namespace kelo
