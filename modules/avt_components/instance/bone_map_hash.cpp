#include "modules/avt_components/instance/bone_map_hash.h"

#include <string>

#include "utils/saturate.h"

namespace Controller {
namespace {

using nlohmann::json;

// A member as the text it adds: a number as a 32-bit integer, a string unchanged.
std::string MemberText(const json& entry, const char* key) {
  static const auto& kAbsent = *new json();
  // at() raises the type error for an entry that is not an object.
  const json& value = !entry.is_object() ? entry.at(key) : (entry.contains(key) ? entry[key] : kAbsent);
  if (value.is_number_float()) return std::to_string(kelo::Saturated<int32_t>(value.get<double>()));
  // Integers wrap to 32 bits, as a cast to a signed 32-bit integer does.
  if (value.is_number_unsigned()) return std::to_string(static_cast<int32_t>(value.get<uint64_t>()));
  if (value.is_number_integer()) return std::to_string(static_cast<int32_t>(value.get<int64_t>()));
  return value.get<std::string>();  // the type error for anything else
}

}  // namespace

int32_t StringHashCode(std::string_view text) {
  uint32_t h = 0;
  for (const char c : text) h = 31u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  return static_cast<int32_t>(h);
}

int32_t BoneMapToHashCode(json& boneMap) {
  std::string text;
  for (const auto& entry : boneMap.items()) {
    text += entry.key();
    text += ":{";
    text += MemberText(entry.value(), "index");
    text += '_';
    text += MemberText(entry.value(), "parent");
    text += "}\n";
  }
  return StringHashCode(text);
}

}  // namespace Controller
