// Calls that may run only script functions, defined in the engine's source
// (cmake/duktape/56-calls-that-run-only-script-functions.patch). The engine resolves such a call as
// it resolves any: a bound function to its final target (its `this` and first arguments put in), a
// Proxy without the trap for the call (apply, or construct for `new`) to its target, a Proxy with
// the trap to a call of the trap (handler, target, ...), and call, apply, Reflect.apply and
// Reflect.construct to what they call. Wherever that resolution reaches a native (a native function
// or a lightfunc, at any step; the forwarders are followed, not judged) the judge is asked before
// it runs: it returns to let the native run, or throws. What resolves to a script function runs as
// it always does. The trap is read from the handler once, by the engine, and what was read is what runs, so
// no getter can show the judge one callable and run another.
#pragma once

#include "duktape.h"

namespace kelo::engine {

// Asked with the native (or lightfunc) at idx and the udata of the innermost CallScriptOnly. It
// runs no script code, leaves the stack as it found it, and returns or throws.
using ScriptOnlyJudge = void (*)(duk_context* ctx, duk_idx_t idx, void* udata);

// With no judge, every native is refused with a TypeError.
void SetScriptOnlyJudge(ScriptOnlyJudge judge);
// [function this arg...] -> [result], as duk_call_method; with construct, [constructor arg...] ->
// [result], as duk_new: but every native the call would run is judged first.
void CallScriptOnly(duk_context* ctx, duk_idx_t nargs, bool construct, void* udata);
// Whether the value at idx is a pure forwarder: Function.prototype.call or apply, Reflect.apply or
// Reflect.construct of any realm, which the engine resolves to what they call without running.
bool IsForwarder(duk_context* ctx, duk_idx_t idx);

}  // namespace kelo::engine
