// The library's own properties on script objects. Every item shares Object.prototype and
// Array.prototype, and what one item defines there outlives it: a put honours an inherited
// accessor (a getter without a setter refuses the write, a setter runs that item's code in another
// item's frame) and an inherited read-only property. So what the library writes is defined as the
// object's own plain data property (writable, enumerable and configurable, as a put on a fresh
// object makes it), and what it reads back of its own it reads from the object alone.
#pragma once

#include <cstddef>

#include "duktape.h"
#include "script/script_arrays.h"

namespace kelo {

// obj[name] = the value on top of the stack, which is popped. For an object a script made or
// handed over: what the object itself refuses (frozen or sealed, a read-only own property) fails
// as a put would, with a script error.
void DefineOwn(duk_context* ctx, duk_idx_t obj, const char* name);
// The same with the key under the value, as duk_put_prop takes them; both are popped.
void DefineOwnKeyed(duk_context* ctx, duk_idx_t obj);
// The same on an object the library made or shares between items (a frame's record, "Vantelisk"):
// the value lands also where a script froze or sealed the object or made the property read-only
// or an accessor, so what one item did to it never keeps the library's value from the others.
void PublishOwn(duk_context* ctx, duk_idx_t obj, const char* name);
// obj[index] = the value on top of the stack (popped), on an array or object the library made.
void DefineOwnIndex(duk_context* ctx, duk_idx_t obj, duk_uarridx_t index);

// Pushes an array of count elements, element i pushed by push_element(i). The array has no
// prototype while it is filled, and Array.prototype again when it is pushed.
template <typename PushElement>
void PushOwnArray(duk_context* ctx, size_t count, PushElement&& push_element) {
  const duk_idx_t array = duk_push_array(ctx);
  duk_get_prototype(ctx, array);
  duk_push_undefined(ctx);
  duk_set_prototype(ctx, array);
  for (size_t i = 0; i < count; ++i) {
    push_element(i);
    duk_put_prop_index(ctx, array, static_cast<duk_uarridx_t>(i));
  }
  duk_set_prototype(ctx, array);
}

// Pushes an array of the numbers: a native function's result. More numbers than a script array
// may hold give an empty array (and a log line), as such an array reads.
template <typename T>
void PushNumberArray(duk_context* ctx, const T* values, size_t count) {
  if (!ScriptArrayFits(count)) count = 0;
  PushOwnArray(ctx, count, [ctx, values](size_t i) { duk_push_number(ctx, static_cast<double>(values[i])); });
}

// Whether the object at obj has an own property name; nothing inherited is looked at and, but for
// a proxy's trap, no script code runs.
bool HasOwn(duk_context* ctx, duk_idx_t obj, const char* name);
// Pushes obj's own property name, or undefined when it has none of its own; true when it has one.
bool GetOwn(duk_context* ctx, duk_idx_t obj, const char* name);

}  // namespace kelo
