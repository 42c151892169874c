// JsonCpp values read without exceptions: a value of the wrong kind is reported (false) instead of
// raising the library's logic error, so a text is checked whole before anything is made from it.
// Conversions follow the library's: null reads 0 or the empty text, a boolean 1 or 0, an integer
// is taken for a float and a float for an integer (truncated toward zero).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Parses a whole text as the library's default reader reads it (comments allowed, any root, what
// follows the root left unread). A text longer than kMaxPhysicsTextBytes, of more values than
// kMaxPhysicsTextValues or nested deeper than kMaxNestingDepth is refused with one line, as a
// malformed one is. Read for an item (script/parse_work.h), the parse looks at the item's budget
// and counts what it builds as it goes.
bool Parse(std::string_view text, Json::Value& root);
// The compact writer: no whitespace.
Json::StreamWriter* NewWriter();

}  // namespace kelo::physics::json
