/*
 * Plays camera clips through one library camera driven by two clip mixers, one for perspective and
 * one for orthographic clips, and publishes the result to the scene. Init must come first, since
 * the library calls elsewhere take the uids it makes. Binding records a clip's mode and lock
 * settings under its handle, and PlayAnimation, SetLoop and GetAnimationProgress look the handle
 * up there to find the right mixer. Update advances the current mixer, corrects the camera's
 * height when locked, then reads the camera back and derives the scene's matrices from it.
 */
#include "modules/avt_components/behaviour/camera_clip_mixer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "modules/avt_components/scene/clip_planes.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"

namespace Controller {
namespace {

using Mode = Constants::ProjectMode;

constexpr size_t kViewFloats = 17;    // view matrix, then field of view or size
constexpr size_t kLookAtFloats = 10;  // position, look-at point, up, field of view or size

// A bound camera's stored mode: 0 perspective, anything else orthographic.
Mode ModeOf(int32_t stored) { return stored == 0 ? Mode::Perspective : Mode::Orthographic; }

bool Finite(const glm::mat4& m) {
  const float* v = glm::value_ptr(m);
  return std::all_of(v, v + 16, [](float x) { return std::isfinite(x); });
}

}  // namespace

void CameraClipMixer::Init(std::shared_ptr<ControllerGlobalParams>, float fov_, float, glm::vec3 eye, glm::vec3 center,
                           glm::vec3 up) {
  enable = true;
  paused = false;
  project_mode = Mode::Perspective;
  bound_project_modes.clear();
  lock_look_at_by_handle.clear();
  lock_y_offset_by_handle.clear();
  camera_matrix_data.assign(kViewFloats, 0.0f);
  camera_lookat_data.assign(kLookAtFloats, 0.0f);
  fov = fov_;
  default_frame_num = 0;
  default_blending = 0;
  current_handle = 0;
  clipmixer_uid_Perspective = CreateClipMixer();
  clipmixer_uid_Orthographic = CreateClipMixer();
  const float values[11] = {eye.x, eye.y, eye.z, center.x, center.y, center.z, up.x, up.y, up.z, fov, 0.0f};
  camera_uid = CreateCamera(values, 11);
  // Both pairs join the same camera, so a mode switch changes the mixer that drives it and not the
  // camera itself. The pair calls take the uids of the mixers and the camera, so they come after
  // those are made.
  camera_pair_uid_Perspective = CreateCameraAnimPairClipMixer(clipmixer_uid_Perspective, camera_uid);
  camera_pair_uid_Orthographic = CreateCameraAnimPairClipMixer(clipmixer_uid_Orthographic, camera_uid);
  KLOGI(LOG_MODULE_AVT,
        "KELO --- CONTROLLER Init CameraClipMixer camera_uid = {}, clipmixer_uid_Perspective = {}, "
        "camera_pair_uid_Perspective = {}, clipmixer_uid_Orthographic = {}, camera_pair_uid_Orthographic = {}",
        camera_uid, clipmixer_uid_Perspective, camera_pair_uid_Perspective, clipmixer_uid_Orthographic,
        camera_pair_uid_Orthographic);
}

void CameraClipMixer::Destroy() {
  if (clipmixer_uid_Perspective > 0) DeleteClipMixer(clipmixer_uid_Perspective);
  if (clipmixer_uid_Orthographic > 0) DeleteClipMixer(clipmixer_uid_Orthographic);
  if (camera_uid > 0) DeleteCamera(camera_uid);
  KLOGI(LOG_MODULE_AVT,
        "KELO --- CONTROLLER Destroy CameraClipMixer camera_uid = {}, clipmixer_uid_Perspective = {}, "
        "clipmixer_uid_Orthographic = {}",
        camera_uid, clipmixer_uid_Perspective, clipmixer_uid_Orthographic);
  // Zeroed uids make a second Destroy skip the deletions.
  clipmixer_uid_Perspective = clipmixer_uid_Orthographic = camera_uid = 0;
  camera_pair_uid_Perspective = camera_pair_uid_Orthographic = 0;
}

uint32_t CameraClipMixer::GetClipmixerUID(Mode mode) const {
  return mode == Mode::Perspective ? clipmixer_uid_Perspective : clipmixer_uid_Orthographic;
}

uint32_t CameraClipMixer::GetCameraPairUID(Mode mode) const {
  return mode == Mode::Perspective ? camera_pair_uid_Perspective : camera_pair_uid_Orthographic;
}

bool CameraClipMixer::BindComponent(const std::shared_ptr<CameraComponent>& component,
                                    const std::shared_ptr<SceneParams>& scene) {
  if (!component) return false;
  component->Bind(this);
  const int32_t handle = component->animation_handle;
  // emplace keeps an entry that is already there, so binding a handle twice leaves its first
  // recorded mode and lock values.
  bound_project_modes.emplace(handle, static_cast<int32_t>(component->projectMode));
  lock_look_at_by_handle.emplace(handle, component->isLockLookAt);
  lock_y_offset_by_handle.emplace(handle, component->lockYOffset);
  // The size is tested after the insertion, so 1 means this handle is the only one bound.
  if (bound_project_modes.size() == 1) {
    current_handle = handle;
    project_mode = component->projectMode;
    SetCameraProjectMode(camera_uid, static_cast<int>(project_mode));
    lock_look_at = component->isLockLookAt;
    lock_y_offset = component->lockYOffset;
    if (scene) scene->has_camera_animation = true;
  }
  return true;
}

bool CameraClipMixer::UnBindComponent(const std::shared_ptr<CameraComponent>& component,
                                      const std::shared_ptr<SceneParams>& scene) {
  if (!component) return false;
  component->UnBind(this);
  const int32_t handle = component->animation_handle;
  bound_project_modes.erase(handle);
  lock_look_at_by_handle.erase(handle);
  lock_y_offset_by_handle.erase(handle);
  // With 5 current and 7 also bound, removing 7 ends here; removing 5 goes on to the defaults, and
  // so does removing the last one, whatever current_handle says.
  if (!bound_project_modes.empty() && handle != current_handle) return true;
  project_mode = Mode::Perspective;
  SetCameraProjectMode(camera_uid, 0);
  lock_look_at = false;
  lock_y_offset = 0.0f;
  if (scene) scene->has_camera_animation = false;
  return true;
}

void CameraClipMixer::PlayAnimation(int32_t handle, int32_t loop) {
  const auto bound = bound_project_modes.find(handle);
  if (bound == bound_project_modes.end()) return;
  const auto mode = ModeOf(bound->second);
  if (mode != project_mode) {
    // GetClipmixerUID is given project_mode here, so the old mixer must be reset before the new
    // mode is stored.
    ResetClipMixer(GetClipmixerUID(project_mode));
    progress = 0.0f;
    lerp_progress = 0.0f;
    project_mode = mode;
    SetCameraProjectMode(camera_uid, static_cast<int>(mode));
  }
  const uint32_t mixer = GetClipmixerUID(project_mode);
  const std::string name = UnitName(handle);
  if (loop >= 0) SetMixUnitLoop(mixer, name.c_str(), loop != 0);
  PlayClipMixUnitClipMixer(mixer, name.c_str());
  paused = false;
  current_handle = handle;
  const auto lock = lock_look_at_by_handle.find(handle);
  // A handle without lock entries plays unlocked with offset 0, so nothing carries over from the
  // clip before.
  lock_look_at = lock != lock_look_at_by_handle.end() && lock->second;
  const auto offset = lock_y_offset_by_handle.find(handle);
  lock_y_offset = offset == lock_y_offset_by_handle.end() ? 0.0f : offset->second;
}

void CameraClipMixer::Pause() {
  paused = true;
  PauseClipMixer(clipmixer_uid_Perspective);
  PauseClipMixer(clipmixer_uid_Orthographic);
}

void CameraClipMixer::Reset() {
  ResetClipMixer(clipmixer_uid_Perspective);
  ResetClipMixer(clipmixer_uid_Orthographic);
  ResetCamera(camera_uid);
}

void CameraClipMixer::SetLoop(int32_t handle, bool loop) {
  const auto bound = bound_project_modes.find(handle);
  if (bound == bound_project_modes.end()) return;
  // The mode recorded at binding selects the mixer, so the loop setting can also be changed for a
  // clip whose mode is not current.
  SetMixUnitLoop(GetClipmixerUID(ModeOf(bound->second)), UnitName(handle).c_str(), loop);
}

bool CameraClipMixer::SetLerpDurationTime(float seconds) {
  return SetLerpDurationClipMixer(clipmixer_uid_Perspective, seconds) != 0 &&
         SetLerpDurationClipMixer(clipmixer_uid_Orthographic, seconds) != 0;
}

float CameraClipMixer::GetAnimationProgress(int32_t handle) const {
  const auto bound = bound_project_modes.find(handle);
  if (bound == bound_project_modes.end()) return 0.0f;
  return GetClipMixUnitProgress(GetClipmixerUID(ModeOf(bound->second)),
                                UnitName(handle).c_str());
}

float CameraClipMixer::GetAnimationLerpProgress() const { return GetLerpProgressClipMixer(GetCurrentClipmixerUID()); }

bool CameraClipMixer::Update(float time, const std::shared_ptr<SceneParams>& scene) {
  if (!enable || bound_project_modes.empty() || !scene) return false;
  // A pause skips only this step: the lock, the copies and the scene writes below still run, so a
  // moving focus bone or a resized frame still takes effect.
  if (!paused)
    UpdateClipMixer(GetCurrentClipmixerUID(), time, progress, use_progress, lerp_progress, use_lerp_progress);

  if (lock_look_at) {
    const auto bone = scene->bone_positions.find(scene->bone_group.camera_focus_bone_name);
    const float* lookAt = GetCameraLookAt(camera_uid);
    const float* position = GetCameraPosition(camera_uid);
    if (bone != scene->bone_positions.end() && bone->second.size() >= 2 && lookAt && position) {
      // The look-at point takes the bone's height plus the offset, and the camera shifts by the
      // same amount, which keeps the viewing direction. With look-at y 1.0, camera y 1.5, bone y
      // 1.2 and offset 0.1, y is 1.3 and the camera goes to 1.8.
      const float y = bone->second[1] + lock_y_offset;
      const float newLookAt[3] = {lookAt[0], y, lookAt[2]};
      const float newPosition[3] = {position[0], position[1] + (y - lookAt[1]), position[2]};
      // Both arrays are filled before either setter runs, so the shift is measured from the old
      // look-at height even if the returned pointers lead into the camera's own storage.
      SetCameraLookAt(camera_uid, newLookAt, 3);
      SetCameraPosition(camera_uid, newPosition, 3);
    }
  }

  // Copied after the lock correction, so that the matrix and the vectors include it.
  CopyCameraToMemory(camera_uid, camera_matrix_data.data(), int(camera_matrix_data.size()));
  CopyCameraToMemoryLookAt(camera_uid, camera_lookat_data.data(), int(camera_lookat_data.size()));
  const float w = scene->frame_width, h = scene->frame_height;
  const ClipPlanes& planes = UsableClipPlanes(*scene);
  const float sizeOrFov = camera_matrix_data[16];
  glm::mat4 projection(0.0f);
  // A height of 0 would make w / h meaningless; the projection then stays all zeros and is not
  // published.
  const bool usable = h > 0.0f && sizeOrFov != 0.0f;
  if (usable) {
    if (project_mode == Mode::Orthographic) {
      projection = OrthographicProjection(sizeOrFov, w / h, planes);
    } else {
      CreateProjectionMatrix_FOV_GLReal(sizeOrFov, int(w), int(h), planes.near_plane, planes.far_plane, 0,
                                        projection);
    }
  }
  const glm::mat4 view = glm::make_mat4(camera_matrix_data.data());
  // View, projection and clip planes are replaced together or not at all, so the planes in the
  // scene match the projection beside them. A NaN or infinity in either matrix keeps the previous
  // set.
  if (usable && Finite(projection) && Finite(view)) {
    scene->mat_view = view;
    scene->mat_proj = projection;
    scene->projection_planes = planes;
  }
  const float* l = camera_lookat_data.data();
  // The vectors, the mode, and the size or field of view are written even when the previous
  // matrices were kept.
  scene->anim_camera_position = glm::vec3(l[0], l[1], l[2]);
  scene->anim_camera_center = glm::vec3(l[3], l[4], l[5]);
  scene->anim_camera_up = glm::vec3(l[6], l[7], l[8]);
  if (project_mode == Mode::Orthographic) scene->anim_camera_orth_size = l[9];
  else scene->anim_camera_fov = l[9];
  scene->project_mode = static_cast<int32_t>(project_mode);
  return true;
}

}  // namespace Controller
