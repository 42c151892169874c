// The controller and layer functions of the animation C API.
#include <algorithm>
#include <cmath>
#include <string>

#include <rapidjson/document.h>

#include "animator/api/animator_registries.h"
#include "animator/api/api_dump.h"
#include "animator/base/json_value.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/api_guard.h"
#include "core/api/api_track_clip.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::AnimatorController;
using animator::animatorControllers;
using kelo::anim_api::LayerNamed;

// The look-up and the guard every controller function shares: the body runs on the
// controller, a missing handle logs and returns 0, an exception is logged and returns 0.
template <typename F>
int OnController(const char* api, unsigned int handle, F&& body) {
  // The body's result is cast to int: a bool becomes 1 or 0, and an unsigned uid keeps its bits. A
  // uid of 3000000000 passes through as -1294967296, and the layer exports cast it back to
  // 3000000000.
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, api, 0, [&]() -> int {
    AnimatorController* controller = animator::LookUp(animatorControllers(), handle, api, animator::kNoController);
    return controller ? static_cast<int>(body(*controller)) : 0;
  });
}

// Building a std::string from a null pointer is undefined behaviour, so a null name is turned into
// an empty one. Callers then treat null and "" alike.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

std::shared_ptr<animator::Pair> PairOf(AnimatorController& controller, const char* api, unsigned int pair) {
  // The lock gives a shared_ptr, so the pair stays alive for as long as the caller holds the
  // result, even if the controller drops it meanwhile. The search covers this controller's own
  // pairs only.
  auto found = controller.GetPairByUID(pair).lock();
  if (!found) KLOGE(LOG_MODULE_ANIMATION, "({}) can not find pair UID={}", api, pair);
  return found;
}

// A new layer offered to the controller; null when it refuses the name.
std::shared_ptr<animator::Layer> AddLayer(AnimatorController& controller, const char* name, animator::LayerType type,
                                          float weight, int blending) {
  // The layer is shared with the controller, so the weight and blending set after AddLayer reach
  // the same object. When the controller returns 0, the local pointer is the one left holding the
  // layer, and it is released on return.
  auto layer = std::make_shared<animator::Layer>(Text(name), type);
  if (controller.AddLayer(layer) == 0) return nullptr;
  layer->SetWeight(weight);
  layer->SetBlending(static_cast<animator::BlendingType>(blending));
  return layer;
}

// The track-group identifiers of a pair a mask is stored under; none for an unknown type.
std::vector<uint32_t> TrackGroups(animator::Pair const& pair) {
  // The static_casts below rely on the type tag matching the real class of the pair. A new pair
  // type needs a case here, or SetLayerMask will return 0 for it.
  switch (pair.type) {
    case animator::PairType::NodeTrees: {
      auto const& bones = static_cast<animator::PairNodeTrees const&>(pair);
      // Bones are animated by three separate groups, so one mask has to be stored three times to
      // cover translation, rotation and scale.
      return {bones.index_translate, bones.index_rotate, bones.index_scale};
    }
    case animator::PairType::BlendShape:
      return {static_cast<animator::PairBlendShape const&>(pair).index_blendshape};
    case animator::PairType::Camera: {
      auto const& camera = static_cast<animator::PairCamera const&>(pair);
      return {camera.index_camera_position, camera.index_lookat_position, camera.index_camera_up,
              camera.index_camera_fov_orthsize};
    }
    default:
      return {};
  }
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateAnimatorController(void) {
  // There is no controller to look up yet, so this uses the guard directly. The new handle is the
  // return value, and 0 stands for an exception.
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [] {
    return animator::Register(animatorControllers(), std::make_shared<AnimatorController>());
  });
}

KELO_API int DeleteAnimatorController(unsigned int controller) {
  // The erase may destroy the controller that the lambda's parameter refers to, which is why the
  // parameter is left unnamed and nothing touches it afterwards.
  return OnController(__func__, controller, [&](AnimatorController&) { return animatorControllers().erase(controller) > 0; });
}

KELO_API int PrintAnimatorController(unsigned int controller, int detailLevel) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    const auto level = static_cast<animator::DetailLevel>(detailLevel);
    rapidjson::Document document(rapidjson::kObjectType);
    // AddMember moves the dump into the document instead of copying it. PrintSelf is handed that
    // same document so that the value can be built with the allocator that will own it.
    document.AddMember("Animator", c.PrintSelf(document, level), document.GetAllocator());
    for (auto const& [uid, pair] : c.pairs) {
      // Adds the target of each pair to the same document, so the log has the controller and what
      // it drives in a single dump. Empty pair slots are skipped.
      if (pair) animator::AddPairTargetDump(document, *pair, level);
    }
    animator::LogApiDump(document, "PrintAnimatorController");
    return 1;
  });
}

KELO_API int UpdateAnimatorController(unsigned int controller, double time) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    // NaN and infinities are refused before they can reach the controller's state, with 0 and no
    // log line. Negative times are finite and go through.
    if (!std::isfinite(time)) return 0;
    c.Update(time);
    return 1;
  });
}

