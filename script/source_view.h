// The membrane between realms. What one item's code hands another's (a bound source's script
// object, what is read from it, the `this`, arguments, result and thrown value of every call from
// one realm into another's function, in either direction) arrives as the receiver's own object only
// when the receiver made it (the realm that made the block decides), and otherwise as a read-only
// view of the maker's object made in the receiving realm. A view that crosses again stands for what
// it shows: there is never a view of a view. A view answers every operation of the object model as
// the object it shows: a read, `in`, its own keys, its own descriptors (their values views), its
// prototype (a view) and its extensibility; every write (a put, a delete, a definition, a change of
// prototype or of extensibility, so a freeze or a seal) is a TypeError naming another item's
// object. A key reaches a trap made a string or a symbol by the engine, in the asker's realm. An
// object read through a view, or returned or thrown by a call through one, is a view too (read-only
// all the way down) unless the reader made it: an item's own object comes back to it as itself.
// What a call hands the maker's function (its `this` and arguments) are views whatever they show,
// its own objects' views included, so no item changes another's objects for anyone. A realm has one
// view of each object another realm made (script/source_view_table.h), kept weakly: whatever route
// brings it, identity, isPrototypeOf and instanceof answer across views as on the maker's own.
// Between items only script functions cross. A call or a `new` through a view runs in the maker's
// realm, under the asker's budget, and runs only what the
// maker's script wrote: the engine follows it as it follows any call (a bound function to its final
// target, with that target's `this` and first arguments; a Proxy without the trap for the
// operation, apply or construct, to its target; a Proxy with the trap to a call of the trap,
// followed in turn; call, apply and Reflect's to what they call), and wherever that reaches a native
// (an engine built-in, the text compilers, a library native, however bound or wrapped) the call is
// a TypeError of the asker's that names the native, and nothing of it runs. A view of a forwarder
// itself (view.m.call) is followed by the asker's own call with its own values, so view.m.call(view)
// is view.m(). The engine reads each trap once and runs what it read, so no getter shows one
// callable and runs another. A view reached on the way judges its own call; a view of a gone item refuses every call (the engine has no
// revocable Proxies). A maker's script function (a script trap of its Proxy, a bound function of
// one whatever `this` and arguments it binds) is handed views of all the caller passes, the maker's
// own objects' views included, except that a method read from a view of an object and called with
// a view of that same object as `this` (view.m(), view.m.call(view), whichever view of it each
// expression holds) runs on the maker's object itself; what a `new`
// makes is the maker's and comes back as a view, its prototypes read through views. What the
// maker's script does with what it was handed (an eval of a string it got) is its own. An item's
// own natives are untouched: its own Array.prototype.forEach run on a view reads through it, and a
// view of an error converts to a string or a number as the error's own toString() reads, from its
// name and message as data. A view is a Proxy, which the engine takes as no Proxy's target. The
// work a trap asks of the maker's objects (an enumeration, a descriptor, a chain's walk) ends at the
// asker's budget wherever it runs, the engine's native work included. When an item goes, every view
// of its objects in every realm is emptied: reading or calling one is a TypeError, and it keeps
// nothing of the item; the views made for its realm are forgotten.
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
