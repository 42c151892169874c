// Animations of an animator component by handle: each becomes trigger parameters, states and
// transitions in layers of its types, and is played, triggered, followed and removed by handle.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr size_t Index(ANIMATION_LAYER_TYPE type) { return static_cast<size_t>(type); }

constexpr int kTriggerParam = 3;    // parameter type of the library
constexpr int kTriggerCompare = 6;  // condition compare type of the library
constexpr int kTranslateFloats = 3;
constexpr int kRotateFloats = 4;
constexpr int kScaleFloats = 3;
constexpr int kMatrixFloats = 16;

// What stands in for an array that is left out, with its pair set to 0.
constexpr float kNoData[1] = {0.0f};

// The float count handed on; the library takes an int.
int CountOf(const FloatArray& array) { return static_cast<int>(std::min<size_t>(array.size(), INT_MAX)); }

// Whether the array holds every frame's units x width floats; never for no units.
bool Holds(const std::shared_ptr<FloatArray>& array, int32_t frames, int32_t units, int width) {
  // The guards come before the arithmetic: zero units would divide by zero below, and a negative
  // count would turn into a huge unsigned one.
  if (!array || frames < 1 || units < 1) return false;
  // Dividing the size, instead of multiplying the frames in, keeps the check free of overflow.
  // With 50 bones of 4 floats, perFrame is 200, so 10 frames need 2000 floats: an array of 1999
  // gives 1999 / 200 = 9, which is below 10, and is refused.
  const uint64_t perFrame = uint64_t(units) * uint64_t(width);
  return array->size() / perFrame >= uint64_t(frames);
}

}  // namespace

// The clip data's arrays as the library will read them. Bone tracks come only when every bone
// array holds all frames, weights only when there are weights and they hold all frames.
struct AnimatorComponent::ClipArrays {
  // The default is one readable zero with a count of 1, so a left-out track still hands the
  // library a valid pointer.
  struct Array {
    const float* data = kNoData;
    int count = 1;
  };
  // Dereferences without a check, so call it just after Holds has accepted the array, which rules
  // out null. The pointer is borrowed: the AnimData must keep its arrays unchanged for as long as
  // the ClipArrays is used.
  static Array Of(const std::shared_ptr<FloatArray>& array) { return {array->data(), CountOf(*array)}; }

  explicit ClipArrays(const AnimData& d) {
    const int32_t frames = d.frame_num;
    // Compatible mode has a single array with one 16-float matrix per bone and frame. `weights`
    // stays false here, because AddClipState decides on the weights of this mode from the
    // expression text.
    if (d.compatible_mode) {
      bones = Holds(d.anim_local, frames, d.cluster_num, kMatrixFloats);
      if (bones) local = Of(d.anim_local);
      return;
    }
    // Translation, rotation and scale count together: if one is short, all three are dropped and
    // the state is made without bone tracks.
    bones = Holds(d.anim_translate, frames, d.cluster_num, kTranslateFloats) &&
            Holds(d.anim_rotate, frames, d.cluster_num, kRotateFloats) &&
            Holds(d.anim_scale, frames, d.cluster_num, kScaleFloats);
    if (bones) {
      translate = Of(d.anim_translate);
      rotate = Of(d.anim_rotate);
      scale = Of(d.anim_scale);
    }
    // Checked apart from the bones, so a clip with short bone arrays can still drive the
    // blendshapes, and the other way round.
    weights = Holds(d.anim_expression, frames, d.bs_num, 1);
    if (weights) expression = Of(d.anim_expression);
  }

  bool bones = false;
  bool weights = false;
  Array translate, rotate, scale, expression, local;
};

