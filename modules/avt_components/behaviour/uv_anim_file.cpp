// uv_anim.bin: the "ANUV" container of light.bin's layout, a frame rate and frame count and, per
// clip, a channel of one 32-bit frame id per animation frame.
#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/uv_anim_data.h"
#include "modules/avt_components/bundles/animation_container.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

constexpr const char* kName = "Deserialize";
// ReadContainerHeader compares the first 8 of these bytes; the last four are not checked.
constexpr ContainerHeader kUVAnimHeader{'A', 'N', 'U', 'V', 0, 0, 0, 1, 0, 0, 0, 0};

// Fails in two ways: false for values it checks itself, an exception for a missing key or a wrong
// JSON type. Deserialize turns both into false.
bool Decode(const std::vector<uint8_t>& bytes, UVAnimData& out) {
  json header;
  if (!ReadContainerHeader(bytes, kUVAnimHeader, header)) return false;
  const json& anim = header.at("UVAnim");
  const float fps = JsonFloatOf(anim.at("Fps"), "Fps");
  const int32_t frame_num = JsonIntOf(anim.at("FrameNum"), "FrameNum");
  // The negated comparison also refuses a NaN rate, which would pass a plain fps < 0 test.
  if (frame_num < 1 || !(fps >= 0.0f) || !std::isfinite(fps)) {
    KLOGE(LOG_MODULE_AVT, "{}: invalid data, frame_num = {}, fps = {}", kName, frame_num, fps);
    return false;
  }
  const json* array = JsonMember(anim, "Array");
  if (!array || array->is_null() || array->empty()) return false;

  // One budget for all clips, so the limit holds for their total and not for each channel alone.
  ContainerBudget budget;
  std::vector<UVAnimClip> clips;
  for (const json& entry : array->get_ref<const json::array_t&>()) {
    UVAnimClip clip;
    if (!get_struct_from_binary(bytes, entry.at("IndexArray"), clip.frame_ids, budget)) {
      KLOGE(LOG_MODULE_AVT, "{}: invalid data, a clip's channel lies outside the file", kName);
      return false;
    }
    clip.name = entry.at("Name").get<std::string>();
    // With FrameNum 30 a channel must decode to 30 ids, which takes 120 bytes. UpdateAnim relies
    // on this to find an id for every frame it plays.
    if (clip.frame_ids.size() != size_t(frame_num)) {
      KLOGE(LOG_MODULE_AVT, "{}: invalid data, clips size = {}, frame_num = {}", kName, clip.frame_ids.size(),
            frame_num);
      return false;
    }
    clips.push_back(std::move(clip));
  }

  out.clips = std::move(clips);
  out.fps = fps;
  out.frame_num = frame_num;
  // front() has an element to return because frame_num is at least 1 and each clip holds that many
  // ids. The loop reads out.clips, as the local vector has been moved from.
  for (const UVAnimClip& clip : out.clips) out.initial_frame_ids[clip.name] = clip.frame_ids.front();
  KLOGI(LOG_MODULE_AVT, "{}: deserialize uv_anim.bin", kName);
  return true;
}

}  // namespace

bool Deserialize(const std::vector<uint8_t>& bytes, UVAnimData& out) {
  // The file comes from a package: what does not parse is refused like any other bad file.
  UVAnimData decoded;
  try {
    if (!Decode(bytes, decoded)) return false;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: invalid uv_anim.bin: {}", kName, e.what());
    return false;
  }
  // The hash is not read from the file. The caller may have set it in out already, and the move
  // below would replace it with 0.
  decoded.layer_hash_code = out.layer_hash_code;
  out = std::move(decoded);
  return true;
}

}  // namespace Controller
