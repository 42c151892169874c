#include "library_log.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

constexpr std::string_view kThread = "][thread ";
constexpr std::string_view kStopHead = "stopped, its ", kStopEnd = " ms budget spent";

struct Said {
  bool error;             // an error or critical line, not a warning
  std::string_view text;  // after the line's time, thread, level and source
};

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The view past its leading digits; how many there were in `count`.
std::string_view SkipDigits(std::string_view text, size_t& count) {
  count = 0;
  while (count < text.size() && Digit(text[count])) ++count;
  return text.substr(count);
}

// The view past a terminal's colour sequences ("\x1b[...m") at its start.
std::string_view SkipColours(std::string_view text) {
  while (text.size() >= 2 && text[0] == '\x1b' && text[1] == '[') {
    size_t end = 2;
    while (end < text.size() && (Digit(text[end]) || text[end] == ';')) ++end;
    if (end == text.size() || text[end] != 'm') return text;
    text.remove_prefix(end + 1);
  }
  return text;
}

bool Consume(std::string_view& text, std::string_view head) {
  if (!text.starts_with(head)) return false;
  text.remove_prefix(head.size());
  return true;
}

// "[date-time][thread N][level][file:line] text", the level perhaps in terminal colours: a
// warning, error or critical line's level and text; false for any other line.
bool ReadSaid(std::string_view line, Said& said) {
  if (!Consume(line, "[")) return false;
  const size_t thread = line.find(kThread);
  if (thread == std::string_view::npos || line.substr(0, thread).find(']') != std::string_view::npos) return false;
  size_t digits = 0;
  line = SkipDigits(line.substr(thread + kThread.size()), digits);
  if (digits == 0 || !Consume(line, "][")) return false;
  line = SkipColours(line);
  const std::string_view levels[] = {"warning", "error", "critical"};
  const auto level = std::find_if(std::begin(levels), std::end(levels), [&](std::string_view l) { return Consume(line, l); });
  if (level == std::end(levels)) return false;
  line = SkipColours(line);
  if (!Consume(line, "][")) return false;
  const size_t source_end = line.find("] ");
  if (source_end == std::string_view::npos || line.substr(0, source_end).find(']') != std::string_view::npos)
    return false;
  said = {*level != "warning", line.substr(source_end + 2)};
  return true;
}

// "stopped, its 300 ms budget spent" where the text ends with it; empty otherwise.
std::string_view StopAtEnd(std::string_view text) {
  if (!text.ends_with(kStopEnd)) return {};
  const size_t head = text.rfind(kStopHead);
  if (head == std::string_view::npos) return {};
  size_t digits = 0;
  const std::string_view rest = SkipDigits(text.substr(head + kStopHead.size()), digits);
  return digits > 0 && rest == kStopEnd ? text.substr(head) : std::string_view();
}

}  // namespace

CallLog::CallLog(std::string call, int instance)
    : call_(std::move(call)),
      unreached_mark_(instance > 0 ? " reaches no draw call of instance " + std::to_string(instance) + ":" : "") {}

void CallLog::Read(std::string_view line) {
  Said said{};
  if (!ReadSaid(line, said)) return;
  std::string_view text = said.text;
  if (!call_.empty() && text.starts_with(call_) && text.substr(call_.size()).starts_with(": "))
    text.remove_prefix(call_.size() + 2);
  if (!warned_) {
    warned_ = true;
    first_warning_ = text;
  }
  ReadItemFailure(said.error, text);
  if (const std::string_view stop = StopAtEnd(text); said.error && creation_stop_.empty() && !stop.empty())
    creation_stop_ = stop;
  if (unreached_mark_.empty()) return;
  constexpr std::string_view kColour = "colour ";
  const size_t mark = text.find(unreached_mark_);
  const size_t from = mark == std::string_view::npos ? mark : text.rfind(kColour, mark);
  if (from == std::string_view::npos) return;
  if (!unreached_.empty()) unreached_ += ", ";
  unreached_ += text.substr(from + kColour.size(), mark - from - kColour.size());
}

// "item <handle>[ (<name>)]: <why>": a script error ("duk error...") names the item in a warning
// or an error line, any other failure in an error line.
void CallLog::ReadItemFailure(bool error, std::string_view text) {
  if (!Consume(text, "item ")) return;
  size_t digits = 0;
  const std::string_view after = SkipDigits(text, digits);
  if (digits == 0 || digits > 9) return;
  int handle = 0;
  std::from_chars(text.data(), text.data() + digits, handle);
  std::string_view why = after;
  if (!Consume(why, ": ")) {
    const size_t named_end = why.find("): ");
    if (!why.starts_with(" (") || named_end == std::string_view::npos) return;
    why.remove_prefix(named_end + 3);
  }
  const bool script = why.starts_with("duk error") || why.starts_with("debug-- duk error");
  if ((!error && !script) ||
      std::any_of(failures_.begin(), failures_.end(), [&](const ItemFailure& f) { return f.handle == handle; }))
    return;
  failures_.push_back({handle, script ? "its script failed" : std::string(why)});
}
