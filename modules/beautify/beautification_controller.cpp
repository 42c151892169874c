/*
 * Keeps the beautification state's housekeeping: the shader prologue set at construction, a debug
 * preset, and a byte count of the containers held. A separate helper turns doubles into ints with
 * defined results for every input.
 */
#include "modules/beautify/beautification_controller.h"

#include <cmath>
#include <limits>

#include "core/gl/gl_texture.h"
#include "utils/held_bytes.h"
#include "utils/log.h"

namespace {

// Put in front of package shaders: precision on GL ES, the qualifiers defined away elsewhere.
constexpr const char kShaderPrologue[] =
    "\n#ifdef OPENG_ES\n#ifdef OPENG_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n"
    "#endif\n#else\n#define highp\n#define mediump\n#define lowp\n#endif\n  ";

}  // namespace

uint64_t BeautificationController::HeldBytes() const {
  const auto texts = [](const std::string& key, const std::string& text) { return kelo::ListBytes(key, text); };
  // Only the key is counted for a texture entry; the texture behind it adds nothing to the sum.
  const auto items = [](const std::string& key, const FilterItem&) { return kelo::ListBytes(key); };
  const BeautyWarp& w = beauty_warp;
  uint64_t names = 0;
  // Adds the text of each name; the list itself is counted in the call below.
  for (const std::string& name : filter_names) names += kelo::ListBytes(name);
  return kelo::MapBytes(shader_sources, texts) + kelo::MapBytes(textures, items) + names +
         kelo::MapBytes(w.shader_map, texts) +
         kelo::ListBytes(filter_names, face_uv, face_uv_standard, face_ebo, face_extra_points, face_ebo3,
                         face_landmarks, params_landmarks, shader_prologue, params.filter_name, w.face_uv,
                         w.face_uv_standard_bz, w.face_uv_standard_zz, w.face_uv_eye_standard_bz, w.brow_uv_standard,
                         w.face_ebo, w.face_uv_eye);
}

BeautificationController::BeautificationController() : shader_prologue(kShaderPrologue) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::BeautificationController called");
}

BeautificationController::~BeautificationController() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::~BeautificationController called");
}

void BeautificationController::InitParams() {}

// Overwrites two fields of the live params and does not save their former values.
void BeautificationController::debugParams() {
  params.blur_type = 3;
  params.debug_mask = 1.f;
}

// Drops the fraction toward zero, so -2.7 gives -2, and saturates outside the range: 3e9 gives
// 2147483647.
int TruncateToInt32(double v) {
  constexpr double kTop = 2147483648.0;  // 2^31: everything from here on saturates
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
  if (std::isnan(v)) return 0;
  if (v >= kTop) return std::numeric_limits<int>::max();
  if (v <= -kTop) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
