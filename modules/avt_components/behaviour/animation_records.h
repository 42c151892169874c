// The records through which an animation bundle reaches an avatar's animator: the defaults of
// new states and transitions, the clip data read from the bundle, and one layer state the
// animator is asked to create.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/avt_components/behaviour/animation_layer_type.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/params/controller_constants.h"

namespace Controller {

// Defaults of the clips and of the transitions into them that new animations get (one per layer
// type in the animator; one in the camera mixer, which uses the clip members only).
struct AnimatorDefulatParams {
  bool isLoop = true;
  float fps = 25.0f;
  float internalLerp = 1.0f;  // 1 interpolates between key frames, 0 does not
  bool hasExitTime = false;
  float exitTime = 0.75f;
  bool fixedDuration = true;
  float duration = 1.5f;  // seconds while fixedDuration is set
  float offset = 0.0f;
  int32_t interruptionSource = 0;  // animator::InterruptionSourceType
  bool orderedInterruption = false;
  bool canTransitionToSelf = true;
  std::string sourceState = "AnyState";  // the state new transitions leave from
};

// The clip data of one animation bundle. Counts come from "anim.json"; fps and isLoop 0 select
// the layer type's defaults. The arrays are null where the bundle has no such file and are let
// go once the animation has been handed to the animator.
struct AnimData {
  int32_t frame_num = 0;
  int32_t cluster_num = 0;  // bones per frame
  int32_t bs_num = 0;       // blendshape weights per frame
  int32_t fps = 0;
  int32_t isLoop = 0;
  std::string bone_map_text;
  std::string expression_text;  // "expression.json", compatible layout
  std::shared_ptr<FloatArray> anim_translate;  // 3 floats per bone and frame
  std::shared_ptr<FloatArray> anim_rotate;     // 4 (x, y, z, w)
  std::shared_ptr<FloatArray> anim_scale;      // 3
  std::shared_ptr<FloatArray> anim_expression;  // bs_num per frame
  std::shared_ptr<FloatArray> anim_local;       // 16 per bone and frame, compatible layout
  // The bone map is in the index/parent form: the compatible layout.
  bool compatible_mode = false;
};

// One layer state the animator creates for an animation.
struct AnimLayerClipState {
  AnimLayerClipState(ANIMATION_LAYER_TYPE layer_type, std::vector<int> bone_mask, float weight,
                     Constants::BlendingType blending_type, int layer_id, bool query_layer_id, int gesture_id,
                     const std::string& param_name, const std::string& state_name, bool has_expression,
                     float head_rotate_angle)
      : layer_type(layer_type),
        bone_mask(std::move(bone_mask)),
        weight(weight),
        blending_type(blending_type),
        layer_id(layer_id),
        query_layer_id(query_layer_id),
        gesture_id(gesture_id),
        param_name(param_name),
        state_name(state_name),
        has_expression(has_expression),
        head_rotate_angle(head_rotate_angle) {}

  ANIMATION_LAYER_TYPE layer_type;
  std::vector<int> bone_mask;  // per bone of the bundle's bone map; empty for no mask
  float weight;
  Constants::BlendingType blending_type;
  // The layer's id within its type, or where the search for a layer of the bundle's skeleton
  // starts when query_layer_id is set.
  int layer_id;
  bool query_layer_id;
  int gesture_id;  // the gesture that selects this animation on a gesture layer
  std::string param_name;
  std::string state_name;
  bool has_expression;
  float head_rotate_angle;  // the head angle at which a head-rotation layer is at full weight
};

}  // namespace Controller
