// The clock avatar scenes measure their time by, in microseconds: the host's frame clock
// (vkSetFrameClock; a steady clock unless the host set a source), which a test may replace by a
// source of its own.
#pragma once

#include "utils/microsecond_clock.h"

namespace Controller {

kelo::MicrosecondClock& SceneClock();

}  // namespace Controller
