// Render parameters of the current scene, from scripts by key and from the avatar C API by the
// export's name: shadows, bloom and HDR, background colour, lighting, the AR mask and head
// shadow, program preparation, lights, and the layers' live textures and zero alpha. Handlers
// only store values (marking instances whose uniforms must follow); the next frame reads them.
#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/gl/program_binary_cache.h"
#include "modules/avt_components/bundles/scene_shadow_settings.h"
#include "modules/avt_components/controller/ar_mode.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "utils/log.h"
#include "utils/saturate.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

// The colour list is padded or cut to this length before it is checked, so the loop in
// ParamSetterSetBackgroundColor stays inside it. That loop has its own literal 4, which must
// change together with this.
constexpr size_t kBackgroundChannels = 4;

// Lists too short for what a handler reads count as zeros there.
float At(const std::vector<float>& values, size_t i) { return i < values.size() ? values[i] : 0.0f; }
// On means strictly above one half: 0.51 is on, while 0.5, a negative number and an empty list are
// off. NaN is off too, since it fails the comparison.
bool Flag(const std::vector<float>& values) { return At(values, 0) > 0.5f; }
// values[0] + 0.5 in double precision, truncated.
int Rounded(const std::vector<float>& values) { return kelo::Saturated<int>(double(At(values, 0)) + 0.5); }

// An integer member of the JSON key; 0 when the key is no JSON object, lacks it or it is no
// integer number.
int KeyMember(const std::string& key, const char* member) {
  const nlohmann::json json = kelo::ParseJsonText(key, "SetParam's key", false);
  // Callers cannot tell a bad key from a real 0: LayerOf looks up handle 0 and SwitchLight
  // receives 0 in either case.
  if (!json.is_object()) return 0;
  const auto it = json.find(member);
  // A number in quotes does not count, so "UUID": "7" gives 0 and not 7. Testing first also keeps
  // get<double> from throwing on a string.
  if (it == json.end() || !it->is_number()) return 0;
  // Reading as a double lets 3 and 3.0 both give 3, while 3.5 differs from its truncated value and
  // gives 0. A double holds every 32-bit integer exactly, so no id in that range is altered.
  const double number = it->get<double>();
  if (number != std::trunc(number)) return 0;
  // A plain cast of a double outside the range of int is undefined in C++, hence the conversion
  // through Saturated.
  return kelo::Saturated<int>(number);
}

// For values that concern all instances of the scene and not just the current one. Empty map
// entries and instances without a state are passed over.
void MarkEvery(SceneParams& scene) {
  for (auto& [handle, instance] : scene.instances)
    if (instance && instance->state) instance->state->appearance_dirty = true;
}

// Takes null, so a handler can pass CurrentInstance() straight in without testing it.
void Mark(Instance* instance) {
  if (instance && instance->state) instance->state->appearance_dirty = true;
}

// Uses find because operator[] would insert an empty entry for an unknown handle. Null means
// either that the handle is unknown or that its entry is empty, so callers need to test only the
// pointer. The returned shared pointer keeps the layer alive while a handler works on it.
std::shared_ptr<SpriteComponent> LayerOf(SceneParams& scene, int handle) {
  const auto it = scene.sprite_components.find(handle);
  return it == scene.sprite_components.end() ? nullptr : it->second;
}

// One stored switch or value of the scene.
bool SetSceneFlag(const std::shared_ptr<SceneParams>& scene, const std::string& key, const std::vector<float>& values,
                  bool SceneParams::*field) {
  // Without a scene the value is dropped, not kept for a later scene, and the caller still gets
  // true. Most handlers below follow the same rule.
  if (!scene) return true;
  (*scene).*field = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, (*scene).*field);
  return true;
}

// Stores the number as it comes, with no clamping, so negatives and NaN pass through. An empty
// list stores 0 and does not keep the old value. Like SetSceneFlag it marks no instance, so a
// value that instance uniforms must follow needs a handler of its own, as env_scale and
// shadow_scale have.
bool SetSceneFloat(const std::shared_ptr<SceneParams>& scene, const std::string& key, const std::vector<float>& values,
                   float SceneParams::*field) {
  if (!scene) return true;
  (*scene).*field = At(values, 0);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, (*scene).*field);
  return true;
}

}  // namespace

