// The layer registry of an animator component: layers by type and id, their names in the
// library, the controller's mixing order, weights, external feeds and the per-type fades.
#include <cstdint>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "utils/log.h"

namespace Controller {

namespace {

// The enum value is the index into the per-type arrays of layers, default parameters and fades.
// Check a type with LayersOf before using it here.
constexpr size_t Index(ANIMATION_LAYER_TYPE type) { return static_cast<size_t>(type); }

// The order in which ResetAnimationLayerOrder hands the types to the controller. A type missing
// from this list would have its layers created but never entered into the order.
constexpr ANIMATION_LAYER_TYPE kMixingOrder[] = {ANIMATION_LAYER_TYPE::Normal, ANIMATION_LAYER_TYPE::HumanProcessor,
                                                 ANIMATION_LAYER_TYPE::GestureLeft, ANIMATION_LAYER_TYPE::GestureRight,
                                                 ANIMATION_LAYER_TYPE::HeadRotation};

int Blending(Constants::BlendingType blending) { return static_cast<int>(blending); }

}  // namespace

// Creates the library layer and, given a skeleton, the pair that ties its animation to the bones,
// then registers both. An existing layer with this type and id is replaced, and it is already gone
// if the creation then fails and null is returned.
std::shared_ptr<AnimationLayer> AnimatorComponent::AddAnimationLayer(ANIMATION_LAYER_TYPE type, int32_t id,
                                                                     std::string boneMapText, uint64_t hashCode,
                                                                     const std::vector<int>& mask, float weight,
                                                                     Constants::BlendingType blending, bool external) {
  LayerMap* layers = LayersOf(type, "AddAnimationLayer");
  if (!layers) return nullptr;
  // Type and id make up the library name, so the old layer has to go before another one is created
  // under the same name.
  RemoveAnimationLayer(type, id);

  const std::string name = AnimationLayerTypeToString(type) + "_" + std::to_string(id);
  // Both a hash and a bone map are needed. Without them an internal layer is still created, with a
  // pair of 0, while an external one fails because it cannot exist without its pair.
  const bool hasSkeleton = hashCode != 0 && !boneMapText.empty();
  uint32_t uid = 0;
  uint32_t pair = 0;
  if (!external) {
    uid = CreateLayer(m_animator_uid, name.c_str(), weight, Blending(blending));
    if (hasSkeleton) pair = CreateBoneAnimPair(m_animator_uid, m_bone_uid, boneMapText.c_str());
  } else if (hasSkeleton) {
    // The pair comes first here because CreateLayerExternal takes it as an argument. An external
    // layer starts at weight 0 with Override blending; the weight and blending arguments apply to
    // internal layers only.
    pair = CreateBoneAnimPair(m_animator_uid, m_bone_uid, boneMapText.c_str());
    if (pair != 0)
      uid = CreateLayerExternal(m_animator_uid, name.c_str(), 0.0f, Blending(Constants::BlendingType::Override), pair);
  }
  // The mask belongs to a layer and its pair, so both must exist. With an empty mask the call is
  // left out.
  if (uid != 0 && pair != 0 && !mask.empty())
    SetLayerMask(m_animator_uid, name.c_str(), pair, mask.data(), int(mask.size()));
  // The pair may have been created although the layer was not. No AnimationLayer will hold its
  // uid, so it is deleted here.
  if (uid == 0) {
    if (pair != 0) DeleteBoneAnimPair(m_animator_uid, pair);
    KLOGI(LOG_MODULE_AVT, "{}: create new layer failed, id = {}, name = {}", "AddAnimationLayer", id, name);
    return nullptr;
  }

  auto layer = std::make_shared<AnimationLayer>();
  layer->id = id;
  layer->name = name;
  layer->uid = uid;
  layer->hashCode = hashCode;
  layer->pairUid = pair;
  layer->isExternal = external;
  (*layers)[id] = layer;
  KLOGI(LOG_MODULE_AVT, "{}: create a new layer, uid = {}, id = {}, name = {}", "AddAnimationLayer", uid, id, name);
  // Runs after the layer is in the map, because the order is rebuilt from the map.
  ResetAnimationLayerOrder();
  return layer;
}

// Undoes the library side by name, clip parameters and states first, then the pair and the layer,
// and drops the registry entry last.
bool AnimatorComponent::RemoveAnimationLayer(ANIMATION_LAYER_TYPE type, int32_t id) {
  LayerMap* layers = LayersOf(type, "RemoveAnimationLayer");
  if (!layers) return false;
  const auto it = layers->find(id);
  if (it == layers->end()) return false;
  const AnimationLayer& layer = *it->second;
  for (const auto& [handle, clip] : layer.clips) {
    DeleteParam(m_animator_uid, clip.paramName.c_str());
    DeleteState(m_animator_uid, layer.name.c_str(), clip.stateName.c_str());
  }
  if (layer.pairUid != 0) DeleteBoneAnimPair(m_animator_uid, layer.pairUid);
  DeleteLayer(m_animator_uid, layer.name.c_str());
  KLOGI(LOG_MODULE_AVT, "{}: delete layer, id = {}, name = {}", "RemoveAnimationLayer", id, layer.name);
  // The reference layer points into this entry, so the erase has to follow its last use. Holders
  // of the shared pointer keep an object whose library layer no longer exists.
  layers->erase(it);
  ResetAnimationLayerOrder();
  return true;
}

// Clears and refills the whole order instead of patching it: types as in kMixingOrder, and within
// a type as its map is walked. It has to run after each change to the layer maps.
void AnimatorComponent::ResetAnimationLayerOrder() {
  ClearLayerOrderAnimatorController(m_animator_uid);
  KLOGI(LOG_MODULE_AVT, "{}: ClearLayerOrderAnimatorController", "ResetAnimationLayerOrder");
  for (const ANIMATION_LAYER_TYPE type : kMixingOrder) {
    for (const auto& [id, layer] : m_animation_layers[Index(type)]) {
      AddLayerOrderAnimatorController(m_animator_uid, layer->name.c_str());
      KLOGI(LOG_MODULE_AVT, "{}: AddLayerOrderAnimatorController layer_name = {}", "ResetAnimationLayerOrder",
            layer->name);
    }
  }
}

// Walks up from startId to the first id that is free or whose layer has this hash. With hash A at
// 0 and B at 1, a search from 0 gives 1 for B and 2 for C. A gap ends the search, so a match
// beyond it is not found, and the caller has to check whether the returned id is taken.
int32_t AnimatorComponent::QueryAnimationLayerID(ANIMATION_LAYER_TYPE type, int32_t startId, uint64_t hashCode) const {
  const LayerMap* layers = LayersOf(type, "QueryAnimationLayerID");
  if (!layers) return startId;
  int32_t id = startId;
  // The search stops at the last id rather than wrapping; a layer found there is its answer.
  for (auto it = layers->find(id); it != layers->end() && id < INT32_MAX; it = layers->find(++id))
    if (it->second->hashCode == hashCode) break;
  return id;
}

std::shared_ptr<AnimationLayer> AnimatorComponent::QueryAnimationLayer(ANIMATION_LAYER_TYPE type, int32_t id) const {
  const LayerMap* layers = LayersOf(type, "QueryAnimationLayer");
  if (!layers) return nullptr;
  const auto it = layers->find(id);
  return it == layers->end() ? nullptr : it->second;
}

// Finds the layers of the type that hold a clip for the handle; one handle can be in several. It
// builds a new list on each call.
std::vector<std::shared_ptr<AnimationLayer>> AnimatorComponent::QueryAnimationLayer(int handle,
                                                                                    ANIMATION_LAYER_TYPE type) const {
  std::vector<std::shared_ptr<AnimationLayer>> found;
  if (const LayerMap* layers = LayersOf(type, "QueryAnimationLayer"))
    for (const auto& [id, layer] : *layers)
      if (layer->clips.count(handle)) found.push_back(layer);
  return found;
}

bool AnimatorComponent::ExistAnimationLayer(ANIMATION_LAYER_TYPE type) const {
  const LayerMap* layers = LayersOf(type, "ExistAnimationLayer");
  return layers && !layers->empty();
}

// False also when the type has no layers. UpdateAnimation uses it to put the tracking types at 0
// before their fades set this frame's weights.
bool AnimatorComponent::SetAllAnimationLayerWeight(ANIMATION_LAYER_TYPE type, float weight) {
  const LayerMap* layers = LayersOf(type, "SetAllAnimationLayerWeight");
  if (!layers) return false;
  for (const auto& [id, layer] : *layers) SetLayerWeight(m_animator_uid, layer->name.c_str(), weight);
  return !layers->empty();
}

// A missing id just gives false. UpdateHeadRotationLayers relies on this when it goes through the
// six directions, whether or not each has a layer.
bool AnimatorComponent::SetAnimationLayerWeight(ANIMATION_LAYER_TYPE type, int32_t id, float weight) {
  const std::shared_ptr<AnimationLayer> layer = QueryAnimationLayer(type, id);
  if (!layer) return false;
  SetLayerWeight(m_animator_uid, layer->name.c_str(), weight);
  return true;
}

// Here the int comes first and is an animation handle; in the overload above it follows the type
// and is a layer id. The weight applies to the whole layer, so other clips in it are affected too.
bool AnimatorComponent::SetAnimationLayerWeight(int handle, ANIMATION_LAYER_TYPE type, float weight) {
  const LayerMap* layers = LayersOf(type, "SetAnimationLayerWeight");
  if (!layers) return false;
  bool found = false;
  // Walked in place: this runs every frame and must not build the lookup's list.
  for (const auto& [id, layer] : *layers) {
    if (!layer->clips.count(handle)) continue;
    SetLayerWeight(m_animator_uid, layer->name.c_str(), weight);
    found = true;
  }
  if (!found) KLOGE(LOG_MODULE_AVT, "{}: find no animation for handle = {}", "SetAnimationLayerWeight", handle);
  return found;
}

// Only an external layer accepts matrices from outside, and its pairUid is never 0 because it
// could not have been created without one.
bool AnimatorComponent::UpdateAnimationLayerBone(ANIMATION_LAYER_TYPE type, int32_t id,
                                                 const std::vector<float>& matrices, int32_t offset) {
  const std::shared_ptr<AnimationLayer> layer = QueryAnimationLayer(type, id);
  if (!layer || !layer->isExternal) return false;
  return UpdateExternalLayerBoneAnim_Mat(m_animator_uid, layer->name.c_str(), layer->pairUid, matrices.data(),
                                         int(matrices.size()), offset) != 0;
}

// Kept as 1 or 0 in the type's default parameters; no library call is made here.
bool AnimatorComponent::SetAnimationLayerInternalLerp(ANIMATION_LAYER_TYPE type, bool lerp) {
  if (!LayersOf(type, "SetAnimationLayerInternalLerp")) return false;
  m_default_params[Index(type)].internalLerp = lerp ? 1.0f : 0.0f;
  return true;
}

// Advances the fade only. The layers change once the caller passes GetTransitionSystemWeight on to
// SetAllAnimationLayerWeight, as UpdateAnimation does.
bool AnimatorComponent::UpdateTransitionSystemWeight(ANIMATION_LAYER_TYPE type, float dt, bool tracked) {
  if (!LayersOf(type, "UpdateTransitionSystemWeight")) return false;
  m_transition_systems[Index(type)].UpdateWeight(dt, tracked);
  return true;
}

float AnimatorComponent::GetTransitionSystemWeight(ANIMATION_LAYER_TYPE type) const {
  if (!LayersOf(type, "GetTransitionSystemWeight")) return 0.0f;
  const SimpleTransition& fade = m_transition_systems[Index(type)];
  // The scale caps the fade without altering its progress: a weight of 0.5 with a scale of 0.8
  // gives 0.4.
  return fade.weight * fade.weightScale;
}

// Starts the fade over but keeps weightScale. Layer weights already sent to the library stay until
// the next update sends new ones.
void AnimatorComponent::ResetTransitionSystem(ANIMATION_LAYER_TYPE type) {
  if (!LayersOf(type, "ResetTransitionSystem")) return;
  m_transition_systems[Index(type)].elapsedTime = 0.0f;
  m_transition_systems[Index(type)].weight = 0.0f;
}

// The position in the list is the HeadRotateAnimType. UpdateHeadRotationLayers computes the first
// six from the head's angles and reads the stored weights only from index 6 on. A shorter list
// leaves the later entries as they were.
bool AnimatorComponent::SetFaceProcessorRotationAnimationWeight(const std::vector<float>& weights) {
  for (size_t i = 0; i < weights.size(); ++i) {
    m_head_rotate_anim_weights[static_cast<Constants::HeadRotateAnimType>(i)] = weights[i];
    KLOGI(LOG_MODULE_AVT, "{}: [i] = {}", "SetFaceProcessorRotationAnimationWeight", i);
  }
  return true;
}

}  // namespace Controller
