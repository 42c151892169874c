// The "global" parameter: one parameter of a background, light or face-detail bundle of the
// current scene or instance, addressed by a JSON key {"name": "global", "type", "UUID", "param"}.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

// The face-detail parameter that holds a colour.
constexpr const char* kBlendColour = "blend_color";

// Where the key addresses a bundle's parameter.
struct GlobalKey {
  std::string type;
  int32_t handle = 0;
  std::string param;
};

// The members of the key, their defaults where missing; false when one has the wrong type.
// A key that is no JSON object addresses nothing (empty type).
bool ReadGlobalKey(const std::string& key, GlobalKey& out) {
  const nlohmann::json json = kelo::ParseJsonText(key, "SetParam's key", false);
  if (!json.is_object()) return true;
  const auto text = [&json](const char* member, std::string& value) {
    const auto it = json.find(member);
    if (it == json.end()) return true;
    if (!it->is_string()) return false;
    value = it->get<std::string>();
    return true;
  };
  if (!text("type", out.type) || !text("param", out.param)) return false;
  if (const auto it = json.find("UUID"); it != json.end()) {
    if (!it->is_number_integer()) return false;
    // Read as signed 32 bits, as the handle it names is.
    out.handle = static_cast<int32_t>(it->get<int64_t>());
  }
  return true;
}

}  // namespace

bool ControllerManager::ParamSetterGlobal(const std::string& key, std::vector<float>& values) {
  GlobalKey target;
  if (!ReadGlobalKey(key, target)) {
    KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): a member has the wrong type", key);
    return false;
  }
  switch (GetBundleTemplateType(target.type)) {
    case BundleTemplateType::Background:
      return m_current_scene && m_current_scene->SetBackgroundParams(target.handle, target.param, values);
    case BundleTemplateType::Light: {
      if (!m_current_scene || !UsableNumbers(key.c_str(), values)) return false;
      SceneParams& scene = *m_current_scene;
      if (scene.light_system.SetParam(target.handle, target.param, values)) {
        for (auto& [handle, instance] : scene.instances)
          if (instance && instance->state) instance->state->appearance_dirty = true;
        KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam: param = {}, value = {}", key, VectorToString(values));
      }
      // Also for a handle that names no light: the light system has logged it.
      return true;
    }
    case BundleTemplateType::FaceDetail: {
      Instance* instance = CurrentInstance();
      if (!instance || !UsableNumbers(key.c_str(), values)) return false;
      if (target.param == kBlendColour && !ColourChannels(key.c_str(), values)) return false;
      return instance->SetFaceBeautyComponentParam(target.handle, target.param, values);
    }
    default: return true;
  }
}

}  // namespace Controller
