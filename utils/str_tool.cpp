#include "utils/str_tool.h"

#include <cctype>
#include <regex>

std::vector<std::string> StrTool::TokenizeEx(const std::string& s) {
  static const std::regex word("\\w+", std::regex::ECMAScript);
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), word); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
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
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StrTool::StartWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

void StrTool::subreplace(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t at = s.find(from, pos);
    if (at == std::string::npos) return;
    size_t after = at + from.size();
    bool word = after < s.size() &&
                (std::isalnum(static_cast<unsigned char>(s[after])) || s[after] == '_');
    if (word) {
      pos = after;
    } else {
      s.replace(at, from.size(), to);
      pos = at + to.size();
    }
  }
}
