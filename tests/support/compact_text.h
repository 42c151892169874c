// Shader text compared as its tokens: the library writes a chain part as its preprocessor spaces it.
#pragma once

#include <cctype>
#include <string>

namespace kelo::test {

// The text with white space only where two names or numbers meet, one space there.
inline std::string Compact(const std::string& text) {
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out;
  bool space = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space && !out.empty() && word(out.back()) && word(c)) out += ' ';
    out += c;
    space = false;
  }
  return out;
}

}  // namespace kelo::test
