/*
 * Turns the two JSON texts of an item into body and joint records without touching the physics
 * world. Each text is parsed, its numbered members are put in number order, and each description
 * is read through a Fields object that remembers whether any key had the wrong kind. Reading goes
 * on after a refused description, so one pass can report several faults; the messages collect in
 * the caller's HeldLines. Bodies have to be read before joints, because joints are checked against
 * a body list that the caller passes in. A false result can leave records already appended to the
 * output list.
 */
#include "modules/physics/engine/mmd_physics_read.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "modules/physics/engine/physics_json.h"

namespace kelo::physics {

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf only measures and uses up args, so the second needs a copy taken
  // beforehand.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra one is for the terminator, which lands on the string's own closing zero. A format
  // that fails or yields nothing gives an empty text.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

namespace {

using json::ReadFloat;
using json::ReadInt;
using json::ReadString;
using json::ReadVec3;

constexpr float kCompatDegreesToRadians = 3.1415926f;  // used as 3.1415926 in double precision

// The members named prefix + a decimal number (no leading zeros), in the order of their numbers.
std::vector<std::string> NumberedMembers(const Json::Value& root, const std::string& prefix) {
  // The numbers are sorted as numbers because text order would put "body10" before "body2". The
  // order matters: it becomes the order of the records, and compatibility-mode joints name bodies
  // by position.
  std::vector<std::pair<unsigned long long, std::string>> found;
  for (const std::string& name : root.getMemberNames()) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // Eighteen digits stay below 10^18, which fits in 64 bits, so stoull cannot overflow.
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
      continue;
    // "body0" is taken but "body01" is not, so no two members share a number.
    if (digits.size() > 1 && digits[0] == '0') continue;
    found.emplace_back(std::stoull(digits), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

// The keys of one description: a value of the wrong kind is reported with its member and key.
class Fields {
 public:
  // Only references are kept, so the description, the member name and the lines must outlive this
  // object. ForEachDescription makes a new one for each description.
  Fields(const Json::Value& object, const char* text, const std::string& member, HeldLines& lines)
      : object_(object), text_(text), member_(member), lines_(lines) {}

  bool ok() const { return ok_; }
  float Float(const char* key) { return Read<float>(key, ReadFloat); }
  int32_t Int(const char* key) { return Read<int32_t>(key, ReadInt); }
  std::string String(const char* key) { return Read<std::string>(key, ReadString); }
  glm::vec3 Vec3(const char* key) { return Read<glm::vec3>(key, ReadVec3); }
  // Nothing is checked here; a caller that finds the value unsuitable reports it through Fault.
  const Json::Value& Raw(const char* key) const { return object_[key]; }
  void Fault(const char* key) {
    // Once cleared, ok_ is never set again. Callers can read a run of keys and test once at the
    // end, with each bad key already reported.
    ok_ = false;
    lines_.Err(Printf("%s json: \"%s\".\"%s\" holds a value of the wrong kind\n", text_, member_.c_str(), key));
  }

 private:
  template <typename T, typename Reader>
  T Read(const char* key, Reader reader) {
    T value{};
    if (!reader(object_[key], value)) Fault(key);
    return value;
  }

  const Json::Value& object_;
  const char* text_;
  const std::string& member_;
  HeldLines& lines_;
  bool ok_ = true;
};

// Parses a text into the root whose numbered members are read; an empty text describes nothing.
enum class Root { kEmpty, kObject, kRefused };

Root ParseRoot(const std::string& text, const char* label, const char* parseLine,
               Json::Value& root, HeldLines& lines) {
  // A blank text counts as an empty description, not a failure, so an item can come without
  // joints. The character is taken as unsigned because isspace is undefined for negative values.
  if (std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isspace(ch); })) return Root::kEmpty;
  if (!json::Parse(text, root)) {
    lines.Err(std::string(parseLine) + "\n");
    return Root::kRefused;
  }
  if (root.isNull()) return Root::kEmpty;
  if (!root.isObject()) {
    lines.Err(Printf("%s json: the root is not an object\n", label));
    return Root::kRefused;
  }
  return Root::kObject;
}

bool DescriptionKind(const Json::Value& v, const char* label, const std::string& member, HeldLines& lines) {
  // A null description passes, and its keys then read as null, just like absent ones.
  if (v.isObject() || v.isNull()) return true;
  lines.Err(Printf("%s json: \"%s\" is not an object\n", label, member.c_str()));
  return false;
}

bool Usable(float v) { return std::isfinite(v) && v >= 0.0f; }

// Compatibility-mode shape and body-mode codes; false (with its line) for a code outside them.
bool RemapCompatible(Json_RigidBody& body, HeldLines& lines) {
  // Turns the codes into the manager's own: shape 0 becomes 2 (sphere), 1 stays a box and 2
  // becomes 3 (capsule); body mode 0 becomes 1 (follows its bone) and 1 becomes 2 (simulated). It
  // must run once only, as a second pass would turn a sphere into a capsule.
  switch (body.box_type) {
    case 0:
      body.box_type = 2;
      body.size.y = body.size.z = 0.0f;
      break;
    case 1:
      break;
    case 2:
      body.box_type = 3;
      body.size.z = 1.0f;
      break;
    default:
      lines.Out(Printf("Error! Unknown box_type in compatibleMode. Rigid name = %s\n", body.name.c_str()));
      return false;
  }
  switch (body.body_mode) {
    case 0:
      body.body_mode = 1;
      break;
    case 1:
      body.body_mode = 2;
      break;
    default:
      lines.Out(Printf("Error! Unknown body_mode in compatibleMode. Rigid name = %s\n", body.name.c_str()));
      return false;
  }
  return true;
}

// The dimensions each shape is made from: finite and not negative.
bool SizeUsable(const Json_RigidBody& body) {
  // The codes tested are the manager's own, so this has to run after any remapping. Only the
  // dimensions listed for a shape are judged: a sphere with a negative y passes.
  switch (body.box_type) {
    case 1:
      return Usable(body.size.x) && Usable(body.size.y) && Usable(body.size.z);
    case 2:
      return Usable(body.size.x);
    case 3:
    case 4:
      return Usable(body.size.x) && Usable(body.size.y);
    default:
      return true;  // no body is made
  }
}

const Json_RigidBody* FindBody(const std::vector<const Json_RigidBody*>& bodies, const std::string& name,
                               const std::string& itemID, const void* owner) {
  // A name alone is not enough: item identifier and owner must match too, which keeps a joint from
  // finding another owner's body. The first match wins.
  for (const Json_RigidBody* body : bodies)
    if (body->name == name && body->itemID == itemID && body->owner == owner) return body;
  return nullptr;
}

// Calls read(fields) for each numbered description of a text, in number order; false when the
// text, a description or a read refuses.
template <typename Read>
bool ForEachDescription(const std::string& text, const char* label, const char* parseLine,
                        const char* prefix, HeldLines& lines, Read read) {
  Json::Value root;
  const Root kind = ParseRoot(text, label, parseLine, root, lines);
  // A text that describes nothing is a success with no records.
  if (kind != Root::kObject) return kind == Root::kEmpty;
  bool ok = true;
  for (const std::string& member : NumberedMembers(root, prefix)) {
    const Json::Value& description = root[member];
    if (!DescriptionKind(description, label, member, lines)) {
      ok = false;
      // The remaining descriptions are still read so that their faults are reported too, but the
      // result stays false.
      continue;
    }
    Fields fields(description, label, member, lines);
    if (!read(fields)) ok = false;
  }
  return ok;
}

// One body; false when refused. A body whose compatibility codes are unknown is dropped.
bool ReadBody(Fields& f, const ReadContext& c, std::vector<std::shared_ptr<Json_RigidBody>>& out, HeldLines& lines) {
  auto body = std::make_shared<Json_RigidBody>();
  body->itemID = c.itemID;
  body->owner = c.owner;
  body->name = f.String("name");
  const glm::vec3 pos = f.Vec3("pos");
  const glm::vec3 rot = f.Vec3("rot");
  body->box_type = f.Int("box_type");
  body->size = f.Vec3("size");
  body->restitution = f.Float("restitution");
  body->friction = f.Float("friction");
  body->pos_damping = f.Float("pos_damping");
  body->rot_damping = f.Float("rot_damping");
  body->body_mode = f.Int("body_mode");
  body->group = f.Int("group");
  body->mask = f.Int("mask");
  body->bone = f.String("bone");
  body->localMatrix = MMDPhysics::createRigidMatrix(pos, rot);
  // Kept ready for the frame update, which needs the inverse each time it turns a simulated body's
  // pose back into its bone's.
  body->localMatrixInverse = glm::inverse(body->localMatrix);
  body->worldMatrix = c.initMatrix * body->localMatrix;
  // An unknown code drops this body alone: the result is still true unless an earlier key had the
  // wrong kind. Nothing is appended, so later bodies move up one position in the list.
  if (c.compatible && !RemapCompatible(*body, lines)) return f.ok();
  // The mode must already be remapped here. Bodies that are not simulated get mass 0, which Bullet
  // treats as immovable, and their "mass" key is not even read.
  body->mass = body->body_mode == 2 ? f.Float("mass") : 0.0f;
  // Leaving here keeps the range checks from judging values that could not be read.
  if (!f.ok()) return false;
  bool ok = true;
  if (!Usable(body->mass)) {
    lines.Out(Printf("Error! mass must be a finite number >= 0. Rigid name = %s\n", body->name.c_str()));
    ok = false;
  }
  if (!SizeUsable(*body)) {
    lines.Out(Printf("Error! size must be finite numbers >= 0. Rigid name = %s\n", body->name.c_str()));
    ok = false;
  }
  // The body is appended even when its mass or size was refused, so the list is fit for use only
  // after a true result.
  out.push_back(std::move(body));
  return ok;
}

// kDropped leaves the joint out while the item can still be accepted; kRefused makes the whole
// text fail.
enum class Bodies { kNamed, kDropped, kRefused };

// A compatibility-mode joint names its bodies by their positions in the body list.
Bodies BodiesByPosition(int32_t a, int32_t b, const std::vector<const Json_RigidBody*>& list, Json_Joint& joint,
                        HeldLines& lines) {
  // The count is widened to a signed type so that it compares correctly with positions that may be
  // negative.
  const auto count = static_cast<int64_t>(list.size());
  // Equality is tested before the range, so the pair 99 and 99 is dropped even in a list of three
  // bodies, while 0 and 99 is refused.
  if (a == b) {
    lines.Out("Error! body_a==body_b \n");
    return Bodies::kDropped;
  }
  if (a < 0 || a >= count) {
    lines.Out(Printf("can not find body_a id=%d for jointItem name=%s \n", a, joint.name.c_str()));
    return Bodies::kRefused;
  }
  if (b < 0 || b >= count) {
    lines.Out(Printf("can not find body_b id=%d for jointItem name=%s \n", b, joint.name.c_str()));
    return Bodies::kRefused;
  }
  // From here on the joint names its bodies like any other, and BodiesFound looks the names up
  // again under the joint's own item and owner.
  joint.body_a = list[static_cast<size_t>(a)]->name;
  joint.body_b = list[static_cast<size_t>(b)]->name;
  return Bodies::kNamed;
}

// Joints that creation skips (no first body, or one body twice) name nothing to check.
bool BodiesFound(const Json_Joint& joint, const std::vector<const Json_RigidBody*>& list, HeldLines& lines) {
  if (joint.body_a.empty() || joint.body_a == joint.body_b) return true;
  bool ok = true;
  const std::pair<const char*, const std::string*> ends[] = {{"body_a", &joint.body_a}, {"body_b", &joint.body_b}};
  for (const auto& [which, name] : ends) {
    // An empty name passes; only body_b can be empty here, which means the joint holds body_a to a
    // fixed frame.
    if (name->empty() || FindBody(list, *name, joint.itemID, joint.owner)) continue;
    lines.Out(Printf("Error!:CAN NOT FIND %s.%s:%s,itemID:%s\n", joint.name.c_str(), which, name->c_str(),
                     joint.itemID.c_str()));
    ok = false;
  }
  return ok;
}

// One joint; false when refused.
bool ReadJoint(Fields& f, const ReadContext& c, const std::vector<const Json_RigidBody*>& bodiesAfter,
               std::vector<std::shared_ptr<Json_Joint>>& out, HeldLines& lines) {
  auto joint = std::make_shared<Json_Joint>();
  joint->itemID = c.itemID;
  joint->owner = c.owner;
  joint->name = f.String("name");
  joint->limit_move_low = f.Vec3("limit_move_low");
  joint->limit_move_high = f.Vec3("limit_move_high");
  joint->limit_angle_low = f.Vec3("limit_angle_low");
  joint->limit_angle_high = f.Vec3("limit_angle_high");
  joint->sp_move = f.Vec3("sp_move");
  joint->sp_rotate = f.Vec3("sp_rotate");
  joint->sp_move_damping = f.Vec3("sp_move_damping");
  joint->sp_rotate_damping = f.Vec3("sp_rotate_damping");

  const Json::Value& bodies = f.Raw("bodies");
  if (!bodies.isNull() && !bodies.isArray()) f.Fault("bodies");
  // An index past the end of a constant array gives the null value, so a list with a single entry
  // yields a null second body and does not read out of bounds.
  const Json::Value& first = bodies.isArray() ? bodies[0] : bodies;
  const Json::Value& second = bodies.isArray() ? bodies[1] : bodies;
  // The conversion works on a copy: sp_rotate keeps the value as read, and only the stiffness gets
  // the converted one.
  glm::vec3 rotational = joint->sp_rotate;
  Bodies named = Bodies::kNamed;
  if (!c.compatible) {
    if (!ReadString(first, joint->body_a) || !ReadString(second, joint->body_b)) f.Fault("bodies");
  } else {
    int32_t a = 0, b = 0;
    if (!ReadInt(first, a) || !ReadInt(second, b)) f.Fault("bodies");
    // Positions are looked up only if every key so far was readable; otherwise a and b may not be
    // what the text says.
    if (f.ok()) named = BodiesByPosition(a, b, bodiesAfter, *joint, lines);
    // A spring of 90 gives 90 / 180 = 0.5, times pi about 1.5708. The mix of precisions affects
    // the last digits, so changing it would change the stiffness slightly.
    for (int i = 0; i < 3; ++i)  // degrees: divided in single precision, times pi in double
      rotational[i] = static_cast<float>(static_cast<double>(joint->sp_rotate[i] / 180.0f) *
                                         static_cast<double>(kCompatDegreesToRadians));
  }
  // Entries 0 to 2 are the movement axes and 3 to 5 the rotation axes, the numbering Bullet's
  // six-degree constraints use.
  for (int i = 0; i < 3; ++i) {
    joint->stiffness[i] = joint->sp_move[i];
    joint->stiffness[3 + i] = rotational[i];
    joint->damping[i] = joint->sp_move_damping[i];
    joint->damping[3 + i] = joint->sp_rotate_damping[i];
  }
  const glm::vec3 pos = f.Vec3("pos");
  const glm::vec3 rot = f.Vec3("rot");
  joint->frameMatrix = c.initMatrix * MMDPhysics::createRigidMatrix(pos, rot);
  // The verdict waits until "pos" and "rot" have been read, so that faults in them are reported as
  // well.
  if (!f.ok() || named == Bodies::kRefused) return false;
  // A dropped joint is not appended, yet it counts as read.
  if (named == Bodies::kDropped) return true;
  const bool found = BodiesFound(*joint, bodiesAfter, lines);
  out.push_back(std::move(joint));
  return found;
}

}  // namespace

bool ReadBodies(const std::string& text, const ReadContext& c,
                std::vector<std::shared_ptr<Json_RigidBody>>& out, HeldLines& lines) {
  return ForEachDescription(text, "rigid", "rigid json file parse failed!", "body", lines,
                            [&](Fields& f) { return ReadBody(f, c, out, lines); });
}

bool ReadJoints(const std::string& text, const ReadContext& c,
                const std::vector<const Json_RigidBody*>& bodiesAfter, std::vector<std::shared_ptr<Json_Joint>>& out,
                HeldLines& lines) {
  // In compatibility mode the order of bodiesAfter is significant, since joints index into it. In
  // either mode it has to hold each body that these joints may name.
  return ForEachDescription(text, "_joint", "_joint json file parse failed!", "joint", lines,
                            [&](Fields& f) { return ReadJoint(f, c, bodiesAfter, out, lines); });
}

}  // namespace kelo::physics
