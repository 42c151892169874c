// Reading the numbers of a parameter's value list.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "utils/log.h"

namespace Controller {

// False (logged) for an empty list: a handler never reads past its list.
inline bool HasParamValue(const std::string& key, const std::vector<float>& values) {
  if (!values.empty()) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): no value", key);
  return false;
}

// The value truncated toward zero in double precision; false for a value no int can hold.
inline bool TruncatedInt(double value, int& out) {
  const double truncated = std::trunc(value);
  if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max())) return false;
  out = static_cast<int>(truncated);
  return true;
}

// value + 0.5 in double precision, truncated.
inline bool RoundedParamInt(float value, int& out) { return TruncatedInt(static_cast<double>(value) + 0.5, out); }

// A flag: the first value above 0.5.
inline bool ParamFlag(const std::vector<float>& values) { return values[0] > 0.5f; }

// The first value rounded; false (logged) for none or one no int holds.
inline bool RoundedFirstParam(const std::string& key, const std::vector<float>& values, int& out) {
  if (!HasParamValue(key, values)) return false;
  if (RoundedParamInt(values[0], out)) return true;
  KLOGW(LOG_MODULE_AVT, "ControllerManager::SetParam({}): {} is no integer", key, values[0]);
  return false;
}

}  // namespace Controller
