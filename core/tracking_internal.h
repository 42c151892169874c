// Tracking settings shared by the exports that already hold the global mutex.
#pragma once

namespace kelo {

// What vkSetUseMultiBuffer does, with its log line, for a caller holding the global mutex.
void SetUseMultiBufferLocked(int enable, int copy);

}  // namespace kelo
