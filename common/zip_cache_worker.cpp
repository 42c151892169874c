/*
 * Runs posted jobs one at a time on a thread that Post starts when needed and Join ends. Post and
 * Join take m_lifecycle first and m_mutex inside it. Run takes only m_mutex, so Join can wait for
 * the thread without blocking it.
 */
#include "common/zip_cache_worker.h"

#include <exception>

#include "utils/log.h"

namespace CVeraRUD {

void ZipCacheWorker::Post(std::function<void()> job) {
  std::lock_guard<std::mutex> life(m_lifecycle);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  if (!m_thread.joinable()) {
    // No thread runs at this point, so m_mutex is not needed. Left true, the flag would end the
    // new thread once the queue is empty.
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
  }
  m_wake.notify_one();
}

void ZipCacheWorker::Join() {
  std::lock_guard<std::mutex> life(m_lifecycle);
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

size_t ZipCacheWorker::Threads() {
  std::lock_guard<std::mutex> life(m_lifecycle);
  return m_thread.joinable() ? 1 : 0;
}

void ZipCacheWorker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_jobs.empty()) return;  // stopping, and everything posted is done
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      KLOGE(LOG_MODULE_PIPE, "cache thread: {}", e.what());
    }
  }
}

}  // namespace CVeraRUD
