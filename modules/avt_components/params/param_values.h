// How the parameter handlers read numbers from a value list.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "utils/log.h"

namespace Controller::ParamValues {

// A flag: the first value above 0.5.
inline bool Flag(const std::vector<float>& values) { return values[0] > 0.5f; }

// value + 0.5 in double precision, truncated; false for a value no int can hold.
inline bool RoundedInt(float value, int& out) {
  const double rounded = std::trunc(static_cast<double>(value) + 0.5);
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) return false;
  out = static_cast<int>(rounded);
  return true;
}

// False (logged) for an empty list.
inline bool HasValue(const std::string& key, const std::vector<float>& values) {
  if (!values.empty()) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no value", key);
  return false;
}

// The first value rounded; false (logged) for none or one no int holds.
inline bool RoundedFirst(const std::string& key, const std::vector<float>& values, int& out) {
  if (!HasValue(key, values)) return false;
  if (RoundedInt(values[0], out)) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is no integer", key, values[0]);
  return false;
}

}  // namespace Controller::ParamValues
