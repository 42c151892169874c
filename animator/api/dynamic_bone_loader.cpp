/*
 * Builds a dynamic bone controller from a JSON description in one of two layouts, told apart by
 * the presence of UpdateRate. Small typed readers throw on a missing or malformed value, and
 * LoadDynamicBoneController catches that, so one bad value discards the whole controller. The
 * normal layout reads colliders first, because chains and constraints refer to them by bone name
 * and index; the compatible layout nests colliders inside each chain. Refresh follows once the
 * parts are added, and bone types come after it.
 */
#include "animator/api/dynamic_bone_loader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace animator {
namespace {

using json = nlohmann::json;

// A key absent or of the wrong type, a short vector or a bad list element: the whole load fails.
struct Invalid : std::runtime_error {
  explicit Invalid(std::string const& key) : std::runtime_error(key) {}
};

// Applies when Version is absent, so such a description has its speed limits converted from per
// frame and its boneTypes ignored.
constexpr int kDefaultVersion = 3;
constexpr int kVersionPerSecond = 4;  // from this version speed limits are stored per second
constexpr int kVersionBoneTypes = 5;
constexpr float kFramesPerSecond = 60.0f;

// Null means the key is absent or the value is no object. A key that holds JSON null is found, so
// the typed readers reject it rather than treating it as absent. The pointer refers into the
// description and is valid only as long as that.
json const* Find(json const& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

json const& Required(json const& object, const char* key) {
  json const* value = Find(object, key);
  if (value == nullptr) throw Invalid(key);
  return *value;
}

// A number or a boolean as a float; a value beyond the float range is refused.
float ToNumber(json const& value, const char* key) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
  if (!value.is_number()) throw Invalid(key);
  // Read as a double first: 1e39 is a fine double but becomes infinite as a float, which the next
  // test refuses.
  const float number = static_cast<float>(value.get<double>());
  if (!std::isfinite(number)) throw Invalid(key);
  return number;
}

float Number(json const& object, const char* key) { return ToNumber(Required(object, key), key); }

// An integer: a fraction dropped toward zero, saturated to the 32-bit range.
int32_t Integer(json const& object, const char* key) {
  json const& value = Required(object, key);
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (!value.is_number()) throw Invalid(key);
  const double number = std::trunc(value.get<double>());
  if (std::isnan(number)) throw Invalid(key);
  constexpr double lowest = std::numeric_limits<int32_t>::min();
  constexpr double highest = std::numeric_limits<int32_t>::max();
  // Clamped before the cast because converting an out-of-range double to an integer is undefined.
  // -2.7 gives -2, and 3000000000 gives 2147483647.
  return static_cast<int32_t>(number < lowest ? lowest : (number > highest ? highest : number));
}

bool Flag(json const& object, const char* key) {
  json const& value = Required(object, key);
  // Stricter than Number and Integer, which accept booleans: here the numbers 0 and 1 are refused.
  if (!value.is_boolean()) throw Invalid(key);
  return value.get<bool>();
}

bool FlagOr(json const& object, const char* key, bool otherwise) {
  // The fallback covers an absent key only; a present value that is not a boolean still fails the
  // load.
  return Find(object, key) == nullptr ? otherwise : Flag(object, key);
}

std::string NameOf(json const& value, const char* key) {
  if (!value.is_string()) throw Invalid(key);
  return value.get<std::string>();
}

std::string Name(json const& object, const char* key) { return NameOf(Required(object, key), key); }

// The first count elements of an array of numbers.
template <size_t N>
std::array<float, N> Numbers(json const& object, const char* key) {
  json const& value = Required(object, key);
  // A longer array is accepted and its extra elements ignored.
  if (!value.is_array() || value.size() < N) throw Invalid(key);
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = ToNumber(value[i], key);
  return out;
}

glm::vec3 Vec3(json const& object, const char* key) {
  const auto v = Numbers<3>(object, key);
  return {v[0], v[1], v[2]};
}

// [x, y, z, w], the scalar last.
glm::quat Quat(json const& object, const char* key) {
  const auto q = Numbers<4>(object, key);
  return glm::quat(q[3], q[0], q[1], q[2]);
}

// An absent key or null is an empty list.
json const& List(json const& object, const char* key) {
  // Kept for the life of the process because a reference to it is returned; a local array would
  // dangle.
  static const auto& empty = *new json(json::array());
  json const* value = Find(object, key);
  if (value == nullptr || value->is_null()) return empty;
  if (!value->is_array()) throw Invalid(key);
  return *value;
}

// --- Chains ---

// The seven particle parameters: the chain default's key and setter, the per-bone list's key
// and setter, and whether each layout requires the default.
struct ParticleParameter {
  const char* defaultKey;
  const char* listKey;
  // Both setters carry the same name in the table below; the two pointer types pick the overload,
  // one taking a value for the chain, the other a bone name and a value.
  void (DynamicBone::*setDefault)(float);
  void (DynamicBone::*setPerBone)(std::string const&, float);
  // When false, the normal layout may leave the default out and the setter is not called.
  bool normalRequires;
  // When false, the compatible layout skips the parameter entirely, its per-bone list included,
  // even if the keys are present.
  bool inCompatible;
};

// Friction and TorqueDamping are the two parameters the compatible layout does not read;
// TorqueDamping is also the only one whose default is optional in the normal layout.
constexpr ParticleParameter kParameters[] = {
    {"Damping_Default", "Damping", &DynamicBone::SetDamping, &DynamicBone::SetDamping, true, true},
    {"Elasticity_Default", "Elasticity", &DynamicBone::SetElasticity, &DynamicBone::SetElasticity, true, true},
    {"Stiffness_Default", "Stiffness", &DynamicBone::SetStiffness, &DynamicBone::SetStiffness, true, true},
    {"Inert_Default", "Inert", &DynamicBone::SetInert, &DynamicBone::SetInert, true, true},
    {"Friction_Default", "Friction", &DynamicBone::SetFriction, &DynamicBone::SetFriction, true, false},
    {"TorqueDamping_Default", "TorqueDamping", &DynamicBone::SetTorqueDamping, &DynamicBone::SetTorqueDamping, false,
     false},
    {"Radius_Default", "Radius", &DynamicBone::SetRadius, &DynamicBone::SetRadius, true, true},
};

// The end values of each layout; a key without requirement may be absent (the chain keeps 0).
struct EndParameter {
  const char* key;
  void (DynamicBone::*set)(float);
  bool required;
};

constexpr EndParameter kNormalEnds[] = {
    {"EndDamping", &DynamicBone::SetEndDamping, true},     {"EndElasticity", &DynamicBone::SetEndElasticity, true},
    {"EndStiffness", &DynamicBone::SetEndStiffness, true}, {"EndInert", &DynamicBone::SetEndInert, true},
    {"EndFriction", &DynamicBone::SetEndFriction, true},   {"EndTorqueDamping", &DynamicBone::SetEndTorqueDamping, false},
    {"EndRadius", &DynamicBone::SetEndRadius, true},
};

constexpr EndParameter kCompatibleEnds[] = {
    {"Damping_EndLength", &DynamicBone::SetEndDamping, true},
    {"Elasticity_EndLength", &DynamicBone::SetEndElasticity, true},
    {"Stiffness_EndLength", &DynamicBone::SetEndStiffness, true},
    {"Inert_EndLength", &DynamicBone::SetEndInert, true},
    {"Radius_EndLength", &DynamicBone::SetEndRadius, true},
};

void ReadParameters(json const& element, DynamicBone& chain, bool normal) {
  for (ParticleParameter const& p : kParameters) {
    if (!normal && !p.inCompatible) continue;
    const bool required = normal && p.normalRequires;
    // In the compatible layout no default is required. A default that is present is still checked,
    // so a string there fails the load instead of being skipped.
    if (required || Find(element, p.defaultKey) != nullptr) (chain.*p.setDefault)(Number(element, p.defaultKey));
  }
  for (ParticleParameter const& p : kParameters) {
    if (!normal && !p.inCompatible) continue;
    // An absent list adds nothing, but an entry without bonename or value fails the load.
    for (json const& entry : List(element, p.listKey)) {
      (chain.*p.setPerBone)(Name(entry, "bonename"), Number(entry, "value"));
    }
  }
}

template <size_t N>
void ReadEnds(json const& element, DynamicBone& chain, EndParameter const (&ends)[N]) {
  // The table's size is deduced, so one loop serves both layouts and a new end value needs only a
  // table row.
  for (EndParameter const& end : ends) {
    if (end.required || Find(element, end.key) != nullptr) (chain.*end.set)(Number(element, end.key));
  }
}

void ReadVectors(json const& element, DynamicBone& chain) {
  // All three vectors are required in both layouts, even when they are zero.
  chain.SetEndOffset(Vec3(element, "EndOffset"));
  chain.SetGravity(Vec3(element, "Gravity"));
  chain.SetForce(Vec3(element, "Force"));
}

void ReadExclusions(json const& element, DynamicBone& chain) {
  for (json const& name : List(element, "ExclusionColliders"))
    chain.AddExclusionCollider(NameOf(name, "ExclusionColliders"));
  for (json const& name : List(element, "Exclusions")) chain.AddExclusion(NameOf(name, "Exclusions"));
}

// Each reference of the list that names a collider of the controller, by its uid.
template <typename Link>
void ReadReferences(json const& element, DynamicBoneController& controller, Link&& link) {
  for (json const& reference : List(element, "Colliders")) {
    const std::string bone = Name(reference, "bonename");
    const int32_t index = Integer(reference, "index");
    // A reference to a collider the controller does not have is skipped without a message, whereas
    // a missing bonename or index fails the load. The link receives the uid, not the object.
    if (const auto collider = controller.GetCollider(bone, index).lock()) link(collider->uid);
  }
}

// A speed limit: stored per second from version 4, per frame of 60 before.
void ReadSpeed(json const& element, const char* key, float& field, int version) {
  // An absent limit leaves the field at the value the chain was built with.
  if (Find(element, key) == nullptr) return;
  const float value = Number(element, key);
  // A stored 0.5 becomes 30 per second in version 3 and stays 0.5 in version 4.
  field = version < kVersionPerSecond ? value * kFramesPerSecond : value;
}

void ReadNormalChain(json const& element, DynamicBoneController& controller, int version) {
  auto chain = std::make_shared<DynamicBone>(Name(element, "root_bonename"));
  chain->m_RootTranslateSpeedLimitMode = FlagOr(element, "RootTranslateSpeedLimitMode", false);
  ReadSpeed(element, "MaxTranslateSpeed", chain->m_MaxTranslateSpeed, version);
  chain->m_RootRotateSpeedLimitMode = FlagOr(element, "RootRotateSpeedLimitMode", false);
  ReadSpeed(element, "MaxRotateSpeed", chain->m_MaxRotateSpeed, version);
  ReadParameters(element, *chain, true);
  chain->SetEndLength(Number(element, "EndLength"));
  // UseEndParameter must be present in this layout. When it is false, the end keys are neither
  // read nor checked.
  if (Flag(element, "UseEndParameter")) ReadEnds(element, *chain, kNormalEnds);
  ReadVectors(element, *chain);
  // Finds only colliders already in the controller, which is why ReadNormal loads the collider
  // list before the chains.
  ReadReferences(element, controller, [&](uint32_t uid) { chain->AddCollider(uid); });
  ReadExclusions(element, *chain);
  controller.AddDynamicBone(chain);
}

// --- Colliders and constraints ---

void ReadCollider(json const& element, DynamicBoneController& controller) {
  const int32_t type = Integer(element, "type");
  // The bone name is read before the type is judged, so a missing name fails the load even for an
  // unknown type.
  const std::shared_ptr<DynamicBoneColliderBase> collider =
      MakeDynamicBoneCollider(type, Name(element, "bonename"), 0);
  // An unknown type drops this collider only and the load goes on; a later reference to it then
  // finds nothing.
  if (!collider) {
    KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) collider type={} is an unknown type",
          type);
    return;
  }
  // Replaces the 0 passed at construction. Together with the bone name it is what ReadReferences
  // looks a collider up by.
  collider->m_Index = Integer(element, "index");
  collider->m_Center = Vec3(element, "Center");
  // The shape decides which further keys are required: Radius0 for a sphere, Rotate for a plane,
  // and both radii, Rotate, Direction and Length for a capsule.
  switch (collider->type) {
    case DynamicBoneColliderType::Sphere:
      static_cast<DynamicBoneColliderSphere&>(*collider).SetRadius(Number(element, "Radius0"));
      break;
    case DynamicBoneColliderType::Capsule: {
      auto& capsule = static_cast<DynamicBoneColliderCapsule&>(*collider);
      capsule.SetRotate(Quat(element, "Rotate"));
      capsule.SetDirection(static_cast<Direction>(Integer(element, "Direction")));
      capsule.SetStartRadius(Number(element, "Radius0"));
      capsule.SetEndRadius(Number(element, "Radius1"));
      capsule.SetLength(Number(element, "Length"));
      break;
    }
    case DynamicBoneColliderType::Plane:
      static_cast<DynamicBoneColliderPlane&>(*collider).SetRotate(Quat(element, "Rotate"));
      break;
  }
  controller.AddCollider(collider);
}

