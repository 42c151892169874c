// A transition's weight curve is evaluated every frame: a warm evaluation allocates nothing, the
// equations running in their own storage.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/equation_evaluator.h"
#include "support/alloc_counter.h"

namespace Controller {
namespace {

TEST(EquationWarmRun, CurveAndEquationsAllocateNothing) {
  const auto curve = EquationEvaluator::New(nlohmann::json::parse(R"j([
      {"equation": "minus(1, add(multiply(sin(x), 2), multiply(x, x)))", "range": [0, 1]},
      {"equation": "add(multiply(x, 0), 1)", "range": [1]},
      {"equation": "max(x, 0.25)", "range": [0.5, 2]}])j"));
  ASSERT_TRUE(curve);
  const auto pair = Equation::New("add(multiply(x0, x1), pow(x1, 2))");
  ASSERT_TRUE(pair);
  const std::vector<float> inputs{0.5f, 3.0f};

  float sum = curve->Run(0.1f) + pair->Run(inputs);
  const long before = kelo::bench::CppAllocations();
  for (int i = 0; i < 200; ++i) sum += curve->Run(float(i) / 100.0f) + pair->Run(inputs);
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
}  // namespace Controller
