// What each item holds of GL through its scripts: how many objects and how many bytes of storage,
// against the limits of utils/count_limits.h. The gl object's names and ngl's named resources are
// charged here before GL makes or grows them.
#pragma once

#include <cstdint>

namespace kelo::webgl {

// The item a GL object belongs to (the CRawItem); null for the library's own realm, which no
// limit binds and which may reach every name.
using GLOwner = const void*;

// The item the library works for now.
GLOwner CurrentOwner();

// Refuses, with a script error naming `call`, a GL call from the code of an item the library is
// not working for: a gone item's, or one whose code runs while another item is current (what it
// would draw or bind would be that item's). The library's own realm, and natives called with no
// script running, are never refused.
void NeedCallerAtWork(const char* call);

// Room for `objects` more objects and `bytes` more bytes of storage (`freed` bytes it gives up in
// the same call) for owner; a script error naming `call` when that would go past a limit. Nothing
// is charged.
void NeedRoom(GLOwner owner, const char* call, uint32_t objects, uint64_t bytes, uint64_t freed = 0);
// Charges, or gives back, what owner holds; below zero is clamped.
void Charge(GLOwner owner, int64_t objects, int64_t bytes);
// What owner holds now.
struct Holding {
  uint32_t objects = 0;
  uint64_t bytes = 0;
};
Holding HoldingOf(GLOwner owner);
// Forgets what owner holds (it is gone), or what every owner holds.
void ForgetHolding(GLOwner owner);
void ForgetAllHoldings();

}  // namespace kelo::webgl
