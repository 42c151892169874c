/*
 * Turns strings, numbers, string lists, maps, sets and glm types into JSON values for two
 * libraries. Float sequences go through the NumberArray templates, and text through valid_utf8
 * before it is stored. The rapidjson overloads take the document because its allocator owns the
 * arrays, members and copied strings, so such a result must not outlive the document. The nlohmann
 * overloads return values that own their storage.
 */
#include "animator/base/json_value.h"

#include <array>
#include <utility>

namespace animator {
namespace {

template <typename Floats>
rapidjson::Value NumberArray(const Floats& floats, int count, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kArrayType);
  // No bound is checked: floats must hold at least count elements.
  for (int i = 0; i < count; ++i) out.PushBack(static_cast<double>(floats[i]), document.GetAllocator());
  return out;
}

template <typename Floats>
nlohmann::json NumberArray(const Floats& floats, int count) {
  // An explicit array, so a count of 0 would give [] and not null.
  nlohmann::json out = nlohmann::json::array();
  for (int i = 0; i < count; ++i) out.push_back(static_cast<double>(floats[i]));
  return out;
}

// x, y, z, w: the storage order, whatever glm's constructor order.
std::array<float, 4> QuatFloats(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace

std::string valid_utf8(std::string text) {
  // The replace handler puts U+FFFD where the default one would throw on a bad byte; ensure_ascii
  // is false, so other characters stay as UTF-8.
  const std::string quoted =
      nlohmann::json(std::move(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Parsing takes the quotes and escapes off again. With exceptions off a failure gives a
  // discarded value, which is not a string and ends as empty text.
  const nlohmann::json back = nlohmann::json::parse(quoted, nullptr, false);
  return back.is_string() ? back.get<std::string>() : std::string();
}

// StringRef keeps a pointer to the literal, which lives as long as the program, so no allocator is
// needed.
rapidjson::Value empty_value() { return rapidjson::Value(rapidjson::StringRef("NULL")); }

rapidjson::Value to_value(uint32_t value, rapidjson::Document& document) {
  return to_value(std::to_string(value), document);
}

rapidjson::Value to_value(int32_t value, rapidjson::Document&) { return rapidjson::Value(value); }

rapidjson::Value to_value(float value, rapidjson::Document&) {
  return rapidjson::Value(static_cast<double>(value));
}

rapidjson::Value to_value(bool value, rapidjson::Document&) { return rapidjson::Value(value); }

rapidjson::Value to_value(std::string value, rapidjson::Document& document) {
  value = valid_utf8(std::move(value));
  // The allocator makes this constructor copy the characters, as value dies on return. The
  // explicit size keeps text after an embedded zero character.
  return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), document.GetAllocator());
}

rapidjson::Value to_value(std::vector<std::string> value, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kArrayType);
  for (const std::string& s : value) out.PushBack(to_value(s, document), document.GetAllocator());
  return out;
}

rapidjson::Value to_value(std::vector<int> value, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kArrayType);
  for (int v : value) out.PushBack(v, document.GetAllocator());
  return out;
}

rapidjson::Value to_value(std::vector<float> value, rapidjson::Document& document) {
  return NumberArray(value, static_cast<int>(value.size()), document);
}

rapidjson::Value to_value(std::vector<uint32_t> value, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kArrayType);
  // Elements become strings, 7 as "7", unlike the plain numbers of the vector<int> form.
  for (uint32_t v : value) out.PushBack(to_value(v, document), document.GetAllocator());
  return out;
}

rapidjson::Value to_value(tsl::robin_map<std::string, float> value, rapidjson::Document& document) {
  rapidjson::Value out(rapidjson::kObjectType);
  // AddMember does not look for an existing name, so two names that valid_utf8 makes equal both
  // stay as members.
  for (const auto& [name, number] : value)
    out.AddMember(to_value(name, document), rapidjson::Value(static_cast<double>(number)), document.GetAllocator());
  return out;
}

rapidjson::Value to_value(glm::vec2 value, rapidjson::Document& document) { return NumberArray(value, 2, document); }
rapidjson::Value to_value(glm::vec3 value, rapidjson::Document& document) { return NumberArray(value, 3, document); }
rapidjson::Value to_value(glm::vec4 value, rapidjson::Document& document) { return NumberArray(value, 4, document); }

rapidjson::Value to_value(glm::quat value, rapidjson::Document& document) {
  return NumberArray(QuatFloats(value), 4, document);
}

rapidjson::Value to_value(glm::mat4 value, rapidjson::Document& document) {
  // glm keeps the columns one after another, so index 4 of the run is value[1][0].
  return NumberArray(&value[0][0], 16, document);
}

nlohmann::json to_value(tsl::robin_map<std::string, float> value) {
  nlohmann::json out;
  // The first insertion turns the null value into an object. Names made equal by valid_utf8 share
  // one key here, and the later number wins.
  for (const auto& [name, number] : value) out[valid_utf8(name)] = static_cast<double>(number);
  return out;
}

nlohmann::json to_value(tsl::robin_set<std::string> value) {
  nlohmann::json out;
  // push_back turns null into an array; the order is the set's iteration order, not a sorted one.
  for (const std::string& s : value) out.push_back(valid_utf8(s));
  return out;
}

nlohmann::json to_value(tsl::robin_set<uint32_t> value) {
  nlohmann::json out;
  for (uint32_t v : value) out.push_back(v);
  return out;
}

nlohmann::json to_value(glm::vec2 value) { return NumberArray(value, 2); }
nlohmann::json to_value(glm::vec3 value) { return NumberArray(value, 3); }
nlohmann::json to_value(glm::vec4 value) { return NumberArray(value, 4); }
nlohmann::json to_value(glm::quat value) { return NumberArray(QuatFloats(value), 4); }
nlohmann::json to_value(glm::mat4 value) { return NumberArray(&value[0][0], 16); }

}  // namespace animator
