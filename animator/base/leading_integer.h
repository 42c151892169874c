// The decimal integer at the start of a text, as the standard string-to-integer conversion reads
// it: blanks and a sign before it allowed, reading stops at the first character that is not a
// digit. Bone maps and index-layout skeletons give bone indices this way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace animator {

// None when no digit follows the blanks and the sign, or when the integer leaves int32.
std::optional<int32_t> LeadingInteger(std::string_view text);

}  // namespace animator
