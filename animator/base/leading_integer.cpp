/*
 * Skips blanks, accepts one sign and leaves the digits and the range check to std::from_chars, so
 * " -12abc" gives -12.
 */
#include "animator/base/leading_integer.h"

#include <charconv>

namespace animator {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<int32_t> LeadingInteger(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  // Without this digit check "+-5" would pass, since from_chars would read the minus itself.
  if (i == s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
  // from_chars reads the minus itself but not a plus.
  const char* first = negative ? s.data() + i - 1 : s.data() + i;
  int32_t value = 0;
  const auto [ptr, error] = std::from_chars(first, s.data() + s.size(), value);
  // 2147483648 fails here as out of range, while -2147483648 still fits.
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace animator
