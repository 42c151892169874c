// The rigid-body manager of one physics world: its items' rigid bodies and joints, read from two
// JSON texts, made in the world, driven each frame from the items' bones and removed with them.
//
// An item identifier holding '{' is read in compatibility mode (other shape and body-mode codes,
// joint bodies by position, rotational springs in degrees) and filed under "compatibleMode".
// An item is added whole or not at all: both texts are read and checked before anything changes.
// Each body and joint is its owner's: an item's (whose script made it) or the host's. An item's
// calls reach only its own, whatever identifiers they name, and joints hold bodies of their own
// owner only; the host's calls reach every owner's.
// Messages go to standard output, JSON failures to standard error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "modules/physics/engine/bullet_physics.h"

namespace Json {
class CharReader;
class StreamWriter;
class Value;
}  // namespace Json

namespace kelo::physics {
struct PreparedItem;
}  // namespace kelo::physics

struct Json_RigidBody {
  std::string name;
  std::string itemID;
  const void* owner = nullptr;  // the item whose script made it; null: the host's
  btRigidBody* rigidBody = nullptr;  // the world's
  int32_t mask = 0;
  int32_t group = 0;
  int32_t box_type = 0;  // 1 box, 2 sphere, 3 capsule, 4 cylinder
  glm::vec3 size{0.0f};
  glm::mat4 localMatrix{1.0f};
  glm::mat4 localMatrixInverse{1.0f};
  glm::mat4 worldMatrix{1.0f};
  float mass = 0.0f;
  float pos_damping = 0.0f;
  float rot_damping = 0.0f;
  float restitution = 0.0f;
  float friction = 0.0f;
  int32_t body_mode = 0;  // 1 follows its bone, 2 simulated and drives it, other static
  int32_t memIndex = -1;
  bool created = false;
  std::string bone;
};

struct Json_Joint {
  std::string name;
  std::string itemID;
  const void* owner = nullptr;  // as a body's
  btGeneric6DofSpringConstraint* constraint = nullptr;  // the manager deletes it when it leaves
  bool created = false;
  std::string body_a;
  std::string body_b;  // empty: the joint holds body_a to a fixed frame
  glm::mat4 frameMatrix{1.0f};
  btRigidBody* rigidA = nullptr;
  btRigidBody* rigidB = nullptr;
  glm::vec3 limit_move_low{0.0f};
  glm::vec3 limit_move_high{0.0f};
  glm::vec3 limit_angle_low{0.0f};
  glm::vec3 limit_angle_high{0.0f};
  glm::vec3 sp_move{0.0f};
  glm::vec3 sp_rotate{0.0f};
  glm::vec3 sp_move_damping{0.0f};
  glm::vec3 sp_rotate_damping{0.0f};
  float stiffness[6] = {};
  float damping[6] = {};
};

class MMDPhysics {
 public:
  using Bodies = std::vector<std::shared_ptr<Json_RigidBody>>;
  using Joints = std::vector<std::shared_ptr<Json_Joint>>;
  // Whom a call is for: an item's record, or null for the host.
  using Owner = const void*;

  explicit MMDPhysics(std::shared_ptr<BulletPhysics> world);
  // Takes the joints still in the world out and deletes them; bodies stay with the world.
  ~MMDPhysics();
  MMDPhysics(const MMDPhysics&) = delete;
  MMDPhysics& operator=(const MMDPhysics&) = delete;

  // False, with a line for each fault and nothing changed, when either text is refused. A null
  // initPos places the item at the origin.
  bool addRigidBody(std::string rigidJson, std::string jointJson, std::string itemID, const float* initPos,
                    Owner owner = nullptr);
  // addRigidBody in two steps, so that a caller can look at what the texts describe before the
  // world changes: the reading (false, with its lines, when refused) and the adding.
  bool readItem(std::string rigidJson, std::string jointJson, std::string itemID, const float* initPos, Owner owner,
                kelo::physics::PreparedItem& out);
  void addItem(kelo::physics::PreparedItem& item);
  void removeRigidBody(std::string itemID, Owner owner = nullptr);
  // Every body and joint that is the owner's (an item that goes).
  void removeOwner(Owner owner);
  // The bodies and joints that are the owner's, and whether some are under the identifier.
  size_t objectsOf(Owner owner) const;
  bool holds(Owner owner, const std::string& itemID) const;

