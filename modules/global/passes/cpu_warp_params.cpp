/*
 * Picks the warp map that asks for the CPU face warp and reads its type; an absent key and an
 * empty value list are treated alike.
 */
#include "modules/global/passes/cpu_warp_params.h"

#include <cmath>

#include "utils/log.h"

namespace kelo {

float CpuWarpFlag(const FloatUniformMap& map) {
  auto it = map.find("is_cpu_warp");
  return it == map.end() || it->second.empty() ? 0.0f : it->second[0];
}

const FloatUniformMap* FindCpuWarpMap(const std::vector<FloatUniformMap>& maps) {
  for (const FloatUniformMap& map : maps) {
    auto it = map.find("is_cpu_warp");
    // Negated so that a NaN flag is skipped too.
    if (it == map.end() || it->second.empty() || !(it->second[0] > 0.5f)) continue;
    KLOGD(LOG_MODULE_KELO_GLOBAL, "is_cpu_warp:{}", it->second[0]);
    return &map;
  }
  return nullptr;
}

bool CpuWarpType(const FloatUniformMap& map, int& type) {
  auto it = map.find("face_warp_type");
  if (it == map.end() || it->second.empty()) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "cpu face warp: no face_warp_type, no warp");
    return false;
  }
  // Halves round up: 2.5 gives 3, -2.5 gives -2.
  const double rounded = std::floor(double(it->second[0]) + 0.5);
  // Written negated, this also refuses NaN and infinities; the limit keeps the cast to int in
  // range.
  if (!(std::fabs(rounded) < 1e9)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "cpu face warp: face_warp_type {} refused", it->second[0]);
    return false;
  }
  type = int(rounded);
  KLOGD(LOG_MODULE_KELO_GLOBAL, "cpu_face_warp_type:{}", type);
  return true;
}

}  // namespace kelo
