#include "modules/avt_components/params/setter_checks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/avt_components/controller/vector_to_string.h"
#include "utils/log.h"

namespace Controller {
namespace {

std::string Listed(std::span<const float> values) {
  return VectorToString<float>(std::vector<float>(values.begin(), values.end()));
}

}  // namespace

bool FiniteValues(const char* setter, std::span<const float> values) {
  if (std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) return true;
  KLOGW(LOG_MODULE_AVT, "{}: refused, {} holds a value that is not finite; the previous value is kept", setter,
        Listed(values));
  return false;
}

bool FieldOfView(const char* setter, float degrees) {
  if (degrees > 0.0f && degrees < 180.0f) return true;
  KLOGW(LOG_MODULE_AVT,
        "{}: refused, a field of view of {} degrees is not between 0 and 180; the previous value is kept", setter,
        degrees);
  return false;
}

bool ClipPlanes(const char* setter, float near_plane, float far_plane) {
  if (near_plane > 0.0f && near_plane < far_plane && std::isfinite(far_plane)) return true;
  KLOGW(LOG_MODULE_AVT, "{}: refused, planes near = {} and far = {} are not 0 < near < far; the previous value is kept",
        setter, near_plane, far_plane);
  return false;
}

bool ColourChannels(const char* setter, int red, int green, int blue) {
  const auto channel = [](int v) { return v >= 0 && v <= 255; };
  if (channel(red) && channel(green) && channel(blue)) return true;
  KLOGW(LOG_MODULE_AVT, "{}: refused, colour ({}, {}, {}) is not within 0 to 255; the previous value is kept", setter,
        red, green, blue);
  return false;
}

bool UnitWeights(const char* setter, std::span<const float> weights) {
  if (std::all_of(weights.begin(), weights.end(), [](float w) { return w >= 0.0f && w <= 1.0f; })) return true;
  KLOGW(LOG_MODULE_AVT, "{}: refused, {} holds a weight outside 0 to 1; the previous value is kept", setter,
        Listed(weights));
  return false;
}

}  // namespace Controller