void ReadConstraint(json const& element, DynamicBoneController& controller) {
  auto spring = std::make_shared<DynamicBoneConstraintSpring>(Name(element, "pA"), Name(element, "pB"),
                                                              Number(element, "Elasticity"));
  spring->isCollider = Flag(element, "isCollider");
  // Required even when isCollider is false.
  spring->colliderRadius = Number(element, "colliderRadius");
  // Uses the same kind of reference list as a chain, so the colliders must be loaded before the
  // constraints as well.
  ReadReferences(element, controller, [&](uint32_t uid) { spring->AddCollider(uid); });
  controller.AddConstraint(spring);
}

// --- Compatible layout ---

// A sphere when the height leaves no segment between the two end balls, else a capsule.
void ReadInlineCollider(json const& element, DynamicBoneController& controller, DynamicBone& chain) {
  const float radius = Number(element, "Radius");
  // Height spans both end balls, so the segment is what remains. Height 2 with radius 0.5 leaves 1
  // and makes a capsule; height 1 with radius 0.5 leaves 0 and makes a sphere.
  const float length = Number(element, "Height") - 2.0f * radius;
  const std::string bone = Name(element, "bonename");
  const glm::vec3 center = Vec3(element, "Center");
  std::shared_ptr<DynamicBoneColliderBase> collider;
  if (!(length > 0)) {
    auto sphere = std::make_shared<DynamicBoneColliderSphere>(bone, 0);
    sphere->SetRadius(radius);
    collider = sphere;
  } else {
    auto capsule = std::make_shared<DynamicBoneColliderCapsule>(bone, 0);
    // Rotate and Direction are read in this branch only, so a description that comes out as a
    // sphere may lack them.
    capsule->SetRotate(Quat(element, "Rotate"));
    capsule->SetDirection(static_cast<Direction>(Integer(element, "Direction")));
    capsule->SetStartRadius(radius);
    capsule->SetEndRadius(radius);
    capsule->SetLength(length);
    collider = capsule;
  }
  collider->m_Center = center;
  // Linked directly through what AddCollider returns. The index 0 given to each inline collider
  // therefore need not tell apart several on one bone.
  chain.AddCollider(controller.AddCollider(collider));
}

