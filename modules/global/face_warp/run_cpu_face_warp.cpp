/*
 * Turns a loose map of named float lists into a filled FaceWarp record and hands it, with the
 * landmarks and the grid, to the programme chosen by type. A table ties each type to its list of
 * keys and its landmark count, so RunCpuFaceWarp can check the grid, landmarks, image size and
 * parameters before any point moves. After a successful run the outer grid points are put back on
 * the frame edge. The record lives for one call; the tables are built once and shared by all
 * calls.
 */
#include "modules/global/face_warp/run_cpu_face_warp.h"

#include <climits>
#include <cmath>
#include <span>
#include <vector>

#include "modules/global/face_warp/face_warp_checks.h"
#include "utils/log.h"

namespace kelo {

namespace {

// One value the pass reads into the record: a float field, or a pair of floats. Names are
// strings made once, so the per-frame look-ups allocate nothing.
struct Key {
  std::string name;
  // One of field and pair is set and the other null; ReadKeys takes a non-null pair as the sign to
  // read two floats.
  float FaceWarp::*field;
  glm::vec2 FaceWarp::*pair;
  bool optional;
};

Key F(const char* name, float FaceWarp::*field, bool optional = false) { return {name, field, nullptr, optional}; }
Key Pair(const char* name, glm::vec2 FaceWarp::*pair) { return {name, nullptr, pair, false}; }

// In the order the pass reads them.
const auto& kType4Keys = *new std::vector<Key>{
    F("g_intensity_eye", &FaceWarp::g_intensity_eye),
    F("g_intensity_eye_v2", &FaceWarp::g_intensity_eye_v2),
    F("g_intensity_chin_v2", &FaceWarp::g_intensity_chin_v2),
    F("g_intensity_face", &FaceWarp::g_intensity_face),
    F("g_intensity_face_v2", &FaceWarp::g_intensity_face_v2),
    F("g_intensity_lip_thick", &FaceWarp::g_intensity_lip_thick),
    F("g_intensity_eye_height", &FaceWarp::g_intensity_eye_height),
    F("g_intensity_face_narrow", &FaceWarp::g_intensity_face_narrow),
    F("g_intensity_face_small", &FaceWarp::g_intensity_face_small),
    F("g_intensity_face_narrow_v2", &FaceWarp::g_intensity_face_narrow_v2),
    F("g_intensity_face_small_v2", &FaceWarp::g_intensity_face_small_v2),
    F("g_intensity_face_short", &FaceWarp::g_intensity_face_short),
    F("g_intensity_face_v", &FaceWarp::g_intensity_face_v),
    F("g_intensity_face_oval", &FaceWarp::g_intensity_face_oval),
    F("g_intensity_face_long", &FaceWarp::g_intensity_face_long),
    F("g_intensity_face_circle", &FaceWarp::g_intensity_face_circle),
    F("g_intensity_nose", &FaceWarp::g_intensity_nose),
    F("g_intensity_nose_v2", &FaceWarp::g_intensity_nose_v2),
    F("g_intensity_smile", &FaceWarp::g_intensity_smile),
    F("g_intensity_forehead", &FaceWarp::g_intensity_forehead),
    F("g_intensity_forehead_v2", &FaceWarp::g_intensity_forehead_v2),
    F("g_intensity_chin", &FaceWarp::g_intensity_chin),
    F("g_intensity_chin_v2", &FaceWarp::g_intensity_chin_v2),
    F("g_intensity_mouth", &FaceWarp::g_intensity_mouth),
    F("g_intensity_mouth_v2", &FaceWarp::g_intensity_mouth_v2),
    F("g_intensity_philtrum", &FaceWarp::g_intensity_philtrum),
    F("g_intensity_long_nose", &FaceWarp::g_intensity_long_nose),
    F("g_intensity_eye_space", &FaceWarp::g_intensity_eye_space),
    F("g_intensity_eye_rotate", &FaceWarp::g_intensity_eye_rotate),
    F("g_intensity_canthus", &FaceWarp::g_intensity_canthus),
    F("g_face_scale", &FaceWarp::g_face_scale),
    F("standardLength", &FaceWarp::standardLength),
    F("g_intensity_cheekbones", &FaceWarp::g_intensity_cheekbones, true),
    F("g_intensity_lower_jaw", &FaceWarp::g_intensity_lower_jaw, true),
    F("g_intensity_eye_circle", &FaceWarp::g_intensity_eye_circle, true),
};

// Allocated once and never freed, so the spans in kProgrammes stay valid up to process exit.
// Static initialisers run in file order, which is why the key lists must come before that table.
const auto& kType3Keys = *new std::vector<Key>{
    F("g_intensity_eye", &FaceWarp::g_intensity_eye),
    F("g_intensity_eye_v2", &FaceWarp::g_intensity_eye_v2),
    F("g_intensity_chin_v2", &FaceWarp::g_intensity_chin_v2),
    F("g_intensity_face", &FaceWarp::g_intensity_face),
    F("g_intensity_face_v2", &FaceWarp::g_intensity_face_v2),
    F("g_intensity_lip_thick", &FaceWarp::g_intensity_lip_thick),
    F("g_intensity_eye_height", &FaceWarp::g_intensity_eye_height),
    F("g_face_scale", &FaceWarp::g_face_scale),
    F("g_eye_scale", &FaceWarp::g_eye_scale),
    F("standardLength", &FaceWarp::standardLength),
    Pair("dims", &FaceWarp::dims),
    F("eye_scale", &FaceWarp::eye_scale),
    F("eye_radius0", &FaceWarp::eye_radius0),
    F("eye_radius1", &FaceWarp::eye_radius1),
};

const auto& kType0To2Keys = *new std::vector<Key>{
    F("myparameter", &FaceWarp::myparameter),
    F("myparameter1", &FaceWarp::myparameter1),
    F("myparameter2", &FaceWarp::myparameter2),
    Pair("xy_a", &FaceWarp::xy_a),
    F("image_ratio_to_std_size_inv", &FaceWarp::image_ratio_to_std_size_inv),
};

// Stops at the first bad key, which can leave fw half filled; the caller drops the record on
// false. An optional key may be absent and then keeps the field's default, but once present it
// must pass the same length and finiteness checks as the rest.
bool ReadKeys(std::span<const Key> keys, const CpuWarpParams& params, FaceWarp& fw) {
  for (const Key& key : keys) {
    const auto it = params.find(key.name);
    if (it == params.end()) {
      if (key.optional) continue;
      KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp: parameter \"{}\" missing, no warp", key.name);
      return false;
    }
    const std::vector<float>& values = it->second;
    // Longer lists are accepted and the extra values ignored.
    const size_t needed = key.pair ? 2 : 1;
    if (values.size() < needed) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp: parameter \"{}\" has {} values, {} needed, no warp", key.name,
            values.size(), needed);
      return false;
    }
    // The length check above must come first, as it is what guarantees that values[0], and
    // values[1] for a pair, exist.
    if (!std::isfinite(values[0]) || (key.pair && !std::isfinite(values[1]))) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp: parameter \"{}\" is not finite, no warp", key.name);
      return false;
    }
    if (key.pair) {
      fw.*key.pair = glm::vec2(values[0], values[1]);
    } else {
      fw.*key.field = values[0];
    }
  }
  return true;
}

