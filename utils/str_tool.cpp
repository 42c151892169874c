/*
 * Splits text into words, folds case, tests both ends of a string and renames words in place.
 * Tokenizing and renaming share one idea of a word character: a letter or digit as isalnum sees
 * it, or an underscore.
 */
#include "utils/str_tool.h"

#include <cctype>

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<std::string> StrTool::TokenizeEx(const std::string& s) {
  // The runs of word characters; the standard regular expressions recurse once a character, and a
  // long word in a package's or a script's shader text would overflow the stack.
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    if (!IsWordChar(s[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < s.size() && IsWordChar(s[end])) ++end;
    out.emplace_back(s, i, end - i);
    i = end;
  }
  return out;
}

std::string StrTool::Tokenize(const std::string& s) {
  std::vector<std::string> tokens = TokenizeEx(s);
  if (tokens.size() < 2) return std::string();
  return tokens[0] + " " + tokens[1];
}

void StrTool::ToLower(std::string& s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StrTool::HasSuffix(const std::string& s, const std::string& suffix) {
  // The size test comes first, or the subtraction would wrap for a suffix longer than the text.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StrTool::StartWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Renaming tex to map turns "tex texCoord" into "map texCoord": the second match is followed by a
// word character and is stepped over.
void StrTool::subreplace(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t at = s.find(from, pos);
    if (at == std::string::npos) return;
    size_t after = at + from.size();
    if (after < s.size() && IsWordChar(s[after])) {
      pos = after;
    } else {
      s.replace(at, from.size(), to);
      // Resumes behind the inserted text, so a replacement that contains `from` is not replaced
      // again.
      pos = at + to.size();
    }
  }
}
