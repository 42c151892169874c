// The context's device age as meshes record it: an unsigned counter that each GL release moves on.
#pragma once

#include <cstdint>

#include "core/kelo_context.h"

namespace kelo {

inline uint32_t CurrentDeviceAge() { return static_cast<uint32_t>(g_context.m_device_age); }

}  // namespace kelo
