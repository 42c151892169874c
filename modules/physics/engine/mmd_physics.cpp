/*
 * Turns JSON descriptions of rigid bodies and spring joints into Bullet objects, and keeps a
 * record of each in two lists that mirror what was put in the world. An item is first read whole
 * into a PreparedItem, which leaves lists and world untouched, and then added: its records are
 * appended and two passes create whatever is not yet marked as created. Bodies are created before
 * joints, because a joint's frames come from its bodies' world matrices; removal runs the other
 * way, joints first. Records are found by name, item id and owner together. In compatibility mode
 * the stored item id is kCompatibleItem.
 */
#include "modules/physics/engine/mmd_physics.h"

#include <algorithm>
#include <cstdio>
#include <sys/types.h>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <json/json.h>

#include "modules/physics/engine/mmd_physics_read.h"
#include "modules/physics/engine/physics_json.h"
#include "modules/physics/engine/physics_math.h"
#include "utils/log.h"

using kelo::physics::HeldLines;
using kelo::physics::kCompatibleItem;
using kelo::physics::PreparedItem;
using kelo::physics::Printf;

namespace {

// Linear search shared by the body and joint lists. Owners are compared by address. When several
// records match, the first one wins, so a later duplicate name within one item cannot be reached
// by a joint.
template <class Records>
int32_t IndexOf(const Records& records, const std::string& name, const std::string& itemID, const void* owner) {
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i]->name == name && records[i]->itemID == itemID && records[i]->owner == owner)
      return static_cast<int32_t>(i);
  return -1;
}

// Deletes what removeConstraint leaves: the manager made the constraint and is its last user.
void RemoveAndDelete(BulletPhysics& world, Json_Joint& joint) {
  // A record may have no constraint, for instance when a joint's body was not found. The pointer
  // is cleared at the end, so a second call does nothing.
  if (!joint.constraint) return;
  world.removeConstraint(joint.constraint);
  delete joint.constraint;
  joint.constraint = nullptr;
}

}  // namespace

MMDPhysics::MMDPhysics(std::shared_ptr<BulletPhysics> world)
    : bulletWorld(std::move(world)),
      writer_(kelo::physics::json::NewWriter()) {
  std::puts("bulletPhysics Init!!! ");
}

// The destructor's body runs before the members are destroyed, so bulletWorld is still held while
// the constraints are taken out of it.
MMDPhysics::~MMDPhysics() { destoryAllJoints(); }

// The rotation applies first and the translation second, so pos is not rotated: with pos (0, 10,
// 0) the local origin lands on (0, 10, 0) whatever rot is.
glm::mat4 MMDPhysics::createRigidMatrix(glm::vec3 pos, glm::vec3 rot) {
  return glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(fromEulerAnglesRadians(rot));
}

bool MMDPhysics::addRigidBody(std::string rigidJson, std::string jointJson, std::string itemID,
                              const float* initPos, Owner owner) {
  PreparedItem item;
  if (!readItem(std::move(rigidJson), std::move(jointJson), std::move(itemID), initPos, owner, item)) return false;
  addItem(item);
  return true;
}

bool MMDPhysics::readItem(std::string rigidJson, std::string jointJson, std::string itemID, const float* initPos,
                          Owner owner, PreparedItem& out) {
  // A '{' anywhere in the id selects compatibility mode: "ab{c" gives brace 2 and is stored under
  // kCompatibleItem, while "abc" gives npos and keeps its own id.
  out.brace = itemID.find('{');
  kelo::physics::ReadContext& c = out.context;
  c.compatible = out.brace != std::string::npos;
  c.itemID = c.compatible ? kCompatibleItem : itemID;
  c.owner = owner;
  if (initPos) {
    out.initPos = glm::vec3(initPos[0], initPos[1], initPos[2]);
    c.initMatrix = glm::translate(glm::mat4(1.0f), *out.initPos);
  }

  // Everything is read and checked against the owner's body list as it will stand (the
  // compatibility-mode item leaves first) before the world changes.
  bool ok = kelo::physics::ReadBodies(rigidJson, c, out.bodies, out.lines);
  std::vector<const Json_RigidBody*> after;
  for (const auto& body : json_RigidBodys)
    if (body->owner == owner && !(compatibleMode && body->itemID == kCompatibleItem)) after.push_back(body.get());
  for (const auto& body : out.bodies) after.push_back(body.get());
  // ReadJoints stands left of the && so that it runs even when the bodies failed; the held lines
  // then cover both texts.
  ok = kelo::physics::ReadJoints(jointJson, c, after, out.joints, out.lines) && ok;
  if (!ok) {
    out.lines.Flush();
    KLOGE(LOG_MODULE_PHYSICS, "addRigidBody refused, nothing added: itemID:{}", c.itemID);
  }
  return ok;
}

