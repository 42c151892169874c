// The clock of the physics time step: a steady clock in microseconds, which a host or a test may
// replace by a source of its own (a frame counter, say) so that stepping does not depend on how
// fast the machine runs.
#pragma once

#include <cstdint>

namespace kelo::physics {

using ClockSource = uint64_t (*)();

// Microseconds of the source in use: the process's steady clock unless one was set.
uint64_t ClockNowMicroseconds();
// Null puts the steady clock back.
void SetClockSource(ClockSource source);

}  // namespace kelo::physics

// Measures from its start or its last reset.
class PhysicsClock {
 public:
  PhysicsClock() { reset(); }
  void reset() { start_ = kelo::physics::ClockNowMicroseconds(); }
  // 0 when the source went backwards (it was replaced by one with an earlier time).
  uint64_t getTimeMicroseconds() const {
    const uint64_t now = kelo::physics::ClockNowMicroseconds();
    return now > start_ ? now - start_ : 0;
  }

 private:
  uint64_t start_ = 0;
};
