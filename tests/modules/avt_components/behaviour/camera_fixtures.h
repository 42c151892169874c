// Camera bundles made in memory: the four per-frame tracks (or the legacy matrices) of a camera
// that holds still, and the component read from them as a bound bundle reads its package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "modules/avt_components/behaviour/camera_component.h"
#include "tests/core/scene_package.h"

namespace Controller::test {

struct CameraShot {
  glm::vec3 position{0.0f, 140.0f, 300.0f};
  glm::vec3 lookat{0.0f, 140.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float fovOrSize = 30.0f;
  int frames = 4;
};

inline std::vector<float> Repeated(const std::vector<float>& value, int frames) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) out.insert(out.end(), value.begin(), value.end());
  return out;
}

// The shot's four tracks and an anim.json with its frame count and the extra keys.
inline kelo::test::ScenePackage CameraPackage(const CameraShot& shot, const std::string& animKeys = "") {
  kelo::test::ScenePackage package;
  const glm::vec3 p = shot.position, l = shot.lookat, u = shot.up;
  package.SetFloats("anim_camera_position.bin", Repeated({p.x, p.y, p.z}, shot.frames));
  package.SetFloats("anim_lookat_position.bin", Repeated({l.x, l.y, l.z}, shot.frames));
  package.SetFloats("anim_camera_up.bin", Repeated({u.x, u.y, u.z}, shot.frames));
  package.SetFloats("anim_camera_fov.bin", Repeated({shot.fovOrSize}, shot.frames));
  package.Set("anim.json", "{\"frame_num\": " + std::to_string(shot.frames) + ", \"fps\": 25" +
                               (animKeys.empty() ? "" : ", " + animKeys) + "}");
  return package;
}

inline std::shared_ptr<CameraComponent> Camera(int32_t handle, const kelo::test::ScenePackage& package) {
  auto camera = MakeGLReleasable<CameraComponent>();
  camera->animation_handle = handle;
  camera->ReadPackage(package.Archive());
  return camera;
}

}  // namespace Controller::test
