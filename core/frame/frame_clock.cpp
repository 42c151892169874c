#include "core/frame/frame_clock.h"

#include "core/api/kelo_render_api.h"
#include "utils/microsecond_clock.h"

namespace kelo {
namespace {

MicrosecondClock g_clock;

}  // namespace

uint64_t FrameClockNowMicroseconds() { return g_clock.Now(); }

}  // namespace kelo

extern "C" KELO_API void vkSetFrameClock(uint64_t (*now_microseconds)(void)) {
  kelo::g_clock.SetSource(now_microseconds);
}
