#include "modules/physics/engine/physics_clock.h"

#include <atomic>
#include <chrono>

namespace kelo::physics {

namespace {

std::atomic<ClockSource> g_source{nullptr};

}  // namespace

uint64_t ClockNowMicroseconds() {
  if (ClockSource source = g_source.load(std::memory_order_acquire)) return source();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void SetClockSource(ClockSource source) { g_source.store(source, std::memory_order_release); }

}  // namespace kelo::physics
