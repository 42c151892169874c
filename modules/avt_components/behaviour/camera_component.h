// A camera bundle as an avatar component: per-frame camera tracks (or the legacy matrices) and
// the clip settings with which the scene's camera mixer plays it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/params/controller_constants.h"

class DukValue;

namespace CVeraRUD {
class CZipFile;
}

namespace Controller {

class CameraClipMixer;

class CameraComponent : public Component {
 public:
  CameraComponent() { m_type = ComponentType::Camera; }
  // A bound camera bundle: "UUID", "name" and "handle" (the item whose package holds the files)
  // of its script description; everything is read here. A handle naming no item reads as a
  // package without files.
  explicit CameraComponent(DukValue& description);
  // Reads the tracks and settings of a package. A settings file that is not JSON, or a key of
  // the wrong type, is logged and read as absent; nothing is thrown.
  void ReadPackage(const std::shared_ptr<CVeraRUD::CZipFile>& archive);

  // Adds this camera's clip unit to the mixer of its mode, with the clip settings of anim.json
  // (read again at every bind). Each track is checked against the frame count first: with one
  // missing or short no unit is made (clip_mix_unit_uid 0) and a line says why.
  void Bind(CameraClipMixer* mixer);
  // Deletes the unit by name.
  void UnBind(CameraClipMixer* mixer);

  // Owns no GL object.
  void ReleaseGLResources() override {}

  int32_t camera_template_type = 12;  // the camera bundle's template type
  std::string name;
  int32_t animation_handle = 0;  // the bundle's UUID, the mixer's key of this camera animation
  bool compatible_mode = false;  // the package holds a non-empty "anim.bin"
  std::shared_ptr<FloatArray> anim_matrices;  // "anim.bin": one view matrix a frame
  std::shared_ptr<FloatArray> anim_fov;       // one field of view or orthographic size a frame
  std::shared_ptr<FloatArray> anim_camera_up;
  std::shared_ptr<FloatArray> anim_camera_position;
  std::shared_ptr<FloatArray> anim_lookat_position;
  nlohmann::json anim_json;  // "anim.json", null when absent
  bool isLockLookAt = false;
  float lockYOffset = 0.0f;
  int32_t frame_num = 0;
  float fps = 25.0f;
  Constants::ProjectMode projectMode = Constants::ProjectMode::Perspective;
  bool isLoop = true;
  bool internalLerp = true;
  int32_t blending = 0;
  uint32_t clip_mix_unit_uid = 0;
  std::string clip_mix_unit_name;
};

}  // namespace Controller
