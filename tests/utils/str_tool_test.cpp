#include "utils/str_tool.h"

#include <gtest/gtest.h>

namespace {

TEST(StrTool, Tokens) {
  EXPECT_EQ(StrTool::TokenizeEx("a+b_c 12"), (std::vector<std::string>{"a", "b_c", "12"}));
  EXPECT_EQ(StrTool::Tokenize("  vec2   st ;"), "vec2 st");
  EXPECT_EQ(StrTool::Tokenize("uniform"), "");
  // A word of a shader's text as long as its bound, which a regular expression's recursion
  // would not survive.
  const std::string word(128 << 10, 'x');
  EXPECT_EQ(StrTool::TokenizeEx("a " + word + ".b"), (std::vector<std::string>{"a", word, "b"}));
}

TEST(StrTool, PrefixSuffixAndCase) {
  EXPECT_FALSE(StrTool::HasSuffix("a", "abc"));
  EXPECT_TRUE(StrTool::HasSuffix("a.png", ".png"));
  EXPECT_FALSE(StrTool::StartWith("ab", "abc"));
  EXPECT_TRUE(StrTool::StartWith("x", ""));
  EXPECT_TRUE(StrTool::HasSuffix("x", ""));
  std::string s = "AbC-1\xC3";
  StrTool::ToLower(s);
  EXPECT_EQ(s, "abc-1\xC3");
}

TEST(StrTool, WholeWordReplacementLooksOnlyAfterTheMatch) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* result;
  };
  const Case cases[] = {
      {"main(){main2();}", "main", "f0", "f0(){main2();}"},
      {"domain( main(", "main", "f", "dof( f("},
      {"mainColor main", "main", "main_x", "mainColor main_x"},
      {"aaa", "a", "aa", "aaaa"},  // only the last "a" has no word character after it
      {"keep", "", "x", "keep"},
  };
  for (const Case& c : cases) {
    std::string s = c.text;
    StrTool::subreplace(s, c.from, c.to);
    EXPECT_EQ(s, c.result) << c.text;
  }
}

}  // namespace