void ReadCompatibleChain(json const& element, DynamicBoneController& controller) {
  auto chain = std::make_shared<DynamicBone>(Name(element, "root_bonename"));
  ReadParameters(element, *chain, false);
  chain->SetEndLength(Number(element, "EndLength"));
  // Unlike UseEndParameter in the normal layout, an absent flag counts as true, and the end values
  // are then required.
  if (FlagOr(element, "EndLength_Parameter", true)) ReadEnds(element, *chain, kCompatibleEnds);
  ReadVectors(element, *chain);
  for (json const& collider : List(element, "Colliders")) ReadInlineCollider(collider, controller, *chain);
  ReadExclusions(element, *chain);
  controller.AddDynamicBone(chain);
}

// --- The two layouts; false for the silent refusals ---

bool ReadNormal(json const& description, DynamicBoneController& controller, int& version) {
  json const* colliders = Find(description, "colliders");
  json const* chains = Find(description, "dynamicBone");
  json const* constraints = Find(description, "constraints");
  // All three lists must be present, even if empty. Otherwise the load is refused without a log
  // line and before anything has been read.
  if (!colliders || !chains || !constraints) return false;
  // Handed back through the reference, since the caller needs it after Refresh to decide on bone
  // types.
  version = Find(description, "Version") ? Integer(description, "Version") : kDefaultVersion;
  controller.SetUpdateRate(Number(description, "UpdateRate"));
  controller.SetMaxIterationTime(Integer(description, "MaxIterationTime"));
  // Each list is tested just before it is read, so a wrong type further on returns false with the
  // controller already partly filled; the caller then drops it.
  if (!colliders->is_array()) return false;
  for (json const& element : *colliders) ReadCollider(element, controller);
  if (!chains->is_array()) return false;
  for (json const& element : *chains) ReadNormalChain(element, controller, version);
  if (!constraints->is_array()) return false;
  for (json const& element : *constraints) ReadConstraint(element, controller);
  KLOGI(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) NormalMode");
  return true;
}