bool AnimatorComponent::AddAnimation(uint32_t handle, const std::vector<AnimLayerClipState>& states,
                                     const AnimData& data, const std::string& boneMapText, uint64_t hashCode) {
  if (states.empty()) return true;
  // A frame rate of 0 passes on purpose: AddClipState replaces it with the default of the layer
  // type. A negative one is refused here.
  if (data.frame_num < 1 || data.fps < 0) {
    KLOGE(LOG_MODULE_AVT, "{}: animation(handle = {}) has frame_num = {}, fps = {}", "AddAnimation", handle,
          data.frame_num, data.fps);
    return false;
  }
  // Checked once for the clip data and shared by all its states, since the result does not depend
  // on the layer.
  const ClipArrays arrays(data);
  for (const AnimLayerClipState& state : states)
    if (!AddClipState(handle, state, data, arrays, boneMapText, hashCode)) return false;
  return true;
}

bool AnimatorComponent::AddClipState(uint32_t handle, const AnimLayerClipState& state, const AnimData& data,
                                     const ClipArrays& arrays, const std::string& boneMapText, uint64_t hashCode) {
  const ANIMATION_LAYER_TYPE type = state.layer_type;
  // Called for its check alone. It has to come before Index(type) below, which would otherwise
  // subscript the per-type arrays with an invalid value.
  if (!LayersOf(type, "AddAnimation")) return false;
  // With query_layer_id set, layer_id is just where the search for a layer of this hash starts;
  // otherwise it is the exact id to use.
  const int32_t id = state.query_layer_id ? QueryAnimationLayerID(type, state.layer_id, hashCode) : state.layer_id;
  std::shared_ptr<AnimationLayer> layer = QueryAnimationLayer(type, id);
  const bool madeLayer = !layer;
  // AddAnimationLayer replaces a layer of the same id along with its clips, so it is called only
  // when there is none. madeLayer also tells the failure path below whether the layer may be
  // removed.
  if (madeLayer) {
    layer =
        AddAnimationLayer(type, id, boneMapText, hashCode, state.bone_mask, state.weight, state.blending_type, false);
    if (!layer) return false;
  } else if (layer->hashCode != hashCode) {
    KLOGE(LOG_MODULE_AVT, "{}: anim_id = {} exist or hash_code is different from existing for layer_type = {}",
          "AddAnimation", id, static_cast<int32_t>(type));
    return false;
  }
  const AnimatorDefulatParams& defaults = m_default_params[Index(type)];
  // For both the frame rate and the loop flag, 0 means "take the default of the type". An isLoop
  // of 0 therefore still loops when the default does.
  const float fps = data.fps != 0 ? static_cast<float>(data.fps) : defaults.fps;
  const int loop = data.isLoop != 0 ? data.isLoop : int(defaults.isLoop);
  const int lerp = static_cast<int>(defaults.internalLerp);
  const char* layerName = layer->name.c_str();
  const char* stateName = state.state_name.c_str();

  // A name already in use stays its owner's, whatever happens to this state.
  const bool madeParam = CreateParam(m_animator_uid, kTriggerParam, state.param_name.c_str(), 0.0f) != 0;
  // Stays 0 when the frame rate is unusable, so that case and a refusal by the library share the
  // clean-up below.
  uint32_t made = 0;
  // Tested again because the rate may now come from the type's defaults, which AddAnimation has
  // not looked at.
  if (std::isfinite(fps) && fps > 0.0f) {
    // A pair of 0 stands for no bone tracks, the same value a layer without a skeleton carries.
    const uint32_t bonePair = arrays.bones ? layer->pairUid : 0;
    if (data.compatible_mode) {
      const uint32_t weightPair = data.expression_text.empty() ? 0 : m_bs_pair_uid;
      made = CreateState_Compatible(m_animator_uid, layerName, stateName, data.frame_num, fps, loop, lerp, bonePair,
                                    data.bone_map_text.c_str(), data.cluster_num, arrays.local.data, arrays.local.count,
                                    weightPair, data.bs_num, data.expression_text.c_str());
    } else {
      // Without weights the pair is 0 and the last index is -1. With them the range is inclusive:
      // a bs_num of 52 passes 0 and 51.
      const uint32_t weightPair = arrays.weights ? m_bs_pair_uid : 0;
      made = CreateState(m_animator_uid, layerName, stateName, data.frame_num, fps, loop, lerp, bonePair,
                         data.bone_map_text.c_str(), data.cluster_num, arrays.translate.data, arrays.translate.count,
                         arrays.rotate.data, arrays.rotate.count, arrays.scale.data, arrays.scale.count, weightPair, 0,
                         arrays.weights ? data.bs_num - 1 : -1, arrays.expression.data, arrays.expression.count);
    }
  }
  // Takes back only what this call made. A parameter that existed before belongs to another clip,
  // and an older layer may hold other animations; a layer made here is still empty.
  if (made == 0) {
    KLOGE(LOG_MODULE_AVT, "{}: no state {} for animation(handle = {}) in layer {}, fps = {}", "AddAnimation",
          state.state_name, handle, layer->name, fps);
    if (madeParam) DeleteParam(m_animator_uid, state.param_name.c_str());
    if (madeLayer) RemoveAnimationLayer(type, id);
    return false;
  }

  // The state has to exist before the transition that names it, and the condition after that finds
  // the transition by the same layer, source and target names.
  CreateTransition(m_animator_uid, layerName, defaults.sourceState.c_str(), stateName, defaults.hasExitTime,
                   defaults.exitTime, defaults.fixedDuration, defaults.duration, defaults.offset,
                   defaults.interruptionSource, defaults.orderedInterruption, defaults.canTransitionToSelf);
  // The value 1 matches what PlayAnimation and SetAnimationParam write to the parameter to start
  // the clip.
  CreateCondition(m_animator_uid, layerName, defaults.sourceState.c_str(), stateName, state.param_name.c_str(),
                  kTriggerCompare, 1.0f);
  // From here on the clip can be found by handle. The handle is stored as int: 4000000000 becomes
  // -294967296, and RemoveAnimation casts it back to the same unsigned value for m_bs_anim_ids.
  layer->clips[static_cast<int>(handle)] = {state.param_name, state.state_name};
  if (state.has_expression) m_bs_anim_ids.insert(handle);
  switch (type) {
    case ANIMATION_LAYER_TYPE::GestureLeft:
      // One animation per gesture and hand: a later one for the same gesture id takes the place of
      // the earlier.
      m_gesture_anim_maps[0][state.gesture_id] = static_cast<int32_t>(handle);
      break;
    case ANIMATION_LAYER_TYPE::GestureRight:
      m_gesture_anim_maps[1][state.gesture_id] = static_cast<int32_t>(handle);
      break;
    case ANIMATION_LAYER_TYPE::HeadRotation:
      // For head rotation the layer id doubles as the HeadRotateAnimType, so the limit is keyed by
      // the id and not by the handle.
      m_head_rotate_angle_limits[static_cast<Constants::HeadRotateAnimType>(id)] = state.head_rotate_angle;
      break;
    default: break;
  }
  return true;
}

