#include "modules/avt_components/behaviour/name_pattern.h"

#include <re2/re2.h>

namespace Controller {
namespace {

constexpr std::string_view kPatternSyntax = "^$\\.*+?()[]{}|";

RE2::Options PatternOptions() {
  RE2::Options options;
  options.set_log_errors(false);  // a refusal is said by its caller, once
  return options;
}

}  // namespace

NamePattern::NamePattern(const std::string& text) : text_(text) {
  if (text.find_first_of(kPatternSyntax) == std::string::npos) return;
  auto regex = std::make_shared<const RE2>(text, PatternOptions());
  if (!regex->ok()) throw NamePatternError(regex->error());
  regex_ = std::move(regex);
}

bool NamePattern::Matches(std::string_view name) const {
  return regex_ ? RE2::FullMatch(name, *regex_) : name == text_;
}

}  // namespace Controller
