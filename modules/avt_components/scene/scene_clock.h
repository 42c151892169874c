// The clock avatar scenes measure their time by: a steady clock in microseconds, which a test
// may replace by a source of its own.
#pragma once

#include "utils/microsecond_clock.h"

namespace Controller {

kelo::MicrosecondClock& SceneClock();

}  // namespace Controller
