/*
 * Words the refusal of a text nested past kMaxNestingDepth in one place, so the thrown, logged and
 * returned forms read alike.
 */
#include "utils/json_read.h"

#include <fmt/format.h>

#include "utils/log.h"

namespace kelo {

std::string NestingFault() { return fmt::format("arrays and objects nested deeper than {}", kMaxNestingDepth); }

std::string NestingRefusal(std::string_view what) {
  return what.empty() ? NestingFault() : fmt::format("{}: {}", what, NestingFault());
}

void LogNestingRefusal(std::string_view what) { KLOGE(LOG_MODULE_PIPE, "{}, not read", NestingRefusal(what)); }

// Looks at brackets alone, so malformed text can still pass.
bool NestingWithinLimit(std::string_view text, std::string_view what) {
  if (!JsonNestsTooDeep(text)) return true;
  LogNestingRefusal(what);
  return false;
}

}  // namespace kelo
