// Bundle values read without undefined behaviour: a value of the wrong kind raises the JSON
// library's own type error, a number outside the target's range kelo::MeshFormatError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mesh/mesh_json.h"

namespace Controller {

// j[key], or null when j is not an object or lacks the key.
inline const nlohmann::json* JsonMember(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

// The document of a file whose root must be an object: itself when it is one or null (the file is
// absent); a root of another kind raises kelo::MeshFormatError naming the file.
inline const nlohmann::json& ObjectRootOf(const nlohmann::json& doc, const std::string& file) {
  if (doc.is_null() || doc.is_object()) return doc;
  throw kelo::MeshFormatError(file + ": its root is " + (doc.is_array() ? "an " : "a ") + doc.type_name() +
                              ", not an object");
}

inline float JsonFloatOf(const nlohmann::json& v, const char* what) {
  float out = 0.0f;
  if (kelo::JsonToFloat(v, out)) return out;
  if (v.is_number()) throw kelo::MeshFormatError(std::string("not a float: ") + what);
  return v.get<float>();  // raises "type must be number, but is ..."
}

inline int JsonIntOf(const nlohmann::json& v, const char* what) {
  int32_t out = 0;
  if (kelo::JsonToInt(v, out)) return out;
  if (v.is_number()) throw kelo::MeshFormatError(std::string("not a 32-bit integer: ") + what);
  return v.get<int>();  // raises "type must be number, but is ..."
}

// A number list, each element as JsonFloatOf reads it; anything but an array raises.
inline std::vector<float> JsonFloatsOf(const nlohmann::json& v, const char* what) {
  std::vector<float> out;
  out.reserve(v.get_ref<const nlohmann::json::array_t&>().size());
  for (const nlohmann::json& e : v) out.push_back(JsonFloatOf(e, what));
  return out;
}

// An integer list, each element as JsonIntOf reads it; anything but an array raises.
inline std::vector<int32_t> JsonIntsOf(const nlohmann::json& v, const char* what) {
  std::vector<int32_t> out;
  out.reserve(v.get_ref<const nlohmann::json::array_t&>().size());
  for (const nlohmann::json& e : v) out.push_back(JsonIntOf(e, what));
  return out;
}

// j[key] read as the type, or the fallback when j is not an object or lacks the key.
inline int JsonIntOr(const nlohmann::json& j, const char* key, int fallback) {
  const nlohmann::json* v = JsonMember(j, key);
  return v ? JsonIntOf(*v, key) : fallback;
}

inline float JsonFloatOr(const nlohmann::json& j, const char* key, float fallback) {
  const nlohmann::json* v = JsonMember(j, key);
  return v ? JsonFloatOf(*v, key) : fallback;
}

// The elements of j[key]; none when the member is absent or null, the library's type error
// when it is something other than an array.
inline const nlohmann::json::array_t& JsonArrayOrNone(const nlohmann::json& j, const char* key) {
  static const auto& kNone = *new nlohmann::json::array_t();
  const nlohmann::json* v = JsonMember(j, key);
  return v && !v->is_null() ? v->get_ref<const nlohmann::json::array_t&>() : kNone;
}

inline std::string JsonStringOr(const nlohmann::json& j, const char* key) {
  const nlohmann::json* v = JsonMember(j, key);
  return v ? v->get<std::string>() : std::string();
}

}  // namespace Controller
