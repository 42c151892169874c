// An animation bundle bound to an avatar instance: its clips become layer states of the
// instance's animator under the bundle's UUID, and its uv_anim.bin a UV animation of the scene's
// flip-book system. The clip arrays are read for each bind and let go once the animator has them.
#include <exception>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animation_layer_type.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/clip_keys.h"
#include "modules/avt_components/behaviour/uv_anim_data.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using T = ANIMATION_LAYER_TYPE;
using B = Constants::BlendingType;

// The weight count of a compatible bundle: the length of the first row of "expressions"; 0 when
// the text is absent, not JSON or has no such row.
int32_t ExpressionWeightCount(const std::string& text) {
  if (text.empty()) return 0;
  const nlohmann::json json = kelo::ParseJsonText(text, "expression.json", false);
  if (json.is_discarded()) {
    KLOGE(LOG_MODULE_AVT, "{}: expression.json is not valid JSON", "AnimationComponent::Bind");
    return 0;
  }
  const nlohmann::json* rows = json.is_object() && json.contains("expressions") ? &json["expressions"] : nullptr;
  if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0].is_array()) return 0;
  return static_cast<int32_t>((*rows)[0].size());
}

std::string Prefixed(ANIMATION_LAYER_TYPE type, const std::string& name) {
  return std::string(AnimationLayerTypeToString(type)) + "_" + name;
}

}  // namespace

void AnimationComponent::ReadClipArrays() {
  const auto read = [this](const char* name) { return RawItemReadBinToFloatArray(package, folder + name); };
  if (!anim_data.compatible_mode) {
    anim_data.anim_translate = read("anim_translate.bin");
    anim_data.anim_rotate = read("anim_rotate.bin");
    anim_data.anim_scale = read("anim_scale.bin");
    anim_data.anim_expression = read("anim_expression.bin");
    return;
  }
  anim_data.anim_local = read("anim_local.bin");
}

void AnimationComponent::LoadClipArrays() {
  ReadClipArrays();
  // The bundle's keys passed at its creation; this only normalises its rotations again.
  PrepareClipKeys(anim_data, folder);
  if (!anim_data.compatible_mode) return;
  anim_data.fps = 25;
  anim_data.isLoop = 1;
  anim_data.expression_text = RawItemReadString(package, folder + "expression.json");
  anim_data.bs_num = ExpressionWeightCount(anim_data.expression_text);
  KLOGW(LOG_MODULE_AVT,
        "AnimationComponent::AnimationComponent: this Animation is running as CompatibleMode, please "
        "update");
}

void AnimationComponent::DropClipArrays() {
  anim_data.anim_translate.reset();
  anim_data.anim_rotate.reset();
  anim_data.anim_scale.reset();
  anim_data.anim_expression.reset();
  anim_data.anim_local.reset();
}

std::vector<AnimLayerClipState> AnimationComponent::BuildClipStates(
    std::map<std::string, std::vector<std::string>>& boneGroups) {
  // A group the scene lacks is added empty: its mask lets every bone through.
  const auto mask = [&](const char* group) { return bone_map.GetMaskArray(boneGroups[group]); };
  switch (anim_type) {
    case Constants::AnimationType::Body:
      return {{T::Normal, {}, 1.0f, B::Override, anim_id, true, 0, param_name, state_name, anim_data.bs_num > 0, 0.0f}};
    case Constants::AnimationType::Gesture:
      anim_data.isLoop = 0;
      return {{T::GestureLeft, mask("left_hand"), 0.0f, B::Override, 0, false, anim_id,
               Prefixed(T::GestureLeft, param_name), Prefixed(T::GestureLeft, state_name), false, 0.0f},
              {T::GestureRight, mask("right_hand"), 0.0f, B::Override, 0, false, anim_id,
               Prefixed(T::GestureRight, param_name), Prefixed(T::GestureRight, state_name), false, 0.0f}};
    case Constants::AnimationType::HeadRotation:
      anim_data.isLoop = 0;
      return {{T::HeadRotation, mask("head_rotate"), 0.0f, B::Additive, anim_id, false, 0, param_name, state_name,
               false, headRotateAngles}};
  }
  return {};
}

void AnimationComponent::Bind(Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  if (!instance || !scene || !instance->state || !instance->state->animator) return;
  if (IsRegistered(instance, scene)) {
    // The animator and the flip-book system hold this bundle for the instance already.
    KLOGW(LOG_MODULE_AVT, "{}: animation(id = {}) is bound to instance(entity_id = {}) already",
          "AnimationComponent::Bind", m_uuid, instance->entity.getId());
    return;
  }
  LoadClipArrays();
  Register(instance, scene);
  AnimatorComponent& animator = *instance->state->animator;

  UVAnimData uv;
  std::vector<uint8_t> uvBytes;
  if (package) package->ReadAll("uv_anim.bin", uvBytes);  // at the package root, whatever the folder
  const bool hasUV = Deserialize(uvBytes, uv);

  const std::vector<AnimLayerClipState> states = BuildClipStates(scene->bone_group.mask);
  if (animator.AddAnimation(uint32_t(m_uuid), states, anim_data, anim_data.bone_map_text, bone_map.hashCode)) {
    KLOGI(LOG_MODULE_AVT, "AnimationComponent::Bind Add animation_stateName: {} ,animation_paramName: {}", state_name,
          param_name);
    if (trigger_animation) animator.SetAnimationLayerWeight(m_uuid, T::Normal, 0.0f);
  }
  if (hasUV) {
    uv.layer_hash_code = bone_map.hashCode;
    FUVAnimationManager& uvSystem = scene->uv_animation_manager;
    uvSystem.AddBundleUVAnim(uvSystem.FGetInstance(instance->entity), m_uuid, uv);
  }
  DropClipArrays();
}

void AnimationComponent::Unbind(Instance* instance, const std::shared_ptr<SceneParams>& scene) {
  if (!instance || !scene) return;
  UnRegister(instance, scene);
  if (instance->state && instance->state->animator) instance->state->animator->RemoveAnimation(m_uuid);
  FUVAnimationManager& uvSystem = scene->uv_animation_manager;
  uvSystem.RemoveBundleUVAnim(uvSystem.FGetInstance(instance->entity), m_uuid);
}

}  // namespace Controller
