// A library native's script object as another realm sees it.
#pragma once

#include "duktape.h"

namespace dukglue::detail {

// Pushes the native object behind the script object at idx as a script object of the realm in
// force on ctx, with that realm's class prototype: the realm's own object for a native the library
// keeps one object of per realm, a new one sharing the owner for a shared native. False, and
// nothing pushed, for any other value (an instance a script made owns its native and cannot be
// shared).
bool push_native_in_realm(duk_context* ctx, duk_idx_t idx);

}  // namespace dukglue::detail
