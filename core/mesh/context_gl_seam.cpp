/*
 * Holds one process-wide age counter and two lists, each created on first call and handed out by
 * reference, without any locking.
 */
#include "core/mesh/context_gl_seam.h"

namespace kelo::context_gl {
namespace {
uint32_t g_device_age = 0;
}

uint32_t DeviceAge() { return g_device_age; }
void IncrementDeviceAge() { ++g_device_age; }

std::vector<unsigned>& PendingDiscardBuffers() {
  static std::vector<unsigned> list;
  return list;
}

std::vector<unsigned>& PendingDiscardVaos() {
  static std::vector<unsigned> list;
  return list;
}

}  // namespace kelo::context_gl
