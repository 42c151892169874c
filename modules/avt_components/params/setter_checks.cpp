/*
 * Tests whole lists of numbers before a setter stores them, so that a value is either taken
 * entirely or refused with one warning. The checks only answer and log; keeping the previous value
 * is up to the caller, which must stop on false. An empty list passes each of them.
 */
#include "modules/avt_components/params/setter_checks.h"

#include <algorithm>
#include <vector>

#include "core/mesh/package_floats.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {
namespace {

constexpr float kMaxChannel = 255.0f;

std::string Listed(std::span<const float> values) {
  return VectorToString<float>(std::vector<float>(values.begin(), values.end()));
}

bool Usable(float v) { return kelo::UsablePackageFloat(v); }
// NaN fails both comparisons, so no separate finiteness test is needed.
bool Channel(float v) { return v >= 0.0f && v <= kMaxChannel; }
bool Marker(float v) { return v < 0.0f && Usable(v); }

void RefuseColour(const char* setter, std::span<const float> channels) {
  KLOGW(LOG_MODULE_AVT, "{}: refused, colour {} is not within 0 to 255; the previous value is kept",
        kelo::OperationName(setter), Listed(channels));
}

}  // namespace

bool UsableNumbers(const char* setter, std::span<const float> values) {
  if (std::all_of(values.begin(), values.end(), Usable)) return true;
  KLOGW(LOG_MODULE_AVT, "{}: refused, {} holds a value that is not finite or beyond {}; the previous value is kept",
        kelo::OperationName(setter), Listed(values), kelo::kMaxPackageFloat);
  return false;
}

bool ColourChannels(const char* setter, std::span<const float> channels) {
  if (std::all_of(channels.begin(), channels.end(), Channel)) return true;
  RefuseColour(setter, channels);
  return false;
}

// The channels must agree in kind: {-1, -1, -1} passes as a marker and {10, 20, 30} as a colour,
// but {-1, 20, 30} is refused.
bool ColourOrMarker(const char* setter, std::span<const float> channels) {
  if (std::all_of(channels.begin(), channels.end(), Channel) ||
      (!channels.empty() && std::all_of(channels.begin(), channels.end(), Marker)))
    return true;
  RefuseColour(setter, channels);
  return false;
}

}  // namespace Controller
