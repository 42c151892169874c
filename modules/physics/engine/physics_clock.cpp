/*
 * Forwards to one process-wide MicrosecondClock, so a source set here changes what every
 * PhysicsClock reads.
 */
#include "modules/physics/engine/physics_clock.h"

#include "utils/microsecond_clock.h"

namespace kelo::physics {

namespace {

MicrosecondClock g_clock;

}  // namespace

uint64_t ClockNowMicroseconds() { return g_clock.Now(); }

void SetClockSource(ClockSource source) { g_clock.SetSource(source); }

}  // namespace kelo::physics
