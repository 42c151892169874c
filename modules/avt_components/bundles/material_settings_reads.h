// Material settings as the upgrade and the preprocessing read them. The material model knows
// numbers (JSON true and false count as 1 and 0), strings and objects; a key holding another kind
// counts as absent, with a warning naming the material and the key, so one odd key never stops
// the rest of the settings from being prepared.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/package_numbers.h"
#include "utils/log.h"

namespace Controller {

// material[key] as a number, or the fallback.
inline float MaterialNumberOr(const nlohmann::json& material, const char* key, float fallback, const char* who,
                              const std::string& name) {
  const nlohmann::json* v = JsonMember(material, key);
  if (!v) return fallback;
  if (v->is_number() || v->is_boolean()) return PackageFloat(*v);
  KLOGW(LOG_MODULE_AVT, "{}: material {} key {} is not a number and counts as absent", who, name, key);
  return fallback;
}

// Strictly above 0.5.
inline bool MaterialFlag(const nlohmann::json& material, const char* key, const char* who, const std::string& name) {
  return MaterialNumberOr(material, key, 0.0f, who, name) > 0.5f;
}

// material[key] when it is a string, else null.
inline const std::string* MaterialString(const nlohmann::json& material, const char* key, const char* who,
                                         const std::string& name) {
  const nlohmann::json* v = JsonMember(material, key);
  if (!v) return nullptr;
  if (v->is_string()) return &v->get_ref<const std::string&>();
  KLOGW(LOG_MODULE_AVT, "{}: material {} key {} is not a string and counts as absent", who, name, key);
  return nullptr;
}

}  // namespace Controller