KELO_API int AddLayerOrderAnimatorController(unsigned int controller, const char* layerName) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    // This is a copy, so the push_back changes nothing in the controller until SetLayerOrderName
    // stores the list. The name is neither matched against existing layers nor checked for
    // duplicates: adding "a" to [a, b] gives [a, b, a].
    auto names = c.GetLayerOrderName();
    names.push_back(Text(layerName));
    c.SetLayerOrderName(names);
    return 1;
  });
}

KELO_API int RemoveLayerOrderAnimatorController(unsigned int controller, const char* layerName) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    auto names = c.GetLayerOrderName();
    // std::remove only shifts the kept names forward; the erase cuts off the tail. Every match
    // goes, so removing "a" from [a, b, a] leaves [b], and a name that is not listed leaves the
    // order unchanged and still returns 1.
    names.erase(std::remove(names.begin(), names.end(), Text(layerName)), names.end());
    c.SetLayerOrderName(names);
    return 1;
  });
}

KELO_API int ClearLayerOrderAnimatorController(unsigned int controller) {
  return OnController(__func__, controller, [](AnimatorController& c) {
    c.SetLayerOrderName({});
    return 1;
  });
}

KELO_API int MixLayerAnimatorController(unsigned int controller) {
  return OnController(__func__, controller, [](AnimatorController& c) {
    c.MixLayer();
    return 1;
  });
}

KELO_API int PauseAnimatorController(unsigned int controller) {
  return OnController(__func__, controller, [](AnimatorController& c) {
    c.Pause();
    return 1;
  });
}

KELO_API int ResetAnimatorController(unsigned int controller) {
  return OnController(__func__, controller, [](AnimatorController& c) {
    c.Reset();
    return 1;
  });
}

KELO_API unsigned int CreateLayer(unsigned int controller, const char* name, float weight, int blending) {
  // The outer cast undoes the int conversion in OnController, giving back the layer's uid
  // unchanged.
  return static_cast<unsigned int>(OnController(__func__, controller, [&](AnimatorController& c) -> unsigned int {
    KLOGI(LOG_MODULE_ANIMATION, "(CreateLayer) name={}", Text(name));
    auto layer = AddLayer(c, name, animator::LayerType::StateMachine, weight, blending);
    return layer ? layer->uid : 0u;
  }));
}

KELO_API unsigned int CreateLayerExternal(unsigned int controller, const char* name, float weight, int blending,
                                          unsigned int pair) {
  return static_cast<unsigned int>(OnController(__func__, controller, [&](AnimatorController& c) -> unsigned int {
    // The pair is resolved before the layer is created, so an unknown pair leaves no half-made
    // layer in the controller. The function name is written out because __func__ inside a lambda
    // names the lambda's call operator.
    auto target = PairOf(c, "CreateLayerExternal", pair);
    if (!target) return 0u;
    auto layer = AddLayer(c, name, animator::LayerType::External, weight, blending);
    if (!layer) return 0u;
    // Only a raw pointer is passed, and target keeps the pair alive during the call.
    layer->animation->AddFramesData(target.get());
    return layer->uid;
  }));
}

KELO_API int DeleteLayer(unsigned int controller, const char* layerName) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    // Returns 1 whether or not a layer had that name.
    c.RemoveLayerByName(Text(layerName));
    return 1;
  });
}

KELO_API int SetLayerMask(unsigned int controller, const char* layerName, unsigned int pair, const int* flags, int count) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    // A null array is accepted with a count of 0, which stores an empty mask. The check has to
    // come before the pointer arithmetic in the assign below.
    if (count < 0 || (count > 0 && flags == nullptr)) {
      KLOGE(LOG_MODULE_ANIMATION, "(SetLayerMask) bad flag count={}", count);
      return 0;
    }
    auto target = PairOf(c, "SetLayerMask", pair);
    if (!target) return 0;
    animator::Layer* layer = LayerNamed(c, "SetLayerMask", layerName);
    if (!layer) return 0;
    const auto groups = TrackGroups(*target);
    if (groups.empty()) return 0;
    animator::Mask mask;
    // The flags are copied, so the caller may release its array as soon as the call returns.
    mask.mask.assign(flags, flags + count);
    // Records whether any flag is set: {0, 0, 3} gives 1, while {0, 0, 0} and an empty mask give
    // 0. It must be worked out again whenever the flags change.
    mask.maskor = std::any_of(mask.mask.begin(), mask.mask.end(), [](int32_t f) { return f != 0; }) ? 1 : 0;
    // The same mask goes under each identifier of the pair: three for bones, one for a blendshape,
    // four for a camera.
    for (const uint32_t index : groups) layer->SetMask(index, mask);
    return 1;
  });
}

KELO_API int SetLayerWeight(unsigned int controller, const char* layerName, float weight) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    animator::Layer* layer = LayerNamed(c, "SetLayerWeight", layerName);
    if (!layer) return 0;
    layer->SetWeight(weight);
    return 1;
  });
}

KELO_API int SetLayerAllWeight(unsigned int controller, float weight) {
  return OnController(__func__, controller, [&](AnimatorController& c) {
    // Empty slots are skipped, and a controller without layers still returns 1.
    for (auto const& [uid, layer] : c.layers) {
      if (layer) layer->SetWeight(weight);
    }
    return 1;
  });
}

}  // extern "C"
