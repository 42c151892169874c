// Base of the library's worker threads: a subclass overrides InternalThreadEntry, which runs on
// a new thread from StartInternalThread until it sees must_stop().
#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace kelo {

class InternalThread {
 public:
  InternalThread() = default;
  // Stops and joins. A subclass whose entry reads its own members must stop in its own
  // destructor: by the time this one runs, the subclass part is gone.
  virtual ~InternalThread();

  // Refused (logged "Threads is started") while the current thread is still joinable.
  void StartInternalThread();
  // Requests the stop and joins; does nothing when no thread is running.
  void StopInternalThread();
  bool is_started() const;
  bool must_stop() const { return must_stop_.load(std::memory_order_acquire); }

  InternalThread(const InternalThread&) = delete;
  InternalThread& operator=(const InternalThread&) = delete;

 protected:
  virtual void InternalThreadEntry() {}

 private:
  // Runs the entry; an exception escaping it is logged instead of ending the process.
  void Run();

  std::shared_ptr<std::thread> thread_;
  std::atomic<bool> must_stop_{false};
};

}  // namespace kelo
