// The physics C API (core/api/kelo_physics_api.h) with what the library adds for its own callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api/kelo_physics_api.h"

namespace kelo::physics {

// The buffer form with the caller's lengths: count halves in data, id_count bytes in ids (or
// null); a body whose slot lies beyond either is left alone. "" always; nothing before set-up.
const char* UpdateRigidBodyBuffer(uint16_t* data, size_t count, const char* ids, size_t id_count);

}  // namespace kelo::physics