bool ReadCompatible(json const& description, DynamicBoneController& controller) {
  json const* chains = Find(description, "dynamicBone");
  // dynamicBone is the only top-level key this layout reads; the update rate and iteration limit
  // keep the controller's own values.
  if (!chains || !chains->is_array()) return false;
  for (json const& element : *chains) ReadCompatibleChain(element, controller);
  KLOGI(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) CompatibleMode");
  return true;
}

// Special-bone groups: only bones the rebuilt particles hold can be entered.
void ReadBoneTypes(json const& description, DynamicBoneController& controller) {
  json const* types = Find(description, "boneTypes");
  // The list is optional, and a value that is not an array is passed over without failing the
  // load.
  if (!types || !types->is_array()) return;
  for (json const& element : *types) {
    const std::string bone = Name(element, "bonename");
    const std::string type = Name(element, "type");
    // A refused bone only costs a warning, while an element lacking bonename or type still throws
    // and discards the controller.
    if (!controller.AddSpecialBoneData(bone, type))
      KLOGW(LOG_MODULE_ANIMATION,
            "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) AddSpecialBoneData Failed!!! bonename={},type={}",
            bone, type);
  }
}

}  // namespace

std::shared_ptr<DynamicBoneColliderBase> MakeDynamicBoneCollider(int type, std::string const& bone, int index) {
  // Takes a plain int because the number can come straight from a description. Anything but the
  // three known kinds gives null, which the caller must test.
  switch (type) {
    case static_cast<int>(DynamicBoneColliderType::Sphere):
      return std::make_shared<DynamicBoneColliderSphere>(bone, index);
    case static_cast<int>(DynamicBoneColliderType::Capsule):
      return std::make_shared<DynamicBoneColliderCapsule>(bone, index);
    case static_cast<int>(DynamicBoneColliderType::Plane):
      return std::make_shared<DynamicBoneColliderPlane>(bone, index);
    default:
      return nullptr;
  }
}

