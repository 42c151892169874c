// Tests watch items through globals of the library's realm (a log array, a record). Each item runs
// in a realm of its own, so this makes the library realm's value of `name` the same object in
// every item realm living now; a test calls it after it makes its items.
#pragma once

#include "core/kelo_context.h"
#include "script/script_realm.h"

namespace kelo::test {

inline void ShareScriptGlobal(const char* name) {
  duk_context* library = g_context.m_jscontext.get();
  ScriptHeapState* state = library ? HeapStateOf(library) : nullptr;
  if (!state) return;
  for (const auto& entry : state->realms()) {
    duk_context* realm = entry.second->context();
    duk_get_global_string(library, name);
    duk_xmove_top(realm, library, 1);
    duk_put_global_string(realm, name);
  }
}

}  // namespace kelo::test
