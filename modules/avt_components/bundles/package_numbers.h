// Numbers of mesh package settings as the mesh bundles read them: 32-bit floats, with JSON true
// and false as 1 and 0. A value of another JSON kind raises the JSON library's type error. The
// settings are outside input, so every conversion saturates instead of being an out-of-range cast.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "modules/avt_components/instance/json_values.h"

namespace Controller {

inline float PackageFloat(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
  if (!v.is_number()) return v.get<float>();  // raises "type must be number, but is ..."
  const double d = v.get<double>();
  constexpr double kMax = std::numeric_limits<float>::max();
  if (d > kMax) return std::numeric_limits<float>::infinity();
  if (d < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// Truncated toward zero and held inside the 32-bit range; NaN gives `nan_value`.
inline int32_t SaturatedTrunc(float v, int32_t nan_value) {
  if (std::isnan(v)) return nan_value;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// obj[key] when obj is an object holding the key, else the fallback.
inline float PackageFloatOr(const nlohmann::json& obj, const char* key, float fallback) {
  const nlohmann::json* v = JsonMember(obj, key);
  return v ? PackageFloat(*v) : fallback;
}

// A switch is on when its value is strictly above 0.5.
inline bool PackageFlag(const nlohmann::json& obj, const char* key) { return PackageFloatOr(obj, key, 0.0f) > 0.5f; }

inline int32_t PackageIntOr(const nlohmann::json& obj, const char* key, int32_t fallback) {
  const nlohmann::json* v = JsonMember(obj, key);
  return v ? SaturatedTrunc(PackageFloat(*v), fallback) : fallback;
}

// The value plus 0.5, truncated: the settings that round.
inline int32_t PackageRoundedIntOr(const nlohmann::json& obj, const char* key, int32_t fallback) {
  const nlohmann::json* v = JsonMember(obj, key);
  return v ? SaturatedTrunc(PackageFloat(*v) + 0.5f, fallback) : fallback;
}

}  // namespace Controller
