/*
 * Finds the hue, saturation and lightness shift that turns one colour into another and remembers
 * it by colour pair. Bundle JSON is parsed into records, which are then appended to the table
 * under an owner. A request scans the table, then tests whether the colours are already close, and
 * only then runs the grid search, whose result joins the table. The search judges candidates
 * through ApplyShift, so a stored shift means what that function makes of it. Colours enter on
 * 0..255 and shifts are fractions, while the search counts in whole degrees and percent.
 */
#include "modules/avt_components/params/color_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <glm/common.hpp>

#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {
namespace {

using nlohmann::json;

// A colour component as the table keys it: truncated toward zero, saturated to the unsigned range.
uint32_t ColourKey(float value) {
  const double v = std::trunc(static_cast<double>(value));
  // Negated so that NaN, which fails the comparison, also gives 0; 127.9 gives 127 and -3 gives 0.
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

// Squared Lab distances: below the first the colours count as equal, above the second the search
// found no good shift.
constexpr float kCloseEnough = 5.0f;
constexpr float kFailedDistance = 10.0f;

float SquaredLabDistance(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = RGB2Lab(a) - RGB2Lab(b);
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// A colour on 0..1 lightened or darkened by l, its hue turned by h, its saturation scaled by s.
glm::vec3 ApplyShift(glm::vec3 c, glm::vec3 shift) {
  const float h = shift.x, s = shift.y, l = shift.z;
  // Positive l blends toward white, negative toward black: 0.5 becomes 0.6 at l = 0.2 and 0.4 at l
  // = -0.2.
  c = l > 0.0f ? glm::vec3(l) + (1.0f - l) * c : (1.0f + l) * c;
  const glm::vec3 hsl = RGB2HSL(c * 255.0f);
  c = HSL2RGB(glm::vec3(hsl.x + h, hsl.y, hsl.z)) / 255.0f;
  const glm::vec3 L(hsl.z);
  if (s >= 0.0f) {
    // In effect the larger of 1 - s and the colour's own saturation. At s = 0.5 a saturation of
    // 0.3 gives a = 0.5, doubling the distance from grey, while 0.8 gives a = 0.8 and a factor of
    // only 1.25. The floor of 0.01 prevents a division by zero for grey at s = 1.
    const float a = s + hsl.y < 1.0f ? 1.0f - s : std::max(hsl.y, 0.01f);
    c = c + (c - L) * (1.0f / a - 1.0f);
  } else {
    c = L + (c - L) * (1.0f + s);
  }
  return glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f));
}

}  // namespace

ColorManager& ColorManager::Inst() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static ColorManager& manager = *new ColorManager;
  return manager;
}

