// The frame update: bone-following bodies go to their bones, the world steps, simulated bodies
// write their bones back; from the frame JSON text or from a buffer of half-float bone records.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <json/json.h>

#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/physics_json.h"
#include "modules/physics/engine/physics_math.h"

namespace {

using kelo::physics::json::IsIntegerZero;

// This has static storage, so the pointer an update returns stays valid after the call.
char kEmptyText[1] = "";
constexpr int kMaxSubSteps = 3;
constexpr float kFixedStep = 0.016667f;
// This is 1.0 as a half float. The buffer form writes it as the eighth half of a record, where the
// text form hands back the value the frame held.
constexpr uint16_t kHalfOne = 0x3C00;
constexpr size_t kRecordHalves = 8;

// Halves 0 to 6 (rotation and translation) hold numbers; infinities and NaN would poison the world.
bool Finite(const uint16_t* record) {
  // A half whose five exponent bits are all set is an infinity or a NaN. 0xFC00 (minus infinity)
  // masks to 0x7C00 and is refused; 0x7BFF (65504, the largest finite half) masks to 0x7800 and
  // passes. The eighth half is left out because the conversion to a matrix does not read it.
  for (size_t k = 0; k < 7; ++k)
    if ((record[k] & 0x7C00u) == 0x7C00u) return false;
  return true;
}

// The bone's slot lies inside a buffer of `count` elements.
bool SlotInside(int32_t memIndex, size_t count) {
  // The order of the tests matters: the subtraction runs only once memIndex is known to be from 0
  // to count, so it cannot wrap. With count 16, index 8 leaves 8 elements and fits, while index 9
  // leaves 7 and does not. The initial memIndex of -1 fails at the first test.
  return memIndex >= 0 && static_cast<size_t>(memIndex) <= count && count - static_cast<size_t>(memIndex) >= kRecordHalves;
}

// The identifier bytes at the slot name this body's item (its first eight bytes, zero padded).
bool SameItem(const char* ids, int32_t memIndex, const std::string& itemID) {
  // The same memIndex counts halves in the data and bytes in ids, as a slot is eight elements wide
  // in both. An identifier "ab" matches only "ab" followed by six zero bytes; identifiers that
  // share their first eight bytes match the same slot.
  char padded[kRecordHalves] = {};
  std::memcpy(padded, itemID.data(), std::min(itemID.size(), kRecordHalves));
  return std::memcmp(ids + memIndex, padded, kRecordHalves) == 0;
}

}  // namespace

// A record holds the quaternion as x, y, z, w and then the translation. glm's constructor takes w
// first, hence v[3] in front. The product rotates first and translates second.
void MMDPhysics::ConvertMatrixKELOdqToGL(const uint16_t* record, glm::mat4& out) {
  float v[7];
  for (size_t k = 0; k < 7; ++k) v[k] = half2float(record[k]);
  const glm::quat q(v[3], v[0], v[1], v[2]);  // not normalised: a longer quaternion scales
  out = glm::translate(glm::mat4(1.0f), glm::vec3(v[4], v[5], v[6])) * glm::mat4_cast(q);
}

// The bytes are copied out first because a char pointer need not be aligned for 16-bit reads.
void MMDPhysics::ConvertMatrixKELOdqToGL(const char* record, glm::mat4& out) {
  uint16_t halves[kRecordHalves];
  std::memcpy(halves, record, sizeof halves);
  ConvertMatrixKELOdqToGL(halves, out);
}

// The reverse of ConvertMatrixKELOdqToGL. quat_cast expects a pure rotation in the upper 3x3 part,
// so a scale in m does not survive as a scale. The eighth half is stored exactly as passed.
void MMDPhysics::ConvertMatrixGLToKELOdq(const glm::mat4& m, uint16_t* out, uint16_t extra) {
  const glm::quat q = glm::quat_cast(glm::mat3(m));
  const float values[7] = {q.x, q.y, q.z, q.w, m[3][0], m[3][1], m[3][2]};
  for (size_t k = 0; k < 7; ++k) out[k] = float2half(values[k]);
  out[7] = extra;
}

std::array<float, 12> MMDPhysics::ConvertMatrixGLToKELO(const glm::mat4& m) {
  std::array<float, 12> a{};
  // glm indexes by column and then row, so this writes three rows of four with the translation at
  // 3, 7 and 11: i = 1, j = 3 stores m[3][1], the y translation, in a[7]. The bottom row is
  // dropped.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) a[static_cast<size_t>(4 * i + j)] = m[j][i];
  return a;
}

glm::mat4 MMDPhysics::ConvertMatrixKELOToGL(const std::array<float, 12>& a) {
  glm::mat4 m(1.0f);
  // Column j is gathered from the three rows, so column 1 is a[1], a[5], a[9]. The bottom row is
  // set to 0, 0, 0, 1, so a round trip restores affine matrices only.
  for (int j = 0; j < 3; ++j) m[j] = glm::vec4(a[static_cast<size_t>(j)], a[static_cast<size_t>(4 + j)], a[static_cast<size_t>(8 + j)], 0.0f);
  m[3] = glm::vec4(a[3], a[7], a[11], 1.0f);
  return m;
}

