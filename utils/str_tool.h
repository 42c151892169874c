// Word tokens, case folding, prefix/suffix tests and whole-word renaming of texts.
#pragma once

#include <string>
#include <vector>

class StrTool {
 public:
  static std::vector<std::string> TokenizeEx(const std::string& s);
  // The first two word tokens joined by one blank; empty with fewer than two.
  static std::string Tokenize(const std::string& s);
  static void ToLower(std::string& s);
  static bool HasSuffix(const std::string& s, const std::string& suffix);
  static bool StartWith(const std::string& s, const std::string& prefix);
  // Replaces `from` where the character after it is not a word character.
  static void subreplace(std::string& s, const std::string& from, const std::string& to);
};
