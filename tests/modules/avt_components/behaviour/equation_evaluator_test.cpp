/*
 * Tests the curve that EquationEvaluator builds from JSON: a list of equation pieces, each with a
 * range, whose values are summed at an input. Curve parses a JSON text and passes it to New, which
 * gives either a curve or a null pointer. The tests then read the curve through Run or look at its
 * stored pieces. Refusals are checked through captured log lines, while a piece that can't take
 * the curve's one input reports on standard output during Run.
 */
#include "modules/avt_components/behaviour/equation_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "tests/core/log_capture.h"

namespace Controller {
namespace {

using nlohmann::json;

// json::parse throws on malformed text, so every text given here must be valid JSON; only its
// content may be unfit for a curve.
std::shared_ptr<EquationEvaluator> Curve(const char* text) { return EquationEvaluator::New(json::parse(text)); }

TEST(EquationCurve, SumsThePiecesOnHalfOpenRanges) {
  const auto curve = Curve(R"j([{"equation": "x", "range": [0, 1]},
                               {"equation": "add(x, 1)", "range": [0.5, 2]}])j");
  ASSERT_TRUE(curve);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // At 0.75 both ranges hold, giving 0.75 + 1.75 = 2.5. At 1 the first range has ended, so only 1
  // + 1 counts, and at 2 the second has ended too. NaN lies in no range.
  const struct {
    float x, expected;
  } cases[] = {{0.75f, 2.5f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 2.0f}, {-0.1f, 0.0f}, {2.0f, 0.0f}, {nan, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(curve->Run(c.x), c.expected);
  }
}

TEST(EquationCurve, TransitionWeightRisesThenHolds) {
  // A constant piece is written with its variable, so it takes the curve's one input.
  const auto curve = Curve(R"j([{"equation": "x", "range": [0, 1]},
                               {"equation": "add(multiply(x, 0), 1)", "range": [1]}])j");
  ASSERT_TRUE(curve);
  EXPECT_FLOAT_EQ(curve->Run(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(curve->Run(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(curve->Run(1e9f), 1.0f);
  EXPECT_FLOAT_EQ(curve->Run(-1.0f), 0.0f);
}

TEST(EquationCurve, ReadsBoundsWithTheirDefaults) {
  const float lowest = std::numeric_limits<float>::lowest(), max = std::numeric_limits<float>::max();
  const struct {
    const char* range;
    float min, max;
  } cases[] = {
      {"[0.5]", 0.5f, max},
      {"[]", lowest, max},
      {"null", lowest, max},
      {"[0, 2]", 0.0f, 2.0f},
      {"[-1, 2, 99]", -1.0f, 2.0f},
      {R"j(["0", true])j", lowest, max},
      // An integer too wide for 32 bits keeps its magnitude.
      {"[0, 3000000000]", 0.0f, 3e9f},
      {"[0, 1e300]", 0.0f, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    // The inner braces make one object from two key-value pairs, and json::array keeps it as the
    // single element of a list.
    const auto curve = EquationEvaluator::New(json::array({{{"equation", "x"}, {"range", json::parse(c.range)}}}));
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->pieces().size(), 1u);
    EXPECT_EQ(curve->pieces()[0].range_min, c.min);
    EXPECT_EQ(curve->pieces()[0].range_max, c.max);
  }
}

TEST(EquationCurve, TakesElementsInOrderAndSkipsIncompleteOnes) {
  // An object's pieces come in ascending key order.
  const auto from_object = Curve(R"j({"b": {"equation": "add(x, 2)", "range": []},
                                     "a": {"equation": "add(x, 1)", "range": []}})j");
  ASSERT_TRUE(from_object);
  ASSERT_EQ(from_object->pieces().size(), 2u);
  EXPECT_EQ(from_object->pieces()[0].equation->text(), "add(x,1)");
  EXPECT_EQ(from_object->pieces()[1].equation->text(), "add(x,2)");

  const auto skipped = Curve(R"j([{"equation": "x"}, {"range": [0, 1]}, 5, "x",
                                 {"equation": "multiply(x, 3)", "range": [0, 1], "other": 1}])j");
  ASSERT_TRUE(skipped);
  // Only the last element has both members; its extra one is ignored, so 0.5 gives 0.5 * 3.
  ASSERT_EQ(skipped->pieces().size(), 1u);
  EXPECT_FLOAT_EQ(skipped->Run(0.5f), 1.5f);

  for (const char* other : {"[]", "{}", "null", "3", R"j("x")j"}) {
    SCOPED_TRACE(other);
    const auto empty = Curve(other);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->pieces().empty());
    EXPECT_EQ(empty->Run(0.5f), 0.0f);
  }
}

TEST(EquationCurve, RefusesAnUnreadablePieceWithoutThrowing) {
  const struct {
    const char* curve;
    const char* line;
  } cases[] = {
      {R"j([{"equation": "x", "range": [0, 1]}, {"equation": "foo(x)", "range": [1]}])j",
       "New: function not match foo"},
      {R"j([{"equation": "sin(x, 1)", "range": []}])j", "New: params count not match to 1"},
      {R"j([{"equation": 5, "range": []}])j", "New: equation is not a string: 5"},
      {R"j([{"equation": "x", "range": "0,1"}])j", R"j(New: range is not an array: "0,1")j"},
      {R"j([{"equation": "x", "range": {"0": 1}}])j", R"j(New: range is not an array: {"0":1})j"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curve);
    kelo::test::LogCapture log;
    std::shared_ptr<EquationEvaluator> curve;
    EXPECT_NO_THROW(curve = Curve(c.curve));
    // One bad piece refuses the whole curve: in the first case the sound piece for [0, 1) isn't
    // kept on its own.
    EXPECT_FALSE(curve);
    EXPECT_TRUE(log.Has(c.line)) << log.text();
  }
}

TEST(EquationCurve, APieceWithoutItsVariableContributesZeroAndSaysSo) {
  const auto curve = Curve(R"j([{"equation": "1", "range": [0, 1]},
                               {"equation": "multiply(x, 2)", "range": [0, 1]}])j");
  ASSERT_TRUE(curve);
  testing::internal::CaptureStdout();
  // Run passes one input to "1", which takes none, so that piece prints its line and adds 0; the
  // other gives 0.5 * 2 = 1.
  EXPECT_FLOAT_EQ(curve->Run(0.5f), 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "params count not match, in: 1, need: 0\n");
  testing::internal::CaptureStdout();
  // At 2 neither piece is in range, so the first isn't run and prints nothing.
  EXPECT_EQ(curve->Run(2.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace Controller
