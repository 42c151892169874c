/*
 * Reads three or four floats from a JSON array and gives either the whole result or the caller's
 * default, never a mix. Each reader calls its library's ReadNumbers, where an empty optional means
 * refusal, and then ToVec3 or ToQuat places the numbers.
 */
#include "animator/base/json_vector.h"

#include <array>
#include <optional>

#include "utils/log.h"

namespace animator {
namespace {

template <size_t N>
std::optional<std::array<float, N>> ReadNumbers(rapidjson::Value const& array, const char* reader) {
  // Size() may be called on arrays only, so other kinds count as size 0 and fail the same check.
  const rapidjson::SizeType size = array.IsArray() ? array.Size() : 0;
  if (size != N) {
    KLOGE(LOG_MODULE_ANIMATION, "{} _jsarray size is not {} but {}", reader, N, size);
    return std::nullopt;
  }
  std::array<float, N> out{};
  for (rapidjson::SizeType i = 0; i < N; ++i) {
    if (!array[i].IsNumber()) {
      KLOGE(LOG_MODULE_ANIMATION, "{} _jsarray element {} is not a number", reader, i);
      return std::nullopt;
    }
    // GetDouble also converts integers, so [1, 2, 3] is accepted.
    out[i] = static_cast<float>(array[i].GetDouble());
  }
  return out;
}

template <size_t N>
std::optional<std::array<float, N>> ReadNumbers(nlohmann::json const& value) {
  // The kind is tested first because size() also counts an object's members.
  if (!value.is_array() || value.size() < N) return std::nullopt;
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) {
    if (!value[i].is_number()) return std::nullopt;  // a bool is not a number here
    out[i] = value[i].get<float>();
  }
  return out;
}

glm::vec3 ToVec3(const std::array<float, 3>& f) { return glm::vec3(f[0], f[1], f[2]); }
// The array [0, 0, 0, 1] thus becomes the identity rotation.
glm::quat ToQuat(const std::array<float, 4>& f) { return glm::quat(f[3], f[0], f[1], f[2]); }  // w first

}  // namespace

glm::vec3 readvec3(rapidjson::Value const& array, glm::vec3 const& defaultValue) {
  const auto numbers = ReadNumbers<3>(array, "readvec3");
  return numbers ? ToVec3(*numbers) : defaultValue;
}

glm::quat readquat(rapidjson::Value const& array, glm::quat const& defaultValue) {
  const auto numbers = ReadNumbers<4>(array, "readquat");
  return numbers ? ToQuat(*numbers) : defaultValue;
}

glm::vec3 readvec3(nlohmann::json value, glm::vec3 const& defaultValue) {
  const auto numbers = ReadNumbers<3>(value);
  return numbers ? ToVec3(*numbers) : defaultValue;
}

glm::quat readquat(nlohmann::json value, glm::quat const& defaultValue) {
  const auto numbers = ReadNumbers<4>(value);
  return numbers ? ToQuat(*numbers) : defaultValue;
}

}  // namespace animator
