// Face-data transitions warm: one instance's frame blending all six kinds while the face is
// lost, against copying the same vectors; a five-step equation and a curve holding it, against
// the same expression in C++. All in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "binary_skeleton.h"  // MeasuredFrames
#include "modules/avt_components/behaviour/equation_evaluator.h"
#include "tests/modules/avt_components/behaviour/transition_frame.h"

namespace {

using Controller::TransitionCondition;

constexpr const char* kFiveSteps = "minus(1, add(multiply(sin(x), 2), multiply(x, x)))";
constexpr int kPoints = 64;  // inputs spread over the piece's range, so nothing folds away
constexpr size_t kExpressions = 52, kTongue = 8;

float Input(int i) { return float(i) / float(kPoints); }

uint64_t g_now = 1'000'000'000'000;
uint64_t Now() { return g_now; }

// Tracked once, then lost: with a transition time of weeks every frame stays in transit, so each
// blend computes its weight, mixes and keeps its output.
void BM_TransitionFrameSixKinds(benchmark::State& state) {
  Controller::TransitionClock().SetSource(Now);
  Controller::TransitionSystem system;
  system.AddTransition(Controller::test::BothWaysTransitions(2'000'000'000));
  constexpr uint32_t kHandle = 1;
  system.ResetFaceCaptureData(kHandle);
  system.NewFrame(kHandle);
  system.UpdateFaceCaptureTimestamp(kHandle, TransitionCondition::track);
  const glm::vec4 rotation(0.0f, 0.6f, 0.0f, 0.8f);
  system.UpdateTrackRotation(kHandle, rotation, 1.0f);
  system.UpdateTrackRotationFix(kHandle, rotation, 1.0f);
  system.UpdateTrackTranslation(kHandle, {1.0f, 2.0f, 3.0f}, 1.0f);
  system.UpdateTrackExpression(kHandle, std::vector<float>(kExpressions, 0.5f), 1.0f);
  system.UpdateTrackEyeRotation(kHandle, {0.1f, 0.0f, 0.0f, 0.995f}, 1.0f);
  system.UpdateTrackTongue(kHandle, std::vector<float>(kTongue, 0.25f), 1.0f);
  Controller::test::FaceValues out;
  glm::vec4 rotation_fix;
  bool in_transit = false;
  kelo::bench::MeasuredFrames(state, [&] {
    g_now += 33'000;
    const auto lost = TransitionCondition::no_track;
    system.NewFrame(kHandle);
    system.UpdateFaceCaptureTimestamp(kHandle, lost);
    system.GetRotationFix(kHandle, lost, rotation_fix);
    system.GetRotation(kHandle, lost, out.rotation);
    system.GetTranslation(kHandle, lost, out.translation);
    system.GetExpression(kHandle, lost, out.expression);
    system.GetEyeRotation(kHandle, lost, out.eye_rotation);
    system.GetTongue(kHandle, lost, out.tongue);
    in_transit = system.IsInTransitExpression(kHandle, lost) || system.IsInTransitTongue(kHandle, lost);
    benchmark::DoNotOptimize(in_transit);
    benchmark::ClobberMemory();
  });
  if (!in_transit) state.SkipWithError("the blends were not in transit");
  Controller::TransitionClock().SetSource(nullptr);
}
BENCHMARK(BM_TransitionFrameSixKinds);

// Baseline: the six vectors copied into the outputs.
void BM_TransitionFrameAsSixCopies(benchmark::State& state) {
  const float rotation[4] = {0.0f, 0.6f, 0.0f, 0.8f}, translation[3] = {1.0f, 2.0f, 3.0f};
  const std::vector<float> expression(kExpressions, 0.5f), tongue(kTongue, 0.25f);
  Controller::test::FaceValues out;
  out.expression.resize(kExpressions);
  out.tongue.resize(kTongue);
  glm::vec4 rotation_fix;
  kelo::bench::MeasuredFrames(state, [&] {
    benchmark::DoNotOptimize(rotation);
    std::memcpy(&rotation_fix.x, rotation, sizeof(rotation));
    std::memcpy(&out.rotation.x, rotation, sizeof(rotation));
    std::memcpy(&out.translation.x, translation, sizeof(translation));
    std::memcpy(out.expression.data(), expression.data(), kExpressions * sizeof(float));
    std::memcpy(&out.eye_rotation.x, rotation, sizeof(rotation));
    std::memcpy(out.tongue.data(), tongue.data(), kTongue * sizeof(float));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_TransitionFrameAsSixCopies);

void BM_EquationRun(benchmark::State& state) {
  const auto equation = Controller::Equation::New(kFiveSteps);
  int i = 0;
  kelo::bench::MeasuredFrames(state, [&] {
    float x = Input(i++ % kPoints);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(equation->Run(x));
  });
}
BENCHMARK(BM_EquationRun);

float FiveStepsAsCpp(float x) { return 1.0f - (std::sin(x) * 2.0f + x * x); }

// Baseline: the same expression, compiled.
void BM_EquationAsCpp(benchmark::State& state) {
  int i = 0;
  kelo::bench::MeasuredFrames(state, [&] {
    float x = Input(i++ % kPoints);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(FiveStepsAsCpp(x));
  });
}
BENCHMARK(BM_EquationAsCpp);

void BM_EquationCurveWarmRun(benchmark::State& state) {
  const auto curve =
      Controller::EquationEvaluator::New(nlohmann::json::array({{{"equation", kFiveSteps}, {"range", {0, 1}}}}));
  int i = 0;
  kelo::bench::MeasuredFrames(state, [&] {
    float x = Input(i++ % kPoints);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(curve->Run(x));
  });
}
BENCHMARK(BM_EquationCurveWarmRun);

// Baseline: the same range test and expression, compiled.
void BM_EquationCurveAsCpp(benchmark::State& state) {
  int i = 0;
  kelo::bench::MeasuredFrames(state, [&] {
    float x = Input(i++ % kPoints);
    benchmark::DoNotOptimize(x);
    const float w = (0.0f <= x && x < 1.0f) ? FiveStepsAsCpp(x) : 0.0f;
    benchmark::DoNotOptimize(w);
  });
}
BENCHMARK(BM_EquationCurveAsCpp);

}  // namespace
