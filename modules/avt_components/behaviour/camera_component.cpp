/*
 * Loads a camera animation from a bundle's archive and turns it into a clip unit of a
 * CameraClipMixer. The constructor reads the tracks plus the lock and projection settings; Bind
 * reads the timing settings from the kept anim.json and hands the tracks to the library, and
 * UnBind deletes the unit by name. Tracks come in one of two layouts, separate vectors or whole
 * matrices, and compatible_mode remembers which, so that Bind calls the matching library function.
 */
#include "modules/avt_components/behaviour/camera_component.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "common/zip_file.h"
#include "core/api/kelo_animator_api.h"
#include "core/raw_item.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/instance/bundle_item.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

constexpr const char* kName = "CameraComponent";
constexpr size_t kVectorFloats = 3;
constexpr size_t kMatrixFloats = 16;

// A settings file: null when absent or not JSON (logged).
json ReadSettings(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const char* file) {
  try {
    return RawItemReadJsonNew(archive, file);
  } catch (const json::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: {} is not valid JSON: {}", kName, file, e.what());
    // ReadKeys passes over anything that is not an object, so a null here leaves the settings at
    // their present values.
    return nullptr;
  }
}

// Runs the reads of one settings object; a key of the wrong type stops them with a line, keeping
// what was read before.
template <class Reads>
void ReadKeys(const json& object, const char* file, Reads reads) {
  if (!object.is_object()) return;
  try {
    // Keys are read in the order the callback asks for them. If isLockLookAt in anim.json is a
    // number, get<bool> throws, and lockYOffset and projectMode are left as they were.
    reads(object);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: {} holds a key of the wrong type: {}", kName, file, e.what());
  }
}

void ReadLock(const json& object, bool& lock, float& offset) {
  if (const json* v = JsonMember(object, "isLockLookAt")) lock = v->get<bool>();
  if (const json* v = JsonMember(object, "lockYOffset")) offset = JsonFloatOf(*v, "lockYOffset");
}

size_t SizeOf(const std::shared_ptr<FloatArray>& track) { return track ? track->size() : 0; }
const float* DataOf(const std::shared_ptr<FloatArray>& track) { return track ? track->data() : nullptr; }

}  // namespace

CameraComponent::CameraComponent(DukValue& description) {
  InitComponentID(description);
  m_type = ComponentType::Camera;
  name = m_name;
  animation_handle = m_uuid;
  const std::shared_ptr<CRawItem> item = BundleItemOf(description);
  ReadPackage(item ? item->m_archive : nullptr);
}

void CameraComponent::ReadPackage(const std::shared_ptr<CVeraRUD::CZipFile>& archive) {
  std::vector<unsigned char> matrices;
  if (archive) archive->ReadAll("anim.bin", matrices);
  // A missing anim.bin and an empty one look the same here: both select the separate tracks.
  compatible_mode = !matrices.empty();
  if (!compatible_mode) {
    anim_camera_position = RawItemReadBinToFloatArray(archive, "anim_camera_position.bin");
    anim_lookat_position = RawItemReadBinToFloatArray(archive, "anim_lookat_position.bin");
    anim_camera_up = RawItemReadBinToFloatArray(archive, "anim_camera_up.bin");
    anim_fov = RawItemReadBinToFloatArray(archive, "anim_camera_fov.bin");
  } else {
    // The division drops an incomplete last float: 130 bytes give 32 floats, and 128 bytes are
    // copied.
    anim_matrices = std::make_shared<FloatArray>(matrices.size() / sizeof(float));
    std::memcpy(anim_matrices->data(), matrices.data(), anim_matrices->size() * sizeof(float));
    anim_fov = RawItemReadBinToFloatArray(archive, "anim_fov.bin");
  }

  // globals.json goes first, so a lock key that is also in anim.json ends up with the value from
  // anim.json.
  ReadKeys(ReadSettings(archive, "globals.json"), "globals.json",
           [this](const json& o) { ReadLock(o, isLockLookAt, lockYOffset); });
  anim_json = ReadSettings(archive, "anim.json");
  ReadKeys(anim_json, "anim.json", [this](const json& o) {
    ReadLock(o, isLockLookAt, lockYOffset);
    if (const json* v = JsonMember(o, "projectMode")) {
      const int mode = JsonIntOf(*v, "projectMode");
      // Other numbers keep the present mode, so the cast cannot make a value outside the two
      // modes.
      if (mode == 0 || mode == 1) projectMode = static_cast<Constants::ProjectMode>(mode);
    }
  });
}

