#include "animator/base/bone_map.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include <rapidjson/document.h>

#include "utils/log.h"

namespace animator {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal integer at the start of s (blanks and a sign before it allowed, reading stops at
// the first character that is not a digit); none when there is no digit or it leaves int32.
std::optional<int32_t> LeadingInteger(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
  // from_chars reads the minus itself but not a plus.
  const char* first = negative ? s.data() + i - 1 : s.data() + i;
  int32_t value = 0;
  const auto [ptr, error] = std::from_chars(first, s.data() + s.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<int32_t> ReadIndex(const rapidjson::Value& entry) {
  if (!entry.IsObject()) return std::nullopt;
  const auto it = entry.FindMember("index");
  if (it == entry.MemberEnd()) return std::nullopt;
  const rapidjson::Value& index = it->value;
  if (index.IsInt()) return index.GetInt();
  if (index.IsString()) return LeadingInteger(std::string_view(index.GetString(), index.GetStringLength()));
  return std::nullopt;
}

// The map's root object, or none when the text is empty or not JSON. A root that is not an
// object has no bones.
bool ParseMap(const char* text, rapidjson::Document& document) {
  if (text == nullptr || *text == '\0') return false;
  document.Parse<rapidjson::kParseIterativeFlag>(text);
  return !document.HasParseError();
}

}  // namespace

std::vector<std::string> makeIndexNameMap(const char* text) {
  std::vector<std::string> names;
  rapidjson::Document document;
  if (!ParseMap(text, document) || !document.IsObject()) return names;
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
    names[static_cast<size_t>(*index)] = name;
  }
  return names;
}

bool checkIndexNameMap(const char* text, std::vector<std::string> names) {
  rapidjson::Document document;
  if (!ParseMap(text, document)) return false;
  if (!document.IsObject()) return true;
  for (const auto& bone : document.GetObject()) {
    const std::optional<int32_t> index = ReadIndex(bone.value);
    if (!index) continue;
    if (*index < 0 || static_cast<size_t>(*index) >= names.size()) return false;
    const std::string_view name(bone.name.GetString(), bone.name.GetStringLength());
    if (names[static_cast<size_t>(*index)] != name) return false;
  }
  return true;
}

}  // namespace animator