// Fills the lookup maps for script floats, C API floats, strings and textures. A name already
// present is overwritten, so running this twice gives the same result. A parameter can be reached
// only from the tables that list it: shadow_scale, for one, has a script row but no C API row.
void ControllerManager::RegisterRenderParams() {
  // Both tables share one unnamed row type, which is why a single statement declares them.
  static const struct {
    const char* key;
    FloatSetter handler;
  } kScriptRows[] = {
      {"enable_background_color", &ControllerManager::ParamSetterEnableBackgroundColor},
      {"set_background_color", &ControllerManager::ParamSetterSetBackgroundColor},
      {"env_scale", &ControllerManager::ParamSetterEnvScale},
      {"enter_ar_mode", &ControllerManager::ParamSetterEnterArMode},
      {"quit_ar_mode", &ControllerManager::ParamSetterQuitArMode},
      {"switch_light", &ControllerManager::ParamSetterSwitchLight},
      {"enable_vtf", &ControllerManager::ParamSetterEnableVTF},
      {"enable_shadow", &ControllerManager::ParamSetterEnableShadow},
      {"shadow_pcf_level", &ControllerManager::ParamSetterShadowPcfLevel},
      {"shadow_map_size", &ControllerManager::ParamSetterShadowMapSize},
      {"shadow_bias", &ControllerManager::ParamSetterShadowBias},
      {"shadow_sample_offset", &ControllerManager::ParamSetterShadowSampleOffset},
      {"shadow_scale", &ControllerManager::ParamSetterShadowScale},
      {"shadow_height", &ControllerManager::ParamSetterShadowHeight},
      {"show_shadow_map", &ControllerManager::ParamSetterShowShadowMap},
      {"enable_cartoon_bloom", &ControllerManager::ParamSetterEnableCartoonBloom},
      {"enable_hdr", &ControllerManager::ParamSetterEnableHDR},
      {"cartoon_bloom_coef", &ControllerManager::ParamSetterCartoonBloomCoef},
      {"enable_cartoon_outline", &ControllerManager::ParamSetterEnableCartoonOutline},
      {"bloom_threshold", &ControllerManager::ParamSetterBloomThreshold},
      {"bloom_radius", &ControllerManager::ParamSetterBloomRadius},
      {"show_bloom_blur", &ControllerManager::ParamSetterShowBloomBlur},
      {"bloom_color_scale", &ControllerManager::ParamSetterBloomColorScale},
      {"enable_render_normal", &ControllerManager::ParamSetterRenderNormal},
      {"low_quality_lighting", &ControllerManager::ParamSetterLowQualityLighting},
      {"use_low_resolution_tex", &ControllerManager::ParamSetterUseLowResolutionTex},
      {"enable_render", &ControllerManager::ParamSetterEnableRender},
      {"enable_render_camera", &ControllerManager::ParamSetterEnableRenderCamera},
      {"depth_to_alpha_mask_blur_iterator_count", &ControllerManager::ParamSetterDepthToAlphaMaskBlurIteratorCount},
      {"depth_to_alpha_mask_blur_radius", &ControllerManager::ParamSetterDepthToAlphaMaskBlurRadius},
      {"depth_to_alpha_mask_blur_expand_factor", &ControllerManager::ParamSetterDepthToAlphaMaskBlurExpandFactor},
      {"ar_mode_head_shadow_intensity", &ControllerManager::ParamSetterARModeHeadShadowIntensity},
      {"hair_mask_modify", &ControllerManager::ParamSetterHairMaskModify},
      {"prepare_gl_use_program_binary", &ControllerManager::ParamSetterPrepareGLUseProgramBinary},
      {"prepare_gl_time_per_frame", &ControllerManager::ParamSetterPrepareGLTimePerFrame},
      {"rotate_light", &ControllerManager::ParamSetterRotateLight},
      {"reset_light_animation", &ControllerManager::ParamSetterResetLightAnimation},
      {"reset_background_animation", &ControllerManager::ParamSetterResetBackgroundAnimation},
      {"zero_alpha", &ControllerManager::ParamSetterZeroAlpha},
      {"global", &ControllerManager::ParamSetterGlobal},
  },
    kCApiRows[] = {
        {"vkEnableRenderCamera", &ControllerManager::ParamSetterEnableRenderCamera},
        {"vkEnableBackgroundColor", &ControllerManager::ParamSetterEnableBackgroundColor},
        {"vkSetBackgroundColor", &ControllerManager::ParamSetterSetBackgroundColor},
        {"vkEnableLowQualityLighting", &ControllerManager::ParamSetterLowQualityLighting},
        {"vkEnableShadow", &ControllerManager::ParamSetterEnableShadow},
        {"vkSetShadowMapSize", &ControllerManager::ParamSetterShadowMapSize},
        {"vkSetShadowBias", &ControllerManager::ParamSetterShadowBias},
        {"vkSetInstanceShadowSampleOffset", &ControllerManager::ParamSetterShadowSampleOffset},
        {"vkSetInstanceShadowPCFLevel", &ControllerManager::ParamSetterShadowPcfLevel},
    };
  // The two sets of names go into separate maps even where the handler is the same: enable_shadow
  // and vkEnableShadow both end in ParamSetterEnableShadow. Handlers therefore must not depend on
  // the spelling of the key beyond logging it or reading its JSON members.
  for (const auto& row : kScriptRows) m_param_setters[row.key] = row.handler;
  for (const auto& row : kCApiRows) m_capi_setters[row.key] = row.handler;
  m_string_setters["program_binary_directory"] = &ControllerManager::ParamSetterProgramBinaryDirectory;
  m_texture_setters["update_tex_from_data"] = &ControllerManager::ParamSetterUpdateTex;
}

