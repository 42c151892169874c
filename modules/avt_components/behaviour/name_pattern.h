// A pattern of an item's or a package's that must match a whole name (a hide rule's mesh pattern,
// a share-normal group's member). It is matched by RE2, in time linear in the name and in stack
// that does not grow with the name or the pattern, where the standard library's matcher recurses
// once a character and ends the host's thread on a name of a thousand. The syntax is ECMAScript's
// for what such patterns use (classes, groups, alternatives, repeats, anchors, \d \w \s); a
// backreference or a lookaround, which no linear matcher has, is refused as invalid.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace Controller {

struct NamePatternError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class NamePattern {
 public:
  // Raises NamePatternError for a text that is not a whole pattern.
  explicit NamePattern(const std::string& text);

  bool Matches(std::string_view name) const;

 private:
  std::string text_;
  // Null for a text without pattern syntax, compared as text: the same answer without a matcher.
  std::shared_ptr<const re2::RE2> regex_;
};

}  // namespace Controller
