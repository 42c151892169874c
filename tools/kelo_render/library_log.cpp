#include "library_log.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

struct Said {
  bool error;        // an error or critical line, not a warning
  std::string text;  // without the "<call>: " of the call
};

// The warning, error and critical lines of the log text, in order.
std::vector<Said> Lines(const std::string& log, const std::string& call) {
  // "[date-time][thread N][level][file:line] text", the level perhaps in terminal colours.
  static const std::regex kLine(
      R"(^\[[^\]]*\]\[thread [0-9]+\]\[(?:\x1b\[[0-9;]*m)*(warning|error|critical)(?:\x1b\[[0-9;]*m)*\]\[[^\]]*\] (.*)$)");
  std::vector<Said> said;
  std::istringstream lines(log);
  const std::string named = call.empty() ? std::string() : call + ": ";
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) continue;
    std::string text = m[2];
    if (!named.empty() && text.compare(0, named.size(), named) == 0) text.erase(0, named.size());
    said.push_back({m[1] != "warning", std::move(text)});
  }
  return said;
}

}  // namespace

std::vector<std::string> WarningTexts(const std::string& log, const std::string& call) {
  std::vector<std::string> texts;
  for (Said& s : Lines(log, call)) texts.push_back(std::move(s.text));
  return texts;
}

std::vector<ItemFailure> ItemFailures(const std::string& log, const std::string& call) {
  static const std::regex kNamed(R"(^item ([0-9]{1,9})(?: \(.*?\))?: (.*)$)");
  static const std::regex kScriptError(R"(^(?:debug-- )?duk error)");
  std::vector<ItemFailure> failures;
  for (const Said& s : Lines(log, call)) {
    std::smatch m;
    if (!std::regex_match(s.text, m, kNamed)) continue;
    const int handle = std::stoi(m[1]);
    const std::string why = m[2];
    const bool script = std::regex_search(why, kScriptError);
    if ((!s.error && !script) ||
        std::any_of(failures.begin(), failures.end(), [&](const ItemFailure& f) { return f.handle == handle; }))
      continue;
    failures.push_back({handle, script ? "its script failed" : why});
  }
  return failures;
}

std::string CreationStop(const std::string& log) {
  static const std::regex kStop(R"((stopped, its [0-9]+ ms budget spent)$)");
  for (const Said& s : Lines(log, "vkCreateItemFromPackage")) {
    std::smatch m;
    if (s.error && std::regex_search(s.text, m, kStop)) return m[1];
  }
  return {};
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
