// The value encodings of the debug dumps. In the rapidjson form identifiers are decimal strings
// and storage comes from the caller's document; in the nlohmann form they are numbers, and an
// empty map or set stays null. Strings and names go through valid_utf8. Vectors and quaternions
// are arrays x first (a quaternion x, y, z, w), a matrix is 16 numbers column by column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

namespace animator {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD, so a dump of any
// name (bone names come from packages) serialises as valid JSON in either library.
std::string valid_utf8(std::string text);

// The string "NULL": an absent nested object.
rapidjson::Value empty_value();

// An object's own dump, or the empty value (rapidjson) and null (nlohmann) for no object.
template <typename Object, typename Level>
rapidjson::Value dump_or_empty(Object* object, rapidjson::Document& document, Level level) {
  return object != nullptr ? object->PrintSelf(document, level) : empty_value();
}
template <typename Object, typename Level>
nlohmann::json dump_or_empty(Object* object, Level level) {
  return object != nullptr ? object->PrintSelf(level) : nlohmann::json();
}

rapidjson::Value to_value(uint32_t value, rapidjson::Document& document);
rapidjson::Value to_value(int32_t value, rapidjson::Document& document);
rapidjson::Value to_value(float value, rapidjson::Document& document);
rapidjson::Value to_value(bool value, rapidjson::Document& document);
rapidjson::Value to_value(std::string value, rapidjson::Document& document);
rapidjson::Value to_value(std::vector<std::string> value, rapidjson::Document& document);
rapidjson::Value to_value(std::vector<int> value, rapidjson::Document& document);
rapidjson::Value to_value(std::vector<float> value, rapidjson::Document& document);
rapidjson::Value to_value(std::vector<uint32_t> value, rapidjson::Document& document);
rapidjson::Value to_value(tsl::robin_map<std::string, float> value, rapidjson::Document& document);
rapidjson::Value to_value(glm::vec2 value, rapidjson::Document& document);
rapidjson::Value to_value(glm::vec3 value, rapidjson::Document& document);
rapidjson::Value to_value(glm::vec4 value, rapidjson::Document& document);
rapidjson::Value to_value(glm::quat value, rapidjson::Document& document);
rapidjson::Value to_value(glm::mat4 value, rapidjson::Document& document);

nlohmann::json to_value(tsl::robin_map<std::string, float> value);
nlohmann::json to_value(tsl::robin_set<std::string> value);
nlohmann::json to_value(tsl::robin_set<uint32_t> value);
nlohmann::json to_value(glm::vec2 value);
nlohmann::json to_value(glm::vec3 value);
nlohmann::json to_value(glm::vec4 value);
nlohmann::json to_value(glm::quat value);
nlohmann::json to_value(glm::mat4 value);

}  // namespace animator