void MMDPhysics::addItem(PreparedItem& item) {
  const kelo::physics::ReadContext& c = item.context;
  if (compatibleMode) {
    std::puts("it's already in compatibility mode,clear all phyobjs first!");
    removeRigidBody(kCompatibleItem, c.owner);
  }
  if (c.compatible) {
    std::printf("find '{' in ItemID at %zu,open compatibility mode\n", item.brace);
  } else {
    std::puts("addRigidBody Normal mode");
  }
  compatibleMode = c.compatible;
  if (item.initPos) std::printf("initPos %f,%f,%f\n", item.initPos->x, item.initPos->y, item.initPos->z);
  item.lines.Flush();
  json_RigidBodys.insert(json_RigidBodys.end(), item.bodies.begin(), item.bodies.end());
  json_Joints.insert(json_Joints.end(), item.joints.begin(), item.joints.end());
  // The manager's lists now hold the records. Emptying the item means that adding it again would
  // append nothing.
  item.bodies.clear();
  item.joints.clear();
  // This order matters: createJoints marks a joint as created even if its body is missing, so run
  // first it would leave the new joints without constraints for good.
  createRigidBody();
  createJoints();
}

// Only parses: nothing joins the lists or the world. The mode comes from the manager's current
// state here, not from a '{' in the id, and the messages are printed on success and failure alike.
bool MMDPhysics::readRigidFromJson(std::string json, std::string itemID, const glm::mat4& initMatrix, Bodies& out) {
  HeldLines lines;
  const kelo::physics::ReadContext c{std::move(itemID), compatibleMode, initMatrix};
  const bool ok = kelo::physics::ReadBodies(json, c, out, lines);
  lines.Flush();
  return ok;
}

bool MMDPhysics::readJointFromJson(std::string json, std::string itemID, const glm::mat4& initMatrix, Joints& out) {
  HeldLines lines;
  const kelo::physics::ReadContext c{std::move(itemID), compatibleMode, initMatrix};
  // Bodies of all owners and items are offered here, whereas readItem offers just those of the one
  // owner.
  std::vector<const Json_RigidBody*> bodies;
  for (const auto& body : json_RigidBodys) bodies.push_back(body.get());
  const bool ok = kelo::physics::ReadJoints(json, c, bodies, out, lines);
  lines.Flush();
  return ok;
}

void MMDPhysics::removeRigidBody(std::string itemID, Owner owner) {
  std::puts("removeRigidBody ");
  // In this mode the caller's id is ignored.
  if (compatibleMode) {
    std::puts("removeRigidBody in compatibleMode mode");
    itemID = kCompatibleItem;
  }
  // Joints go first because removing a body frees it, and a constraint left behind would still
  // point at it.
  destroyJoints(itemID, owner);
  destroyRigidBody(itemID, owner);
  std::printf("removeRigidBody result body=%d \n", bulletWorld->getNumCollisionObjects());
  std::printf("removeRigidBody result constraint=%d \n", bulletWorld->getNumConstraints());
  std::printf("removeRigidBody json_RigidBodys.size=%zd \n", static_cast<ssize_t>(json_RigidBodys.size()));
  std::printf("removeRigidBody json_Joints.size=%zd \n", static_cast<ssize_t>(json_Joints.size()));
}