// Goes through the layers of every type, because one AddAnimation call can put states of the same
// handle into several of them.
bool AnimatorComponent::RemoveAnimation(int handle) {
  bool found = false;
  for (size_t t = 0; t < kAnimationLayerTypeCount; ++t) {
    const auto type = static_cast<ANIMATION_LAYER_TYPE>(t);
    LayerMap& layers = m_animation_layers[t];
    // The loop header has no increment: erasing a layer already yields the next iterator, and the
    // other paths advance it themselves.
    for (auto it = layers.begin(); it != layers.end();) {
      AnimationLayer& layer = *it->second;
      const auto clip = layer.clips.find(handle);
      if (clip == layer.clips.end()) {
        ++it;
        continue;
      }
      found = true;
      // The library calls read their names from the clip record, so they must come before the
      // erase, which invalidates `clip`.
      DeleteParam(m_animator_uid, clip->second.paramName.c_str());
      DeleteState(m_animator_uid, layer.name.c_str(), clip->second.stateName.c_str());
      layer.clips.erase(clip);
      if (type == ANIMATION_LAYER_TYPE::GestureLeft || type == ANIMATION_LAYER_TYPE::GestureRight) {
        const size_t hand = type == ANIMATION_LAYER_TYPE::GestureLeft ? 0 : 1;
        // The table is keyed by gesture, so the handle is searched among the values; it may stand
        // under more than one gesture.
        std::erase_if(m_gesture_anim_maps[hand], [handle](const auto& entry) { return entry.second == handle; });
        // A later animation of this handle is made current again when its gesture comes.
        if (m_current_gesture_anim_ids[hand] == handle) m_current_gesture_anim_ids[hand] = 0;
      } else if (type == ANIMATION_LAYER_TYPE::HeadRotation) {
        m_head_rotate_angle_limits.erase(static_cast<Constants::HeadRotateAnimType>(layer.id));
      }
      m_bs_anim_ids.erase(static_cast<uint32_t>(handle));
      if (!layer.clips.empty()) {
        ++it;
        continue;
      }
      // The library leaves a deleted layer out of its mixing order by itself.
      if (layer.pairUid != 0) DeleteBoneAnimPair(m_animator_uid, layer.pairUid);
      // The layer's name and pair are needed for the library calls, so the map entry, which may be
      // the last owner of the layer, goes after them.
      DeleteLayer(m_animator_uid, layer.name.c_str());
      it = layers.erase(it);
    }
  }
  return found;
}

