#include "modules/beautify/beautification_controller.h"

#include <cmath>
#include <limits>

#include "core/gl/gl_texture.h"
#include "utils/log.h"

namespace {

// Put in front of package shaders: precision on GL ES, the qualifiers defined away elsewhere.
constexpr const char kShaderPrologue[] =
    "\n#ifdef OPENG_ES\n#ifdef OPENG_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n"
    "#endif\n#else\n#define highp\n#define mediump\n#define lowp\n#endif\n  ";

}  // namespace

BeautificationController::BeautificationController() : shader_prologue(kShaderPrologue) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::BeautificationController called");
}

BeautificationController::~BeautificationController() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::~BeautificationController called");
}

void BeautificationController::InitParams() {}

void BeautificationController::debugParams() {
  params.blur_type = 3;
  params.debug_mask = 1.f;
}

int TruncateToInt32(double v) {
  constexpr double kTop = 2147483648.0;  // 2^31: everything from here on saturates
  if (std::isnan(v)) return 0;
  if (v >= kTop) return std::numeric_limits<int>::max();
  if (v <= -kTop) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