void MMDPhysics::createRigidBody() {
  // Walks the whole list, and the created flag skips bodies made for earlier items.
  for (const auto& record : json_RigidBodys) {
    Json_RigidBody& b = *record;
    if (b.created) continue;
    const bool kinematic = b.body_mode == 1;
    const glm::mat4* start = &b.worldMatrix;
    const glm::vec3 s = b.size;
    // The meaning of size depends on the shape: edge lengths for a box, radius in x for a sphere,
    // and radius, height and axis code in x, y and z for a capsule or cylinder. The cast drops the
    // fraction of the axis code, so 2.0 selects Z.
    switch (b.box_type) {
      case 1:
        b.rigidBody = bulletWorld->CreateBox(s.x, s.y, s.z, start, b.mass, b.restitution, b.friction, b.pos_damping,
                                             b.rot_damping, kinematic, b.group, b.mask);
        break;
      case 2:
        b.rigidBody = bulletWorld->CreateSphere(s.x, start, b.mass, b.restitution, b.friction, b.pos_damping,
                                                b.rot_damping, kinematic, b.group, b.mask);
        break;
      case 3:
        b.rigidBody = bulletWorld->CreateCapsule(s.x, s.y, static_cast<int32_t>(s.z), start, b.mass, b.restitution,
                                                 b.friction, b.pos_damping, b.rot_damping, kinematic, b.group, b.mask);
        break;
      case 4: {
        // With radius 1, a y of 5 gives height 3, while a y of 1.5 is not above 2 and gives height
        // 2. The result is positive whenever the radius is.
        const float height = s.y > 2 * s.x ? s.y - 2 * s.x : 2 * s.x;
        b.rigidBody = bulletWorld->CreateCylinder(s.x, height, static_cast<int32_t>(s.z), start, b.mass,
                                                  b.restitution, b.friction, b.pos_damping, b.rot_damping, kinematic,
                                                  b.group, b.mask);
        break;
      }
      default:
        break;  // no body for other codes
    }
    // Set for unknown shape codes too: such a record stays listed with no body, and createJoints
    // reports joints that name it.
    b.created = true;
  }
}

void MMDPhysics::createJoints() {
  // Looked up once per joint body; a joint needs its bodies made (not every record has one).
  auto bodyOf = [this](Json_Joint& j, const std::string& name, const char* which) -> btRigidBody* {
    const int32_t index = findRigidByName(name, j.itemID, j.owner);
    if (index < 0) {
      std::printf("Error!:CAN NOT FIND %s.%s:%s,itemID:%s\n", j.name.c_str(), which, name.c_str(), j.itemID.c_str());
      return nullptr;
    }
    btRigidBody* body = json_RigidBodys[static_cast<size_t>(index)]->rigidBody;
    if (!body)
      std::printf("Error!:%s.%s:%s has no physics body,itemID:%s\n", j.name.c_str(), which, name.c_str(),
                  j.itemID.c_str());
    return body;
  };
  for (const auto& record : json_Joints) {
    Json_Joint& j = *record;
    // Joints without a first body, or with the same body at both ends, are passed over silently
    // and stay unmarked.
    if (j.created || j.body_a.empty() || j.body_a == j.body_b) continue;
    // Marked before the lookups, so a joint that fails is reported once and not tried again on
    // later calls.
    j.created = true;
    btRigidBody* a = bodyOf(j, j.body_a, "body_a");
    if (!a) continue;
    j.rigidA = a;
    // Expresses the joint's world frame in the body's own space. Without rotation, a body at x = 2
    // and a joint at x = 5 give an offset of 3; a second body at x = 9 gets -4, and both frames
    // meet at the same world point.
    const glm::mat4 frameA = glm::inverse(bulletWorld->GetWorld(a)) * j.frameMatrix;
    // With no second body the joint ties the first one to the world, and rigidB is left unset.
    if (j.body_b.empty()) {
      j.constraint = bulletWorld->Add6DofSpringConstraint(a, frameA, j.limit_move_low, j.limit_move_high,
                                                          j.limit_angle_low, j.limit_angle_high, j.stiffness,
                                                          j.damping);
      continue;
    }
    btRigidBody* b = bodyOf(j, j.body_b, "body_b");
    if (!b) continue;
    j.rigidB = b;
    const glm::mat4 frameB = glm::inverse(bulletWorld->GetWorld(b)) * j.frameMatrix;
    j.constraint = bulletWorld->Add6DofSpringConstraint(a, b, frameA, frameB, j.limit_move_low, j.limit_move_high,
                                                        j.limit_angle_low, j.limit_angle_high, j.stiffness, j.damping);
  }
}

