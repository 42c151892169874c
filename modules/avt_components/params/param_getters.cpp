// The getter tables and the getters that read state only: the controller bundle's version, the
// current scene's AI needs and camera settings, and the current instance's colours, position,
// expressions, body results, bones and deformation values.
#include <type_traits>

#include <glm/vec3.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/params/param_key.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The skin colour is kept on 0..1 and answered on a 0..255.5 scale.
constexpr float kSkinColourScale = 255.5f;
constexpr size_t kPositionValues = 3;

void Append(std::vector<float>& out, float value) { out.push_back(value); }
void Append(std::vector<float>& out, int32_t value) { out.push_back(static_cast<float>(value)); }
void Append(std::vector<float>& out, const glm::vec3& v) { out.insert(out.end(), {v.x, v.y, v.z}); }
void Append(std::vector<float>& out, const std::vector<float>& values) {
  out.insert(out.end(), values.begin(), values.end());
}

}  // namespace

template <auto Field>
bool ControllerManager::ParamGetterStateField(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  Append(out, instance->state.get()->*Field);
  return true;
}

template <auto Field>
bool ControllerManager::ParamGetterSceneField(std::vector<float>& out, const std::string&) {
  if (!m_current_scene) return false;
  Append(out, m_current_scene.get()->*Field);
  return true;
}

template <auto Read, size_t N>
bool ControllerManager::ParamGetterBone(std::vector<float>& out, const std::string& key) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  out.assign(N, 0.0f);
  const std::shared_ptr<AnimatorComponent> animator = instance->state->animator;
  return animator && (animator.get()->*Read)(KeyText(ParsedKey(key), "bone"), out.data());
}

void ControllerManager::RegisterParamGetter() {
  using M = ControllerManager;
  using S = Instance::State;
  using P = SceneParams;
  using A = AnimatorComponent;
  m_string_getters["version"] = &M::ParamGetterVersion;
  m_string_getters["get_bundle_type"] = &M::ParamGetterGetBundleType;
  m_texture_getters["update_tex_from_data"] = &M::ParamGetterUpdateTex;
  m_double_getters["aitype"] = &M::ParamGetterAiType;
  static const struct {
    const char* key;
    FloatGetter getter;
  } kFloatGetters[] = {
      {"current_instance_id", &M::ParamGetterCurrentInstanceId},
      {"current_position", &M::ParamGetterCurrentPosition},
      {"skin_color", &M::ParamGetterSkinColor},
      {"skin_color_index", &M::ParamGetterStateField<&S::targetHeadColorIndex>},
      {"lip_color", &M::ParamGetterStateField<&S::lip_color>},
      {"lip_color_index", &M::ParamGetterStateField<&S::lip_color_index>},
      {"query_vert_x", &M::ParamGetterQueryVertX},
      {"query_vert_y", &M::ParamGetterQueryVertY},
      {"facepup_expression", &M::ParamGetterFacepupExpression},
      {"final_expression", &M::ParamGetterFinalExpression},
      {"face_processor_expression_after_process", &M::ParamGetterStateField<&S::tracked_expression>},
      {"boundingbox", &M::ParamGetterBoundingBox},
      {"local_boundingbox", &M::ParamGetterLocalBoundingBox},
      {"human_status", &M::ParamGetterStateField<&S::human_status>},
      {"human_track_gesture_id", &M::ParamGetterHumanTrackGestureId},
      {"deformationData", &M::ParamGetterDeformationData},
      {"project_mode", &M::ParamGetterSceneField<&P::project_mode>},
      {"render_center_position", &M::ParamGetterSceneField<&P::render_center_position>},
      {"render_camera_position", &M::ParamGetterSceneField<&P::render_camera_position>},
      {"render_camera_up", &M::ParamGetterSceneField<&P::render_camera_up>},
      {"render_fov", &M::ParamGetterSceneField<&P::render_fov>},
      {"render_orth_size", &M::ParamGetterSceneField<&P::render_orth_size>},
      {"znear", &M::ParamGetterSceneField<&P::znear>},
      {"zfar", &M::ParamGetterSceneField<&P::zfar>},
      {"global", &M::ParamGetterGlobal},
      {"get_animation_frame_num", &M::ParamGetterGetAnimationFrameNum},
      {"get_animation_progress", &M::ParamGetterGetAnimationProgress},
      {"get_animation_transition_progress", &M::ParamGetterGetAnimationTransitionProgress},
      {"get_camera_animation_frame_num", &M::ParamGetterGetCameraAnimationFrameNum},
      {"get_camera_animation_progress", &M::ParamGetterGetCameraAnimationProgress},
      {"get_camera_animation_transition_progress", &M::ParamGetterGetCameraAnimationTransitionProgress},
      {"get_bone_local_translate", &M::ParamGetterBone<&A::GetBoneLocalTranslationFromSkeletonTree, 3>},
      {"get_bone_local_rotate", &M::ParamGetterBone<&A::GetBoneLocalRotationFromSkeletonTree, 4>},
      {"get_bone_local_scale", &M::ParamGetterBone<&A::GetBoneLocalScaleFromSkeletonTree, 3>},
      {"get_bone_global_translate", &M::ParamGetterBone<&A::GetBoneGlobalTranslationFromSkeletonTree, 3>},
      {"get_bone_global_rotate", &M::ParamGetterBone<&A::GetBoneGlobalRotationFromSkeletonTree, 4>},
      {"get_bone_global_scale", &M::ParamGetterBone<&A::GetBoneGlobalScaleFromSkeletonTree, 3>},
      {"facepup", &M::ParamGetterFacepup},
      {"get_bone_coordinate_screen", &M::ParamGetterGetBoneCoordinateScreen},
      {"head_center_screen_coordinate", &M::ParamGetterHeadCenterScreenCoordinate},
      {"deformation", &M::ParamGetterDeformation},
      {"action_result", &M::ParamGetterResultAction},
  };
  for (const auto& row : kFloatGetters) m_float_getters[row.key] = row.getter;
}

