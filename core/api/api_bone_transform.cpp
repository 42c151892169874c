// The bone-part functions of the animation C API: the translation, rotation or scale of the root
// (its local side) or of a named bone's local or global side, read, combined with a value by an
// operation, or combined with a blend of two values.
#include "animator/api/node_operation.h"
#include "animator/base/transform.h"
#include "core/api/api_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::Node;
using animator::NodeOperation;
using Side = animator::NodeCoordinateSystem;
using NodePtr = std::shared_ptr<Node>;
using kelo::bone_api::Present;
using kelo::bone_api::ReadQuat;
using kelo::bone_api::ReadVec3;

// Each export here names a target (the root or a bone), a side and a part, and hands them to Get,
// Set or Blend. Those call the target's On, which looks up the node and runs a lambda on it. Reads
// end in ReadPart, which syncs the chosen side before copying it out. Writes end in EditPart or
// BlendPart, which share the same three node operations and differ only in where the operand comes
// from. Caller arrays are unpacked only after their null check, and nothing is kept here between
// calls.
enum class Part { Translation, Rotation, Scale };

// The root exports pass this side only; the exports for a named bone come in both a local and a
// global form.
constexpr Side kLocal = Side::Local;
constexpr Side kGlobal = Side::Global;

// The node a function works on: the tree's root, or a bone by name.
struct Root {
  unsigned int tree;
  template <typename F>
  int On(const char* api, F&& body) const {
    return kelo::bone_api::OnRootBone(api, tree, body);
  }
};
struct Named {
  unsigned int tree;
  // Borrowed from the caller, not copied. A Named lives no longer than the export call that builds
  // it, so it must not be stored.
  const char* name;
  template <typename F>
  int On(const char* api, F&& body) const {
    return kelo::bone_api::OnNamedBone(api, tree, name, body);
  }
};

// Copies one part of one side into out, which must be non-null and have room for a vec3 or, for a
// rotation, a quaternion. Get makes the null check before calling.
void ReadPart(Node& node, Side side, Part part, float* out) {
  const bool local = side == kLocal;
  if (local) {
    // The sync has to come before the switch, because the switch copies the node's plain fields as
    // they stand. Only the side being read is synced.
    node.SyncLocalCopy();
  } else {
    node.SyncGlobalCopy();
  }
  // A new Part value needs a case here and in both functions below. Without one here, Get would
  // still return 1 while out stayed untouched.
  switch (part) {
    case Part::Translation:
      kelo::bone_api::WriteVec3(local ? node.localTranslate : node.globalTranslate, out);
      break;
    case Part::Rotation:
      kelo::bone_api::WriteQuat(local ? node.localRotate : node.globalRotate, out);
      break;
    case Part::Scale:
      kelo::bone_api::WriteVec3(local ? node.localScale : node.globalScale, out);
      break;
  }
}

// Picks the node operation by part and unpacks value as that part's type, so value must hold a
// quaternion for a rotation and a vec3 otherwise. The bool comes straight from the operation and
// turns into the export's 1 or 0.
bool EditPart(NodePtr const& node, Side side, Part part, NodeOperation operation, const float* value) {
  switch (part) {
    case Part::Translation:
      return animator::DoNodeTranslteOperation(node, side, operation, ReadVec3(value));
    case Part::Rotation:
      return animator::DoNodeRotateOperation(node, side, operation, ReadQuat(value));
    case Part::Scale:
      return animator::DoNodeScaleOperation(node, side, operation, ReadVec3(value));
  }
  // Reached only by a value outside the three parts; Set then reports it as 0.
  return false;
}

// (1 - w) a + w b per component; rotations along the shorter arc. w is not clamped.
bool BlendPart(NodePtr const& node, Side side, Part part, NodeOperation operation, const float* a, const float* b,
               float weight) {
  // The blend runs between a and b alone; the node's present value comes in only afterwards,
  // through the operation. With a = (0, 0, 0) and b = (10, 0, 0), weight 0.25 gives the operand
  // (2.5, 0, 0), and weight 1.5 gives (15, 0, 0), past b.
  switch (part) {
    case Part::Translation:
      return animator::DoNodeTranslteOperation(node, side, operation, glm::mix(ReadVec3(a), ReadVec3(b), weight));
    case Part::Rotation:
      // A quaternion and its negation are the same rotation, so a plain slerp could turn the long
      // way round. Between 0 and 350 degrees about one axis, weight 0.5 gives -5 degrees here, not
      // 175.
      return animator::DoNodeRotateOperation(node, side, operation,
                                             animator::slerp_shortest(ReadQuat(a), ReadQuat(b), weight));
    case Part::Scale:
      return animator::DoNodeScaleOperation(node, side, operation, glm::mix(ReadVec3(a), ReadVec3(b), weight));
  }
  return false;
}