template <class Match>
void MMDPhysics::eraseJointsIf(Match match) {
  // The predicate does the cleanup itself. That works because erase_if calls it exactly once per
  // record, and the constraint is gone before its record is dropped.
  std::erase_if(json_Joints, [&](const std::shared_ptr<Json_Joint>& j) {
    if (!match(*j)) return false;
    RemoveAndDelete(*bulletWorld, *j);
    return true;
  });
}

template <class Match>
void MMDPhysics::eraseBodiesIf(Match match) {
  std::erase_if(json_RigidBodys, [&](const std::shared_ptr<Json_RigidBody>& b) {
    if (!match(*b)) return false;
    bulletWorld->removeRigidBody(b->rigidBody);
    // Removal freed the body, so anyone still sharing the record sees null instead of a dangling
    // pointer.
    b->rigidBody = nullptr;
    return true;
  });
}

// The id is taken by value, so it stays valid even if the caller passed the string of a record
// being erased. Reaches decides which owners are covered, while removeOwner needs an exact match.
void MMDPhysics::destroyJoints(std::string itemID, Owner owner) {
  eraseJointsIf([&](const Json_Joint& j) { return j.itemID == itemID && kelo::physics::Reaches(owner, j.owner); });
}

void MMDPhysics::destroyRigidBody(std::string itemID, Owner owner) {
  eraseBodiesIf([&](const Json_RigidBody& b) { return b.itemID == itemID && kelo::physics::Reaches(owner, b.owner); });
}

void MMDPhysics::removeOwner(Owner owner) {
  // Joints first: they hold the bodies, and an owner's joints hold only its own.
  const auto owned = [&](const auto& record) { return record.owner == owner; };
  eraseJointsIf(owned);
  eraseBodiesIf(owned);
}

// True even if just joints are left. Items added in compatibility mode are found under
// kCompatibleItem, not under the id they were given.
bool MMDPhysics::holds(Owner owner, const std::string& itemID) const {
  const auto under = [&](const auto& record) { return record->owner == owner && record->itemID == itemID; };
  return std::any_of(json_RigidBodys.begin(), json_RigidBodys.end(), under) ||
         std::any_of(json_Joints.begin(), json_Joints.end(), under);
}

// Counts records, not Bullet objects: three bodies and two joints give 5, even if one of them has
// nothing in the world.
size_t MMDPhysics::objectsOf(Owner owner) const {
  const auto owned = [owner](const auto& record) { return record->owner == owner; };
  return size_t(std::count_if(json_RigidBodys.begin(), json_RigidBodys.end(), owned) +
                std::count_if(json_Joints.begin(), json_Joints.end(), owned));
}

void MMDPhysics::destoryAllJoints() {
  for (const auto& joint : json_Joints) RemoveAndDelete(*bulletWorld, *joint);
  json_Joints.clear();
}

// The result is an index into json_RigidBodys, or -1, and holds only until that list next changes.
int32_t MMDPhysics::findRigidByName(std::string name, std::string itemID, Owner owner) const {
  return IndexOf(json_RigidBodys, name, itemID, owner);
}

int32_t MMDPhysics::findJointByName(std::string name, std::string itemID, Owner owner) const {
  return IndexOf(json_Joints, name, itemID, owner);
}
