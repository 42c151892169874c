// The tracking functions of the animation C API: one bone's local matrix composed from a transform
// given in model space (a tracked head pose, head, root and eye matrices, a camera to look at),
// by way of the bone's bind pose or its parent's current global matrix, and the bone's inverse
// bind matrix rebuilt from the loaded one with offsets.
//
// Results stay finite: a singular inverse bind or parent matrix, or a composed matrix that is not
// finite, returns 0 and changes nothing.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "animator/base/transform.h"
#include "core/api/api_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::Node;
using animator::NodeTrees;
using kelo::bone_api::Present;
using kelo::bone_api::ReadQuat;
using kelo::bone_api::ReadVec3;

using NodePtr = std::shared_ptr<Node>;

// A matrix counts as singular when its determinant is below this share of the largest one its
// column lengths allow (rounding leaves a flattened product slightly off zero).
constexpr float kSingularRatio = 1e-6f;
// At or below this weight the tracked head rotation is off: nothing is looked up.
constexpr float kLerpOffWeight = 0.0001f;

bool Finite(glm::mat4 const& m) {
  const float* values = &m[0][0];
  return std::all_of(values, values + 16, [](float v) { return std::isfinite(v); });
}

// The inverse of m, or false for a singular m.
bool Invert(glm::mat4 const& m, glm::mat4& inverse) {
  const float determinant = glm::determinant(m);
  float bound = 1.0f;
  for (int c = 0; c < 4; ++c) bound *= glm::length(m[c]);
  if (!std::isfinite(determinant) || !(std::abs(determinant) > kSingularRatio * bound)) return false;
  inverse = glm::inverse(m);
  return Finite(inverse);
}

// The epilogue of the writers: a finite result becomes the local matrix (matrix side newer).
int StoreLocal(Node& node, glm::mat4 const& local) {
  if (!Finite(local)) return 0;
  node.SetLocalMat(local);
  return 1;
}

glm::mat4 Translate(glm::vec3 const& v) { return glm::translate(glm::mat4(1.0f), v); }

// IB x T(p) x M x T(-p) x B, or IB x M x B without the pivot: M, given in model space, re-expressed
// in the bone's bind frame (about its bind position p, or about the model origin).
int ComposeThroughBind(Node& node, glm::mat4 const& m, bool aboutBindPosition) {
  glm::mat4 bind;
  if (!Invert(node.invBindMat, bind)) return 0;
  const glm::vec3 p(bind[3]);
  const glm::mat4 inBind = aboutBindPosition ? Translate(p) * m * Translate(-p) : m;
  return StoreLocal(node, node.GetLocalMat() * node.invBindMat * inBind * bind);
}

// The export's guarded body on the named bone of the tree, with the tree at hand.
template <typename F>
int OnBone(const char* api, unsigned int handle, const char* name, F&& body) {
  return kelo::bone_api::OnTree(api, handle, [&](NodeTrees& tree) -> int {
    if (!Present(api, name)) return 0;
    const NodePtr node = tree.GetNode(name).lock();
    return node ? body(tree, *node) : 0;
  });
}

// The right-handed rotation turning the unit direction `from` toward the unit direction `to` by
// the fraction `weight` of the angle between them; the identity when they are parallel.
glm::mat4 TurnToward(glm::vec3 const& from, glm::vec3 const& to, float weight) {
  const glm::vec3 axis = animator::normalize_safe(glm::cross(from, to));
  if (axis == glm::vec3(0.0f)) return glm::mat4(1.0f);
  const float angle = std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f)) * weight;
  return glm::rotate(glm::mat4(1.0f), angle, axis);
}

}  // namespace

