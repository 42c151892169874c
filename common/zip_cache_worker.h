// The one thread that writes the disk cache: jobs run in the order they were posted; Join
// finishes every posted job and ends the thread, and a later Post starts it again.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace CVeraRUD {

class ZipCacheWorker {
 public:
  ZipCacheWorker() = default;
  ~ZipCacheWorker() { Join(); }
  ZipCacheWorker(const ZipCacheWorker&) = delete;
  ZipCacheWorker& operator=(const ZipCacheWorker&) = delete;

  void Post(std::function<void()> job);
  void Join();
  // 1 while the thread lives, else 0.
  size_t Threads();

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::thread m_thread;
  // Serialises Join with Post, so a job posted while the thread ends starts a new one.
  std::mutex m_lifecycle;
};

}  // namespace CVeraRUD