// A script names a folder under the host's cache directory, never a place of its own.
bool ControllerManager::ParamSetterProgramBinaryDirectory(const std::string& key, std::string value) {
  if (!m_global_params) return true;
  const std::string directory = kelo::ProgramBinaryDirectoryUnderCache(value);
  // An empty result is the refusal. The caller still gets true, so only the warning in the log
  // tells it that nothing changed.
  if (directory.empty()) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is refused, binaries stay where they were", key, value);
    return true;
  }
  // What is stored is the resolved directory and not the text the script sent.
  m_global_params->program_binary_directory = directory;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): program_binary_file_path = {}", key, directory);
  return true;
}

// Changes only the switch. The colour is kept in a separate field, so the two parameters may
// arrive in either order.
bool ControllerManager::ParamSetterEnableBackgroundColor(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  m_current_scene->gl_clear = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->gl_clear = {}", key, m_current_scene->gl_clear);
  return true;
}

bool ControllerManager::ParamSetterSetBackgroundColor(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  // Red, green, blue and alpha; a channel not given is 255.
  values.resize(kBackgroundChannels, 255.0f);
  // The check sees the padded list and runs before the first write, so a refused colour leaves the
  // previous one whole.
  if (!ColourChannels(key.c_str(), values)) return false;
  glm::vec4& colour = m_current_scene->gl_clear_color;
  // Channels arrive on a scale of 0 to 255 and are stored from 0 to 1. A list of 51 and 102 is
  // padded to 51, 102, 255, 255 and stored as 0.2, 0.4, 1, 1.
  for (int i = 0; i < 4; ++i) colour[i] = values[static_cast<size_t>(i)] / 255.0f;
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) g_scene_params->gl_clear_color = [{}, {}, {}, {}]", key,
        colour.r, colour.g, colour.b, colour.a);
  return true;
}

