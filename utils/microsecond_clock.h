// A steady clock in microseconds that a host or a test may replace by a source of its own (a
// frame counter, say), so that what steps by it does not depend on how fast the machine runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kelo {

class MicrosecondClock {
 public:
  using Source = uint64_t (*)();

  // A clock that, while no source of its own is set, reads `fallback` (another clock that a host
  // may drive) in place of the steady clock.
  explicit MicrosecondClock(Source fallback = nullptr) : fallback_(fallback) {}

  // Microseconds of the source in use: the process's steady clock unless one was set.
  uint64_t Now() const {
    if (Source source = source_.load(std::memory_order_acquire)) return source();
    if (fallback_) return fallback_();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  }
  // Null puts the steady clock back.
  void SetSource(Source source) { source_.store(source, std::memory_order_release); }

 private:
  std::atomic<Source> source_{nullptr};
  const Source fallback_;
};

}  // namespace kelo
