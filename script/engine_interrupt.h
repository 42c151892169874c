// The engine's time check asked soon (cmake/duktape/70-check-at-next-step.patch), and let stop a
// native of the library's (71-natives-a-stop-may-end.patch) or the engine's work a reading of the
// library's asks for (77-reader-listings-stop.patch): defined in the engine's source.
#pragma once

#include "duktape.h"

namespace kelo::engine {

// The thread running in the heap (the engine's heap pointer) asks the time check at its next
// instruction, or at the next charge of the engine's native work.
void InterruptSoon(void* heap);
// The native of the library's running now (its activation) may be stopped by the budget wherever
// its time check is asked, in its own work on the value stack and in the engine's work it asks for:
// for a native that leaves nothing half done when a script error unwinds it.
void AllowBudgetStop(duk_context* ctx);

// While one lives, the budget may stop the engine's work that the code it was made in asks for (in
// the running native, or with no function running), as AllowBudgetStop lets it for a whole native,
// and no work of a native that work calls: for the reader's listing of an item's value, where a
// stop leaves nothing half done.
class EngineWorkStops {
 public:
  explicit EngineWorkStops(duk_context* ctx);
  ~EngineWorkStops();
  EngineWorkStops(const EngineWorkStops&) = delete;
  EngineWorkStops& operator=(const EngineWorkStops&) = delete;

 private:
  duk_context* ctx_;
  void* caller_;  // what was in force before
  bool set_;
};

}  // namespace kelo::engine