bool ControllerManager::ParamSetterEnvScale(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  m_current_scene->env_scale = At(values, 0);
  // The value belongs to the scene, but only the current instance is marked here; the flags of the
  // others stay as they are.
  Mark(CurrentInstance());
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) instance_current.state->env_scale = {}", key,
        m_current_scene->env_scale);
  return true;
}

// The list is ignored, so sending 0 does not leave AR mode; that takes quit_ar_mode. The scene is
// passed on without a null test, and the result is whatever EnterARMode_Impl returns.
bool ControllerManager::ParamSetterEnterArMode(const std::string& key, std::vector<float>&) {
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({})", key);
  return EnterARMode_Impl(m_current_scene);
}

// Logs before acting, like its counterpart, so the request shows in the log even when
// QuitARMode_Impl returns false.
bool ControllerManager::ParamSetterQuitArMode(const std::string& key, std::vector<float>&) {
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}) ", key);
  return QuitARMode_Impl(m_current_scene);
}

bool ControllerManager::ParamSetterSwitchLight(const std::string& key, std::vector<float>& values) {
  // A missing scene is a failure here, unlike in most handlers of this group, because the result
  // tells the caller whether the switch took place.
  if (!m_current_scene) return false;
  // The key says which and the list says what: with "param" 2 in the key and a list of 1, the call
  // is SwitchLight(2, 1.0). The value is neither rounded nor turned into a flag.
  return m_current_scene->light_system.SwitchLight(KeyMember(key, "param"), At(values, 0));
}

bool ControllerManager::ParamSetterEnableVTF(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  m_current_scene->enable_vtf = Flag(values);
  // Every instance is marked because the switch holds for the whole scene, not only for the
  // current instance.
  MarkEvery(*m_current_scene);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, m_current_scene->enable_vtf);
  return true;
}

// The helper receives the raw list, without Flag or At applied, so an empty list reaches it as
// empty.
bool ControllerManager::ParamSetterEnableShadow(const std::string& key, std::vector<float>& values) {
  if (m_current_scene) SetSceneShadowEnabled(*m_current_scene, key, values);
  return true;
}

bool ControllerManager::ParamSetterShadowPcfLevel(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  const int k = Rounded(values);
  // Anything other than 1 or 2 falls back to 0 and not to the nearest level: 1.4 gives 1, 1.5
  // gives 2, but 2.5 rounds to 3 and so gives 0.
  m_current_scene->shadow_pcf_level = k == 1 || k == 2 ? k : 0;
  Mark(CurrentInstance());
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, m_current_scene->shadow_pcf_level);
  return true;
}

// The size is handed on unrounded, and the caller gets true with or without a scene.
bool ControllerManager::ParamSetterShadowMapSize(const std::string& key, std::vector<float>& values) {
  if (m_current_scene) SetSceneShadowMapSize(*m_current_scene, key, values);
  return true;
}

bool ControllerManager::ParamSetterShadowBias(const std::string& key, std::vector<float>& values) {
  // Checked ahead of the scene, so unusable numbers return false even when there is no scene,
  // while usable ones without a scene return true.
  if (!UsableNumbers(key.c_str(), values, 2)) return false;
  if (m_current_scene) SetSceneShadowBias(*m_current_scene, CurrentInstance(), key, values);
  return true;
}

bool ControllerManager::ParamSetterShadowSampleOffset(const std::string& key, std::vector<float>& values) {
  // The current instance goes along with the scene, as for the bias; the enable and map size
  // helpers get the scene alone.
  if (m_current_scene) SetSceneShadowSampleOffset(*m_current_scene, CurrentInstance(), key, values);
  return true;
}

bool ControllerManager::ParamSetterShadowScale(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  m_current_scene->shadow_scale = At(values, 0);
  // There is no test for an unchanged value, so sending the same scale again still marks every
  // instance.
  MarkEvery(*m_current_scene);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, m_current_scene->shadow_scale);
  return true;
}

bool ControllerManager::ParamSetterShadowHeight(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  // Not clamped, and an empty list sets the height to 0.
  m_current_scene->shadow_height = At(values, 0);
  MarkEvery(*m_current_scene);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, m_current_scene->shadow_height);
  return true;
}