struct Programme {
  int type;
  std::span<const Key> keys;
  int landmarks;
};

// A type needs an entry here and a case in RunCpuFaceWarp's switch; with the entry alone it would
// pass the checks and then return false from the default case.
const Programme kProgrammes[] = {
    {-1, kType4Keys, kFaceWarpLandmarksType4},
    {-5, kType3Keys, kFaceWarpLandmarksType0To3},
    {0, kType0To2Keys, kFaceWarpLandmarksType0To3},
    {1, kType0To2Keys, kFaceWarpLandmarksType0To3},
    {2, kType0To2Keys, kFaceWarpLandmarksType0To3},
};

// The frame edge keeps sampling the frame edge, whatever the programme did near it.
void HoldBorder(WarpGrid& grid, int n) {
  // Points are stored as i * side + j with i along x: for n = 64 and k = 32, index 2080 gets (0.5,
  // 0), 2144 gets (0.5, 1), 32 gets (0, 0.5) and 4192 gets (1, 0.5). Corners are written twice
  // with the same value. n must be at least 1, as t divides by it.
  const size_t side = static_cast<size_t>(n) + 1;
  const float fn = static_cast<float>(n);
  for (int k = 0; k <= n; ++k) {
    const float t = static_cast<float>(k) / fn;
    grid[static_cast<size_t>(k) * side] = glm::vec2(t, 0.f);
    grid[static_cast<size_t>(k) * side + n] = glm::vec2(t, 1.f);
    grid[static_cast<size_t>(k)] = glm::vec2(0.f, t);
    grid[static_cast<size_t>(n) * side + k] = glm::vec2(1.f, t);
  }
}

}  // namespace

