// A 32-bit fingerprint of a bone-map JSON value, by which bone maps are told apart.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Controller {

// h = 31 * h + b over the bytes, each taken as a signed 8-bit value, in wrapping 32-bit arithmetic.
int32_t StringHashCode(std::string_view text);

// StringHashCode of the text "<key>:{<index>_<parent>}\n" over every entry (object members in
// key order, array elements by position, a scalar as one entry with an empty key, null as none);
// 0 for no entries. Numbers are written as 32-bit integers, strings as they are. An entry that
// is not an object, or whose "index" or "parent" is neither a number nor a string (absent
// included), raises the JSON library's type error.
int32_t BoneMapToHashCode(nlohmann::json& boneMap);

}  // namespace Controller
