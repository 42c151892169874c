/*
 * Picks the uniform map that asks for a CPU face warp and turns it into typed inputs for the warp.
 * FindCpuWarpMap chooses the map, and ReadFaceWarpInputs rounds its type through CpuWarpType, then
 * reads the keys for that type into out. A missing required key is logged and ends the read with
 * false.
 */
#include "modules/global/cpu_warp_params.h"

#include <cmath>

#include "utils/log.h"

namespace kelo {
namespace {

// Scalar values in the order each programme path reads them.
constexpr const char* kType4Keys[] = {
    "g_intensity_eye", "g_intensity_eye_v2", "g_intensity_chin_v2", "g_intensity_face", "g_intensity_face_v2",
    "g_intensity_lip_thick", "g_intensity_eye_height", "g_intensity_face_narrow", "g_intensity_face_small",
    "g_intensity_face_narrow_v2", "g_intensity_face_small_v2", "g_intensity_face_short", "g_intensity_face_v",
    "g_intensity_face_oval", "g_intensity_face_long", "g_intensity_face_circle", "g_intensity_nose",
    "g_intensity_nose_v2", "g_intensity_smile", "g_intensity_forehead", "g_intensity_forehead_v2",
    "g_intensity_chin", "g_intensity_chin_v2", "g_intensity_mouth", "g_intensity_mouth_v2", "g_intensity_philtrum",
    "g_intensity_long_nose", "g_intensity_eye_space", "g_intensity_eye_rotate", "g_intensity_canthus",
    "g_face_scale", "standardLength"};
// These may be absent, so type -1 yields 32 to 35 values, and a later value's position depends on
// which are present.
constexpr const char* kType4Optional[] = {"g_intensity_cheekbones", "g_intensity_lower_jaw",
                                          "g_intensity_eye_circle"};
constexpr const char* kType3Keys[] = {"g_intensity_eye", "g_intensity_eye_v2", "g_intensity_chin_v2",
                                      "g_intensity_face", "g_intensity_face_v2", "g_intensity_lip_thick",
                                      "g_intensity_eye_height", "g_face_scale", "g_eye_scale", "standardLength"};
constexpr const char* kType3Tail[] = {"eye_scale", "eye_radius0", "eye_radius1"};
constexpr const char* kType012Head[] = {"myparameter", "myparameter1", "myparameter2"};

// A value with fewer than the wanted floats counts as missing. The pointer stays good while the
// map entry is unchanged.
const std::vector<float>* Find(const FloatUniformMap& map, const char* key, size_t floats) {
  auto it = map.find(key);
  if (it == map.end() || it->second.size() < floats) return nullptr;
  return &it->second;
}

// Appends in key order, repeats included: g_intensity_chin_v2 is listed twice for type -1 and
// lands twice. On failure the values read so far stay in out.
template <size_t N>
bool ReadScalars(const FloatUniformMap& map, const char* const (&keys)[N], FaceWarpInputs& out) {
  for (const char* key : keys) {
    const std::vector<float>* v = Find(map, key, 1);
    if (!v) {
      KLOGE(LOG_MODULE_KELO_GLOBAL, "cpu face warp: missing value {}", key);
      return false;
    }
    out.values.emplace_back(key, (*v)[0]);
  }
  return true;
}

bool ReadPair(const FloatUniformMap& map, const char* key, glm::vec2& out) {
  const std::vector<float>* v = Find(map, key, 2);
  if (!v) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "cpu face warp: missing value {}", key);
    return false;
  }
  out = glm::vec2((*v)[0], (*v)[1]);
  return true;
}

}  // namespace

float CpuWarpFlag(const FloatUniformMap& map) {
  auto it = map.find("is_cpu_warp");
  return it == map.end() || it->second.empty() ? 0.0f : it->second[0];
}

// The first map with a flag of 0.5 or more wins; the result points into maps and must not outlive
// it.
const FloatUniformMap* FindCpuWarpMap(const std::vector<FloatUniformMap>& maps) {
  for (const FloatUniformMap& map : maps) {
    auto it = map.find("is_cpu_warp");
    if (it == map.end() || it->second.empty() || it->second[0] < 0.5f) continue;
    KLOGD(LOG_MODULE_KELO_GLOBAL, "is_cpu_warp:{}", it->second[0]);
    return &map;
  }
  return nullptr;
}

bool CpuWarpType(const FloatUniformMap& map, int& type) {
  const std::vector<float>* v = Find(map, "face_warp_type", 1);
  if (!v) return false;
  // Rounds to nearest with halves going up: -4.9998 gives -5 and 1.5 gives 2. The limit keeps the
  // cast to int in range.
  const double rounded = std::floor(double((*v)[0]) + 0.5);
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1e6) return false;
  type = int(rounded);
  return true;
}

// Counts floats, not points: 150 holds 75 x, y pairs and 130 holds 65.
size_t LandmarkFloatsNeeded(int type) { return type == -1 ? 150 : 130; }

bool ReadFaceWarpInputs(const FloatUniformMap& map, float width, float height, FaceWarpInputs& out) {
  // out may be reused, so leftovers of an earlier read are dropped; after a false result its
  // contents may be incomplete.
  out.values.clear();
  out.has_dims = out.has_xy_a = false;
  if (!CpuWarpType(map, out.type)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "cpu face warp: missing value {}", "face_warp_type");
    return false;
  }
  KLOGD(LOG_MODULE_KELO_GLOBAL, "cpu_face_warp_type:{}", out.type);
  out.image_size = glm::vec2(width, height);
  switch (out.type) {
    case -1:
      if (!ReadScalars(map, kType4Keys, out)) return false;
      for (const char* key : kType4Optional)
        if (const std::vector<float>* v = Find(map, key, 1)) out.values.emplace_back(key, (*v)[0]);
      return true;
    case -5:
      // The order is fixed: head scalars, then dims, then the tail; has_dims is set once the pair
      // was really read.
      if (!ReadScalars(map, kType3Keys, out) || !ReadPair(map, "dims", out.dims)) return false;
      out.has_dims = true;
      return ReadScalars(map, kType3Tail, out);
    case 0:
    case 1:
    case 2: {
      if (!ReadScalars(map, kType012Head, out) || !ReadPair(map, "xy_a", out.xy_a)) return false;
      out.has_xy_a = true;
      constexpr const char* kRatio[] = {"image_ratio_to_std_size_inv"};
      return ReadScalars(map, kRatio, out);
    }
    default:
      return false;  // no programme of this type; the plain grid is drawn
  }
}

}  // namespace kelo
