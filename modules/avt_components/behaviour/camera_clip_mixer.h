// The scene's camera player: one camera of the animation library and, per projection mode, a
// clip mixer and the pair joining it to the camera, with the camera animations bound to it.
// The library objects belong to the player's set-up and tear-down: the destructor leaves them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "modules/avt_components/behaviour/animation_records.h"
#include "modules/avt_components/params/controller_constants.h"

namespace Controller {

class ControllerGlobalParams;

class CameraClipMixer {
 public:
  // Sets the mixer up for the scene's render camera. Only the record is here yet: its library
  // objects come with camera animation.
  void Init(std::shared_ptr<ControllerGlobalParams>, float /*fov*/, float /*orth_size*/, glm::vec3 /*eye*/,
            glm::vec3 /*center*/, glm::vec3 /*up*/) {}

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