// Inverts sixteen floats in place, in glm's column order; the matrix must be invertible.
void MMDPhysics::matrixInverse(float* values) {
  glm::mat4 m;
  std::memcpy(&m[0][0], values, sizeof m);
  m = glm::inverse(m);
  std::memcpy(values, &m[0][0], sizeof m);
}

glm::mat4 kelo::physics::ConvertMatrixScale(const glm::mat4& m, float s) {
  // Only m's translation counts, not its rotation. With s = 0.25 and a translation x of 8, the
  // result moves x by 0.75 * 8 = 6; s = 1 gives the identity.
  return glm::translate(glm::mat4(1.0f), (1.0f - s) * glm::vec3(m[3][0], m[3][1], m[3][2]));
}

void kelo::physics::ConvertMatrixGLToKELOM(const glm::mat4& m, float* out) {
  const glm::quat q = glm::quat_cast(glm::mat3(m));
  const float values[8] = {q.x, q.y, q.z, q.w, m[3][0], m[3][1], m[3][2], 1.0f};
  std::memcpy(out, values, sizeof values);
}

void MMDPhysics::PlaceFollower(Json_RigidBody& body, const uint16_t* record) {
  if (!body.rigidBody) return;
  glm::mat4 bone;
  ConvertMatrixKELOdqToGL(record, bone);
  // Read from the right: the body's offset from its bone, the bone's pose, then the frame's
  // translation. Without rotations, an offset of 1, a bone at 2 and a translation of 10 put the
  // body at 13.
  body.worldMatrix = translationMatrix * bone * body.localMatrix;
  bulletWorld->MoveRigidBody(body.rigidBody, &body.worldMatrix);
}

void MMDPhysics::ReadBack(Json_RigidBody& body, uint16_t* record, uint16_t extra) {
  // Solves PlaceFollower's product for the bone by undoing the translation on the left and the
  // offset on the right: a body at 13 gives 13 - 10 - 1 = 2. The callers make sure that rigidBody
  // is set.
  const glm::mat4 bone = translationMatrixInverse * bulletWorld->GetWorld(body.rigidBody) * body.localMatrixInverse;
  ConvertMatrixGLToKELOdq(bone, record, extra);
}

void MMDPhysics::Step() {
  const float dt = bulletWorld->getDeltaTimeMicroseconds();
  bulletWorld->StepSimulation(dt, kMaxSubSteps, kFixedStep);
}

// Moves no body and leaves the current translation alone; results go to frame_, frameTranslation_
// and keepTranslation_, so a refused frame leaves the world as it was. The member pointers kept in
// frame_ point into root and are good only while root lives.
bool MMDPhysics::ReadFrame(Json::Value& root, Owner owner) {
  using kelo::physics::json::ReadInt;
  using kelo::physics::json::ReadString;
  using kelo::physics::json::ReadUInt;
  using kelo::physics::json::ReadVec3;
  if (!root.isObject() && !root.isNull()) return false;
  keepTranslation_ = true;
  if (!compatibleMode) {
    Json::Value& t = root["TRANSLATION"];  // absent: the result carries "TRANSLATION":null
    // An integer zero means no new translation: the one from an earlier frame stays in force.
    if (!IsIntegerZero(t)) {
      if (!ReadVec3(t, frameTranslation_)) return false;
      keepTranslation_ = false;
    }
  }
  // Entry i belongs to body i, and each starts with a null member. Every `continue` below
  // therefore leaves its body out of this update.
  frame_.assign(json_RigidBodys.size(), FrameBone{});
  std::string instance;
  for (size_t i = 0; i < json_RigidBodys.size(); ++i) {
    const Json_RigidBody& body = *json_RigidBodys[i];
    if (!kelo::physics::Reaches(owner, body.owner) || body.bone.empty() || (body.body_mode != 1 && body.body_mode != 2)) continue;
    // Unlike operator[], find does not insert the bone when it is absent, so the result gains no
    // extra members.
    const Json::Value* found = root.find(body.bone.data(), body.bone.data() + body.bone.size());
    if (!found || found->isNull() || IsIntegerZero(*found)) continue;
    if (!found->isObject()) return false;
    const Json::Value& member = *found;
    if (!compatibleMode) {
      if (!ReadString(member["InstanceID"], instance)) return false;
      // A bone of the same name that belongs to another item is passed over; it does not refuse
      // the frame.
      if (instance != body.itemID) continue;
    }
    FrameBone bone;
    if (!ReadInt(member["memIndex"], bone.memIndex)) return false;
    const Json::Value& dq = member["skeletonDq"];
    if (!dq.isNull() && !dq.isArray()) return false;
    if (dq.size() != kRecordHalves) continue;  // no record to read or to write
    for (Json::ArrayIndex k = 0; k < kRecordHalves; ++k) {
      uint32_t value = 0;
      if (!ReadUInt(dq[k], value)) return false;
      bone.record[k] = static_cast<uint16_t>(value & 0xFFFFu);
    }
    // Only a follower's pose is taken from the record. A simulated body overwrites halves 0 to 6,
    // so bad numbers there do not matter.
    if (body.body_mode == 1 && !Finite(bone.record)) continue;
    bone.member = const_cast<Json::Value*>(found);  // root is ours to change
    frame_[i] = bone;
  }
  return true;
}

