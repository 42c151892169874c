// Handles of one kind of avatar object, (slot << 8) | 1, lowest free slot first. One manager per
// kind for the whole process; used on the host's calling thread under the context's mutex.
// The manager is never destroyed, so objects that outlive it at process exit (the controller's
// scenes) can still give their handles back.
#pragma once

#include <cstdint>
#include <vector>

namespace Controller {

template <class T>
class UUIDManager {
 public:
  static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

  static UUIDManager& GetInstance() {
    static UUIDManager* const manager = new UUIDManager;
    return *manager;
  }

  uint32_t GenerateUUID() {
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
      if (m_slots[slot] != 0) {
        m_slots[slot] = 0;
        return HandleOf(slot);
      }
    }
    m_slots.push_back(0);
    return HandleOf(m_slots.size() - 1);
  }

  // Frees the handle's slot; a handle this manager never gave out changes nothing.
  void ReleaseUUID(uint32_t handle) {
    if ((handle & 0xFFu) != 1u) return;  // also kNoHandle
    const size_t slot = handle >> 8;
    if (slot < m_slots.size()) m_slots[slot] = 1;
  }

 private:
  UUIDManager() = default;
  static uint32_t HandleOf(size_t slot) { return (static_cast<uint32_t>(slot) << 8) | 1u; }

  // One byte per slot: 0 in use, anything else free.
  std::vector<uint8_t> m_slots;
};

}  // namespace Controller
