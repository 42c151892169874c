// The scene's camera player: one camera of the animation library and, per projection mode, a
// clip mixer and the pair joining it to the camera, with the camera animations bound to it.
// Each bound camera bundle is one clip unit in the mixer of its projection mode; every frame
// Update advances the current mode's mixer and writes the camera's view, projection and vectors
// into the scene. The library objects belong to Init and Destroy: the destructor leaves them.
// Render thread only; no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "modules/avt_components/behaviour/animation_records.h"
#include "modules/avt_components/params/controller_constants.h"

namespace Controller {

class CameraComponent;
class ControllerGlobalParams;
class SceneParams;

class CameraClipMixer {
 public:
  // Clears the bound animations and makes the library objects: the two clip mixers, the camera
  // at the scene's render camera (perspective, `fov`) and a camera pair in each mixer.
  void Init(std::shared_ptr<ControllerGlobalParams> global_params, float fov, float orth_size, glm::vec3 eye,
            glm::vec3 center, glm::vec3 up);
  // Deletes them (the mixers' units and pairs go with the mixers).
  void Destroy();

  // The camera bundle's clip unit in the mixer of its mode. The first one bound makes its mode
  // and look-at lock current and marks the scene camera-animated; later ones wait for
  // PlayAnimation. False for a null component.
  bool BindComponent(const std::shared_ptr<CameraComponent>& component, const std::shared_ptr<SceneParams>& scene);
  // Deletes its unit; removing the current or the last one returns the camera to perspective
  // without a lock and clears the scene's camera animation flag.
  bool UnBindComponent(const std::shared_ptr<CameraComponent>& component, const std::shared_ptr<SceneParams>& scene);
  // Advances the current mode's mixer (unless paused) to `time`, raises the camera with the
  // scene's focus bone while locked, and writes the scene's view and projection matrices, the
  // animated camera's vectors, its field of view or size, and the mode. False, writing nothing,
  // while disabled or with nothing bound. A frame without a usable projection (no height, a
  // size of 0, near equal to far) keeps the previous matrices.
  bool Update(float time, const std::shared_ptr<SceneParams>& scene);
  // Makes the bound animation current (a mode change resets the old mode's mixer and the hand-set
  // progress); loop 0 plays once, above 0 loops, below 0 keeps the unit's setting. Unknown
  // handles change nothing.
  void PlayAnimation(int32_t handle, int32_t loop);
  void Pause();
  // Rewinds both mixers and puts the camera back where Init put it; the pause stays as it is.
  void Reset();
  void SetLoop(int32_t handle, bool loop);
  // Both mixers' cross-fade time; true when both took it (the orthographic one is tried only
  // after the perspective one did).
  bool SetLerpDurationTime(float seconds);
  // 0 for an animation not bound.
  float GetAnimationProgress(int32_t handle) const;
  // The current mode's cross-fade progress; -1 while none runs.
  float GetAnimationLerpProgress() const;
  uint32_t GetCurrentClipmixerUID() const { return GetClipmixerUID(project_mode); }
  uint32_t GetClipmixerUID(Constants::ProjectMode mode) const;
  uint32_t GetCurrentCameraPairUID() const { return GetCameraPairUID(project_mode); }
  uint32_t GetCameraPairUID(Constants::ProjectMode mode) const;
  // The unit name of a camera animation handle.
  std::string UnitName(int32_t handle) const { return unit_name_prefix + std::to_string(handle); }

  bool enable = true;   // the mixer updates the camera only while set
  bool paused = false;  // cleared when an animation is played
  Constants::ProjectMode project_mode = Constants::ProjectMode::Perspective;  // of the clip being played
  // Camera animation handle to its component's projection mode; nothing updates while empty.
  std::map<int32_t, int32_t> bound_project_modes;
  uint32_t clipmixer_uid_Perspective = 0;
  uint32_t clipmixer_uid_Orthographic = 0;
  uint32_t camera_uid = 0;
  uint32_t camera_pair_uid_Perspective = 0;
  uint32_t camera_pair_uid_Orthographic = 0;
  std::vector<float> camera_matrix_data;  // view matrix (16), then field of view or size
  std::vector<float> camera_lookat_data;  // position, look-at point, up (3 each), field of view
  float fov = 8.6f;
  // Place the clip (and the cross-fade) at the given progress instead of advancing it.
  bool use_progress = false;
  float progress = 0.0f;
  bool use_lerp_progress = false;
  float lerp_progress = 0.0f;
  std::string unit_name_prefix = "clipMixUnit_Camera_";
  int32_t default_frame_num = 0;
  int32_t default_blending = 0;
  AnimatorDefulatParams default_params;  // its clip members are the camera components' defaults
  int32_t current_handle = 0;  // the camera animation played last, with its lock settings
  bool lock_look_at = false;
  float lock_y_offset = 0.0f;
  std::map<int32_t, bool> lock_look_at_by_handle;
  std::map<int32_t, float> lock_y_offset_by_handle;
};

}  // namespace Controller
