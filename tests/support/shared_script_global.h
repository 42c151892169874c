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
    PushRealmGlobal(library, name, RealmOfLibrary(library));
    duk_xmove_top(realm, library, 1);
    duk_put_global_string(realm, name);
  }
}

// The value on top of the library's stack (popped) as the library realm's global `name`.
inline void PutLibraryGlobal(const char* name) {
  duk_context* library = g_context.m_jscontext.get();
  RealmInForceScope own(library, nullptr);
  duk_put_global_string(library, name);
}

}  // namespace kelo::test
