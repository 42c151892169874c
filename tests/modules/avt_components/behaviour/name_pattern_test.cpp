// The patterns items and packages give over names (hide rules, share-normal groups) match a whole
// name as ECMAScript's do, and on a thread of the least stack the library asks for (more under the
// sanitizers): a name of any length against any pattern is answered, where the standard library's
// matcher overflowed such a thread on a name of a thousand characters. What no linear matcher has
// (a backreference, a lookaround) is refused as invalid.
#include "modules/avt_components/behaviour/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "support/thread_stack.h"

namespace Controller {
namespace {

TEST(NamePattern, MatchesAWholeNameAsAnExpressionOrAsText) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } kCases[] = {
      {"hat", "hat", true},           {"hat", "hats", false},         {"hat.*", "hats", true},
      {"body_[0-9]+", "body_12", true}, {"body_[0-9]+", "body_", false}, {"(hair|hat)_\\d", "hat_3", true},
      {"^cap$", "cap", true},         {"a|b", "ab", false},           {"\\w+", "shoe_left", true},
      {"x{2,3}", "xxxx", false},      {"x{2,3}", "xxx", true},        {"[^_]*", "a_b", false},
      {"[{]x", "{x", true},           {"\\{x", "{x", true},         {"x{2,}", "xxxxx", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches) << c.pattern << " " << c.name;
  for (const char* invalid : {"[", "(a", "a{2", "a{,2}", "a{2,1}", "(a)\\1", "a(?=b)", "(?<=a)b"})
    EXPECT_THROW(NamePattern{invalid}, NamePatternError) << invalid;
}

TEST(NamePattern, ANameOfAnyLengthIsAnsweredOnTheLeastStack) {
  kelo::test::OnThreadStack(kelo::test::kModestStack, [] {
    for (const size_t length : {size_t{1000}, size_t{100000}, size_t{4} << 20}) {
      const std::string name(length, 'a');
      EXPECT_TRUE(NamePattern(".*").Matches(name)) << length;
      EXPECT_TRUE(NamePattern("(a|b)*").Matches(name)) << length;
      EXPECT_FALSE(NamePattern("(a|aa)*c").Matches(name)) << length;
      EXPECT_FALSE(NamePattern("(a*)*b").Matches(name)) << length;
    }
    // Nor does a pattern's nesting take stack: groups 100,000 deep are read and matched.
    EXPECT_TRUE(NamePattern(std::string(100000, '(') + "a" + std::string(100000, ')')).Matches("a"));
  });
}

}  // namespace
}  // namespace Controller
