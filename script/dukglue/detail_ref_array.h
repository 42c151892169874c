// Arrays in the heap stash that keep script values reachable from native code, one slot a
// value. Slot 0 heads the list of free slots (0 while none is free); a freed slot holds the next.
// The key is a literal array so the engine's literal cache finds it. The arrays have no prototype,
// so nothing a script puts on Array.prototype or Object.prototype takes part in their slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "duktape.h"

namespace dukglue::detail {

// Pushes the array stored under key, made on first use.
template <std::size_t N>
void push_ref_array(duk_context* ctx, const char (&key)[N]) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_literal(ctx, -1, key)) {
    duk_pop(ctx);
    duk_push_bare_array(ctx);
    duk_push_int(ctx, 0);
    duk_put_prop_index(ctx, -2, 0);
    duk_dup_top(ctx);
    duk_put_prop_literal(ctx, -3, key);
  }
  duk_remove(ctx, -2);
}

// Keeps the value at index in the array under key, in a freed slot first; returns the slot.
template <std::size_t N>
uint32_t put_in_ref_array(duk_context* ctx, const char (&key)[N], duk_idx_t index) {
  push_ref_array(ctx, key);
  if (index < 0) --index;  // the array now sits above it
  duk_get_prop_index(ctx, -1, 0);
  auto slot = static_cast<uint32_t>(duk_get_uint(ctx, -1));
  duk_pop(ctx);
  if (slot != 0) {
    duk_get_prop_index(ctx, -1, slot);
    duk_put_prop_index(ctx, -2, 0);
  } else {
    slot = static_cast<uint32_t>(duk_get_length(ctx, -1));
  }
  duk_dup(ctx, index);
  duk_put_prop_index(ctx, -2, slot);
  duk_pop(ctx);
  return slot;
}

// Gives the slot back to the free list; its value is no longer reachable through the array.
template <std::size_t N>
void free_ref_slot(duk_context* ctx, const char (&key)[N], uint32_t slot) {
  push_ref_array(ctx, key);
  duk_get_prop_index(ctx, -1, 0);
  duk_put_prop_index(ctx, -2, slot);
  duk_push_uint(ctx, slot);
  duk_put_prop_index(ctx, -2, 0);
  duk_pop(ctx);
}

}  // namespace dukglue::detail
