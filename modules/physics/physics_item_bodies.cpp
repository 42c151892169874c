#include "modules/physics/physics_item_bodies.h"

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/mmd_physics_read.h"
#include "modules/physics/engine/physics_exports.h"
#include "script/realm_natives.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo::physics {
namespace {

// A Bullet body with its shape and motion state, or a spring constraint, and its record.
constexpr uint64_t kObjectBytes = 2 << 10;
// An overlapping pair with its collision algorithm, its contact manifold of four points and the
// solver rows of those points.
constexpr uint64_t kPairBytes = 3 << 10;
// An item's world keeps few manifolds and algorithms pooled: most items make few pairs.
constexpr int kPoolSize = 128;
// A world with nothing in it: the Bullet world, its pools and the manager.
constexpr uint64_t kWorldBytes = 256 << 10;

// An item's world: a native of the item's realm, named by its handle.
struct ItemWorld {
  const void* owner;
  unsigned int handle;
  std::shared_ptr<MMDPhysics> manager;
  bool cut_said = false;  // the line about pairs left out at the bound
};

// Only used under the global mutex, like every script call.
std::unordered_map<unsigned int, std::shared_ptr<ItemWorld>>& Worlds() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  using Table = std::unordered_map<unsigned int, std::shared_ptr<ItemWorld>>;
  static Table& worlds = *new Table;
  return worlds;
}

std::shared_ptr<void> FindWorld(unsigned int handle) {
  const auto it = Worlds().find(handle);
  return it != Worlds().end() ? std::shared_ptr<void>(it->second) : nullptr;
}

void DestroyWorld(unsigned int handle) { Worlds().erase(handle); }

const NativeKind kItemWorlds{"physics world", &FindWorld, &DestroyWorld};

// The item the calling script acts for (null: the host).
const void* CallingOwner() {
  const KeloContext::ScriptCaller caller = g_context.CallingScript();
  if (caller.gone) throw std::length_error("physics: refused: the item is gone");
  return caller.item;
}

// The owner's world; null when it has none.
ItemWorld* WorldOf(const void* owner) {
  for (const auto& entry : Worlds())
    if (entry.second->owner == owner) return entry.second.get();
  return nullptr;
}

// Whom the calling script's physics calls are for, and their world: its item's own (null when
// the item has none), or the host's for the library's own scripts.
struct Caller {
  const void* owner;
  ItemWorld* world;
  MMDPhysics* manager;
};

Caller Calling() {
  const void* owner = CallingOwner();
  if (!owner) return {nullptr, nullptr, World().get()};
  ItemWorld* world = WorldOf(owner);
  return {owner, world, world ? world->manager.get() : nullptr};
}

unsigned int NewHandle() {
  static unsigned int last = 0;
  do ++last;
  while (last == 0 || Worlds().count(last));
  return last;
}

uint64_t BytesOf(const Json_RigidBody& body) {
  return kObjectBytes + kMaxPhysicsPairsPerBody * kPairBytes + body.name.size() + body.bone.size() + body.itemID.size();
}

uint64_t BytesOf(const Json_Joint& joint) {
  return kObjectBytes + joint.name.size() + joint.body_a.size() + joint.body_b.size() + joint.itemID.size();
}

template <class Records>
uint64_t BytesOf(const Records& records) {
  uint64_t bytes = 0;
  for (const auto& record : records) bytes += BytesOf(*record);
  return bytes;
}

uint64_t WorldBytes(const MMDPhysics& manager) {
  return kWorldBytes + BytesOf(manager.json_RigidBodys) + BytesOf(manager.json_Joints);
}

// The pairs the world may make for `bodies` bodies.
void CapPairs(MMDPhysics& manager, size_t bodies) { manager.bulletWorld->CapPairs(kMaxPhysicsPairsPerBody * bodies); }