// This and the one-line setters after it differ only in the member they name. They mark no
// instance and return true whether or not there is a scene.
bool ControllerManager::ParamSetterShowShadowMap(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::show_shadow_map);
}
bool ControllerManager::ParamSetterEnableCartoonBloom(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::enable_cartoon_bloom);
}
bool ControllerManager::ParamSetterEnableHDR(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::enable_hdr);
}
bool ControllerManager::ParamSetterShowBloomBlur(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::show_bloom_blur);
}
bool ControllerManager::ParamSetterRenderNormal(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::enable_render_normal);
}
bool ControllerManager::ParamSetterLowQualityLighting(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::low_quality_lighting);
}
bool ControllerManager::ParamSetterUseLowResolutionTex(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::use_low_resolution_tex);
}
bool ControllerManager::ParamSetterEnableRender(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::enable_render);
}
// Independent of enable_render: setting one leaves the other as it was.
bool ControllerManager::ParamSetterEnableRenderCamera(const std::string& key, std::vector<float>& values) {
  return SetSceneFlag(m_current_scene, key, values, &SceneParams::enable_render_camera);
}
// From here on the number itself is kept: 0.3 stays 0.3, where a switch would read it as off.
bool ControllerManager::ParamSetterBloomThreshold(const std::string& key, std::vector<float>& values) {
  return SetSceneFloat(m_current_scene, key, values, &SceneParams::bloom_threshold);
}
bool ControllerManager::ParamSetterBloomRadius(const std::string& key, std::vector<float>& values) {
  return SetSceneFloat(m_current_scene, key, values, &SceneParams::bloom_radius);
}
bool ControllerManager::ParamSetterBloomColorScale(const std::string& key, std::vector<float>& values) {
  return SetSceneFloat(m_current_scene, key, values, &SceneParams::bloom_color_scale);
}
// Kept per scene, whereas the binary switch and its directory live in the global parameters and
// outlast a change of scene.
bool ControllerManager::ParamSetterPrepareGLTimePerFrame(const std::string& key, std::vector<float>& values) {
  return SetSceneFloat(m_current_scene, key, values, &SceneParams::prepare_gl_time_per_frame);
}

bool ControllerManager::ParamSetterCartoonBloomCoef(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  glm::vec3& coef = m_current_scene->cartoon_bloom_coef;
  // All three components are replaced together: a list holding only 0.5 gives (0.5, 0, 0), and the
  // old second and third values are lost.
  coef = {At(values, 0), At(values, 1), At(values, 2)};
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {} {} {}", key, coef.x, coef.y, coef.z);
  return true;
}

bool ControllerManager::ParamSetterEnableCartoonOutline(const std::string&, std::vector<float>&) { return true; }

// The count is truncated and not rounded, so 2.9 is stored as 2 where Rounded would give 3.
bool ControllerManager::ParamSetterDepthToAlphaMaskBlurIteratorCount(const std::string& key,
                                                                     std::vector<float>& values) {
  if (!m_current_scene) return true;
  // A negative count is kept as given; the mask pass takes it as no blur.
  m_current_scene->depth_to_alpha_mask_blur_iterator_count = kelo::Saturated<int32_t>(At(values, 0));
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): depth_to_alpha_mask_blur_iterator_count = {}", key,
        m_current_scene->depth_to_alpha_mask_blur_iterator_count);
  return true;
}

bool ControllerManager::ParamSetterDepthToAlphaMaskBlurRadius(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  // Stored without a range check; an empty list sets the radius to 0.
  m_current_scene->depth_to_alpha_mask_blur_radius = At(values, 0);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): depth_to_alpha_mask_blur_radius = {}", key,
        m_current_scene->depth_to_alpha_mask_blur_radius);
  return true;
}

