// What the dynamic-bone exports share: the guarded look-up of the controller by handle and of a
// chain, collider or constraint inside it, each miss logged as
// "DYNAMICBONE --- (<function>) can not find <what>=<uid>", and the refusal of values that are not
// finite (they would spread through every particle at the next step).
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>

#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "core/api/api_guard.h"
#include "utils/log.h"

namespace kelo::dynamic_bone_api {

inline void LogMissing(const char* api, const char* what, unsigned int uid) {
  KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) can not find {}={}", api, what, uid);
}

// The bone tree a new controller is built over; null, logged as "bone uid", when not registered.
inline std::shared_ptr<animator::NodeTrees> TreeFor(const char* api, unsigned int handle) {
  auto& trees = animator::NodeTreesGroup();
  const auto it = trees.find(handle);
  if (it != trees.end() && it->second) return it->second;
  LogMissing(api, "bone uid", handle);
  return nullptr;
}

// The body runs on the registered controller, held for the call; its result is the export's.
template <typename R, typename F>
R OnController(const char* api, unsigned int handle, R failure, F&& body) {
  return GuardedApiCall(LOG_MODULE_ANIMATION, api, failure, [&]() -> R {
    auto& registry = animator::DynamicBoneControllerGroup();
    const auto it = registry.find(handle);
    if (it == registry.end() || !it->second) {
      LogMissing(api, "DynamicBoneController uid", handle);
      return failure;
    }
    const std::shared_ptr<animator::DynamicBoneController> controller = it->second;
    return static_cast<R>(body(*controller));
  });
}

template <typename F>
int OnController(const char* api, unsigned int handle, F&& body) {
  return OnController(api, handle, 0, [&](animator::DynamicBoneController& c) { return static_cast<int>(body(c)); });
}

// A member of the controller: the controller's own warning, then the function's line naming it.
template <typename Member, typename F>
int OnMember(const char* api, unsigned int controller, unsigned int uid, const char* what,
             std::weak_ptr<Member> (animator::DynamicBoneController::*find)(uint32_t), F&& body) {
  return OnController(api, controller, [&](animator::DynamicBoneController& c) -> int {
    const std::shared_ptr<Member> member = (c.*find)(uid).lock();
    if (!member) {
      LogMissing(api, what, uid);
      return 0;
    }
    return static_cast<int>(body(*member));
  });
}

template <typename F>
int OnChain(const char* api, unsigned int controller, unsigned int chain, F&& body) {
  return OnMember<animator::DynamicBone>(api, controller, chain, "DynamicBone uid",
                                         &animator::DynamicBoneController::GetDynamicBone, body);
}

template <typename F>
int OnCollider(const char* api, unsigned int controller, unsigned int collider, F&& body) {
  return OnMember<animator::DynamicBoneColliderBase>(api, controller, collider, "collider _colliderUID",
                                                     &animator::DynamicBoneController::GetCollider, body);
}

// The constraint's setters and its link functions name the uid differently.
template <typename F>
int OnConstraint(const char* api, unsigned int controller, unsigned int constraint, const char* what, F&& body) {
  return OnMember<animator::DynamicBoneConstraintBase>(api, controller, constraint, what,
                                                       &animator::DynamicBoneController::GetConstraint, body);
}

// A null name is logged and refused.
inline bool Named(const char* api, const char* name) {
  if (name) return true;
  KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) null name", api);
  return false;
}

// True when every value is finite; otherwise logged, and the setter changes nothing.
inline bool Finite(const char* api, std::initializer_list<float> values) {
  for (const float value : values) {
    if (!std::isfinite(value)) {
      KLOGE(LOG_MODULE_ANIMATION, "DYNAMICBONE --- ({}) value is not finite", api);
      return false;
    }
  }
  return true;
}

}  // namespace kelo::dynamic_bone_api