// The lambda captures by reference, so it is valid only while this call runs. It needs a node to
// run on, so the look-up comes before the check of out.
template <typename Target>
int Get(const char* api, Target target, Side side, Part part, float* out) {
  return target.On(api, [&](NodePtr const& node) {
    // A null out ends the call with 0 before the node is synced or read.
    if (!Present(api, out)) return 0;
    ReadPart(*node, side, part, out);
    return 1;
  });
}

// An operation outside 0 to 8, a zero divisor or a result that is not finite returns 0 and
// changes nothing.
template <typename Target>
int Set(const char* api, Target target, Side side, Part part, const float* value, int operation) {
  return target.On(api, [&](NodePtr const& node) {
    // Checked before EditPart, which reads through value without a check of its own.
    if (!Present(api, value)) return 0;
    // The cast does not check the range: the number goes on to the node operation as given, so the
    // refusal of a number such as 9 has to stay there. The bool becomes 1 or 0.
    return static_cast<int>(EditPart(node, side, part, static_cast<NodeOperation>(operation), value));
  });
}

// Works as Set does, with the operand made from a and b. Both are required even when the weight is
// 0 or 1 and one of them would not affect the result.
template <typename Target>
int Blend(const char* api, Target target, Side side, Part part, const float* a, const float* b, float weight,
          int operation) {
  return target.On(api, [&](NodePtr const& node) {
    // The test stops at the first null, so when both are null only a goes through Present.
    if (!Present(api, a) || !Present(api, b)) return 0;
    return static_cast<int>(BlendPart(node, side, part, static_cast<NodeOperation>(operation), a, b, weight));
  });
}

}  // namespace

