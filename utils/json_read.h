// Every JSON text read from a package or handed by a script is parsed here, so that one bound holds
// for all of them: a text nested deeper than kMaxNestingDepth is refused before the parser sees it,
// and nothing deeper is ever built from one. Parsed inside a call of an item (a native's text, what
// it reads for the item), the parse looks at the item's budget and counts what it builds against
// its memory limit as it goes, as the reader does (script/parse_work.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "script/parse_work.h"
#include "utils/json_depth.h"

namespace kelo {

// "arrays and objects nested deeper than 128", and the same after "<what>: " (none for no `what`).
std::string NestingFault();
std::string NestingRefusal(std::string_view what);
void LogNestingRefusal(std::string_view what);

// False, after the one line naming `what` and the depth, for a text nested deeper than the limit.
bool NestingWithinLimit(std::string_view text, std::string_view what);

// The bytes of a package entry as text.
inline std::string_view TextOf(const std::vector<unsigned char>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a parsed value takes beside a string's bytes: the value and its place in its array or object.
inline constexpr uint64_t kParsedJsonValueBytes = 64;

// J::parse(text, nullptr, allow_exceptions) for a text its caller found nested within the limit:
// read for an item, each value built is a step of the item's work and counts against it.
template <class J = nlohmann::json>
J ParseJsonWithinDepth(std::string_view text, bool allow_exceptions) {
  ParseWork work;
  if (!work.counting()) return J::parse(text, nullptr, allow_exceptions);
  using Event = typename J::parse_event_t;
  return J::parse(
      text,
      [&work](int, Event event, J& parsed) {
        if (event == Event::value || event == Event::object_end || event == Event::array_end)
          work.Built(kParsedJsonValueBytes + (parsed.is_string() ? parsed.template get_ref<const typename J::string_t&>().size() : 0));
        return true;
      },
      allow_exceptions);
}

// J::parse(text, nullptr, allow_exceptions) for a text from a package or a script, which `what`
// names (the package's file, or what the script handed; empty where the caller names it). A text
// nested past the limit is refused as a malformed one is: with exceptions by a parse_error that
// says so (logged by whoever catches it, with its own context), without by a discarded value,
// after the one line.
template <class J = nlohmann::json>
J ParseJsonText(std::string_view text, std::string_view what, bool allow_exceptions = true) {
  if (JsonNestsTooDeep(text)) {
    if (allow_exceptions) throw J::parse_error::create(101, 0, NestingRefusal(what), nullptr);
    LogNestingRefusal(what);
    return J(J::value_t::discarded);
  }
  return ParseJsonWithinDepth<J>(text, allow_exceptions);
}

}  // namespace kelo
