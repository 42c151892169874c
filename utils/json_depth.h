// How deep a JSON text nests, read without building anything, so a reader can refuse a text before
// a parser recurses over it or builds a value deeper than it may. Header only: the stand-in AI
// library checks the texts handed to it with it too.
#pragma once

#include <cstddef>
#include <string_view>

#include "utils/count_limits.h"

namespace kelo {

// The most arrays and objects open at once in the text (0 for a lone scalar): brackets outside
// strings, a string running from a quote to the next quote not escaped by a backslash. Counting
// stops once past `stop`. A strict JSON parser (no comments) reads strings and brackets the same
// way up to its first error, so it never holds more open than this.
inline size_t JsonNestingDepth(std::string_view text, size_t stop = size_t(kMaxNestingDepth)) {
  size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest && (deepest = depth) > stop) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

inline bool JsonNestsTooDeep(std::string_view text) { return JsonNestingDepth(text) > size_t(kMaxNestingDepth); }

}  // namespace kelo