extern "C" {

// __func__ has to be written in each export: inside Get it would be "Get", and the api name passed
// down would no longer tell which export was called.
KELO_API int GetRootBoneTranslation(unsigned int tree, float* out) {
  return Get(__func__, Root{tree}, kLocal, Part::Translation, out);
}
KELO_API int GetRootBoneRotation(unsigned int tree, float* out) {
  return Get(__func__, Root{tree}, kLocal, Part::Rotation, out);
}
KELO_API int GetRootBoneScale(unsigned int tree, float* out) {
  return Get(__func__, Root{tree}, kLocal, Part::Scale, out);
}
KELO_API int GetBoneLocalTranslation(unsigned int tree, const char* name, float* out) {
  return Get(__func__, Named{tree, name}, kLocal, Part::Translation, out);
}
KELO_API int GetBoneLocalRotation(unsigned int tree, const char* name, float* out) {
  return Get(__func__, Named{tree, name}, kLocal, Part::Rotation, out);
}
KELO_API int GetBoneLocalScale(unsigned int tree, const char* name, float* out) {
  return Get(__func__, Named{tree, name}, kLocal, Part::Scale, out);
}
// The global readers differ from the local ones only in the side, which makes ReadPart sync and
// read the node's global fields.
KELO_API int GetBoneGlobalTranslation(unsigned int tree, const char* name, float* out) {
  return Get(__func__, Named{tree, name}, kGlobal, Part::Translation, out);
}
KELO_API int GetBoneGlobalRotation(unsigned int tree, const char* name, float* out) {
  return Get(__func__, Named{tree, name}, kGlobal, Part::Rotation, out);
}
KELO_API int GetBoneGlobalScale(unsigned int tree, const char* name, float* out) {
  return Get(__func__, Named{tree, name}, kGlobal, Part::Scale, out);
}

// The operation number decides how value combines with the node's present translation, so the same
// value can give different results under different operations.
KELO_API int SetRootBoneTranslation(unsigned int tree, const float* value, int operation) {
  return Set(__func__, Root{tree}, kLocal, Part::Translation, value, operation);
}
KELO_API int SetRootBoneRotation(unsigned int tree, const float* value, int operation) {
  return Set(__func__, Root{tree}, kLocal, Part::Rotation, value, operation);
}
KELO_API int SetRootBoneScale(unsigned int tree, const float* value, int operation) {
  return Set(__func__, Root{tree}, kLocal, Part::Scale, value, operation);
}
KELO_API int SetBoneLocalTranslation(unsigned int tree, const char* name, const float* value, int operation) {
  return Set(__func__, Named{tree, name}, kLocal, Part::Translation, value, operation);
}
KELO_API int SetBoneLocalRotation(unsigned int tree, const char* name, const float* value, int operation) {
  return Set(__func__, Named{tree, name}, kLocal, Part::Rotation, value, operation);
}
KELO_API int SetBoneLocalScale(unsigned int tree, const char* name, const float* value, int operation) {
  return Set(__func__, Named{tree, name}, kLocal, Part::Scale, value, operation);
}
// Nothing here converts the value to local space. The side travels with it to the node operation,
// which has to deal with both.
KELO_API int SetBoneGlobalTranslation(unsigned int tree, const char* name, const float* value, int operation) {
  return Set(__func__, Named{tree, name}, kGlobal, Part::Translation, value, operation);
}
KELO_API int SetBoneGlobalRotation(unsigned int tree, const char* name, const float* value, int operation) {
  return Set(__func__, Named{tree, name}, kGlobal, Part::Rotation, value, operation);
}
KELO_API int SetBoneGlobalScale(unsigned int tree, const char* name, const float* value, int operation) {
  return Set(__func__, Named{tree, name}, kGlobal, Part::Scale, value, operation);
}

// Weight 0 gives a and weight 1 gives b; the operation is then applied once, to the blended value.
// With a = (1, 1, 1), b = (3, 3, 3) and weight 0.5, the operand is (2, 2, 2).
KELO_API int SetRootBoneTranslationLerp(unsigned int tree, const float* a, const float* b, float weight,
                                        int operation) {
  return Blend(__func__, Root{tree}, kLocal, Part::Translation, a, b, weight, operation);
}
// In spite of the Lerp in its name, this blends along an arc, as BlendPart does for rotations.
KELO_API int SetRootBoneRotationLerp(unsigned int tree, const float* a, const float* b, float weight, int operation) {
  return Blend(__func__, Root{tree}, kLocal, Part::Rotation, a, b, weight, operation);
}
KELO_API int SetRootBoneScaleLerp(unsigned int tree, const float* a, const float* b, float weight, int operation) {
  return Blend(__func__, Root{tree}, kLocal, Part::Scale, a, b, weight, operation);
}
KELO_API int SetBoneLocalTranslationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                         float weight, int operation) {
  return Blend(__func__, Named{tree, name}, kLocal, Part::Translation, a, b, weight, operation);
}
KELO_API int SetBoneLocalRotationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                      float weight, int operation) {
  return Blend(__func__, Named{tree, name}, kLocal, Part::Rotation, a, b, weight, operation);
}
KELO_API int SetBoneLocalScaleLerp(unsigned int tree, const char* name, const float* a, const float* b, float weight,
                                   int operation) {
  return Blend(__func__, Named{tree, name}, kLocal, Part::Scale, a, b, weight, operation);
}
KELO_API int SetBoneGlobalTranslationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                          float weight, int operation) {
  return Blend(__func__, Named{tree, name}, kGlobal, Part::Translation, a, b, weight, operation);
}
KELO_API int SetBoneGlobalRotationLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                       float weight, int operation) {
  return Blend(__func__, Named{tree, name}, kGlobal, Part::Rotation, a, b, weight, operation);
}
// Each axis blends by itself: scales (1, 1, 1) and (2, 4, 1) at weight 0.5 give (1.5, 2.5, 1).
KELO_API int SetBoneGlobalScaleLerp(unsigned int tree, const char* name, const float* a, const float* b,
                                    float weight, int operation) {
  return Blend(__func__, Named{tree, name}, kGlobal, Part::Scale, a, b, weight, operation);
}

}  // extern "C"
