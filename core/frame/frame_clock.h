// The clock of the full path's frame time and entity steps, in microseconds: a steady clock, or
// the host's own source (vkSetFrameClock), so entity animation can follow frames instead of the
// machine's speed.
#pragma once

#include <cstdint>

namespace kelo {

uint64_t FrameClockNowMicroseconds();

}  // namespace kelo
