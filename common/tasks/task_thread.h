// Worker-thread base of the task runner: start, stop and a must-stop flag over std::thread.
// Same shape as kelo::InternalThread, which takes its place once it exists.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "utils/log.h"

namespace kelo {

class TaskThread {
 public:
  TaskThread() = default;
  virtual ~TaskThread() { StopInternalThread(); }
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // A running thread is never discarded: starting it again is refused.
  void StartInternalThread() {
    if (is_started()) {
      KLOG_UNGATED(4, "Threads is started");
      return;
    }
    m_must_stop.exchange(false);
    try {
      m_thread = std::make_shared<std::thread>([this] { InternalThreadEntry(); });
    } catch (const std::exception& e) {
      KLOG_UNGATED(4, "Thread exception: {}", e.what());
    }
  }

  void StopInternalThread() {
    if (!is_started()) return;
    m_must_stop.exchange(true);
    try {
      m_thread->join();
    } catch (const std::exception& e) {
      KLOG_UNGATED(4, "Thread exception: {}", e.what());
    }
  }

  bool is_started() const { return m_thread && m_thread->joinable(); }
  bool must_stop() const { return m_must_stop.load(); }

 protected:
  virtual void InternalThreadEntry() {}

 private:
  std::shared_ptr<std::thread> m_thread;
  std::atomic<bool> m_must_stop{false};
};

}  // namespace kelo
