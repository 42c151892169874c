#include "modules/avt_components/behaviour/name_pattern.h"

#include <re2/re2.h>

namespace Controller {
namespace {

constexpr std::string_view kPatternSyntax = "^$\\.*+?()[]{}|";

// ECMAScript's grammar has no literal brace outside a class: each `{` opens a count, `{n}`,
// `{n,}` or `{n,m}`, where RE2 would read an incomplete one as text.
bool CountsWhole(std::string_view text) {
  const auto digits = [&](size_t& at) {
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  bool in_class = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\') {
      ++at;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '{') {
      ++at;
      if (!digits(at)) return false;
      if (at < text.size() && text[at] == ',') digits(++at);
      if (at >= text.size() || text[at] != '}') return false;
    }
  }
  return true;
}

RE2::Options PatternOptions() {
  RE2::Options options;
  options.set_log_errors(false);  // a refusal is said by its caller, once
  return options;
}

}  // namespace

NamePattern::NamePattern(const std::string& text) : text_(text) {
  if (text.find_first_of(kPatternSyntax) == std::string::npos) return;
  if (!CountsWhole(text)) throw NamePatternError("incomplete quantifier");
  auto regex = std::make_shared<const RE2>(text, PatternOptions());
  if (!regex->ok()) throw NamePatternError(regex->error());
  regex_ = std::move(regex);
}

bool NamePattern::Matches(std::string_view name) const {
  return regex_ ? RE2::FullMatch(name, *regex_) : name == text_;
}

}  // namespace Controller
