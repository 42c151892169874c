// JsonCpp values read without exceptions: a value of the wrong kind is reported (false) instead of
// raising the library's logic error, so a text is checked whole before anything is made from it.
// Conversions follow the library's: null reads 0 or the empty text, a boolean 1 or 0, an integer
// is taken for a float and a float for an integer (truncated toward zero).
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <json/json.h>

namespace kelo::physics::json {

bool ReadFloat(const Json::Value& v, float& out);
bool ReadInt(const Json::Value& v, int32_t& out);
// An unsigned 32-bit value (negative or larger values are refused).
bool ReadUInt(const Json::Value& v, uint32_t& out);
// A scalar's text (a number gives its decimal text); arrays and objects are refused.
bool ReadString(const Json::Value& v, std::string& out);
// Up to three numbers of an array; missing elements and a null value read 0.
bool ReadVec3(const Json::Value& v, glm::vec3& out);

// The integer 0 (not 0.0): the frame's "keep what you have" marker.
inline bool IsIntegerZero(const Json::Value& v) { return v.type() == Json::intValue && v.asInt() == 0; }

// Parses a whole text with the library's default reader (comments allowed, any root).
bool Parse(Json::CharReader& reader, const std::string& text, Json::Value& root);
Json::CharReader* NewReader();
// The compact writer: no whitespace.
Json::StreamWriter* NewWriter();

}  // namespace kelo::physics::json