  // The readers append the records of one item; false (with its lines) when a text is refused,
  // which may leave part of the records appended: addRigidBody reads into lists of its own.
  bool readRigidFromJson(std::string json, std::string itemID, const glm::mat4& initMatrix, Bodies& out);
  bool readJointFromJson(std::string json, std::string itemID, const glm::mat4& initMatrix, Joints& out);
  void createRigidBody();
  void createJoints();
  // Those of the item identifier that the owner reaches.
  void destroyJoints(std::string itemID, Owner owner = nullptr);
  void destroyRigidBody(std::string itemID, Owner owner = nullptr);
  void destoryAllJoints();
  // The owner's own record of that name and item identifier, or -1.
  int32_t findRigidByName(std::string name, std::string itemID, Owner owner = nullptr) const;
  int32_t findJointByName(std::string name, std::string itemID, Owner owner = nullptr) const;
  static glm::mat4 createRigidMatrix(glm::vec3 pos, glm::vec3 rot);

  // ---- the frame update ----
  // Only the bodies the owner reaches follow the frame's bones and write them back.
  // Text form: the frame JSON updated (valid until the next text update), or the empty text.
  const char* physicsUpdateRigidBody(bool step, const char* frameJson, int32_t* p, Owner owner = nullptr);
  // Mode 0: the text form over data; any other mode: the buffer form with unknown lengths (the
  // caller's buffers must hold every slot the text form stored).
  const char* physicsUpdateRigidBody(bool step, char* data, char* ids, int32_t* p, int32_t mode);
  // Buffer form: count halves in data, idCount bytes in ids (or null); a slot beyond either is
  // skipped. Always the empty text.
  const char* physicsUpdateRigidBody(bool step, uint16_t* data, size_t count, const char* ids, size_t idCount,
                                     Owner owner = nullptr);

  // ---- bone records and matrices ----
  static void ConvertMatrixKELOdqToGL(const uint16_t* record, glm::mat4& out);
  static void ConvertMatrixKELOdqToGL(const char* record, glm::mat4& out);
  static void ConvertMatrixGLToKELOdq(const glm::mat4& m, uint16_t* out, uint16_t extra);
  static std::array<float, 12> ConvertMatrixGLToKELO(const glm::mat4& m);
  static glm::mat4 ConvertMatrixKELOToGL(const std::array<float, 12>& a);
  static void matrixInverse(float* values);

  std::shared_ptr<BulletPhysics> bulletWorld;
  Bodies json_RigidBodys;
  Joints json_Joints;
  int32_t resultLength = 0;
  std::string resultJson;
  glm::vec3 translation{0.0f};
  glm::mat4 translationMatrix{1.0f};
  glm::mat4 translationMatrixInverse{1.0f};
  bool compatibleMode = false;

 private:
  // A body's bone in the frame being read; a null member skips the body.
  struct FrameBone {
    Json::Value* member = nullptr;
    uint16_t record[8] = {};
    int32_t memIndex = 0;
  };
  // Checks the whole frame and notes the bone of each body the owner reaches; false when a value
  // has the wrong kind.
  bool ReadFrame(Json::Value& root, Owner owner);
  void PlaceFollower(Json_RigidBody& body, const uint16_t* record);
  void ReadBack(Json_RigidBody& body, uint16_t* record, uint16_t extra);
  void Step();
  // Take the joints, or the bodies, that match out of the world.
  template <class Match>
  void eraseJointsIf(Match match);
  template <class Match>
  void eraseBodiesIf(Match match);

  std::unique_ptr<Json::StreamWriter> writer_;
  std::vector<FrameBone> frame_;  // kept for its storage
  glm::vec3 frameTranslation_{0.0f};
  bool keepTranslation_ = true;
};

namespace kelo::physics {

// Whether a call for `caller` reaches a record of `owner`: the host's calls reach every owner's.
inline bool Reaches(const void* caller, const void* owner) { return caller == nullptr || owner == caller; }

// Conversions beside the manager's that nothing calls: the translation that scales m by s about
// the origin, and m's quaternion, translation and 1.0 as eight floats.
glm::mat4 ConvertMatrixScale(const glm::mat4& m, float s);
void ConvertMatrixGLToKELOM(const glm::mat4& m, float* out);

}  // namespace kelo::physics
