// Regular expressions of many alternatives: the engine compiles them in time linear in the number
// of alternatives, and they match as they always did (which alternative wins, what each group
// captures, the order backtracking tries them in). The code the compiler still moves is charged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "script/script_budget.h"
#include "script_fixture.h"
#include "tests/support/promised_bounds.h"

namespace {

using kelo::test::ScriptTest;
using Clock = std::chrono::steady_clock;

// `alts(n, from)`: the alternatives k<from>|k<from+1>|...; `show(m)`: index:match,group,...
// with "u" for a group that took part in no match.
constexpr char kHelpers[] =
    "function alts(n, from) { var a = []; for (var i = 0; i < n; i++) a.push('k' + (from + i)); return a; }"
    "function show(m) { return m === null ? 'null' : m.index + ':' +"
    " m.map(function (x) { return x === undefined ? 'u' : x; }).join(','); }";

struct MatchCase {
  const char* pattern;  // script text giving the pattern's source
  const char* flags;
  const char* input;
  const char* expected;
};

const MatchCase kMatches[] = {
    {"'a|ab'", "", "abc", "0:a"},
    {"'ab|a'", "", "abc", "0:ab"},
    {"'(a)|(b)'", "", "b", "0:b,u,b"},
    {"'|a'", "", "a", "0:"},
    {"'a||b'", "", "b", "0:"},
    {"'x(|a)y'", "", "xay", "0:xay,a"},
    {"'x(a|)y'", "", "xy", "0:xy,"},
    {"'KIWI|kiw'", "i", "kiwi", "0:kiwi"},
    {"'((a|b)|(c|d))+'", "", "cab", "0:cab,b,b,u"},
    {"'^(?:(a)|b)+$'", "", "ab", "0:ab,u"},
    {"'(a|ab)(c|bcd)(d*)'", "", "abcd", "0:abcd,a,bcd,"},
    {"'(x|xy|xyz)*z'", "", "xyzxyz", "0:xyz,xy"},
    {"'(a|b)*?c'", "", "abc", "0:abc,b"},
    {"'(?:ab|a){2}b'", "", "aab", "0:aab"},
    {"'(?:a|b|c){2,3}'", "", "cbad", "0:cba"},
    {"'(?=(ab|a))(a|b)+'", "", "ab", "0:ab,ab,b"},
    {"'(?!a|b).'", "", "abc", "2:c"},
    {"'(?=a|(b))\\\\w'", "", "b", "0:b,b"},
    // Hundreds of alternatives: the first that matches wins, k4 before k49 before k499.
    {"alts(500, 0).join('|')", "", "x k499", "2:k4"},
    {"alts(500, 0).reverse().join('|')", "", "k49 k499", "0:k49"},
    {"'|'.repeat(500) + 'a'", "", "a", "0:"},
    {"'(?:(' + alts(300, 1).join('|') + ')-)+$'", "", "k3-k299-", "0:k3-k299-,k299"},
    {"'(?=(' + alts(300, 0).join('|') + '))k2'", "", "k29", "0:k2,k2"},
    {"'(?:' + alts(300, 0).join('|') + '){3}'", "", "k7k299k10", "0:k7k299k1"},
    {"'(' + alts(300, 0).join('|') + ')?z'", "", "k12z", "0:k12z,k12"},
};

using RegExpAlternatives = ScriptTest;

TEST_F(RegExpAlternatives, PatternsOfManyAlternativesMatchAsTheyDid) {
  Eval(kHelpers);
  for (const MatchCase& c : kMatches) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Run(std::string("return show(new RegExp(") + c.pattern + ", '" + c.flags + "').exec('" + c.input +
                  "'));"),
              c.expected);
  }
}

// Without a budget to stop them.
class RegExpCompileTime : public ScriptTest {
 protected:
  void SetUp() override { kelo::SetScriptTimeBudget(std::chrono::minutes(10)); }
  void TearDown() override {
    kelo::SetScriptTimeBudget(kelo::kDefaultScriptTimeBudget);
    ScriptTest::TearDown();
  }

  // How much of this thread's processor a compile of n empty alternatives takes: what others
  // running beside it on the machine take is not counted.
  std::chrono::nanoseconds CompileTime(int n) {
    const auto start = kelo::test::ThreadTime();
    EXPECT_EQ(Run("return new RegExp('|'.repeat(" + std::to_string(n) + ")).source.length;"), std::to_string(n));
    return kelo::test::ThreadTime() - start;
  }
};

// Each lookahead goes in before the code of its body: those moves are charged, so a budget stops
// the compile while it makes them, not once it is done. Ten megabytes of code from a short text
// (a repeat of repeats, as large as the compiler allows), in lookaheads nested nearly as deep as it
// allows. The budget is a fortieth of the whole compile as this machine makes it, so a fast machine
// stops it as a slow one does, and the stop may come a quarter of the compile past it: the budget's
// clock ticks every few milliseconds, and the compile the limits allow takes only tens of them. A
// compile stopped only at its end would take more than three times that.
TEST_F(RegExpCompileTime, MovingCodeIsStoppedWithinTheCompile) {
  constexpr char kText[] = "new RegExp('(?='.repeat(490) + '(?:(?:(a)){1000}){1000}' + ')'.repeat(490))";
  const auto whole_compile = [&] {
    kelo::SetScriptTimeBudget(std::chrono::minutes(10));
    const auto start = Clock::now();
    EXPECT_EQ(EvalError(kText), "");
    return Clock::now() - start;
  };
  Clock::duration whole = whole_compile();
  const std::chrono::milliseconds budget =
      std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(whole / 40));
  // The shortest of a few of each, taken in turn, so that a busy machine slows both alike.
  Clock::duration stopped = Clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    whole = std::min(whole, whole_compile());
    kelo::SetScriptTimeBudget(budget);
    const auto start = Clock::now();
    EXPECT_NE(EvalError(kText).find("RangeError: execution timeout"), std::string::npos);
    stopped = std::min(stopped, Clock::now() - start);
  }
  EXPECT_LT(stopped, budget + whole / 4)
      << std::chrono::duration<double, std::milli>(stopped).count() << " ms of "
      << std::chrono::duration<double, std::milli>(whole).count() << " ms, under " << budget.count() << " ms";
}

// Thirty-two times the alternatives take about thirty-two times as long, where a compile that grew
// with their square would take a thousand: the ratio is bounded at three times the linear one, with
// nothing added, so it holds on a fast machine as on a slow one and a square is past ten times the
// bound. Each is the least processor time of several compiles, taken in turn, so neither a busy
// machine nor one slow run weighs on the ratio. The larger size stays small enough that the
// compiled code fits the caches, whose misses alone made a four times larger compile nine times
// slower under ASan.
TEST_F(RegExpCompileTime, ThirtyTwoTimesTheAlternativesTakeAboutThirtyTwoTimesTheTime) {
  constexpr int kRuns = 9;
  constexpr int kTimes = 32;
  std::chrono::nanoseconds once = std::chrono::nanoseconds::max();
  std::chrono::nanoseconds more = std::chrono::nanoseconds::max();
  for (int i = 0; i < kRuns; ++i) {
    once = std::min(once, CompileTime(150000 / kTimes));
    more = std::min(more, CompileTime(150000));
  }
  EXPECT_LT(more, 3 * kTimes * once) << std::chrono::duration<double, std::milli>(once).count() << " ms, then "
                                     << std::chrono::duration<double, std::milli>(more).count() << " ms";
}

}  // namespace