const char* MMDPhysics::physicsUpdateRigidBody(bool step, const char* frameJson, int32_t* /*p*/, Owner owner) {
  if (!frameJson) return kEmptyText;
  Json::Value root;
  if (!kelo::physics::json::Parse(frameJson, root) || !ReadFrame(root, owner)) {
    std::fputs("frame json parse failed!\n", stderr);
    return kEmptyText;
  }
  // The translation is taken over only after the whole frame has been accepted. The matrix and its
  // inverse must change together, since PlaceFollower uses one and ReadBack the other.
  if (!keepTranslation_) {
    translation = frameTranslation_;
    translationMatrix = glm::translate(glm::mat4(1.0f), translation);
    translationMatrixInverse = glm::inverse(translationMatrix);
  }
  for (size_t i = 0; i < frame_.size(); ++i) {
    Json_RigidBody& body = *json_RigidBodys[i];
    const FrameBone& bone = frame_[i];
    if (body.body_mode != 1 || !bone.member) continue;
    // A follower keeps the first index it is given, while a simulated body takes the frame's index
    // at each update. The buffer form later finds the slots through these indexes.
    if (body.memIndex == -1) body.memIndex = bone.memIndex;
    PlaceFollower(body, bone.record);
  }
  if (step) Step();
  // This must come after the step, so that the bones receive the poses the simulation has just
  // produced.
  for (size_t i = 0; i < frame_.size(); ++i) {
    Json_RigidBody& body = *json_RigidBodys[i];
    const FrameBone& bone = frame_[i];
    if (body.body_mode != 2 || !bone.member || !body.rigidBody) continue;
    body.memIndex = bone.memIndex;
    uint16_t record[kRecordHalves];
    ReadBack(body, record, bone.record[7]);
    Json::Value& dq = (*bone.member)["skeletonDq"];
    for (Json::ArrayIndex k = 0; k < kRecordHalves; ++k) dq[k] = Json::Value(static_cast<int>(record[k]));
  }
  std::ostringstream text;
  writer_->write(root, &text);
  resultJson = text.str();
  resultJson.push_back('\n');
  // The length counts the added newline but not the terminating zero.
  resultLength = static_cast<int32_t>(resultJson.size());
  return resultJson.c_str();
}

const char* MMDPhysics::physicsUpdateRigidBody(bool step, char* data, char* ids, int32_t* p, int32_t mode) {
  if (mode == 0) return physicsUpdateRigidBody(step, static_cast<const char*>(data), p);
  // With SIZE_MAX as the length, SlotInside refuses negative indexes only. No owner is passed, so
  // the call is the host's.
  return physicsUpdateRigidBody(step, reinterpret_cast<uint16_t*>(data), SIZE_MAX, ids, SIZE_MAX);
}

const char* MMDPhysics::physicsUpdateRigidBody(bool step, uint16_t* data, size_t count, const char* ids,
                                               size_t idCount, Owner owner) {
  if (!data) return kEmptyText;
  const bool checkItem = ids && !compatibleMode;
  // Decides whether a body takes part. The buffer carries no bone names, so the slot comes from
  // the memIndex stored by an earlier text update; a body that never had one still holds -1 and is
  // skipped. The translation also stays as the last text update left it.
  auto inFrame = [&](const Json_RigidBody& body, int32_t mode) {
    if (!kelo::physics::Reaches(owner, body.owner) || body.body_mode != mode || body.bone.empty() || !SlotInside(body.memIndex, count))
      return false;
    return !checkItem || (SlotInside(body.memIndex, idCount) && SameItem(ids, body.memIndex, body.itemID));
  };
  for (const auto& record : json_RigidBodys) {
    if (!inFrame(*record, 1)) continue;
    uint16_t halves[kRecordHalves];
    std::memcpy(halves, data + record->memIndex, sizeof halves);
    if (Finite(halves)) PlaceFollower(*record, halves);
  }
  if (step) Step();
  for (const auto& record : json_RigidBodys) {
    if (!inFrame(*record, 2) || !record->rigidBody) continue;
    uint16_t halves[kRecordHalves];
    ReadBack(*record, halves, kHalfOne);
    std::memcpy(data + record->memIndex, halves, sizeof halves);
  }
  return kEmptyText;
}
