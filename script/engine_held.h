// What a block of the script heap is and what it holds, read as data the way the engine's collector
// reads it, defined in the engine's source (cmake/duktape/57-what-a-block-holds.patch): every value
// an object refers to (its properties and their accessors, its elements and prototype, a script
// function's scopes, constants, inner functions and realm, a bound function's target, `this` and
// arguments, a Proxy's target and handler, a scope's variables and thread, a buffer object's
// buffer, a thread's value stack, activations and built-ins). Nothing runs and nothing is made on
// the heap while it is read, so a walk over everything a realm reaches sees it as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "duktape.h"

namespace kelo::engine {

// A value as data.
struct HeldValue {
  duk_int_t type = DUK_TYPE_NONE;  // DUK_TYPE_*
  void* block = nullptr;           // the heap string, object or buffer of those types
  double number = 0.0;             // a number, or a boolean as 0 or 1
  const void* pointer = nullptr;   // a pointer's value; a lightfunc's C function
};

// One value a heap object holds.
struct Held {
  const char* slot;              // what holds it: "property", "getter", "setter", "element", "prototype", ...
  const char* key = nullptr;     // a property's key, its bytes as the engine keeps them (a symbol's
  size_t key_bytes = 0;          // first byte is 0x80 or above, a hidden one's 0xFF)
  uint32_t index = 0;            // an element's index, or the place among its slot's values
  uint32_t attributes = 0;       // a property's DUK_DEFPROP_WRITABLE/ENUMERABLE/CONFIGURABLE bits
  HeldValue value;
};

using HeldVisitor = void (*)(void* udata, const Held& held);

// Calls visit for each value the heap object `object` holds (none for a string or a buffer). The
// visitor makes nothing on the script heap and runs no code.
void ForEachHeld(duk_context* ctx, void* object, HeldVisitor visit, void* udata);

enum class BlockType : uint8_t { kString, kObject, kBuffer };

// What a heap block is.
struct BlockFacts {
  BlockType type;
  uint32_t class_number = 0;  // an object's DUK_HOBJECT_CLASS_*
  uint32_t flags = 0;         // an object's flags (callable, extensible, the kind of object...), the collector's own apart
  const void* native = nullptr;  // a native function's C function
  int nargs = 0;
  int magic = 0;
  const void* bytes = nullptr;  // a string's bytes, a buffer's data, a script function's bytecode
  size_t size = 0;
  bool proxy = false;
  void* proxy_handler = nullptr;
};

BlockFacts FactsOf(duk_context* ctx, void* block);

}  // namespace kelo::engine
