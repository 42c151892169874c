// The engine's time check asked soon (cmake/duktape/70-check-at-next-step.patch): defined in the
// engine's source.
#pragma once

namespace kelo::engine {

// The thread running in the heap (the engine's heap pointer) asks the time check at its next
// instruction, or at the next charge of the engine's native work.
void InterruptSoon(void* heap);

}  // namespace kelo::engine
