// light.bin files through the reader and, when one is accepted, through a light component and a
// scene's light system. A file is either refused with no clips left, or holds clips whose tracks
// all have one value per frame; playing it builds one light per clip other than the environment
// one, at a frame inside the animation.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/gl/gl_capabilities.h"
#include "core/mesh/mesh_json.h"
#include "modules/avt_components/bundles/light_animation.h"
#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/light_component.h"
#include "modules/avt_components/bundles/light_system.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckClips(const Controller::LightAnimation& a) {
  Check(a.frame_count >= 1 && a.fps >= 0.0f);
  const size_t n = static_cast<size_t>(a.frame_count);
  for (const Controller::LightAnimationClip& clip : a.clips) {
    Check(clip.intensity.size() == n);
    if (clip.name == Controller::VK_ENV_LIGHT_NAME) {
      Check(clip.type == 3 && clip.rotate.empty() && clip.color.empty());
      continue;
    }
    Check(clip.scale.size() == n && clip.rotate.size() == n && clip.translate.size() == n && clip.color.size() == n);
    if (clip.type == 2) Check(clip.inner_cone.size() == n && clip.outer_cone.size() == n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kelo::Log::m_log_modules = 0;
    kelo::UNUSE_UNIFORM_BUFFER = true;  // no GL context: the lights are prepared, nothing uploaded
    return true;
  }();
  (void)quiet;
  const std::vector<uint8_t> bytes(data, data + size);
  Controller::LightAnimation animation;
  bool read = false;
  try {
    read = Controller::Deserialize(bytes, animation);
  } catch (const nlohmann::json::exception&) {
    return 0;  // the bundle's builder refuses the package
  } catch (const kelo::MeshFormatError&) {
    return 0;
  }
  if (!read) {
    Check(animation.clips.empty());
    return 0;
  }
  CheckClips(animation);

  size_t lights = 0;
  for (const auto& clip : animation.clips) lights += clip.type != 3;
  auto bundle = std::make_shared<Controller::LightBundle>(nullptr);
  bundle->lightAnimation = animation;
  Controller::LightComponent component(bundle, {}, nullptr);
  for (double step : {0.0, 1.0 / 30.0, -1.0, 12345.678, 1e300}) {
    const Controller::SceneLights& set = component.GetSceneLights(step);
    Check(animation.clips.empty() || set.lights.size() == lights);
    Check(component.m_animation.frame >= 0 && component.m_animation.frame < animation.frame_count);
  }

  static const auto scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  scene->enable_shadow = true;
  Controller::LightSystem system(Controller::MakeGLReleasable<Controller::SceneLights>());
  system.AddLightBundle(bundle);
  system.SetRotationMode(1);
  for (int i = 0; i < 3; ++i) {
    system.Update(0.25);
    system.UpdateUniformBuffer(scene, {});
  }
  Check(system.m_light_buffer == 0);
  return 0;
}
