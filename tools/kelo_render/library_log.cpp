#include "library_log.h"

#include <algorithm>
#include <regex>
#include <sstream>

std::vector<std::string> WarningTexts(const std::string& log, const std::string& call) {
  // "[date-time][thread N][level][file:line] text", the level perhaps in terminal colours.
  static const std::regex kLine(
      R"(^\[[^\]]*\]\[thread [0-9]+\]\[(?:\x1b\[[0-9;]*m)*(warning|error|critical)(?:\x1b\[[0-9;]*m)*\]\[[^\]]*\] (.*)$)");
  std::vector<std::string> texts;
  std::istringstream lines(log);
  const std::string named = call.empty() ? std::string() : call + ": ";
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) continue;
    std::string text = m[2];
    if (!named.empty() && text.compare(0, named.size(), named) == 0) text.erase(0, named.size());
    texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<int> ScriptFailures(const std::string& log, const std::string& call) {
  static const std::regex kScriptError(R"(^item ([0-9]{1,9})(?: \(.*\))?: (?:debug-- )?duk error)");
  std::vector<int> handles;
  for (const std::string& text : WarningTexts(log, call)) {
    std::smatch m;
    if (!std::regex_search(text, m, kScriptError)) continue;
    const int handle = std::stoi(m[1]);
    if (std::find(handles.begin(), handles.end(), handle) == handles.end()) handles.push_back(handle);
  }
  return handles;
}

std::string UnreachedColours(const std::string& log, int instance) {
  const std::string mark = " reaches no draw call of instance " + std::to_string(instance) + ":", colour = "colour ";
  std::string names;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t from = log.rfind(colour, at);
    if (from == std::string::npos) continue;
    names += (names.empty() ? "" : ", ") + log.substr(from + colour.size(), at - from - colour.size());
  }
  return names;
}