int CpuFaceWarpType(float face_warp_type) {
  // Halves round up: 1.5 gives 2 and -1.5 gives -1.
  const double rounded = std::floor(static_cast<double>(face_warp_type) + 0.5);
  // NaN fails the comparisons, and casting an out-of-range double to int is undefined, so both
  // cases end as INT_MIN, which matches no programme.
  if (!(rounded > double(INT_MIN) && rounded < double(INT_MAX))) return INT_MIN;
  return static_cast<int>(rounded);
}

bool RunCpuFaceWarp(WarpGrid& grid, int n, const float* landmarks, int landmark_count, int type,
                    const CpuWarpParams& params, int width, int height) {
  const Programme* programme = nullptr;
  for (const Programme& p : kProgrammes) {
    if (p.type == type) programme = &p;
  }
  // An unlisted type returns a quiet false, while the checks below log their reason.
  if (!programme) return false;

  if (!face_warp::UsableGrid(grid, n)) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp: grid of {} points is not {} cells a side", grid.size(), n);
    return false;
  }
  if (!landmarks || landmark_count < programme->landmarks) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp type {}: {} landmarks, at least {} needed", type,
          landmarks ? landmark_count : 0, programme->landmarks);
    return false;
  }
  // Only the values the programme requires are tested; landmarks beyond that count are still
  // passed on in points.
  for (int k = 0; k < 2 * programme->landmarks; ++k) {
    if (!std::isfinite(landmarks[k])) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp: landmark value {} is not finite, no warp", k);
      return false;
    }
  }
  if (width <= 0 || height <= 0) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "cpu face warp: image size {}x{} refused", width, height);
    return false;
  }

  // A fresh record for each call, so no value from an earlier face or type carries over.
  FaceWarp fw;
  fw.image_size = glm::vec2(static_cast<float>(width), static_cast<float>(height));
  if (!ReadKeys(programme->keys, params, fw)) return false;

  const std::span<const float> points(landmarks, static_cast<size_t>(landmark_count) * 2);
  bool ran = false;
  switch (type) {
    case -1: ran = fw.ProcessFaceWarp_Type4_optimized(grid, n, points); break;
    case -5: ran = fw.ProcessFaceWarp_Type3(grid, points); break;
    case 0: ran = fw.ProcessFaceWarp_Type0(grid, points); break;
    case 1: ran = fw.ProcessFaceWarp_Type1(grid, points); break;
    case 2: ran = fw.ProcessFaceWarp_Type2(grid, points); break;
    default: break;
  }
  // Must run after the programme, so that it overwrites whatever happened to the edge points; a
  // failed run skips it.
  if (ran) HoldBorder(grid, n);
  return ran;
}

}  // namespace kelo
