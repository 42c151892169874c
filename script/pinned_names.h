// Property names the library looks up on script objects every frame, kept alive in the script
// heap. Duktape interns a name for each look-up and frees it again once nothing refers to it, so
// asking for a property that no object has (an item without that callback) would make and free
// the name in every frame.
#pragma once

#include "duktape.h"

namespace kelo {

// Keeps name interned for the life of ctx's heap. Call it where a script error is caught (the
// pin writes to the heap stash). Up to a fixed number of names are pinned, remembered by their
// address: the library's names are literals; others may go unpinned, which costs only the
// look-up's allocation.
void PinPropertyName(duk_context* ctx, const char* name);

}  // namespace kelo
