// The physics C API (core/api/kelo_physics_api.h) with what the library adds for its own callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/api/kelo_physics_api.h"

class MMDPhysics;

namespace kelo::physics {

// The host's manager, made with the world on first use as physicsSetup makes them.
MMDPhysics& SetUpWorld();
// The host's manager, or null before set-up.
std::shared_ptr<MMDPhysics> World();
// A manager with a world of its own, made as physicsSetup makes the host's (with its lines), its
// pools of the size (bullet_physics.h).
std::shared_ptr<MMDPhysics> NewWorld(int poolSize);

// The frame steps of the manager's bodies that `owner` reaches (null: every body, as the C
// functions step). The text form: the frame updated, or "" (without a manager, for a refused
// frame).
const char* UpdateRigidBodyText(MMDPhysics* manager, const char* frame, const void* owner);
// The buffer form with the caller's lengths: count halves in data, id_count bytes in ids (or
// null); a body whose slot lies beyond either is left alone. "" always; nothing without a manager.
const char* UpdateRigidBodyBuffer(MMDPhysics* manager, uint16_t* data, size_t count, const char* ids, size_t id_count,
                                  const void* owner);

}  // namespace kelo::physics