std::vector<HueSaturationRecord> ColorManager::ReadHusSaturationParams(const json& content) {
  std::vector<HueSaturationRecord> records;
  const json* params = JsonMember(content, "hue_saturation_params");
  if (!params) return records;
  // Raises the JSON library's type error if the member is not an array; the records are still
  // local then, so the table is untouched.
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

void ColorManager::AppendHusSaturationRecords(const std::vector<HueSaturationRecord>& records, const void* owner) {
  const size_t first = m_records.size();
  m_records.insert(m_records.end(), records.begin(), records.end());
  for (size_t i = first; i < m_records.size(); ++i) m_records[i].owner = owner;
}

void ColorManager::ForgetRecordsOf(const void* owner) {
  // Null marks the library's own records, which a null owner would otherwise erase.
  if (!owner) return;
  std::erase_if(m_records, [owner](const HueSaturationRecord& r) { return r.owner == owner; });
}

glm::vec3 ColorManager::GetHueSaturationParam(glm::vec3 source, glm::vec3 target, std::span<const void* const> readers) {
  const std::array<uint32_t, 3> src{ColourKey(source.x), ColourKey(source.y), ColourKey(source.z)};
  const std::array<uint32_t, 3> tar{ColourKey(target.x), ColourKey(target.y), ColourKey(target.z)};
  const HueSaturationRecord* found = nullptr;
  for (const HueSaturationRecord& record : m_records) {
    if (record.source != src || record.target != tar) continue;
    if (!record.owner) {
      // A library record is only remembered, since a reader's own record may still follow; that
      // one ends the scan. With a library record before one of item A, a reader list holding A
      // gets A's shift and an empty list gets the library's.
      if (!found) found = &record;
    } else if (std::find(readers.begin(), readers.end(), record.owner) != readers.end()) {
      found = &record;
      break;
    }
  }
  if (found) {
    const HueSaturationRecord& record = *found;
    const glm::vec3 shift(record.shift[0], record.shift[1], record.shift[2]);
    const glm::vec3 made = ApplyShift(source / 255.0f, shift) * 255.0f;
    KLOGI(LOG_MODULE_AVT, "use precomputed params, source_color:({},{},{}), target_color:({},{},{}), color new:({},{},{})",
          src[0], src[1], src[2], tar[0], tar[1], tar[2], made.x, made.y, made.z);
    return shift;
  }
  const auto start = std::chrono::steady_clock::now();
  if (SquaredLabDistance(source, target) < kCloseEnough) return glm::vec3(0.0f);
  // Searches with the exact floats, while the record is keyed by the truncated ones: a result
  // found for 127.8 later also answers 127.2.
  const HueSaturationSearch search = SearchHueSaturation(source, target);
  int64_t evaluations = 0;
  for (const HueSaturationPass& pass : search.passes) evaluations += pass.evaluations;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const glm::vec3 made = search.colour * 255.0f;
  const std::array<int, 3>& best = search.best;
  KLOGI(LOG_MODULE_AVT,
        "source_color:({},{},{}), target_color:({},{},{}), color new:({},{},{}), hsl shift:({},{},{}), iter: {}, "
        "search time: {}",
        src[0], src[1], src[2], tar[0], tar[1], tar[2], made.x, made.y, made.z, best[0], best[1], best[2],
        evaluations, ms);
  // Only logged: the best shift found is still stored and returned, so the same pair is not
  // searched again.
  if (search.distance > kFailedDistance) KLOGE(LOG_MODULE_AVT, "compute failed");
  HueSaturationRecord record;
  record.source = src;
  record.target = tar;
  record.shift = {best[0] / 360.0f, best[1] * 0.01f, best[2] * 0.01f};
  m_records.push_back(record);
  return {record.shift[0], record.shift[1], record.shift[2]};
}

HueSaturationSearch ColorManager::SearchHueSaturation(glm::vec3 source, glm::vec3 target) {
  const glm::vec3 targetLab = RGB2Lab(target);
  auto distance = [&targetLab](glm::vec3 rgb) {
    const glm::vec3 d = RGB2Lab(rgb) - targetLab;
    return d.x * d.x + d.y * d.y + d.z * d.z;
  };
  // Hue in degrees, saturation and lightness in percent.
  std::array<int, 3> lo{-180, -100, -100}, hi{180, 100, 100}, step{1, 20, 20};
  constexpr std::array<int, 3> kDivisor{5, 2, 2};
  HueSaturationSearch search;
  for (;;) {
    HueSaturationPass pass;
    pass.steps = step;
    // Restarted for each pass, so the outcome returned is that of the last and finest pass.
    search.distance = std::numeric_limits<float>::max();
    // Each range ends on its upper bound, whatever the step.
    for (int h = lo[0]; h < hi[0] + step[0]; h = std::min(h, hi[0]) + step[0]) {
      const int hv = std::min(h, hi[0]);
      for (int s = lo[1]; s < hi[1] + step[1]; s = std::min(s, hi[1]) + step[1]) {
        const int sv = std::min(s, hi[1]);
        for (int l = lo[2]; l < hi[2] + step[2]; l = std::min(l, hi[2]) + step[2]) {
          const int lv = std::min(l, hi[2]);
          const glm::vec3 colour = ApplyShift(source / 255.0f, glm::vec3(hv / 360.0f, sv / 100.0f, lv / 100.0f));
          const float d = distance(colour * 255.0f);
          ++pass.evaluations;
          if (d < search.distance) {
            search.distance = d;
            search.best = {hv, sv, lv};
            search.colour = colour;
          }
        }
      }
    }
    search.passes.push_back(pass);
    if (step[0] == 1 && step[1] == 1 && step[2] == 1) break;
    for (size_t i = 0; i < 3; ++i) {
      // An axis already at step 1 is fixed at its best value. Hue therefore gets its full scan of
      // 361 values in the first pass only, with 11 by 11 saturation and lightness values, 43681
      // candidates in all; later passes try at most 25.
      const int r = step[i] == 1 ? 0 : step[i];
      lo[i] = std::max(search.best[i] - r, lo[i]);
      hi[i] = std::min(search.best[i] + r, hi[i]);
      // Rounded up so that a step never reaches 0: saturation and lightness go 20, 10, 5, 3, 2, 1,
      // which makes six passes.
      step[i] = (step[i] + kDivisor[i] - 1) / kDivisor[i];
    }
  }
  return search;
}

glm::vec3 ColorManager::GetHueSaturationShadingParam(glm::vec3 source, glm::vec3 target) {
  const glm::vec3 hsl = RGB2HSL(target);
  const glm::vec3 s = source * (1.0f / 255.0f);
  const float ls = (std::max({s.x, s.y, s.z}) + std::min({s.x, s.y, s.z})) * 0.5f;
  const float lt = hsl.z;
  // A black source has no lightness to scale from: black targets keep it, others lift from 0.
  float l = 0.0f;
  // Solves ApplyShift's lightness formula for l. From 0.25 to 0.625 it gives 0.375 / 0.75 = 0.5,
  // and from 0.5 down to 0.25 the other branch gives -0.5. A target lightness of at most 1 above
  // ls keeps the divisor positive.
  if (lt > ls) l = (lt - ls) / (1.0f - ls);
  else if (ls > 0.0f) l = lt / ls - 1.0f;
  return {hsl.x, hsl.y, l};
}

}  // namespace Controller
