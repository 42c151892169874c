// Host callbacks that item scripts may name. A script only ever holds an opaque id handed out
// here; the id is looked up, never turned into an address.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace kelo {

// A host function of two ints, as an item's scene triggers call it.
using ItemCallback = void (*)(int, int);

class NativeCallbacks {
 public:
  static NativeCallbacks& Instance();

  // The id of the callback, the same for the same function every time; 0 for null.
  uint64_t Register(ItemCallback callback);
  // Calls the callback named by id; false for an id that names none.
  bool Invoke(uint64_t id, int a, int b) const;
  bool Contains(uint64_t id) const;
  // Keeps a call for DeliverQueued: work that runs under the context's global mutex reports
  // this way, so the host's callback may call back into the library.
  void Queue(uint64_t id, int a, int b);
  // Calls every queued callback once, in queuing order; the caller holds no library lock.
  void DeliverQueued();

  NativeCallbacks(const NativeCallbacks&) = delete;
  NativeCallbacks& operator=(const NativeCallbacks&) = delete;

 private:
  NativeCallbacks() = default;

  mutable std::mutex m_mutex;
  std::map<uint64_t, ItemCallback> m_by_id;
  std::map<ItemCallback, uint64_t> m_ids;
  // Ids are small integers a script number holds exactly, and start away from 0 and 1 so a
  // stray boolean or count names nothing.
  uint64_t m_next_id = 0x100;

  struct Call {
    uint64_t id;
    int a, b;
  };
  std::vector<Call> m_queued;
};

}  // namespace kelo