// After a step of an item's world: one line the first time the bound left pairs out.
void SayCut(ItemWorld& world) {
  if (!world.manager->bulletWorld->TakePairsCut() || world.cut_said) return;
  world.cut_said = true;
  KLOGW(LOG_MODULE_PHYSICS,
        "UpdatePhysics: {} holds {} physics bodies that overlap in more than the {} pairs they may make; the bodies "
        "of the others pass through each other",
        ItemLabel(static_cast<const CRawItem*>(world.owner)), world.manager->json_RigidBodys.size(),
        world.manager->bulletWorld->pairCap->most());
}

}  // namespace

void AddItemBodies(duk_context* ctx, const std::string& rigid, const std::string& joints, const std::string& item,
                   const float* position) {
  const void* owner = CallingOwner();
  if (!owner) {
    SetUpWorld().addRigidBody(rigid, joints, item, position);
    return;
  }
  ItemWorld* world = WorldOf(owner);
  std::shared_ptr<MMDPhysics> made = world ? nullptr : NewWorld(kPoolSize);
  MMDPhysics& manager = world ? *world->manager : *made;
  PreparedItem prepared;
  if (!manager.readItem(rigid, joints, item, position, owner, prepared)) return;
  const size_t adding = prepared.bodies.size() + prepared.joints.size();
  const size_t held = manager.json_RigidBodys.size() + manager.json_Joints.size();
  if (held + adding > kMaxItemPhysicsObjects)
    throw std::length_error(fmt::format("InitPhysics: refused: the item holds {} physics bodies and joints and asks "
                                        "for {} more, at most {} are allowed",
                                        held, adding, kMaxItemPhysicsObjects));
  const uint64_t bytes = BytesOf(prepared.bodies) + BytesOf(prepared.joints);
  const size_t bodies = manager.json_RigidBodys.size() + prepared.bodies.size();
  if (world) {
    NativeChange change(ctx, kItemWorlds, world->handle, bytes, "InitPhysics");
    CapPairs(manager, bodies);
    manager.addItem(prepared);
    change.Done(int64_t(bytes));
    return;
  }
  NewNative native(ctx, kItemWorlds, kWorldBytes + bytes, "InitPhysics");
  const unsigned int handle = NewHandle();
  Worlds()[handle] = std::make_shared<ItemWorld>(ItemWorld{owner, handle, std::move(made)});
  CapPairs(manager, bodies);
  manager.addItem(prepared);
  native.Made(handle);
}

void RemoveItemBodies(duk_context* ctx, const std::string& item) {
  const void* owner = CallingOwner();
  if (!owner) {
    if (const std::shared_ptr<MMDPhysics> host = World()) host->removeRigidBody(item);
    return;
  }
  ItemWorld* world = WorldOf(owner);
  if (!world) return;
  MMDPhysics& manager = *world->manager;
  manager.removeRigidBody(item, owner);
  CapPairs(manager, manager.json_RigidBodys.size());
  ResizeNative(ctx, kItemWorlds, world->handle, WorldBytes(manager), "RemovePhysicalObjs");
}

void ClearItemBodies(duk_context* ctx) {
  const void* owner = CallingOwner();
  if (!owner) {
    physicsRelease();
    return;
  }
  const ItemWorld* world = WorldOf(owner);
  if (!world) return;
  const unsigned int handle = world->handle;
  DestroyWorld(handle);
  ForgetIfGone(ctx, kItemWorlds, handle);
}

MMDPhysics* CallerWorld(duk_context*) { return Calling().manager; }

const char* StepItemText(duk_context*, const char* frame) {
  const Caller caller = Calling();
  const char* text = UpdateRigidBodyText(caller.manager, frame, caller.owner);
  if (caller.world) SayCut(*caller.world);
  return text;
}

void StepItemBuffer(duk_context*, uint16_t* data, size_t count, const char* ids, size_t idCount) {
  const Caller caller = Calling();
  UpdateRigidBodyBuffer(caller.manager, data, count, ids, idCount, caller.owner);
  if (caller.world) SayCut(*caller.world);
}

size_t BodiesOfItems() {
  size_t bodies = 0;
  for (const auto& [handle, world] : Worlds()) bodies += world->manager->json_RigidBodys.size();
  return bodies;
}

}  // namespace kelo::physics
