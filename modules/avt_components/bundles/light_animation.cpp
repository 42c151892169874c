#include "modules/avt_components/bundles/light_animation.h"

#include <nlohmann/json.hpp>

#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

enum : int32_t { kSpotType = 2, kEnvironmentType = 3 };

// The lights of "LightArray": none when it is missing, null or an empty object; the library's
// type error for anything else that is not an array.
const json::array_t& LightArray(const json& anim) {
  static const auto& kNone = *new json::array_t();
  const json* lights = JsonMember(anim, "LightArray");
  if (!lights || lights->is_null() || (lights->is_object() && lights->empty())) return kNone;
  return lights->get_ref<const json::array_t&>();
}

}  // namespace

bool Deserialize(const std::vector<uint8_t>& bytes, LightAnimation& animation) {
  animation.clips.clear();
  json header;
  if (!ReadContainerHeader(bytes, LightCacheHeader, header)) return false;
  if (const json* source = JsonMember(header, "SourceFile")) source->get<std::string>();  // text when present
  const json& anim = header.at("LightAnim");
  const float fps = JsonFloatOf(anim.at("Fps"), "Fps");
  const int32_t frame_count = JsonIntOf(anim.at("FrameNum"), "FrameNum");
  if (fps < 0.0f || frame_count < 1) return false;
  animation.frame_count = frame_count;
  animation.fps = fps;
  animation.time = 0.0;
  animation.frame = 0;
  animation.fraction = 0.0f;

  ContainerBudget budget;
  const size_t frames = static_cast<size_t>(frame_count);
  auto track = [&](const json& light, const char* key, auto& out) {
    return get_struct_from_binary(bytes, light.at(key), out, budget) && out.size() == frames;
  };
  for (const json& light : LightArray(anim)) {
    LightAnimationClip& clip = animation.clips.emplace_back();
    clip.name = light.at("Name").get<std::string>();
    bool valid = track(light, "Intensity", clip.intensity);
    if (clip.name == VK_ENV_LIGHT_NAME) {
      clip.type = kEnvironmentType;
    } else {
      clip.type = JsonIntOf(light.at("Type"), "Type");
      // Each track is read even after a short one, so a malformed later key still raises.
      valid &= track(light, "Scale", clip.scale);
      valid &= track(light, "Rotate", clip.rotate);
      valid &= track(light, "Translate", clip.translate);
      valid &= track(light, "Color", clip.color);
      if (clip.type == kSpotType) {
        valid &= track(light, "InnerConeAngle", clip.inner_cone);
        valid &= track(light, "OuterConeAngle", clip.outer_cone);
      }
    }
    if (!valid) {
      animation.clips.clear();
      return false;
    }
  }
  KLOGI(LOG_MODULE_AVT, "{}: deserialize light.bin", "Deserialize");
  return true;
}

}  // namespace Controller
