// What a bound target holds of its source: the source's script object through a view of the
// target's own, which reads and calls what the source's object holds and writes nothing of it. A
// read gives a value itself when it is a primitive or of the target's own realm (what the target
// made or handed over), and anything else (an object, a function, a prototype, a getter's result,
// an error the source's code throws) through a view of the same kind; the same read of a property
// gives the same view while the property holds the same value. A call through a view runs the
// source's function: a script function of another realm gets the source's own objects for the
// views it is handed (its `this` among them), so the source's methods run on the source's object
// as they would for the source; a native function gets the views, so a built-in can write nothing
// through them either. Every write through a view (a put, a delete) is a TypeError. So no target
// can change what the source's object or methods are for another target or for the source.
#pragma once

#include "duktape.h"
#include "script/duk_value_decl.h"

namespace kelo {

// The view of source a target (the item whose realm is target_realm, a realm's thread) is handed
// for the source item `source_handle`: made in the target's realm the first time, the same view
// while it shows that object. A value that is not an object is itself.
DukValue SourceViewFor(duk_context* target_realm, int source_handle, const DukValue& source);
// Replaces the value at idx with what it shows when it is such a view (an error of the source a
// target let through, read by the library); false, and nothing changed, for any other value.
bool UnwrapSourceView(duk_context* ctx, duk_idx_t idx);
// The target lets the views of one source, or of all, go (after it is unbound from them).
void DropSourceView(duk_context* target_realm, int source_handle);
void DropSourceViews(duk_context* target_realm);

}  // namespace kelo