bool ControllerManager::ParamGetterVersion(std::string& out, const std::string&) {
  if (!m_global_params) return false;
  out = m_global_params->version;
  return true;
}

bool ControllerManager::ParamGetterAiType(std::vector<double>& out, const std::string&) {
  if (!m_current_scene) return false;
  const SceneParams& scene = *m_current_scene;
  out.push_back(static_cast<double>(static_cast<int64_t>(scene.face_ai_type | scene.human_ai_type | scene.hand_ai_type)));
  return true;
}

bool ControllerManager::ParamGetterCurrentInstanceId(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  out.push_back(static_cast<float>(instance->id_deprecated));
  return true;
}

bool ControllerManager::ParamGetterCurrentPosition(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance || instance->state->transform_current.size() < kPositionValues) return false;
  const std::vector<float>& position = instance->state->transform_current;
  out.assign(position.begin(), position.begin() + kPositionValues);
  return true;
}

bool ControllerManager::ParamGetterSkinColor(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  Append(out, instance->state->targetHeadColor * kSkinColourScale);
  return true;
}

bool ControllerManager::ParamGetterFacepupExpression(std::vector<float>& out, const std::string&) {
  Instance* instance = CurrentInstance();
  if (!instance) return false;
  instance->ComputeFacepupArray();
  out = instance->state->facepup_array;
  return true;
}

bool ControllerManager::ParamGetterFinalExpression(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  out = instance->state->expr_params.weights;
  return true;
}

bool ControllerManager::ParamGetterHumanTrackGestureId(std::vector<float>& out, const std::string& key) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  const std::vector<int32_t>& ids = instance->state->gesture_types;
  out.assign(ids.begin(), ids.end());
  KLOGD(LOG_MODULE_AVT, "ControllerManager::GetParam({}): human_track_gesture_id = {}", key, VectorToString(ids));
  return true;
}

bool ControllerManager::ParamGetterDeformationData(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance || !instance->state->animator) return false;
  out = instance->state->animator->GetDeformationValueArray();
  return true;
}

bool ControllerManager::ParamGetterGlobal(std::vector<float>&, const std::string&) {
  KLOG_UNGATED(3, "TODO: {}{}{}", __FILE__, __LINE__, "ParamGetterGlobal");
  return false;
}

bool ControllerManager::ParamGetterResultAction(std::vector<float>& out, const std::string&) {
  const Instance* instance = CurrentInstance();
  if (!instance) return false;
  VkAIWrapper& ai = VkAIWrapper::Instance();
  const int index = instance->state->result_action;
  if (index >= 0 && ai.HumanProcessorGetNumResults() > index)
    out = {static_cast<float>(ai.HumanProcessorGetResultActionType(index)), ai.HumanProcessorGetResultActionScore(index)};
  else
    out = {-1.0f, 0.0f};
  return true;
}

}  // namespace Controller
