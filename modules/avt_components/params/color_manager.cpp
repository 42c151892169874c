#include "modules/avt_components/params/color_manager.h"

#include <algorithm>
#include <cmath>

#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/json_values.h"

namespace Controller {
namespace {

using nlohmann::json;

// A colour component as the table keys it: truncated toward zero, saturated to the unsigned range.
uint32_t ColourKey(float value) {
  const double v = std::trunc(static_cast<double>(value));
  if (!(v > 0.0)) return 0;
  return v >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(v);
}

// The first three numbers of member `key`; zeros when the member is absent. A shorter list or a
// value that is no number raises the JSON library's error.
std::array<float, 3> Triple(const json& entry, const char* key) {
  std::array<float, 3> out{0.0f, 0.0f, 0.0f};
  if (const json* v = JsonMember(entry, key))
    for (size_t i = 0; i < out.size(); ++i) out[i] = JsonFloatOf(v->at(i), key);
  return out;
}

}  // namespace

ColorManager& ColorManager::Inst() {
  static ColorManager manager;
  return manager;
}

std::vector<HueSaturationRecord> ColorManager::ReadHusSaturationParams(const json& content) {
  std::vector<HueSaturationRecord> records;
  const json* params = JsonMember(content, "hue_saturation_params");
  if (!params) return records;
  for (const json& entry : params->get_ref<const json::array_t&>()) {
    HueSaturationRecord record;
    const std::array<float, 3> source = Triple(entry, "src"), target = Triple(entry, "tar");
    const std::array<float, 3> param = Triple(entry, "param");
    for (size_t i = 0; i < 3; ++i) {
      record.source[i] = ColourKey(source[i]);
      record.target[i] = ColourKey(target[i]);
    }
    // Degrees and percent in the file.
    record.shift = {param[0] * (1.0f / 360.0f), param[1] * 0.01f, param[2] * 0.01f};
    records.push_back(record);
  }
  return records;
}

void ColorManager::LoadHusSaturationParams(const json& content) {
  AppendHusSaturationRecords(ReadHusSaturationParams(content));
}

void ColorManager::AppendHusSaturationRecords(const std::vector<HueSaturationRecord>& records) {
  m_records.insert(m_records.end(), records.begin(), records.end());
}

glm::vec3 ColorManager::GetHueSaturationParam(glm::vec3 source, glm::vec3 target) const {
  const std::array<uint32_t, 3> src{ColourKey(source.x), ColourKey(source.y), ColourKey(source.z)};
  const std::array<uint32_t, 3> tar{ColourKey(target.x), ColourKey(target.y), ColourKey(target.z)};
  for (const HueSaturationRecord& record : m_records)
    if (record.source == src && record.target == tar) return {record.shift[0], record.shift[1], record.shift[2]};
  return glm::vec3(0.0f);
}

glm::vec3 ColorManager::GetHueSaturationShadingParam(glm::vec3 source, glm::vec3 target) {
  const glm::vec3 hsl = RGB2HSL(target);
  const glm::vec3 s = source * (1.0f / 255.0f);
  const float ls = (std::max({s.x, s.y, s.z}) + std::min({s.x, s.y, s.z})) * 0.5f;
  const float lt = hsl.z;
  // A black source has no lightness to scale from: black targets keep it, others lift from 0.
  float l = 0.0f;
  if (lt > ls) l = (lt - ls) / (1.0f - ls);
  else if (ls > 0.0f) l = lt / ls - 1.0f;
  return {hsl.x, hsl.y, l};
}

}  // namespace Controller
