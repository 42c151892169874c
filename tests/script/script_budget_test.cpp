// The time budget of calls into scripts: an endless script is stopped once its budget is spent,
// whichever way it was entered, nested calls share the outermost budget, and each new call has a
// budget of its own.
#include "script/script_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "script/duk_exception.h"
#include "script/dukglue/public_util.h"
#include "tests/script/script_fixture.h"

namespace kelo {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kBudget{150};

class ScriptBudgetTest : public kelo::test::ScriptTest {
 protected:
  void SetUp() override { SetScriptTimeBudget(kBudget); }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    ScriptTest::TearDown();
  }
};

std::string ErrorOf(duk_context* ctx, const char* text) {
  try {
    dukglue_peval<DukValue>(ctx, text);
  } catch (const DukErrorException& e) {
    return e.what();
  }
  return "";
}

TEST_F(ScriptBudgetTest, EndlessScriptsAreStoppedUncatchably) {
  for (const char* text : {"while (true) {}", "for (;;) { try { for (;;) {} } catch (e) {} }",
                           "(function f(n) { return f(n + 1); })(0)",
                           "try { while (true) {} } finally { while (true) {} }"}) {
    SCOPED_TRACE(text);
    const auto start = Clock::now();
    EXPECT_NE(ErrorOf(ctx, text).find("RangeError: execution timeout"), std::string::npos);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, kBudget);
    EXPECT_LT(took, std::chrono::seconds(5));
  }
  // The next call has a budget of its own.
  EXPECT_EQ(dukglue_peval<DukValue>(ctx, "1 + 2").as_double(), 3.0);
}

TEST_F(ScriptBudgetTest, NativeCallsBackIntoScriptsShareTheOutermostBudget) {
  duk_push_c_function(
      ctx,
      [](duk_context* ctx) -> duk_ret_t {
        // A native function that calls back into the script: an inner budgeted call.
        try {
          dukglue_peval<void>(ctx, "while (true) {}");
        } catch (const DukErrorException&) {
        }
        return 0;
      },
      0);
  duk_put_global_string(ctx, "callBack");
  const auto start = Clock::now();
  EXPECT_NE(ErrorOf(ctx, "for (var i = 0; i < 100; i++) callBack();").find("execution timeout"),
            std::string::npos);
  EXPECT_LT(Clock::now() - start, kBudget * 10);
}

TEST_F(ScriptBudgetTest, ScriptsThatEndAreUntouched) {
  // Scripts that end run untouched, however many calls follow one another.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(Eval("var s = 0; for (var k = 0; k < 1000; k++) s += k; s").as_double(), 499500.0);
}

}  // namespace
}  // namespace kelo
