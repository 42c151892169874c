// Process-wide registry of named timers arranged in a tree, with text reports.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelo {

// One measured stage. The registry only reads and resets total and count.
class Timer {
 public:
  explicit Timer(std::string name = {}) : name(std::move(name)) {}

  void Start();
  void Stop();  // adds the time since Start to total and counts one measurement
  // "[Timer:<name, 30 wide>    count:<count, 5 wide>    avg cost:<ms, 10 wide> ms]"
  std::string Report() const;

  uint64_t total = 0;  // microseconds
  uint32_t count = 0;
  std::string name;

 private:
  int64_t started_us_ = 0;
};

class TimerManager {
 public:
  static TimerManager* Instance();

  // The registry does not own the timers; a registered timer must outlive the process's use.
  bool RigisterTimer(const std::string& name, Timer* timer, const std::string& parent);
  Timer* GetTimer(int32_t index) const;
  bool ResetAllTimer();
  bool ResetTimer(const std::string& name);
  bool ResetTimerRecursive(const std::string& name);
  std::string ReportTimer(const std::string& name) const;
  std::string ReportTimer(int32_t index) const;
  std::string ReportAllTimer() const;
  std::string ReportAllTimerPretty() const;
  size_t TimerCount() const { return timers_.size(); }

  static constexpr const char* kRoot = "TimerMannager";

  TimerManager(const TimerManager&) = delete;
  TimerManager& operator=(const TimerManager&) = delete;

 private:
  TimerManager() = default;

  std::vector<Timer*> timers_;
  std::unordered_map<std::string, Timer*> by_name_;
  std::unordered_map<std::string, std::vector<std::string>> children_;
  std::unordered_map<std::string, std::string> parent_;

  static TimerManager* pinstance_;
  static std::mutex mutex_;
};

// Switches on the AI library's own frame-time profile, reported to the console.
void FrameTimeProfileEnable();

}  // namespace kelo