bool ControllerManager::ParamSetterDepthToAlphaMaskBlurExpandFactor(const std::string& key,
                                                                    std::vector<float>& values) {
  if (!m_current_scene) return true;
  m_current_scene->depth_to_alpha_mask_blur_expand_factor = At(values, 0);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): depth_to_alpha_mask_blur_expand_factor = {}", key,
        m_current_scene->depth_to_alpha_mask_blur_expand_factor);
  return true;
}

bool ControllerManager::ParamSetterARModeHeadShadowIntensity(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  const float value = At(values, 0);
  // NaN is caught first because std::clamp would hand it back unchanged, both of its comparisons
  // being false. Otherwise 1.5 becomes 0.9, -0.2 becomes 0 and 0.4 stays.
  m_current_scene->m_ar_mode_head_shadow_intensity = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 0.9f);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): m_ar_mode_head_shadow_intensity = {}", key,
        m_current_scene->m_ar_mode_head_shadow_intensity);
  return true;
}

bool ControllerManager::ParamSetterHairMaskModify(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  glm::vec3& w = m_current_scene->hair_mask_modify_weight;
  // A short list zeroes the weights it leaves out: 1 and 0.5 give (1, 0.5, 0).
  w = {At(values, 0), At(values, 1), At(values, 2)};
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = [{} {} {}]", key, w.x, w.y, w.z);
  return true;
}

bool ControllerManager::ParamSetterPrepareGLUseProgramBinary(const std::string& key, std::vector<float>& values) {
  // Depends on the global parameters and not on a scene, so it can be set before any scene exists.
  if (!m_global_params) return true;
  m_global_params->use_program_binary = Flag(values);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): value = {}", key, m_global_params->use_program_binary);
  return true;
}

bool ControllerManager::ParamSetterRotateLight(const std::string&, std::vector<float>& values) {
  // Adding a half and truncating pulls negatives towards zero: 1.6 gives 2, but -1 becomes -0.5
  // and then 0.
  if (m_current_scene) m_current_scene->light_system.SetRotationMode(Rounded(values));
  return true;
}

bool ControllerManager::ParamSetterResetLightAnimation(const std::string&, std::vector<float>&) {
  // The list is ignored, so even a 0 resets the animation.
  if (m_current_scene) m_current_scene->light_system.ResetAnimation();
  return true;
}

bool ControllerManager::ParamSetterResetBackgroundAnimation(const std::string&, std::vector<float>& values) {
  // Single precision here, as the layer handle was always read.
  const float rounded = At(values, 0) + 0.5f;
  // In single precision the added half can itself round: 8388609 becomes 8388610 here, while
  // Rounded would keep it. Whole handles up to 8388608 come out the same either way. The handle
  // comes from the list, not from the key as for the zero alpha.
  if (m_current_scene) m_current_scene->ResetBackgroundAnimation(kelo::Saturated<int32_t>(rounded));
  return true;
}

bool ControllerManager::ParamSetterUpdateTex(const std::string& key, std::shared_ptr<GLTexture> texture) {
  if (!m_current_scene) return true;
  // "UUID" is looked up as the handle in the layer map, the same map ParamGetterUpdateTex
  // searches. If no layer is found the texture is let go and the result is still true, whereas the
  // getter returns false.
  if (std::shared_ptr<SpriteComponent> layer = LayerOf(*m_current_scene, KeyMember(key, "UUID"))) {
    // The pointer is moved on without a null test, so the parameter must not be used after this
    // line.
    layer->SetLiveTex(std::move(texture));
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam(UpdateTex): background component tex live");
  }
  return true;
}

bool ControllerManager::ParamSetterZeroAlpha(const std::string& key, std::vector<float>& values) {
  if (!m_current_scene) return true;
  if (std::shared_ptr<SpriteComponent> layer = LayerOf(*m_current_scene, KeyMember(key, "UUID"))) {
    // The layer comes from the key and the switch from the list. An empty list therefore turns
    // zero alpha off for that layer.
    layer->SetZeroAlpha(Flag(values));
    KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam(ZeroAlpha): background component zero alpha {}", Flag(values));
  }
  return true;
}

}  // namespace Controller
