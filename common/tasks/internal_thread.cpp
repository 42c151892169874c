/*
 * Runs a subclass's entry on one thread, with joinability as the running state. An entry that has
 * returned by itself still counts as started until StopInternalThread joins it; after that a new
 * start is possible.
 */
#include "common/tasks/internal_thread.h"

#include <exception>
#include <system_error>

#include "utils/log.h"

namespace kelo {

InternalThread::~InternalThread() {
  StopInternalThread();
  thread_.reset();
}

bool InternalThread::is_started() const { return thread_ && thread_->joinable(); }

void InternalThread::StartInternalThread() {
  if (is_started()) {
    // Dropping a joinable thread would end the process: keep the running one.
    KLOG_UNGATED(4, "Threads is started");
    return;
  }
  // Cleared before the thread exists, so a restarted entry does not see the previous stop request.
  must_stop_.exchange(false);
  try {
    thread_ = std::make_shared<std::thread>(&InternalThread::Run, this);
  } catch (const std::system_error& e) {
    KLOG_UNGATED(4, "Thread exception: {}", e.what());
  }
}

void InternalThread::StopInternalThread() {
  if (!is_started()) return;
  // Set before the join, which would otherwise wait on an entry that was never told to stop.
  must_stop_.exchange(true);
  try {
    thread_->join();
  } catch (const std::exception& e) {
    KLOG_UNGATED(4, "Thread exception: {}", e.what());
  }
}

void InternalThread::Run() {
  try {
    InternalThreadEntry();
  } catch (const std::exception& e) {
    KLOG_UNGATED(4, "Thread exception: {}", e.what());
  } catch (...) {
    KLOG_UNGATED(4, "Thread exception: {}", "unknown exception");
  }
}

}  // namespace kelo
