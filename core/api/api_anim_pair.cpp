// The pair functions of the animation C API: a bone tree, blendshape target or camera bound to
// a controller or a clip mixer. Both owners take pairs the same way; only the registry and the
// message differ.
#include <memory>
#include <type_traits>

#include "animator/animation/pair.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/api_anim_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::AnimatorController;
using animator::ClipMixer;

// Declared but never defined for the general case, so only the owner types specialised below can
// be used. A further owner needs its own specialisation here before CreatePair or DeletePair is
// called with it.
template <typename Owner>
animator::Registry<Owner>& Owners();
template <>
animator::Registry<AnimatorController>& Owners<AnimatorController>() {
  return animator::animatorControllers();
}
template <>
animator::Registry<ClipMixer>& Owners<ClipMixer>() {
  return animator::clipMixers();
}
// Chosen at compile time from the owner type. Anything that is not ClipMixer gets the controller
// message, so a third owner type would also need its own branch here.
template <typename Owner>
constexpr const char* kNoOwner = std::is_same_v<Owner, ClipMixer> ? animator::kNoClipMixer : animator::kNoController;

// Looks the owner up, then the target (so a missing target draws no uid), then makes the pair.
template <typename Owner, typename Target, typename F>
unsigned int CreatePair(const char* api, unsigned int owner, animator::Registry<Target>& targets, unsigned int target,
                        const char* noTarget, F&& make) {
  // Each way out that adds no pair gives 0: owner not found, target not found, make returning
  // null, or an exception. A caller can therefore treat 0 as "nothing was added".
  return kelo::anim_api::OnHandle(api, Owners<Owner>(), owner, kNoOwner<Owner>, 0u, [&](Owner& o) -> unsigned int {
    // LookUp serves as the existence test and logs the miss; its raw pointer is not used beyond
    // that. The registry is read again below because the pair needs the shared_ptr, which lets it
    // share ownership of the target.
    Target* found = animator::LookUp(targets, target, api, noTarget);
    if (!found) return 0u;
    std::shared_ptr<animator::Pair> pair = make(targets.at(target));
    if (!pair) return 0u;
    // Read before the move on the next line, which leaves the local pointer null; reading
    // pair->uid after it would dereference null.
    const unsigned int uid = pair->uid;
    o.AddPair(std::move(pair));
    return uid;
  });
}

// Any kind of pair goes, whichever of the three delete functions names it; an unknown pair is
// no failure.
template <typename Owner>
int DeletePair(const char* api, unsigned int owner, unsigned int pair) {
  return kelo::anim_api::OnHandle(api, Owners<Owner>(), owner, kNoOwner<Owner>, 0, [&](Owner& o) {
    // The result of the removal is not looked at, so an unknown uid still gives 1. A return of 0
    // means that the owner was missing or that something threw.
    o.RemovePairByUID(pair);
    return 1;
  });
}

template <typename Owner>
unsigned int CreateBonePair(const char* api, unsigned int owner, unsigned int tree, const char* boneMap) {
  // The lambda captures by reference, which holds because CreatePair runs it before returning. Its
  // return type is spelled out since one branch returns nullptr and the other a shared_ptr to the
  // derived pair, which could not be deduced as one type.
  return CreatePair<Owner>(api, owner, animator::NodeTreesGroup(), tree, animator::kNoBoneTree,
                           [&](std::shared_ptr<animator::NodeTrees> const& bones) -> std::shared_ptr<animator::Pair> {
                             // Tested only once the owner and the tree are known, so a call with
                             // both a bad tree and a null map logs the tree alone. Leaving here
                             // comes before the pair is made, and the owner stays as it was.
                             if (boneMap == nullptr) {
                               KLOGE(LOG_MODULE_ANIMATION, "({}) null bone map", api);
                               return nullptr;
                             }
                             auto pair = std::make_shared<animator::PairNodeTrees>(bones);
                             // The map is applied while the pair is still local. If this throws,
                             // the guard returns 0 and the owner never sees a pair without its
                             // names.
                             pair->MakeIndexNameMap(boneMap);
                             return pair;
                           });
}

template <typename Owner>
unsigned int CreateBlendShapePair(const char* api, unsigned int owner, unsigned int blendShape) {
  return CreatePair<Owner>(api, owner, animator::BlendShapeGroup(), blendShape, animator::kNoBlendShape,
                           [](std::shared_ptr<animator::BlendShape> const& target) {
                             // The derived pointer becomes a shared_ptr to Pair when CreatePair
                             // stores the result of make, so no explicit return type is needed
                             // here.
                             return std::make_shared<animator::PairBlendShape>(target);
                           });
}

template <typename Owner>
unsigned int CreateCameraPair(const char* api, unsigned int owner, unsigned int camera) {
  return CreatePair<Owner>(api, owner, animator::CameraGroup(), camera, animator::kNoCamera,
                           [](std::shared_ptr<animator::Camera> const& target) {
                             return std::make_shared<animator::PairCamera>(target);
                           });
}

}  // namespace

extern "C" {

// __func__ is taken here, in the export, so that log lines carry the exported name. Inside the
// shared templates it would name the template function instead.
KELO_API unsigned int CreateBoneAnimPair(unsigned int controller, unsigned int tree, const char* boneMap) {
  return CreateBonePair<AnimatorController>(__func__, controller, tree, boneMap);
}
KELO_API unsigned int CreateBlendShapeAnimPair(unsigned int controller, unsigned int blendShape) {
  return CreateBlendShapePair<AnimatorController>(__func__, controller, blendShape);
}
KELO_API unsigned int CreateCameraAnimPair(unsigned int controller, unsigned int camera) {
  return CreateCameraPair<AnimatorController>(__func__, controller, camera);
}
KELO_API int DeleteBoneAnimPair(unsigned int controller, unsigned int pair) {
  return DeletePair<AnimatorController>(__func__, controller, pair);
}
KELO_API int DeleteBlendShapeAnimPair(unsigned int controller, unsigned int pair) {
  return DeletePair<AnimatorController>(__func__, controller, pair);
}
KELO_API int DeleteCameraAnimPair(unsigned int controller, unsigned int pair) {
  return DeletePair<AnimatorController>(__func__, controller, pair);
}

// The mixer exports differ from the controller ones only in the template argument, which sends the
// first handle to the clip mixer registry and selects the matching message.
KELO_API unsigned int CreateBoneAnimPairClipMixer(unsigned int mixer, unsigned int tree, const char* boneMap) {
  return CreateBonePair<ClipMixer>(__func__, mixer, tree, boneMap);
}
KELO_API unsigned int CreateBlendShapeAnimPairClipMixer(unsigned int mixer, unsigned int blendShape) {
  return CreateBlendShapePair<ClipMixer>(__func__, mixer, blendShape);
}
KELO_API unsigned int CreateCameraAnimPairClipMixer(unsigned int mixer, unsigned int camera) {
  return CreateCameraPair<ClipMixer>(__func__, mixer, camera);
}
KELO_API int DeleteBoneAnimPairClipMixer(unsigned int mixer, unsigned int pair) {
  return DeletePair<ClipMixer>(__func__, mixer, pair);
}
KELO_API int DeleteBlendShapeAnimPairClipMixer(unsigned int mixer, unsigned int pair) {
  return DeletePair<ClipMixer>(__func__, mixer, pair);
}
KELO_API int DeleteCameraAnimPairClipMixer(unsigned int mixer, unsigned int pair) {
  return DeletePair<ClipMixer>(__func__, mixer, pair);
}

}  // extern "C"