std::shared_ptr<DynamicBoneController> LoadDynamicBoneController(std::shared_ptr<NodeTrees> const& tree,
                                                                 const char* text) {
  // The uid is taken before the text is read; a discarded controller does not give it back.
  auto controller = std::make_shared<DynamicBoneController>(tree);
  // A null text is turned into a discarded value, so the test below handles it together with a
  // failed parse.
  const json description =
      text ? kelo::ParseJsonText(text, "the dynamic bone description", false) : json(json::value_t::discarded);
  if (description.is_discarded() || !description.is_object()) {
    KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) _dynamicBoneJson parse error");
    return nullptr;
  }
  try {
    int version = kDefaultVersion;
    // The key's presence alone selects the layout; a description with a malformed UpdateRate is
    // read as normal and fails there rather than falling back to the compatible layout.
    const bool normal = Find(description, "UpdateRate") != nullptr;
    if (!(normal ? ReadNormal(description, *controller, version) : ReadCompatible(description, *controller)))
      return nullptr;
    // Must come before ReadBoneTypes, which relies on the particles this call rebuilds from the
    // chains just added.
    controller->Refresh(true);
    // A version 4 description with a boneTypes list loads, but the list is not read.
    if (normal && version >= kVersionBoneTypes) ReadBoneTypes(description, *controller);
  } catch (Invalid const& e) {
    KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) invalid description: {}",
          e.what());
    return nullptr;
  } catch (nlohmann::json::exception const& e) {
    KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- (CreateDynamicBoneControllerWithJson) invalid description: {}",
          e.what());
    return nullptr;
  }
  return controller;
}

}  // namespace animator
