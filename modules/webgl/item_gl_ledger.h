// What each item holds of GL through its scripts: how many objects and how many bytes of storage,
// against the limits of utils/count_limits.h. The gl object's names and ngl's named resources are
// charged here before GL makes or grows them.
#pragma once

#include <cstdint>
#include <string>

#include "duktape.h"

namespace kelo::webgl {

// The item a GL object belongs to (the CRawItem); null for the library's own realm, which no
// limit binds and which may reach every name.
using GLOwner = const void*;

// The item the library works for now.
GLOwner CurrentOwner();

// The thread running an item's script function (or a native it called) now, null while none does
// (the library's own code, or its realm's); and why that code may not use GL now: "refused, ..."
// as the script error gives it after the call's name, null while the library works for its item
// in a call for it.
struct RunningCode {
  duk_context* thread = nullptr;
  const char* refusal = nullptr;
};
RunningCode RunningItemCode();
// Refuses, with a script error naming `call`, a GL call from the code of an item the library is
// not working for: a gone item's, or one whose code runs while another item is current (what it
// would draw or bind would be that item's), or an item's code answering another item's call. The
// library's own realm, and natives called with no script running, are never refused.
void NeedCallerAtWork(const char* call);
// Refuses, with the same script error naming the native that runs, state an item's code would
// keep for the library's later passes while the library is not working for it.
void NeedKeepingCaller();
// Whom the code running now works for: null in the library's own code (no item's script function
// runs, or the library's realm runs), the calling item in a call for it, and an owner that is no
// item's for code the library is not working for.
GLOwner WorkingFor();

// Room for `objects` more objects and `bytes` more bytes of storage (`freed` bytes it gives up in
// the same call) for owner; a script error naming `call` when that would go past a limit. Nothing
// is charged.
void NeedRoom(GLOwner owner, const char* call, uint32_t objects, uint64_t bytes, uint64_t freed = 0);
// Charges, or gives back, what owner holds; below zero is clamped.
void Charge(GLOwner owner, int64_t objects, int64_t bytes);
// For what the library makes for an item in its passes, where nothing throws: NeedRoom, then
// Charge of bytes - freed. False, logged and nothing charged, past the owner's limit.
bool ChargeIfRoom(GLOwner owner, const char* call, uint64_t bytes, uint64_t freed = 0);
// What owner holds now.
struct Holding {
  uint32_t objects = 0;
  uint64_t bytes = 0;
};
Holding HoldingOf(GLOwner owner);
// The storage of a render target: its colour texture of 4-byte texels and, with depth, a
// depth-stencil buffer of as many.
uint64_t TargetBytes(int64_t width, int64_t height, bool depth);

// A render target the library names and a native sizes from the owner's script arguments (a mask
// of the width and height a script passes): the owner is charged `bytes` for it, in place of what
// it was charged for that target before. False, with one line naming `call` and nothing charged,
// when that is past the owner's limit. The target stays the library's; the charge goes with the
// owner.
bool ChargeSizedTarget(GLOwner owner, const std::string& name, uint64_t bytes, const char* call);

// Forgets what owner holds (it is gone), or what every owner holds.
void ForgetHolding(GLOwner owner);
void ForgetAllHoldings();

}  // namespace kelo::webgl
