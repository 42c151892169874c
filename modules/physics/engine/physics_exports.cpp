// The exported physics functions and the three process-wide variables they keep. The variables
// are exported for hosts; the library reaches them through hidden aliases, so a host symbol of the
// same name never stands in for them.
#include "modules/physics/engine/physics_exports.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/api/api_guard.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/physics/engine/bullet_physics.h"
#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/physics_clock.h"

namespace {

// The storage of the exported world and manager: each a shared_ptr made in it at load and never
// destroyed, so no exit handler lets go of what a frame on another thread still steps. Hosts
// read them as kelo_cxx_api.h declares them.
alignas(std::shared_ptr<BulletPhysics>) unsigned char g_world_storage[sizeof(std::shared_ptr<BulletPhysics>)] asm(
    "kelo_physics_world_storage");
alignas(std::shared_ptr<MMDPhysics>) unsigned char g_manager_storage[sizeof(std::shared_ptr<MMDPhysics>)] asm(
    "kelo_physics_manager_storage");
// The comma expression constructs both empty pointers during static initialisation; the bool only
// gives that work a place to run.
[[maybe_unused]] const bool kMade = (::new (g_world_storage) std::shared_ptr<BulletPhysics>(),
                                     ::new (g_manager_storage) std::shared_ptr<MMDPhysics>(), true);

}  // namespace

// The alias gives the raw storage a typed public name, so no constructor or destructor of a
// shared_ptr variable runs for it.
extern KELO_API std::shared_ptr<BulletPhysics> bulletPhysics __attribute__((alias("kelo_physics_world_storage")));
extern KELO_API std::shared_ptr<MMDPhysics> mmdPhysics __attribute__((alias("kelo_physics_manager_storage")));
KELO_API bool isPhysicsInit = false;

namespace {

extern std::shared_ptr<BulletPhysics> g_world __attribute__((alias("bulletPhysics"), visibility("hidden")));
extern std::shared_ptr<MMDPhysics> g_manager __attribute__((alias("mmdPhysics"), visibility("hidden")));
extern bool g_initialised __attribute__((alias("isPhysicsInit"), visibility("hidden")));

// The empty result of the update functions. It is static storage, so a caller must not free it,
// and not const because the C functions return char*.
char kEmptyText[1] = "";

// Building a std::string from a null pointer is undefined, so a null argument becomes the empty
// text here.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// R is deduced from the failure value as well as from the declared type, which is why the
// functions returning const char* cast kEmptyText first.
template <typename R, typename F>
R Guarded(const char* api, R failure, F&& body) {
  return kelo::GuardedApiCall(LOG_MODULE_PHYSICS, api, failure, std::forward<F>(body));
}

}  // namespace

std::shared_ptr<MMDPhysics> kelo::physics::NewWorld(int poolSize) {
  auto world = std::make_shared<BulletPhysics>(poolSize);
  auto manager = std::make_shared<MMDPhysics>(world);
  std::printf("physicsSetup! ptr is: bulletPhysics=%p mmdPhysics=%p \n", static_cast<void*>(world.get()),
              static_cast<void*>(manager.get()));
  return manager;
}

// Once set up, this returns the existing manager, so a repeated physicsSetup adds to the same
// world. The flag is set last: if making the world throws, it stays false and the next call starts
// again from empty pointers. The world is taken from the manager, so both globals refer to one
// simulation.
MMDPhysics& kelo::physics::SetUpWorld() {
  if (!g_initialised) {
    g_world.reset();
    g_manager.reset();
    g_manager = NewWorld(BulletPhysics::kDefaultPoolSize);
    g_world = g_manager->bulletWorld;
    g_initialised = true;
  }
  return *g_manager;
}

// The copy shares ownership, so a manager obtained here outlives a physicsRelease for as long as
// the caller holds it.
std::shared_ptr<MMDPhysics> kelo::physics::World() { return g_initialised ? g_manager : nullptr; }

// The world stays set up even when the item is refused with -1; a later physicsAddRigidBody can
// then use it.
int physicsSetup(char* rigid_json, char* joints_json, char* item_id, float* init_pos) {
  return Guarded(__func__, -1, [&] {
    kelo::physics::SetUpWorld();
    return physicsAddRigidBody(rigid_json, joints_json, item_id, init_pos);
  });
}

