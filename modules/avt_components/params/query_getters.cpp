// The getters that answer about one bundle, animation or named value, given under a member of
// the JSON key: "bundle_id", "UUID", "anim_id" or "param". A key that is no JSON object, or whose
// member is missing or of another type, asks about id 0 or the empty name.
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/params/param_key.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "utils/log.h"

namespace Controller {
namespace {

// "anim_id" and "bundle_id" are read as floats first, "UUID" as an integer.
int AnimId(const std::string& key) { return KeyTruncatedInt(ParsedKey(key), "anim_id", true); }

}  // namespace

bool ControllerManager::ParamGetterGetBundleType(std::string& out, const std::string& key) {
  if (!m_global_params) return false;
  const int id = KeyTruncatedInt(ParsedKey(key), "bundle_id", true);
  // Ascending handles: of two bundles with one UUID, the lower handle answers.
  for (const auto& [handle, component] : m_global_params->allComponentList) {
    if (component && component->m_uuid == id) {
      out = component->m_name;
      return true;
    }
  }
  return false;
}

bool ControllerManager::ParamGetterUpdateTex(std::shared_ptr<GLTexture>& out, const std::string& key) {
  if (!m_current_scene) return false;
  // By the handle the layer's item was bound under, not the layer's own UUID.
  const auto& layers = m_current_scene->sprite_components;
  const auto it = layers.find(KeyTruncatedInt(ParsedKey(key), "UUID", false));
  if (it == layers.end() || !it->second) return false;
  out = it->second->GetLiveTex();
  KLOGI(LOG_MODULE_AVT, "ControllerManager::GetParam(UpdateTex): background componnet live tex");
  return true;
}

bool ControllerManager::ParamGetterGetAnimationFrameNum(std::vector<float>& out, const std::string& key) {
  const int frames = GetAnimationFrameNumber(AnimId(key));
  if (frames == 0) return false;
  out.push_back(static_cast<float>(frames));
  return true;
}

bool ControllerManager::ParamGetterGetAnimationProgress(std::vector<float>& out, const std::string& key) {
  if (!m_current_scene) return false;
  const int id = AnimId(key);
  // A sprite layer's own animation answers before the instance's.
  for (const auto& [handle, layer] : m_current_scene->sprite_components) {
    if (layer && layer->m_uuid == id) {
      out.push_back(layer->GetAnimationProgress());
      return true;
    }
  }
  const std::shared_ptr<Instance> instance = m_current_scene->instance_current;
  if (!instance) return false;
  out.push_back(GetAnimationProgress(instance, id));
  return true;
}

bool ControllerManager::ParamGetterGetAnimationTransitionProgress(std::vector<float>& out, const std::string& key) {
  const std::shared_ptr<Instance> instance = m_current_scene ? m_current_scene->instance_current : nullptr;
  if (!instance) return false;
  out.push_back(GetAnimationTransitionProgress(instance, AnimId(key)));
  return true;
}

bool ControllerManager::ParamGetterGetCameraAnimationFrameNum(std::vector<float>& out, const std::string& key) {
  if (!m_current_scene) return false;
  out.push_back(static_cast<float>(GetCameraAnimationFrameNumber(m_current_scene, AnimId(key))));
  return true;
}

bool ControllerManager::ParamGetterGetCameraAnimationProgress(std::vector<float>& out, const std::string& key) {
  if (!m_current_scene || !m_current_scene->camera_clip_mixer) return false;
  out.push_back(m_current_scene->camera_clip_mixer->GetAnimationProgress(AnimId(key)));
  return true;
}

bool ControllerManager::ParamGetterGetCameraAnimationTransitionProgress(std::vector<float>& out, const std::string&) {
  if (!m_current_scene || !m_current_scene->camera_clip_mixer) return false;
  out.push_back(m_current_scene->camera_clip_mixer->GetAnimationLerpProgress());
  return true;
}

bool ControllerManager::ParamGetterFacepup(std::vector<float>& out, const std::string& key) {
  Instance* instance = CurrentInstance();
  float value = 0.0f;
  if (!instance || !instance->GetFacepupOriginalValue(m_current_scene->facepup_map, KeyText(ParsedKey(key), "param"), value))
    return false;
  out.push_back(value);
  return true;
}

bool ControllerManager::ParamGetterDeformation(std::vector<float>& out, const std::string& key) {
  const Instance* instance = CurrentInstance();
  if (!instance || !instance->state->animator) return false;
  out.push_back(instance->state->animator->GetDeformationValue(KeyText(ParsedKey(key), "param")));
  return true;
}

}  // namespace Controller