extern "C" {

KELO_API int AddDDETrackToBoneLocalMatByNameRTS(unsigned int tree, const char* name, const float* rts10) {
  return OnBone(__func__, tree, name, [&](NodeTrees&, Node& node) {
    if (!Present("AddDDETrackToBoneLocalMatByNameRTS", rts10)) return 0;
    const glm::mat4 track = animator::compose(ReadVec3(rts10 + 4), ReadQuat(rts10), ReadVec3(rts10 + 7));
    return ComposeThroughBind(node, track, true);
  });
}

KELO_API int AddDDETrackToBoneLocalMatByNameRotation(unsigned int tree, const char* name, const float* rotationPivot) {
  return OnBone(__func__, tree, name, [&](NodeTrees& t, Node& node) {
    if (!Present("AddDDETrackToBoneLocalMatByNameRotation", rotationPivot)) return 0;
    const glm::mat4 rotation = glm::mat4_cast(ReadQuat(rotationPivot));
    // A top bone turns in its parent's frame; the pivot is not read.
    if (node.parent.empty()) return StoreLocal(node, rotation * node.GetLocalMat());
    const glm::vec3 pivot = ReadVec3(rotationPivot + 4);
    const glm::mat4 parent = t.GetGlobalMatFromLocal_ByName(node.parent);
    glm::mat4 parentInverse;
    if (!Invert(parent, parentInverse)) return 0;
    return StoreLocal(node, parentInverse * Translate(pivot) * rotation * Translate(-pivot) * parent *
                                node.GetLocalMat());
  });
}

KELO_API int AddBoneLocalWithGlobalMat(unsigned int tree, const char* name, const float* mat16, int pivot) {
  return OnBone(__func__, tree, name, [&](NodeTrees&, Node& node) {
    if (!Present("AddBoneLocalWithGlobalMat", mat16)) return 0;
    return ComposeThroughBind(node, kelo::bone_api::ReadMat16(mat16), pivot > 0);
  });
}

KELO_API int BoneEyeToCamera(unsigned int tree, const char* name, const float* camera, float height_adjust,
                             float distance_adjust, float weight) {
  return OnBone(__func__, tree, name, [&](NodeTrees& t, Node& node) {
    if (!Present("BoneEyeToCamera", camera)) return 0;
    const glm::vec3 eye(t.GetGlobalMatFromLocal_ByName(node.name)[3]);
    const glm::vec3 toCamera(camera[0] - eye.x, camera[1] + height_adjust - eye.y, camera[2] + distance_adjust - eye.z);
    const glm::vec3 target = animator::normalize_safe(glm::vec3(node.invBindMat * glm::vec4(toCamera, 0.0f)));
    const glm::vec3 forward = animator::normalize_safe(glm::vec3(node.invBindMat * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
    // A camera at the eye, or a degenerate bind frame: the eye stays as it is.
    if (target == glm::vec3(0.0f) || forward == glm::vec3(0.0f)) return 1;
    return StoreLocal(node, node.GetLocalMat() * TurnToward(forward, target, weight));
  });
}

KELO_API int LerpDDETrackToBoneLocalMatByNameRTS(unsigned int tree, const char* name, const float* rts10, float weight) {
  if (weight < kLerpOffWeight) return 1;
  return OnBone(__func__, tree, name, [&](NodeTrees& t, Node& node) {
    if (!Present("LerpDDETrackToBoneLocalMatByNameRTS", rts10)) return 0;
    glm::mat4 bind, parentInverse;
    if (!Invert(node.invBindMat, bind) || !Invert(t.GetGlobalMatFromLocal_ByName(node.parent), parentInverse))
      return 0;
    const glm::vec3 p(bind[3]);
    const glm::mat4 target = parentInverse * Translate(p) * glm::mat4_cast(ReadQuat(rts10)) * Translate(-p) * bind;
    return StoreLocal(node, animator::lerpmat4_quatonly(node.GetLocalMat(), target, weight));
  });
}

KELO_API int SetBoneInvBindMatByNameWithTRSOffset(unsigned int tree, const char* name, const float* translation,
                                                  const float* rotation, const float* scale) {
  return OnBone(__func__, tree, name, [&](NodeTrees&, Node& node) {
    const char* api = "SetBoneInvBindMatByNameWithTRSOffset";
    if (!Present(api, translation) || !Present(api, rotation) || !Present(api, scale)) return 0;
    glm::mat4 loadedBind, inverseBind;
    if (!Invert(node.invBindMat_origin, loadedBind)) return 0;
    const animator::TRS bind = animator::decompose(loadedBind);
    const glm::mat4 offsetBind = animator::compose(bind.translation + ReadVec3(translation),
                                                   bind.rotation * ReadQuat(rotation), bind.scale * ReadVec3(scale));
    if (!Invert(offsetBind, inverseBind)) return 0;
    node.invBindMat = inverseBind;
    return 1;
  });
}

}  // extern "C"
