// Checked readers of the JSON values in mesh and blendshape headers. Header numbers are
// outside input: every conversion to an integer is range-checked, so a 5e9 or a NaN never
// reaches a cast.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelo {

// Thrown by the readers on a value that is out of range or of the wrong kind; caught at each
// reader's entry, which logs it and refuses the input.
class MeshFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number or boolean as a signed 32-bit integer (fractions truncate toward zero).
inline bool JsonToInt(const nlohmann::json& v, int32_t& out) {
  using L = std::numeric_limits<int32_t>;
  if (v.is_boolean()) {
    out = v.get<bool>() ? 1 : 0;
  } else if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(L::max())) return false;
    out = static_cast<int32_t>(u);
  } else if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < L::min() || i > L::max()) return false;
    out = static_cast<int32_t>(i);
  } else if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    if (!(d >= L::min() && d <= L::max())) return false;
    out = static_cast<int32_t>(d);
  } else {
    return false;
  }
  return true;
}

inline bool JsonToFloat(const nlohmann::json& v, float& out) {
  if (v.is_boolean()) {
    out = v.get<bool>() ? 1.0f : 0.0f;
    return true;
  }
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

inline int32_t IntAt(const nlohmann::json& v, const char* what) {
  int32_t out = 0;
  if (!JsonToInt(v, out)) throw MeshFormatError(std::string("not a 32-bit integer: ") + what);
  return out;
}

// obj[key] as an integer; `fallback` when obj is not an object or lacks the key.
inline int32_t JsonInt(const nlohmann::json& obj, const char* key, int32_t fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  return it == obj.end() ? fallback : IntAt(*it, key);
}

inline float JsonFloat(const nlohmann::json& obj, const char* key, float fallback) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  float out = 0;
  if (!JsonToFloat(*it, out)) throw MeshFormatError(std::string("not a float: ") + key);
  return out;
}

namespace detail {

template <class T>
struct JsonElement {
  static T Read(const nlohmann::json& v) {
    if constexpr (std::is_same_v<T, float>) {
      float out = 0;
      if (!JsonToFloat(v, out)) throw MeshFormatError("list element is not a float");
      return out;
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int32_t>) {
      return IntAt(v, "list element");
    } else {
      return v.get<T>();
    }
  }
};

template <class T>
struct JsonElement<std::vector<T>> {
  static std::vector<T> Read(const nlohmann::json& v) {
    if (!v.is_array()) throw MeshFormatError("list element is not a list");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(JsonElement<T>::Read(e));
    return out;
  }
};

}  // namespace detail

// An optional numeric list: empty when obj is not an object, lacks the key, or the value is
// null, an empty object or an empty array; any other non-list value is an error.
template <class T>
std::vector<T> NewJsonGetVector(const nlohmann::json& obj, const std::string& key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null() || ((it->is_object() || it->is_array()) && it->empty())) return {};
  if (!it->is_array()) throw MeshFormatError("not a list: " + key);
  return detail::JsonElement<std::vector<T>>::Read(*it);
}

}  // namespace kelo
