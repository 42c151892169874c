// One worker thread between an input and an output queue of jobs. A null job is the stop
// marker. Push keeps the newest jobs: beyond the capacity the oldest waiting job is dropped.
#pragma once

#include <climits>
#include <exception>
#include <functional>
#include <memory>

#include "common/tasks/blocking_queue.h"
#include "common/tasks/internal_thread.h"
#include "utils/log.h"

namespace kelo {

template <typename T>
class TaskRunner : public InternalThread {
 public:
  using Job = std::shared_ptr<T>;
  using Queue = BlockingQueue<Job>;

  TaskRunner() : m_input_queue(std::make_shared<Queue>()), m_output_queue(std::make_shared<Queue>()) {}
  ~TaskRunner() override { Stop(); }

  // Set while the thread is stopped.
  void SetCallback(std::function<void(T&)> callback) { m_callback = std::move(callback); }

  void Push(Job job) {
    m_input_queue->push(std::move(job));
    m_input_queue->drop_front_above(size_t(m_capacity));
  }

  void SetCapacity(int n) {
    m_capacity = n < 0 ? 0 : n;
    while (m_input_queue->drop_front_above(size_t(m_capacity))) {
    }
    while (m_output_queue->drop_front_above(size_t(m_capacity))) {
    }
  }

  void Start() { StartInternalThread(); }

  void Stop() {
    m_input_queue->push(nullptr);
    StopInternalThread();
    Clear();
  }

  void Clear() {
    while (m_input_queue->drop_front_above(0)) {
    }
    while (m_output_queue->drop_front_above(0)) {
    }
  }

  Queue& input_queue() { return *m_input_queue; }
  Queue& output_queue() { return *m_output_queue; }
  int capacity() const { return m_capacity; }

 protected:
  // A job whose callback throws still comes back out, so a caller waiting for it never hangs.
  void InternalThreadEntry() override {
    if (must_stop()) return;
    for (;;) {
      Job job = m_input_queue->pop();
      if (!job) return;
      try {
        if (m_callback) m_callback(*job);
      } catch (const std::exception& e) {
        KLOGE(LOG_MODULE_KELO_VKAI, "TaskRunner job failed: {}", e.what());
      } catch (...) {
        KLOGE(LOG_MODULE_KELO_VKAI, "TaskRunner job failed");
      }
      m_output_queue->push(std::move(job));
      if (must_stop()) return;
    }
  }

 private:
  std::function<void(T&)> m_callback;
  std::shared_ptr<Queue> m_input_queue;
  std::shared_ptr<Queue> m_output_queue;
  int m_capacity = INT_MAX;
};

}  // namespace kelo
