#include "modules/avt_components/behaviour/equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/core/log_capture.h"

namespace Controller {
namespace {

struct EvalCase {
  const char* text;
  std::vector<float> inputs;
  int32_t params_count;
  std::vector<int32_t> step_order;
  float expected;
};

TEST(Equation, ParsesAndEvaluates) {
  const float inf = std::numeric_limits<float>::infinity();
  const EvalCase cases[] = {
      {"add(multiply(sin(x), 2), x)", {0.5f}, 1, {0, 0, 1}, 1.458851f},
      // The number's place is kept: f(c, v) when the number comes first.
      {"minus(1, x)", {2.0f}, 1, {0}, -1.0f},
      {"minus(x, 1)", {2.0f}, 1, {0}, 1.0f},
      {"add(x, 1)", {2.0f}, 1, {0}, 3.0f},
      {"divide(x, 0)", {1.0f}, 1, {0}, inf},
      {"min(x, 0.5)", {0.7f}, 1, {0}, 0.5f},
      {"min(x, 0.5)", {0.2f}, 1, {0}, 0.2f},
      {"max(x, 0)", {-1.0f}, 1, {0}, 0.0f},
      {"pow(x, 2)", {3.0f}, 1, {0}, 9.0f},
      // Empty arguments are 0; consecutive and trailing commas add none.
      {"min(x,,2)", {3.0f}, 1, {0}, 2.0f},
      {"min(,x)", {1.0f}, 1, {0}, 0.0f},
      {"sin(x,)", {1.0f}, 1, {0}, std::sin(1.0f)},
      {"x", {3.0f}, 1, {}, 3.0f},
      {"exp(x0)", {1.0f}, 1, {0}, std::exp(1.0f)},
      {"add(sin(x),cos(x))", {0.5f}, 1, {0, 0, 1}, std::sin(0.5f) + std::cos(0.5f)},
      {"multiply(x0, x1)", {3.0f, 4.0f}, 2, {1}, 12.0f},
      // Blanks and tabs go everywhere, even inside names and numbers.
      {"m u l t i p l y (x,\t2 .5)", {2.0f}, 1, {0}, 5.0f},
      // An unclosed call is never reduced; a surplus ")" is ignored.
      {"sin(x", {1.0f}, 1, {}, 1.0f},
      {"sin(x))", {1.0f}, 1, {0}, std::sin(1.0f)},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::shared_ptr<Equation> eq = Equation::New(c.text);
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->params_count(), c.params_count);
    EXPECT_EQ(eq->step_order(), c.step_order);
    const float got = c.inputs.size() == 1 ? eq->Run(c.inputs[0]) : eq->Run(c.inputs);
    EXPECT_FLOAT_EQ(got, c.expected);
  }
}

// A call on numbers only makes no step: it is replaced by its value printed with six decimals.
TEST(Equation, FoldsConstantCallsToSixDecimals) {
  const struct {
    const char* text;
    float x;
    float expected;  // exact
  } cases[] = {
      {"multiply(x, sin(1))", 1.0f, 0.841471f},
      {"multiply(x, divide(1, 3))", 3.0f, 3.0f * 0.333333f},
      {"multiply(x, divide(1, 10000000))", 5.0f, 0.0f},
      {"add(x, multiply(minus(2, 5), 0.5))", 0.0f, -1.5f},
      // A folded NaN reads back as NaN; as min's second operand it yields the first.
      {"min(x, divide(0, 0))", 3.0f, 3.0f},
      {"add(x, divide(1, 0))", 1.0f, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::shared_ptr<Equation> eq = Equation::New(c.text);
    ASSERT_TRUE(eq);
    EXPECT_EQ(eq->step_order(), std::vector<int32_t>{0});
    EXPECT_EQ(eq->Run(c.x), c.expected);
  }
  EXPECT_NE(0.841471f, std::sin(1.0f));  // so the first case shows the folding
}

TEST(Equation, KeepsTextWithoutBlanksAndBindsOperandsInOrder) {
  const std::shared_ptr<Equation> eq = Equation::New(" add(sin(x),\tx)\n");
  ASSERT_TRUE(eq);
  EXPECT_EQ(eq->text(), "add(sin(x),x)\n");
  ASSERT_EQ(eq->unary_steps().size(), 1u);
  ASSERT_EQ(eq->binary_steps().size(), 1u);
  EXPECT_EQ(eq->unary_steps()[0].second, 0);
  // The sine's result is x1, the binary step's first operand.
  EXPECT_EQ(std::get<1>(eq->binary_steps()[0]), 1);
  EXPECT_EQ(std::get<2>(eq->binary_steps()[0]), 0);
}

TEST(Equation, RefusesBadCallsWithTheirLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"foo(x)", "New: function not match foo"},
      {"add(sin(x), bar(x))", "New: function not match bar"},
      {"Sin(x)", "New: function not match Sin"},
      // A wrong argument count yields no equation, not the steps made before it.
      {"add(sin(x), 1, 2)", "New: params count not match to 2"},
      {"sin(x, 1)", "New: params count not match to 1"},
      {"sin(1, 2)", "New: params count not match to 1"},
      // Operands must address an input or an earlier result.
      {"add(x1, 1)", "New: operand x1 out of range"},
      {"add(x, x-1)", "New: operand x-1 out of range"},
      {"add(sin(x), x5)", "New: operand x5 out of range"},
      {"sin(x99999999999999999999)", "New: operand x99999999999999999999 out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kelo::test::LogCapture log;
    EXPECT_FALSE(Equation::New(c.text));
    EXPECT_TRUE(log.Has(c.line)) << log.text();
  }
}

TEST(Equation, WrongInputCountPrintsALineAndGivesZero) {
  const struct {
    const char* text;
    std::vector<float> inputs;
    const char* line;  // empty: nothing printed
    float expected;
  } cases[] = {
      // x and x0 are two names, though both read the first input.
      {"add(x, x0)", {2.0f}, "params count not match, in: 1, need: 2\n", 0.0f},
      {"add(x, x0)", {2.0f, 5.0f}, "", 4.0f},
      {"sin(1)", {1.0f}, "params count not match, in: 1, need: 0\n", 0.0f},
      {"0.5", {1.0f}, "params count not match, in: 1, need: 0\n", 0.0f},
      {"", {}, "", 0.0f},
      {"multiply(x0, x1)", {1.0f, 2.0f, 3.0f}, "params count not match, in: 3, need: 2\n", 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::shared_ptr<Equation> eq = Equation::New(c.text);
    ASSERT_TRUE(eq);
    testing::internal::CaptureStdout();
    const float got = c.inputs.size() == 1 ? eq->Run(c.inputs[0]) : eq->Run(c.inputs);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Equation, RunLeavesNothingBehind) {
  const std::shared_ptr<Equation> eq = Equation::New("add(multiply(x0, x1), x1)");
  ASSERT_TRUE(eq);
  EXPECT_EQ(eq->Run(std::vector<float>{2.0f, 3.0f}), 9.0f);
  EXPECT_EQ(eq->Run(std::vector<float>{-1.0f, 0.5f}), 0.0f);
  EXPECT_EQ(eq->Run(std::vector<float>{2.0f, 3.0f}), 9.0f);
}

TEST(EquationSplit, TokensAsAppended) {
  const struct {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {",a", ",", {"", "a"}}, {"a,,b", ",", {"a", "b"}}, {"a,", ",", {"a"}},         {"abc", ",", {"abc"}},
      {"", ",", {""}},        {",,", ",", {""}},         {"a, b", ", ", {"a", "b"}}, {"a,b", "", {"a,b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> out{"kept"};
    EquationEvaluatorOp::Split(out, c.text, c.delimiters);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
    EXPECT_EQ(out, expected);
  }
}

TEST(EquationOp, MinAndMaxYieldTheFirstOperandOnNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(EquationEvaluatorOp::Min(nan, 1.0f)));
  EXPECT_EQ(EquationEvaluatorOp::Min(1.0f, nan), 1.0f);
  EXPECT_TRUE(std::isnan(EquationEvaluatorOp::Max(nan, 1.0f)));
  EXPECT_EQ(EquationEvaluatorOp::Max(1.0f, nan), 1.0f);
}

}  // namespace
}  // namespace Controller
