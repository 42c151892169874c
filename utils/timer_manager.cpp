/*
 * Measures time between Start and Stop on timers that callers register by name under a parent
 * name. The manager keeps the pointers in registration order for access by index, by name for
 * lookup, and as a tree of names for recursive reset and the indented report. Timers collect
 * totals in microseconds, and reports show the average in milliseconds.
 */
#include "utils/timer_manager.h"

#include <chrono>
#include <iomanip>
#include <sstream>
#include <unordered_set>
#include <utility>

#include "vivazur.h"

namespace kelo {

namespace {
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void Timer::Start() { started_us_ = NowUs(); }

void Timer::Stop() {
  const int64_t elapsed = NowUs() - started_us_;
  // A negative difference counts as 0, since the unsigned cast would turn it into a huge total.
  total += static_cast<uint64_t>(elapsed > 0 ? elapsed : 0);
  ++count;
}

std::string Timer::Report() const {
  // The division is in whole microseconds: a total of 2501 over 2 runs gives 1250, shown as 1.25
  // ms. A timer that never stopped reports 0 instead of dividing by zero.
  const double avg = count == 0 ? 0.0 : static_cast<double>(total / count) * 0.001;
  std::ostringstream ss;
  ss << "[Timer:" << std::left << std::setw(30) << name << "    count:" << std::setw(5) << count
     << "    avg cost:" << std::right << std::setw(10) << avg << " ms]";
  return ss.str();
}

TimerManager* TimerManager::pinstance_ = nullptr;
std::mutex TimerManager::mutex_;

TimerManager* TimerManager::Instance() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pinstance_) pinstance_ = new TimerManager();
  return pinstance_;
}

// The first timer under a name keeps it; a second is refused before any of the four containers
// changes, so they stay in step. The parent is stored as a name only and need not be registered
// yet.
bool TimerManager::RigisterTimer(const std::string& name, Timer* timer, const std::string& parent) {
  if (by_name_.count(name)) return false;
  timers_.push_back(timer);
  by_name_[name] = timer;
  children_[parent].push_back(name);
  parent_[name] = parent;
  return true;
}

Timer* TimerManager::GetTimer(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= timers_.size()) return nullptr;
  return timers_[static_cast<size_t>(index)];
}

bool TimerManager::ResetAllTimer() {
  for (Timer* t : timers_) {
    if (!t) continue;
    t->total = 0;
    t->count = 0;
  }
  return true;
}

bool TimerManager::ResetTimer(const std::string& name) {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return false;
  if (it->second) {
    it->second->total = 0;
    it->second->count = 0;
  }
  return true;
}

// Walks the subtree with a stack of its own, so depth costs no recursion. An unknown name resets
// nothing and still returns true.
bool TimerManager::ResetTimerRecursive(const std::string& name) {
  std::vector<std::string> stack;
  std::unordered_set<std::string> seen;  // a parent loop must not spin forever
  if (by_name_.count(name)) stack.push_back(name);
  while (!stack.empty()) {
    const std::string cur = std::move(stack.back());
    stack.pop_back();
    // An unregistered child is skipped with its subtree.
    if (!by_name_.count(cur) || !seen.insert(cur).second) continue;
    ResetTimer(cur);
    auto ch = children_.find(cur);
    if (ch != children_.end()) stack.insert(stack.end(), ch->second.begin(), ch->second.end());
  }
  return true;
}

std::string TimerManager::ReportTimer(const std::string& name) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end() || !it->second) return "Timer no found:" + name;
  return it->second->Report();
}

std::string TimerManager::ReportTimer(int32_t index) const {
  const Timer* t = GetTimer(index);
  if (!t) return "Timer index out of range:" + std::to_string(index);
  return t->Report();
}

std::string TimerManager::ReportAllTimer() const {
  std::string out;
  for (const Timer* t : timers_) {
    if (t) out += t->Report();
    out += "\n";
  }
  return out;
}

// Walks down from kRoot, so a timer whose chain of parents does not reach it is left out. The
// stack gives back the last pushed name first: siblings appear in reverse order of registration,
// each followed by its own subtree.
std::string TimerManager::ReportAllTimerPretty() const {
  std::string out;
  std::vector<std::pair<std::string, int>> stack;
  std::unordered_set<std::string> expanded;  // a parent loop must not spin forever
  auto pushChildren = [&](const std::string& name, int depth) {
    auto ch = children_.find(name);
    if (ch == children_.end() || !expanded.insert(name).second) return;
    for (const std::string& c : ch->second) stack.emplace_back(c, depth);
  };
  pushChildren(kRoot, 1);
  while (!stack.empty()) {
    // The entry is taken out before pop_back destroys it, as pushChildren below still needs the
    // name.
    auto [name, depth] = std::move(stack.back());
    stack.pop_back();
    // Children of kRoot have depth 1 and no indent; depth 3 gets 8 blanks.
    out.append(4 * static_cast<size_t>(depth - 1), ' ');
    out += "+----";
    out += ReportTimer(name);
    out += "\n";
    pushChildren(name, depth + 1);
  }
  return out;
}

void FrameTimeProfileEnable() {
  VKAI_FrameTimeProfileSetEnbale(true);
  VKAI_FrameTimeProfileSetAutoReportToConsole(true);
}

}  // namespace kelo
