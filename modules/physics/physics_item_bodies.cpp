#include "modules/physics/physics_item_bodies.h"

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/kelo_context.h"
#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/mmd_physics_read.h"
#include "modules/physics/engine/physics_exports.h"
#include "script/realm_natives.h"
#include "utils/count_limits.h"

namespace kelo::physics {
namespace {

// A Bullet body with its shape and motion state, or a spring constraint, and its record.
constexpr uint64_t kObjectBytes = 2 << 10;

// What an owner put in one world under one identifier: a native of the owner's realm, named by
// its handle.
struct BodyGroup {
  const void* owner;
  std::string item;
  std::weak_ptr<MMDPhysics> world;
};

// Only used under the global mutex, like every script call.
std::unordered_map<unsigned int, std::shared_ptr<BodyGroup>>& Groups() {
  static std::unordered_map<unsigned int, std::shared_ptr<BodyGroup>> groups;
  return groups;
}

// A group is gone once its world holds none of it (removed, or the host released the world).
bool Live(const BodyGroup& group) {
  const std::shared_ptr<MMDPhysics> world = group.world.lock();
  return world && world == World() && world->holds(group.owner, group.item);
}

std::shared_ptr<void> FindGroup(unsigned int handle) {
  const auto it = Groups().find(handle);
  return it != Groups().end() && Live(*it->second) ? std::shared_ptr<void>(it->second) : nullptr;
}

void DestroyGroup(unsigned int handle) {
  const auto it = Groups().find(handle);
  if (it == Groups().end()) return;
  const std::shared_ptr<BodyGroup> group = it->second;
  Groups().erase(it);
  if (!Live(*group)) return;
  const std::shared_ptr<MMDPhysics> world = group->world.lock();
  world->destroyJoints(group->item, group->owner);
  world->destroyRigidBody(group->item, group->owner);
}

const NativeKind kBodyGroups{"physics bodies", &FindGroup, &DestroyGroup};

// Drops the groups that are gone; a realm's ledger forgets them when it next looks.
void DropGone() {
  std::erase_if(Groups(), [](const auto& entry) { return !Live(*entry.second); });
}

// The owner's live group of the identifier; 0 when none (one that is gone stops counting). Only
// that group's records are looked for, so that adding costs no walk of the world per group.
unsigned int GroupOf(duk_context* ctx, const void* owner, const std::string& item) {
  for (const auto& [handle, group] : Groups()) {
    if (group->owner != owner || group->item != item) continue;
    if (Live(*group)) return handle;
    const unsigned int gone = handle;
    Groups().erase(gone);
    ForgetIfGone(ctx, kBodyGroups, gone);
    return 0;
  }
  return 0;
}

unsigned int NewHandle() {
  static unsigned int last = 0;
  do ++last;
  while (last == 0 || Groups().count(last));
  return last;
}

uint64_t BytesOf(const PreparedItem& item) {
  uint64_t bytes = 0;
  for (const auto& body : item.bodies) bytes += kObjectBytes + body->name.size() + body->bone.size() + body->itemID.size();
  for (const auto& joint : item.joints)
    bytes += kObjectBytes + joint->name.size() + joint->body_a.size() + joint->body_b.size() + joint->itemID.size();
  return bytes;
}

// The calling script's groups that are gone stop counting against it.
void ForgetGone(duk_context* ctx, const void* owner) {
  std::vector<unsigned int> gone;
  for (const auto& [handle, group] : Groups())
    if (group->owner == owner && !Live(*group)) gone.push_back(handle);
  for (const unsigned int handle : gone) {
    Groups().erase(handle);
    ForgetIfGone(ctx, kBodyGroups, handle);
  }
}

}  // namespace

const void* CallingOwner(duk_context*) {
  const KeloContext::ScriptCaller caller = g_context.CallingScript();
  if (caller.gone) throw std::length_error("physics: refused: the item is gone");
  return caller.item;
}

void AddItemBodies(duk_context* ctx, const std::string& rigid, const std::string& joints, const std::string& item,
                   const float* position) {
  const void* owner = CallingOwner(ctx);
  MMDPhysics& world = SetUpWorld();
  PreparedItem prepared;
  if (!world.readItem(rigid, joints, item, position, owner, prepared)) return;
  const size_t adding = prepared.bodies.size() + prepared.joints.size();
  const size_t held = owner ? world.objectsOf(owner) : 0;
  if (owner && held + adding > kMaxItemPhysicsObjects)
    throw std::length_error(fmt::format("InitPhysics: refused: the item holds {} physics bodies and joints and asks "
                                        "for {} more, at most {} are allowed",
                                        held, adding, kMaxItemPhysicsObjects));
  const uint64_t bytes = BytesOf(prepared);
  const std::string id = prepared.context.itemID;
  if (adding == 0) {
    world.addItem(prepared);
    return;
  }
  if (const unsigned int handle = GroupOf(ctx, owner, id)) {
    NativeChange change(ctx, kBodyGroups, handle, bytes, "InitPhysics");
    world.addItem(prepared);
    change.Done(int64_t(bytes));
    return;
  }
  NewNative native(ctx, kBodyGroups, bytes, "InitPhysics");
  const unsigned int handle = NewHandle();
  Groups()[handle] = std::make_shared<BodyGroup>(BodyGroup{owner, id, World()});
  world.addItem(prepared);
  native.Made(handle);
}

void RemoveItemBodies(duk_context* ctx, const std::string& item) {
  const void* owner = CallingOwner(ctx);
  if (const std::shared_ptr<MMDPhysics> world = World()) world->removeRigidBody(item, owner);
  ForgetGone(ctx, owner);
}

void ClearItemBodies(duk_context* ctx) {
  const void* owner = CallingOwner(ctx);
  const std::shared_ptr<MMDPhysics> world = World();
  if (owner && world) {
    world->removeOwner(owner);
    ForgetGone(ctx, owner);
    if (!world->json_RigidBodys.empty() || !world->json_Joints.empty()) return;
  }
  physicsRelease();
  DropGone();
}

}  // namespace kelo::physics