void CameraComponent::Bind(CameraClipMixer* mixer) {
  if (!mixer) return;
  clip_mix_unit_name = mixer->UnitName(animation_handle);
  ReadKeys(anim_json, "anim.json", [this](const json& o) {
    if (const json* v = JsonMember(o, "frame_num")) frame_num = JsonIntOf(*v, "frame_num");
    // The fraction is cut off: 29.97 becomes 29.
    if (const json* v = JsonMember(o, "fps")) fps = std::trunc(v->get<double>());
    if (const json* v = JsonMember(o, "isLoop")) isLoop = v->get<bool>();
    if (const json* v = JsonMember(o, "internalLerp")) internalLerp = v->get<bool>();
    if (const json* v = JsonMember(o, "blending")) blending = v->get<bool>() ? 1 : 0;
  });

  const uint32_t clipMixer = mixer->GetClipmixerUID(projectMode);
  const uint32_t pair = mixer->GetCameraPairUID(projectMode);
  // A negative frame_num would become a huge size_t, so it counts as 0 frames, which the check
  // below refuses.
  const size_t frames = frame_num > 0 ? size_t(frame_num) : 0;
  // The library reads frames x width floats of every track: a short one is no track.
  const auto enough = [frames](const std::shared_ptr<FloatArray>& track, size_t width) {
    // For 120 frames this asks for 360 floats in each vector track, 120 in the field of view and
    // 1920 in the matrices.
    return frames > 0 && SizeOf(track) >= frames * width;
  };
  // Cleared first, so a Bind that creates nothing does not keep the uid of an earlier one, and 0
  // marks the failure below.
  clip_mix_unit_uid = 0;
  if (!compatible_mode) {
    if (enough(anim_camera_position, kVectorFloats) && enough(anim_lookat_position, kVectorFloats) &&
        enough(anim_camera_up, kVectorFloats) && enough(anim_fov, 1))
      clip_mix_unit_uid = CreateClipMixUnit_Camera(
          clipMixer, clip_mix_unit_name.c_str(), frame_num, fps, isLoop, internalLerp, blending, pair,
          DataOf(anim_camera_position), int(SizeOf(anim_camera_position)), DataOf(anim_lookat_position),
          int(SizeOf(anim_lookat_position)), DataOf(anim_camera_up), int(SizeOf(anim_camera_up)), DataOf(anim_fov),
          int(SizeOf(anim_fov)));
  } else if (enough(anim_matrices, kMatrixFloats) && enough(anim_fov, 1)) {
    clip_mix_unit_uid = CreateClipMixUnit_Camera_Compatible(
        clipMixer, clip_mix_unit_name.c_str(), frame_num, fps, isLoop, internalLerp, blending, pair,
        DataOf(anim_matrices), int(SizeOf(anim_matrices)), DataOf(anim_fov), int(SizeOf(anim_fov)));
  }
  if (clip_mix_unit_uid == 0)
    KLOGE(LOG_MODULE_AVT, "{}: no camera clip for {}: frame_num = {}, a track is missing, short or refused",
          "CameraComponent::Bind", clip_mix_unit_name, frame_num);
  KLOGI(LOG_MODULE_AVT, "KELO --- CONTROLLER Add camera clipMixUnitName: {} ,CompatibleMode: {}", clip_mix_unit_name,
        compatible_mode);
}

void CameraComponent::UnBind(CameraClipMixer* mixer) {
  if (!mixer) return;
  // The unit is found by mixer and name, so projectMode and clip_mix_unit_name must still be what
  // Bind used.
  DeleteClipMixUnit(mixer->GetClipmixerUID(projectMode), clip_mix_unit_name.c_str());
  KLOGI(LOG_MODULE_AVT, "KELO --- CONTROLLER Del camera clipMixUnitName: {}, CompatibleMode: {}", clip_mix_unit_name,
        compatible_mode);
}

}  // namespace Controller
