/*
 * Turns a bone map into its index list, or checks a list against a map. Both functions parse
 * through ParseMap and read each entry through ReadIndex, so they skip the same bones.
 */
#include "animator/base/bone_map.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <rapidjson/document.h>

#include "animator/base/leading_integer.h"
#include "script/parsed_document.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace animator {
namespace {

std::optional<int32_t> ReadIndex(const rapidjson::Value& entry) {
  if (!entry.IsObject()) return std::nullopt;
  const auto it = entry.FindMember("index");
  if (it == entry.MemberEnd()) return std::nullopt;
  const rapidjson::Value& index = it->value;
  // A number such as 3.0, or one beyond 32 bits, is not an Int and ends up as no index.
  if (index.IsInt()) return index.GetInt();
  if (index.IsString()) return LeadingInteger(std::string_view(index.GetString(), index.GetStringLength()));
  return std::nullopt;
}

// The map's root object, or none when the text is empty or not JSON. A root that is not an
// object has no bones.
bool ParseMap(const char* text, rapidjson::Document& document) {
  // The null test must come first, and the nesting check runs before the parser sees the text.
  if (text == nullptr || *text == '\0' || !kelo::NestingWithinLimit(text, "the bone map")) return false;
  return kelo::ParseDocument<rapidjson::kParseIterativeFlag>(document, text);
}

}  // namespace

std::vector<std::string> makeIndexNameMap(const char* text) {
  std::vector<std::string> names;
  rapidjson::Document document;
  if (!ParseMap(text, document) || !document.IsObject()) return names;
  // Skipped bones count too. Three bones with indices 0, 1 and 3 give n = 3, so index 3 empties
  // the whole list.
  const int32_t n = static_cast<int32_t>(document.MemberCount());
  names.resize(static_cast<size_t>(n));
  for (const auto& bone : document.GetObject()) {
    const std::optional<int32_t> index = ReadIndex(bone.value);
    if (!index) continue;
    const std::string_view name(bone.name.GetString(), bone.name.GetStringLength());
    if (*index < 0 || *index >= n) {
      KLOGE(LOG_MODULE_ANIMATION, "(makeIndexNameMap) this boneMap size={}, but there is a bone named={} index={}", n,
            name, *index);
      names.clear();
      return names;
    }
    // When two bones share an index the later one wins, and checkIndexNameMap then fails on the
    // earlier one if their names differ.
    names[static_cast<size_t>(*index)] = name;
  }
  return names;
}

bool checkIndexNameMap(const char* text, std::vector<std::string> names) {
  rapidjson::Document document;
  if (!ParseMap(text, document)) return false;
  // With no bones to compare, any list passes.
  if (!document.IsObject()) return true;
  for (const auto& bone : document.GetObject()) {
    const std::optional<int32_t> index = ReadIndex(bone.value);
    if (!index) continue;
    // Only positions that the map uses are compared, so a longer list or extra names still pass.
    if (*index < 0 || static_cast<size_t>(*index) >= names.size()) return false;
    const std::string_view name(bone.name.GetString(), bone.name.GetStringLength());
    if (names[static_cast<size_t>(*index)] != name) return false;
  }
  return true;
}

}  // namespace animator
