#include "core/native_callbacks.h"

namespace kelo {

NativeCallbacks& NativeCallbacks::Instance() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static NativeCallbacks& table = *new NativeCallbacks;
  return table;
}

uint64_t NativeCallbacks::Register(ItemCallback callback) {
  if (!callback) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_ids.find(callback);
  if (it != m_ids.end()) return it->second;
  const uint64_t id = m_next_id++;
  m_ids.emplace(callback, id);
  m_by_id.emplace(id, callback);
  return id;
}

bool NativeCallbacks::Invoke(uint64_t id, int a, int b) const {
  ItemCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_by_id.find(id);
    if (it == m_by_id.end()) return false;
    callback = it->second;
  }
  // Called outside the lock: the host may register again from inside its callback.
  callback(a, b);
  return true;
}

bool NativeCallbacks::Contains(uint64_t id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_by_id.count(id) != 0;
}

void NativeCallbacks::Queue(uint64_t id, int a, int b) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queued.push_back({id, a, b});
}

void NativeCallbacks::DeliverQueued() {
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queued.empty()) return;
    calls.swap(m_queued);
  }
  // A callback that renders again delivers what its own frame queued first; nothing is lost.
  for (const Call& call : calls) Invoke(call.id, call.a, call.b);
}

}  // namespace kelo
