// The physics C API (core/api/kelo_physics_api.h) with what the library adds for its own callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/api/kelo_physics_api.h"

class MMDPhysics;

namespace kelo::physics {

// The manager, made with the world on first use as physicsSetup makes them.
MMDPhysics& SetUpWorld();
// The manager, or null before set-up.
std::shared_ptr<MMDPhysics> World();

// The frame steps of the bodies `owner` reaches (an item's own; null: every body, as the C
// functions step). The text form: the frame updated, or "" (before set-up, for a refused frame).
const char* UpdateRigidBodyText(const char* frame, const void* owner);
// The buffer form with the caller's lengths: count halves in data, id_count bytes in ids (or
// null); a body whose slot lies beyond either is left alone. "" always; nothing before set-up.
const char* UpdateRigidBodyBuffer(uint16_t* data, size_t count, const char* ids, size_t id_count,
                                  const void* owner = nullptr);

}  // namespace kelo::physics
