// Reading one member of a parameter key that is JSON text. A key that is no JSON object, a
// member that is missing and a member of the wrong type all read as absent.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/params/param_values.h"
#include "utils/json_read.h"

namespace Controller {

// The key as JSON; discarded (no object) when it is a plain name.
inline nlohmann::json ParsedKey(const std::string& key) { return kelo::ParseJsonText(key, "SetParam's key", false); }

// A string member; empty when absent.
inline std::string KeyText(const nlohmann::json& key, const char* member) {
  if (!key.is_object()) return {};
  const auto it = key.find(member);
  return it != key.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number member truncated toward zero, read in single precision first where the key is a
// float one; 0 when absent or beyond an int.
inline int KeyTruncatedInt(const nlohmann::json& key, const char* member, bool single_precision) {
  if (!key.is_object()) return 0;
  const auto it = key.find(member);
  if (it == key.end() || !it->is_number()) return 0;
  const double value = single_precision ? static_cast<double>(it->get<float>()) : it->get<double>();
  int out = 0;
  return TruncatedInt(value, out) ? out : 0;
}

}  // namespace Controller
