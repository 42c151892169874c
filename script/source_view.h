// The membrane between realms. What one item's code hands another's (a bound source's script
// object, what is read from it, the `this`, arguments, result and thrown value of every call from
// one realm into another's function, in either direction) arrives as the receiver's own object only
// when the receiver made it (the realm that made the block decides), and otherwise as a read-only
// view of the maker's object made in the receiving realm. A view that crosses again stands for what
// it shows: there is never a view of a view. Through a view one reads and calls; every write (a put,
// a delete, a definition, a change of prototype or of extensibility) is a TypeError or touches only
// the view, an object read through it is a view too (the reader's own objects included: read-only
// all the way down), and what a call through it returns or throws crosses as its arguments do, so
// no item changes another's objects for anyone. A call through a view of a script function runs
// it in its maker's realm, under the asker's budget; it is handed views of all the caller passes,
// the maker's own objects' views included, except that a method read from a view and called with
// that same view as `this` (view.m(), view.m.call(view)) runs on the maker's object itself. A call
// through a view of a native (every engine built-in, the text compilers, the library's natives, a
// bound function of one) acts for the asker: in the asker's realm, on its budget and through its
// gate, on the values the asker holds; what it compiles or makes is the asker's. The same read of
// a property gives the same view while the property holds the same value. When an item goes, every
// view of its objects in every realm is emptied: reading or calling one is a TypeError, and it
// keeps nothing of the item.
#pragma once

#include <cstdint>

#include "duktape.h"
#include "script/duk_value_decl.h"

namespace kelo {

// The view of source a target (the item whose realm is target_realm, a realm's thread) is handed
// for the source item `source_handle`, the source's item script object: made in the target's realm
// the first time, the same view while it shows that object. A value that is not an object is itself.
DukValue SourceViewFor(duk_context* target_realm, int source_handle, const DukValue& source);
// Replaces the object at idx with what code of realm (a realm's thread) may hold of it: itself when
// that realm made it, else its view made in that realm. The library's realm takes every value itself.
void ShowInRealm(duk_context* ctx, duk_idx_t idx, duk_context* realm);
// Replaces the value at idx with what it shows when it is a view that shows an object (an error of
// another item that a script let through, read by the library); false, and nothing changed, for any
// other value.
bool UnwrapSourceView(duk_context* ctx, duk_idx_t idx);
// The target lets the views of one source, or of all, go (after it is unbound from them).
void DropSourceView(duk_context* target_realm, int source_handle);
void DropSourceViews(duk_context* target_realm);
// Every realm of ctx's heap lets its record of the view of a source go (the source item goes).
void DropViewsOfSource(duk_context* ctx, int source_handle);
// Every view in ctx's heap of an object the realm numbered `realm` made shows nothing from now on
// (the realm goes): one walk of the heap, run only for a realm whose objects were ever shown.
void EmptyViewsOfRealm(duk_context* ctx, uint32_t realm);

}  // namespace kelo
