// Thread-safe queue whose pop waits for an element.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace kelo {

template <typename E>
class BlockingQueue {
 public:
  struct sync {
    std::mutex mutex;
    std::condition_variable cond;
  };

  BlockingQueue() : m_sync(std::make_shared<sync>()) {}

  void push(E e) {
    {
      std::lock_guard<std::mutex> lock(m_sync->mutex);
      m_queue.push_back(std::move(e));
    }
    m_sync->cond.notify_one();
  }

  E pop() {
    std::unique_lock<std::mutex> lock(m_sync->mutex);
    m_sync->cond.wait(lock, [this] { return !m_queue.empty(); });
    E e = std::move(m_queue.front());
    m_queue.pop_front();
    return e;
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(m_sync->mutex);
    return m_queue.size();
  }

  // Removes the front element unless at most `keep` remain; true when one was removed.
  bool drop_front_above(size_t keep) {
    std::lock_guard<std::mutex> lock(m_sync->mutex);
    if (m_queue.size() <= keep) return false;
    m_queue.pop_front();
    return true;
  }

 private:
  std::deque<E> m_queue;
  std::shared_ptr<sync> m_sync;
};

}  // namespace kelo