// The pointer is borrowed from the layer map and is good until that layer is removed. A refused
// type also gives null, after a log line naming `operation`.
const AnimationLayer* AnimatorComponent::LayerHolding(int handle, ANIMATION_LAYER_TYPE type,
                                                      const char* operation) const {
  const LayerMap* layers = LayersOf(type, operation);
  if (!layers) return nullptr;
  for (const auto& [id, layer] : *layers)
    if (layer->clips.count(handle)) return layer.get();
  return nullptr;
}

bool AnimatorComponent::PlayAnimation(int handle, ANIMATION_LAYER_TYPE type, bool loop) {
  const AnimationLayer* layer = LayerHolding(handle, type, "PlayAnimation");
  if (!layer) return false;
  const AnimationClipData& clip = layer->clips.at(handle);
  // The loop flag is set before the trigger, so the state is already configured when the
  // transition enters it. The at() lookup cannot throw, since LayerHolding found the handle in
  // this layer.
  SetStateLoop(m_animator_uid, layer->name.c_str(), clip.stateName.c_str(), loop);
  SetParamValue(m_animator_uid, clip.paramName.c_str(), 1.0f);
  m_paused = false;
  return true;
}

// Unlike PlayAnimation, this leaves the loop flag and m_paused as they are, so it does not wake a
// paused controller.
bool AnimatorComponent::SetAnimationParam(int handle, ANIMATION_LAYER_TYPE type) {
  const AnimationLayer* layer = LayerHolding(handle, type, "SetAnimationParam");
  return layer && SetParamValue(m_animator_uid, layer->clips.at(handle).paramName.c_str(), 1.0f) != 0;
}

float AnimatorComponent::GetAnimationProgress(int handle, ANIMATION_LAYER_TYPE type) const {
  const AnimationLayer* layer = LayerHolding(handle, type, "GetAnimationProgress");
  // The same 0 is returned for a state at its very start, so the value alone does not show that
  // the animation is missing.
  if (!layer) return 0.0f;
  return GetStateProgress(m_animator_uid, layer->name.c_str(), layer->clips.at(handle).stateName.c_str());
}

float AnimatorComponent::GetAnimationTransitionProgress(int handle, ANIMATION_LAYER_TYPE type) const {
  const AnimationLayer* layer = LayerHolding(handle, type, "GetAnimationTransitionProgress");
  if (!layer) return 0.0f;
  return GetTransitionProgress(m_animator_uid, layer->name.c_str(), layer->clips.at(handle).stateName.c_str());
}

}  // namespace Controller
