/*
 * Keeps a small open-addressed table of name addresses in front of an object in the heap stash, so
 * a name already pinned costs a few pointer compares and only a new one touches the script heap.
 */
#include "script/pinned_names.h"

#include <array>
#include <cstdint>

namespace kelo {
namespace {

constexpr size_t kSlots = 256;
constexpr size_t kProbes = 8;
constexpr char kPinsKey[] = "\xFF" "pinned_names";

struct Pins {
  duk_context* heap = nullptr;
  std::array<const char*, kSlots> names{};
};

Pins& ThePins() {
  static Pins pins;
  return pins;
}

// stash[kPinsKey][name] = true: the key holds the interned name.
void Store(duk_context* ctx, const char* name) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, kPinsKey)) {
    duk_pop(ctx);
    duk_push_bare_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kPinsKey);
  }
  duk_push_true(ctx);
  duk_put_prop_string(ctx, -2, name);
  duk_pop_2(ctx);
}

}  // namespace

void PinPropertyName(duk_context* ctx, const char* name) {
  Pins& pins = ThePins();
  if (pins.heap != ctx) {  // another heap: its stash holds none of the pins
    pins.heap = ctx;
    pins.names.fill(nullptr);
  }
  // The shift drops the low three address bits: address 0x1008 gives 513, so slot 1. Probing wraps
  // from slot 255 to slot 0.
  const size_t home = (reinterpret_cast<uintptr_t>(name) >> 3) % kSlots;
  for (size_t i = 0; i < kProbes; ++i) {
    const char*& slot = pins.names[(home + i) % kSlots];
    if (slot == name) return;
    if (slot == nullptr) {
      slot = name;
      Store(ctx, name);
      return;
    }
  }
}

}  // namespace kelo
