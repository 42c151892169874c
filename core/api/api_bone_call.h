// What the bone-tree, bone-matrix and bone-part exports share: the guarded look-up of the tree
// by handle (a missing one logged as "(<function>) can not find bone uid=<handle>"), of a bone
// by name (missing: 0, silently), and the float layouts at the C boundary (Mat16 column by
// column, vec3, quaternion x, y, z, w).
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "core/api/api_guard.h"
#include "utils/log.h"

namespace kelo::bone_api {

// The body runs on the registered tree; its result is the export's (0 or 1).
template <typename F>
int OnTree(const char* api, unsigned int handle, F&& body) {
  return GuardedApiCall(LOG_MODULE_ANIMATION, api, 0, [&]() -> int {
    animator::NodeTrees* tree = animator::LookUp(animator::NodeTreesGroup(), handle, api, animator::kNoBoneTree);
    return tree ? static_cast<int>(body(*tree)) : 0;
  });
}

// A null pointer argument: logged, and the export returns 0.
inline bool Present(const char* api, const void* argument) {
  if (argument) return true;
  KLOGE(LOG_MODULE_ANIMATION, "({}) null argument", api);
  return false;
}

// The body runs on the bone of that name; no such bone returns 0 without a message.
template <typename F>
int OnNamedBone(const char* api, unsigned int handle, const char* name, F&& body) {
  return OnTree(api, handle, [&](animator::NodeTrees& tree) -> int {
    if (!Present(api, name)) return 0;
    const std::shared_ptr<animator::Node> node = tree.GetNode(name).lock();
    return node ? static_cast<int>(body(node)) : 0;
  });
}

template <typename F>
int OnRootBone(const char* api, unsigned int handle, F&& body) {
  return OnTree(api, handle, [&](animator::NodeTrees& tree) -> int {
    const std::shared_ptr<animator::Node> node = tree.GetRootNode().lock();
    return node ? static_cast<int>(body(node)) : 0;
  });
}

inline glm::mat4 ReadMat16(const float* in) { return glm::make_mat4(in); }
inline void WriteMat16(glm::mat4 const& m, float* out) {
  const float* values = glm::value_ptr(m);
  std::copy(values, values + 16, out);
}
inline glm::vec3 ReadVec3(const float* in) { return {in[0], in[1], in[2]}; }
inline glm::quat ReadQuat(const float* in) { return glm::quat(in[3], in[0], in[1], in[2]); }
inline void WriteVec3(glm::vec3 const& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline void WriteQuat(glm::quat const& q, float* out) {
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
}

}  // namespace kelo::bone_api