// Before set-up nothing is added and the result is 0, the same as for an accepted item; -1 is what
// a false from addRigidBody becomes.
int physicsAddRigidBody(char* rigid_json, char* joints_json, char* item_id, float* init_pos) {
  return Guarded(__func__, -1, [&] {
    if (!g_initialised) return 0;
    std::puts("physicsAddRigidBody ");
    return g_manager->addRigidBody(Text(rigid_json), Text(joints_json), Text(item_id), init_pos) ? 0 : -1;
  });
}

// The result is 0 whether or not there was a world to remove from, so it tells the caller nothing
// about the item.
int physicsRemoveRigidBody(char* item_id) {
  return Guarded(__func__, 0, [&] {
    if (g_initialised) g_manager->removeRigidBody(Text(item_id));
    return 0;
  });
}

// A value given before set-up is dropped, not kept for the world made later.
void physicsSetGravity(float g) {
  kelo::GuardedApiCall(LOG_MODULE_PHYSICS, __func__, [&] {
    if (g_initialised) g_world->SetGravity(g);
  });
}

bool isPhysicsInited(void) { return g_initialised; }

char* physicsUpdateRigidBody(char* frame, int* p, int mode) {
  return physicsUpdateRigidBody_Array(frame, nullptr, p, mode);
}

char* physicsUpdateRigidBody_Array(char* frame, char* ids, int* p, int mode) {
  return Guarded(__func__, kEmptyText, [&] {
    if (!g_initialised) return kEmptyText;
    return const_cast<char*>(g_manager->physicsUpdateRigidBody(true, frame, ids, p, mode));
  });
}

// Tests the manager it is given and not g_initialised, because that manager may belong to a world
// other than the host's. The pointer is not owned here: the caller keeps the manager alive through
// the step.
const char* kelo::physics::UpdateRigidBodyText(MMDPhysics* manager, const char* frame, const void* owner) {
  return Guarded(__func__, static_cast<const char*>(kEmptyText), [&]() -> const char* {
    if (!manager) return kEmptyText;
    return manager->physicsUpdateRigidBody(true, frame, nullptr, owner);
  });
}

const char* kelo::physics::UpdateRigidBodyBuffer(MMDPhysics* manager, uint16_t* data, size_t count, const char* ids,
                                                 size_t id_count, const void* owner) {
  return Guarded(__func__, static_cast<const char*>(kEmptyText), [&]() -> const char* {
    if (!manager) return kEmptyText;
    return manager->physicsUpdateRigidBody(true, data, count, ids, id_count, owner);
  });
}

int physicsUpdateBones(void) {
  std::puts("physicsUpdateBones is abandone! use physicsUpdateRigidBody instead");
  return 0;
}

int physicsReset(void) {
  std::puts("physicsReset is abandoned! use physicsRelease and physicsSetup instead");
  return -1;
}

// Joints go first, while the manager and world both exist. Resetting g_world does not yet free the
// world, as the manager's bulletWorld still shares it. Testing the pointer instead of the flag
// lets a call before set-up, or a second one, merely reset empty pointers.
int physicsRelease(void) {
  return Guarded(__func__, 0, [] {
    if (g_manager) g_manager->destoryAllJoints();
    g_world.reset();
    g_manager.reset();
    g_initialised = false;
    return 0;
  });
}

// Reports 0 even without a world, unlike the two mouse callbacks, which report -1.
int setRender(float px, float py, float pz, float tx, float ty, float tz, unsigned int width, unsigned int height) {
  return Guarded(__func__, 0, [&] {
    if (g_initialised) g_world->setRender(px, py, pz, tx, ty, tz, width, height);
    return 0;
  });
}

int mouseMoveCallback(float x, float y) {
  return Guarded(__func__, -1, [&] {
    if (!g_initialised) return -1;
    g_world->mouseMoveCallback(x, y);
    return 0;
  });
}

int mouseButtonCallback(int button, int state, float x, float y) {
  return Guarded(__func__, -1, [&] {
    if (!g_initialised) return -1;
    g_world->mouseButtonCallback(button, state, x, y);
    return 0;
  });
}

// Needs no set-up, since the clock source is kept apart from the world.
void vkSetPhysicsClock(uint64_t (*now_microseconds)(void)) { kelo::physics::SetClockSource(now_microseconds); }
