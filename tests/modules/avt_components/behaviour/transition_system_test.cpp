// Blending tracked and untracked face data on a hand-stepped clock: weights, sources, the
// per-frame memory of an instance, the parameter setters, and frames driven as the main loop
// drives them.
#include "modules/avt_components/behaviour/transition_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

#include <glm/geometric.hpp>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/transition_fixture.h"
#include "tests/modules/avt_components/behaviour/transition_frame.h"

namespace Controller {
namespace {

using nlohmann::json;
using test::HasLine;
using C = TransitionCondition;
using T = TransitionType;

// The instance used by the tests that need only one. Its value shows in the log line that
// AResetForgetsValuesButNotTimesOrVariables expects ("instance 7"), so the two change together.
constexpr uint32_t kHandle = 7;
const glm::vec4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
// Quaternions here are stored x, y, z, w. A turn by angle a about Y is (0, sin(a/2), 0, cos(a/2)),
// so 90 degrees gives 0.7071068 in both places.
const glm::vec4 kQuarterTurnY(0.0f, 0.7071068f, 0.0f, 0.7071068f);

// Builds one record for Describe's array. `from` and `to` take a source name, an array of numbers
// or a variable object, and `from` also a list of sources tried in order. `time` is in
// milliseconds.
json Desc(const char* type, const char* condition, const json& from, const json& to, int time,
          const json& curve = test::LinearCurve()) {
  return {{"type", type},       {"condition", condition}, {"from", from},        {"to", to},
          {"lerp_func", curve}, {"variable", "time"},     {"time_default", time}};
}

// Compares within a tolerance because blends and normalising round. EXPECT_NEAR does not stop at
// the first miss, so a failure lists each component that is off.
void ExpectNear(const glm::vec4& got, const glm::vec4& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}
void ExpectNear(const glm::vec3& got, const glm::vec3& want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

class TransitionBlend : public test::TransitionClockTest {
 protected:
  // Hands out a reference into `system`, so a caller that keeps it sees what later frames store.
  // It dangles once a test assigns a fresh TransitionSystem, so take it again after that.
  TransitionSystem::InstanceData::TransitionTypeRelative& Relative(T type) {
    return system.GetInstanceData(kHandle).type_relatives[type];
  }
  // A tracked frame that stores its values through `store`, then the first frame without the
  // face `ms` later.
  template <typename Store>
  void TrackThenLose(Store&& store, int64_t ms) {
    // The order matters: the tracked frame stamps the time from which the no_track weight is
    // counted, and `store` fills the values the blend starts from. After the last line the elapsed
    // time is exactly `ms`.
    Frame(kHandle, C::track);
    store();
    Advance(ms);
    Frame(kHandle, C::no_track);
  }
};

TEST_F(TransitionBlend, LosingTheFaceEasesTranslationToItsUntrackedValue) {
  Describe(json::parse(R"j([{"type": "translation", "condition": "no_track", "time_default": 1000,
      "lerp_func": [{"equation": "x", "range": [0, 1]}, {"equation": "add(multiply(x,0),1)", "range": [1]}],
      "from": "last_track_frame", "to": [0, 0, 0], "variable": "time"}])j"));
  Frame(kHandle, C::track);
  system.UpdateTrackTranslation(kHandle, {4, 8, 12}, 1.0f);
  // -1 is a value no blend here yields, so an output that was left alone can be told from one that
  // was written.
  glm::vec3 out(-1.0f);
  EXPECT_FALSE(system.GetTranslation(kHandle, C::track, out)) << "no transition while tracked";
  EXPECT_EQ(out, glm::vec3(-1.0f));

  Advance(250);
  Frame(kHandle, C::no_track);
  ASSERT_TRUE(system.GetTranslation(kHandle, C::no_track, out));
  // 250 of 1000 ms gives weight 0.25, and the target is zero, so 0.75 of (4, 8, 12) remains: (3,
  // 6, 9).
  ExpectNear(out, {3, 6, 9});
  EXPECT_TRUE(system.IsInTransitTranslation(kHandle, C::no_track));
  EXPECT_FLOAT_EQ(system.GetTransitWeightTranslation(kHandle, C::no_track), 0.25f);
  EXPECT_EQ(Relative(T::translation).transit_values, (std::vector<float>{3, 6, 9}));

  // The totals are 1000 ms, exactly the end, and then 5000 ms. A finished blend still returns true
  // and writes its target, but it drops the stored transit value and no longer counts as in
  // transit.
  for (int64_t step : {750, 4000}) {
    Advance(step);
    Frame(kHandle, C::no_track);
    ASSERT_TRUE(system.GetTranslation(kHandle, C::no_track, out));
    ExpectNear(out, {0, 0, 0});
    EXPECT_TRUE(Relative(T::translation).transit_values.empty());
    EXPECT_FALSE(system.IsInTransitTranslation(kHandle, C::no_track));
    EXPECT_FLOAT_EQ(system.GetTransitWeightTranslation(kHandle, C::no_track), 1.0f);
  }
}

TEST_F(TransitionBlend, HeadRotationsAreNormalisedAndTheEyeRotationIsNot) {
  using Store = void (TransitionSystem::*)(uint32_t, glm::vec4, float);
  using Get = bool (TransitionSystem::*)(uint32_t, TransitionCondition, glm::vec4&);
  // Pointers to members let one loop drive three pairs of setter and getter that share their
  // signatures.
  const struct {
    const char* type;
    Store store;
    Get get;
    // Half way from the identity to a quarter turn, mixing by component gives (0, 0.3535534, 0,
    // 0.8535534), of length 0.9238795. Dividing by that length gives (0, 0.3826834, 0, 0.9238795),
    // which the two head rotations expect; the eye rotation keeps the plain mix.
    glm::vec4 expected;
  } cases[] = {
      {"rotation",
       &TransitionSystem::UpdateTrackRotation,
       &TransitionSystem::GetRotation,
       {0, 0.3826834f, 0, 0.9238795f}},
      {"rotation_fix",
       &TransitionSystem::UpdateTrackRotationFix,
       &TransitionSystem::GetRotationFix,
       {0, 0.3826834f, 0, 0.9238795f}},
      {"eye_rotation",
       &TransitionSystem::UpdateTrackEyeRotation,
       &TransitionSystem::GetEyeRotation,
       {0, 0.3535534f, 0, 0.8535534f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh system keeps records and values of the previous case out of this one. The clock
    // source is set on TransitionClock() and not on the system, so the time steps stay under the
    // test's control.
    system = TransitionSystem();
    Describe(json::array({Desc(c.type, "no_track", "last_track_frame", {0, 0.7071068, 0, 0.7071068}, 1000)}));
    TrackThenLose([&] { (system.*c.store)(kHandle, kIdentity, 1.0f); }, 500);
    glm::vec4 out;
    ASSERT_TRUE((system.*c.get)(kHandle, C::no_track, out));
    ExpectNear(out, c.expected);
  }
}

TEST_F(TransitionBlend, AZeroLengthHeadRotationBecomesTheIdentity) {
  // Half way between w = 1 and w = -1 each component is 0. Dividing by that length would give NaN,
  // so the blend has to fall back to the identity.
  Describe(json::array({Desc("rotation", "no_track", "last_track_frame", {0, 0, 0, -1}, 1000)}));
  TrackThenLose([&] { system.UpdateTrackRotation(kHandle, kIdentity, 1.0f); }, 500);
  glm::vec4 out;
  ASSERT_TRUE(system.GetRotation(kHandle, C::no_track, out));
  ExpectNear(out, kIdentity);
}

TEST_F(TransitionBlend, WeightFollowsTheCurveClampedAndTheTime) {
  // A null curve stands for LinearCurve. The curve's x is elapsed / time: 750 of 1000 ms doubled
  // is 1.5 and held at 1, and minus(0, 0.5) is -0.5 and held at 0. At x = 1 the range [0, 1] no
  // longer applies, so a range excludes its end, and with no piece left the weight is 0. A time of
  // 0 or less skips the curve and gives 1.
  const struct {
    const char* what;
    int time;
    const char* curve;
    int64_t elapsed_ms;
    float weight;
  } cases[] = {
      {"linear, a quarter in", 1000, nullptr, 250, 0.25f},
      {"whole milliseconds", 1000, nullptr, 0, 0.0f},
      {"above 1 holds at 1", 1000, R"j([{"equation": "multiply(x, 2)", "range": [0, 10]}])j", 750, 1.0f},
      {"below 0 holds at 0", 1000, R"j([{"equation": "minus(0, x)", "range": [0, 10]}])j", 500, 0.0f},
      {"NaN is 0", 1000, R"j([{"equation": "divide(x, 0)", "range": [0, 10]}])j", 0, 0.0f},
      {"past every piece", 1000, R"j([{"equation": "x", "range": [0, 1]}])j", 1000, 0.0f},
      {"a time of 0 ends at once", 0, nullptr, 0, 1.0f},
      {"a negative time ends at once", -5, nullptr, 100, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    system = TransitionSystem();
    Describe(json::array({Desc("tongue", "no_track", "last_track_frame", json::array(), c.time,
                               c.curve ? json::parse(c.curve) : test::LinearCurve())}));
    // The no_track weight counts from the last tracked frame up to the clock's present time. No
    // untracked frame is needed before GetWeight is asked.
    Frame(kHandle, C::track);
    Advance(c.elapsed_ms);
    // In the case with 0 ms elapsed, the weight must still be 0 with these 999 microseconds on the
    // clock.
    AdvanceMicroseconds(999);  // a part of a millisecond does not count
    EXPECT_FLOAT_EQ(system.GetWeight(T::tongue, C::no_track, kHandle), c.weight);
  }
}

TEST_F(TransitionBlend, AConditionNeverSeenLiesLongAgo) {
  Describe(json::array({Desc("tongue", "track", "last_track_frame", json::array(), 60000)}));
  // The track weight counts from the last untracked frame, whose timestamp is still 0 here. The
  // clock starts at 10^12 microseconds, or 10^9 ms, far beyond the 60000 ms of the blend, so it is
  // long finished.
  EXPECT_FLOAT_EQ(system.GetWeight(T::tongue, C::track, kHandle), 1.0f);
  EXPECT_FLOAT_EQ(system.GetWeight(T::tongue, C::no_track, kHandle), 0.0f) << "no transition filed";
}

TEST_F(TransitionBlend, AClockThatGoesBackCountsNoTime) {
  Describe(json::array({Desc("tongue", "no_track", "last_track_frame", json::array(), 1000)}));
  Frame(kHandle, C::track);
  // Five seconds back puts the clock before the tracked frame's timestamp. An unsigned difference
  // would wrap to an enormous time and finish the blend; instead the elapsed time counts as 0.
  AdvanceMicroseconds(-5'000'000);
  EXPECT_FLOAT_EQ(system.GetWeight(T::tongue, C::no_track, kHandle), 0.0f);
}

TEST_F(TransitionBlend, ConfidenceAtTheThresholdIsConfidentButNeedsNoUpdate) {
  system.AddTransition({{"face_capture_confidence_threshold", 0.5}});
  // A live reference: the stores below go through the system, and the checks read their effect
  // here.
  auto& rel = Relative(T::expression);
  system.UpdateTrackExpression(kHandle, {1, 2}, 0.5f);
  EXPECT_EQ(rel.last_confident_values, (std::vector<float>{1, 2}));
  // The two rules differ at equality: a value at the threshold is stored as confident, while
  // NeedUpdateFaceCaptureData asks for more than the threshold.
  EXPECT_FALSE(system.NeedUpdateFaceCaptureData(0.5f));
  EXPECT_TRUE(system.NeedUpdateFaceCaptureData(0.51f));

  // NaN compares false with the threshold, so it is treated as below it. Such a frame replaces the
  // last tracked values, here even with another length, and leaves the confident ones alone.
  for (float below : {0.49f, std::numeric_limits<float>::quiet_NaN()}) {
    system.UpdateTrackExpression(kHandle, {3, 4, 5}, below);
    EXPECT_EQ(rel.last_track_values, (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(rel.last_confident_values, (std::vector<float>{1, 2}));
  }
}

// Which source a blend takes its start from, at weight 0 (the frame the face is lost).
TEST_F(TransitionBlend, TheFirstSourceThatYieldsWins) {
  // The blend is four values long, as the last tracked expression is. Remembered values of another
  // length are passed over for the next source, whereas constants and variables are padded with
  // zeros or cut to four.
  const struct {
    const char* what;
    json from;
    std::vector<float> confident;  // stored at full confidence first; empty: none
    std::vector<float> expected;   // empty: the blend does not run
  } cases[] = {
      {"no confident frame yet", "last_confidence_track_frame", {}, {}},
      {"a confident frame", "last_confidence_track_frame", {5, 6, 7, 8}, {5, 6, 7, 8}},
      {"a shorter confident frame does not yield",
       json::array({"last_confidence_track_frame", "last_track_frame"}),
       {5, 6},
       {1, 2, 3, 4}},
      {"nothing in transit", json::array({"transit_data", "last_track_frame"}), {}, {1, 2, 3, 4}},
      {"a constant is padded", json::array({1, 2}), {}, {1, 2, 0, 0}},
      {"a constant is cut", json::array({1, 2, 3, 4, 5, 6}), {}, {1, 2, 3, 4}},
      {"a variable never set is zeros", json::parse(R"j({"type": "variable", "var": "rest"})j"), {}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    system = TransitionSystem();
    // With the threshold at 0.9, the store at confidence 0 below never counts as confident, so the
    // two memories can hold different values.
    system.AddTransition({{"face_capture_confidence_threshold", 0.9},
                          {"transition", json::array({Desc("expression", "no_track", c.from, json::array(), 1000)})}});
    TrackThenLose(
        [&] {
          // The confident store has to come first: the second store then replaces the last tracked
          // values and leaves these as the last confident ones.
          if (!c.confident.empty()) system.UpdateTrackExpression(kHandle, c.confident, 1.0f);
          system.UpdateTrackExpression(kHandle, {1, 2, 3, 4}, 0.0f);
        },
        0);
    // One element of -1 shows both outcomes: a blend that runs resizes the vector to four values,
    // and one that finds no source leaves it as it was.
    std::vector<float> out{-1};
    EXPECT_EQ(system.GetExpression(kHandle, C::no_track, out), !c.expected.empty());
    EXPECT_EQ(out, c.expected.empty() ? std::vector<float>{-1} : c.expected);
  }
}

TEST_F(TransitionBlend, SourcesAreFittedToTheBlendInPlace) {
  // One variable is shorter than its blend and the other is never set and has no name; the
  // constant target is short too. Each must come out at the blend's length, 4 for the eye rotation
  // and 3 for the translation.
  Describe(json::array(
      {Desc("eye_rotation", "no_track", json::parse(R"j({"type": "variable", "var": "rest"})j"), json::array({1, 2}),
            1000),
       Desc("translation", "no_track", "last_track_frame", json::parse(R"j({"type": "variable"})j"), 1000)}));
  system.SetVariable(kHandle, "rest", {1, 2, 3});
  TrackThenLose(
      [&] {
        system.UpdateTrackEyeRotation(kHandle, kIdentity, 1.0f);
        system.UpdateTrackTranslation(kHandle, {1, 1, 1}, 1.0f);
      },
      0);
  glm::vec4 eye;
  ASSERT_TRUE(system.GetEyeRotation(kHandle, C::no_track, eye));
  // At weight 0 the output is the padded start itself. It is far from unit length, which is fine
  // because eye rotations are not normalised.
  ExpectNear(eye, {1, 2, 3, 0});
  glm::vec3 translation;
  ASSERT_TRUE(system.GetTranslation(kHandle, C::no_track, translation));
  const auto& variables = system.GetInstanceData(kHandle).transition_variables;
  EXPECT_EQ(variables.at("rest"), (std::vector<float>{1, 2, 3, 0})) << "padded, and stays so";
  EXPECT_EQ(variables.at(""), (std::vector<float>{0, 0, 0})) << "the empty name is a variable too";
  // A kind's records are indexed by condition: slot 1 holds track and slot 2 no_track. The padding
  // is written into the filed record, so later blends find the target already at full length.
  EXPECT_EQ(system.transitions.at(T::eye_rotation)[2]->to[0].value, (std::vector<float>{1, 2, 0, 0}));
}

TEST_F(TransitionBlend, ALongerOutputKeepsItsTailAndTransitDataCopiesIt) {
  Describe(json::array({Desc("expression", "no_track", "last_track_frame", json::array({0, 0}), 1000)}));
  TrackThenLose([&] { system.UpdateTrackExpression(kHandle, {1, 1}, 1.0f); }, 500);
  std::vector<float> out{9, 9, 9, 9};
  ASSERT_TRUE(system.GetExpression(kHandle, C::no_track, out));
  // The blend is two long, like the tracked expression, and half of 1 is 0.5. The other two
  // elements are the caller's, yet the whole output of four becomes the transit value.
  EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 9, 9}));
  EXPECT_EQ(Relative(T::expression).transit_values, out);
}

// Tracking found again and lost again before either blend ends: each starts where the other
// stood, through the one transit value of the kind.
TEST_F(TransitionBlend, AnInterruptedBlendContinuesFromWhereItStood) {
  // Describe wraps its argument in a "transition" object again, so it is given the bare array.
  Describe(test::BothWaysTransitions(1000)["transition"]);
  const glm::vec3 tracked(4, 8, 12);
  auto blend = [&](C condition) {
    glm::vec3 out(-1.0f);
    EXPECT_TRUE(system.GetTranslation(kHandle, condition, out));
    return out;
  };
  Frame(kHandle, C::track);
  system.UpdateTrackTranslation(kHandle, tracked, 1.0f);
  // This finished blend leaves no transit value behind. The loss that follows therefore finds
  // "transit_data" empty and takes its second source, the last tracked frame.
  ExpectNear(blend(C::track), tracked);  // untracked never seen: long since, fully eased in

  Advance(500);  // lost: from the last tracked value, half way
  Frame(kHandle, C::no_track);
  glm::vec3 stood = blend(C::no_track);
  ExpectNear(stood, tracked * 0.5f);

  Advance(100);  // still lost: from its own last output, 0.6 of the way
  Frame(kHandle, C::no_track);
  // The weight counts from the last tracked frame but the start moves along with the output. (2,
  // 4, 6) at 500 ms becomes 0.4 of itself at 600 ms, (0.8, 1.6, 2.4), which is faster than one
  // straight line over 1000 ms.
  ExpectNear(blend(C::no_track), stood * 0.4f);
  stood *= 0.4f;

  Advance(100);  // found: 100 ms since the last untracked frame
  Frame(kHandle, C::track);
  system.UpdateTrackTranslation(kHandle, tracked, 1.0f);
  // Weight 0.1 gives 0.9 * (0.8, 1.6, 2.4) + 0.1 * (4, 8, 12) = (1.12, 2.24, 3.36).
  ExpectNear(blend(C::track), stood * 0.9f + tracked * 0.1f);
  stood = stood * 0.9f + tracked * 0.1f;

  Advance(100);  // lost again: from the interrupted blend's output
  Frame(kHandle, C::no_track);
  // The start is the transit value (1.12, 2.24, 3.36) and not the tracked (4, 8, 12), so the head
  // does not jump. Weight 0.1 towards zero leaves (1.008, 2.016, 3.024).
  ExpectNear(blend(C::no_track), stood * 0.9f);
}

TEST_F(TransitionBlend, WithoutTransitionsNothingBlends) {
  Frame(kHandle, C::track);
  system.UpdateTrackRotation(kHandle, kQuarterTurnY, 1.0f);
  // The store gave rotation an entry, and a new frame marks its cached weight as -1, not weighed
  // yet. Expression was never stored and reads 1, like a finished blend. Neither value counts as
  // in transit.
  system.NewFrame(kHandle);
  glm::vec4 out(-1.0f);
  EXPECT_FALSE(system.GetRotation(kHandle, C::no_track, out));
  EXPECT_EQ(out, glm::vec4(-1.0f));
  EXPECT_FALSE(system.IsInTransitRotation(kHandle, C::no_track));
  EXPECT_FLOAT_EQ(system.GetTransitWeightRotation(kHandle, C::no_track), -1.0f) << "an entry, no blend this frame";
  EXPECT_FLOAT_EQ(system.GetTransitWeightExpression(kHandle, C::no_track), 1.0f) << "no entry";
  EXPECT_FALSE(system.IsInTransitExpression(kHandle, C::no_track));
}

TEST_F(TransitionBlend, ADisabledTransitionIsAMissingOne) {
  json desc = Desc("rotation", "no_track", "last_track_frame", {0, 0, 0, 1}, 1000);
  desc["enable_default"] = false;
  Describe(json::array({desc}));
  TrackThenLose([&] { system.UpdateTrackRotation(kHandle, kQuarterTurnY, 1.0f); }, 100);
  glm::vec4 out;
  EXPECT_FALSE(system.GetRotation(kHandle, C::no_track, out));
  // Had the weight been worked out before the switch was looked at, 0.1 would be cached here and
  // the rotation would count as in transit.
  EXPECT_FLOAT_EQ(system.GetTransitWeightRotation(kHandle, C::no_track), -1.0f) << "its weight is not cached";
}

TEST_F(TransitionBlend, AConditionOutOfRangeIsRefusedEverywhere) {
  Describe(json::array({Desc("rotation", "none", "last_track_frame", {0, 0, 0, 1}, 1000)}));
  Frame(kHandle, C::track);
  system.UpdateTrackRotation(kHandle, kQuarterTurnY, 1.0f);
  // The values just outside the range. Conditions index a kind's records and an instance's
  // timestamps, so an unchecked one would reach beyond them. GetWeight answers 0, while
  // GetTransitWeight answers 1, as for a finished blend.
  for (int raw : {-1, 3}) {
    SCOPED_TRACE(raw);
    const auto bad = static_cast<TransitionCondition>(raw);
    std::vector<float> out;
    EXPECT_FALSE(system.Lerp(T::rotation, bad, kHandle, out));
    EXPECT_FLOAT_EQ(system.GetWeight(T::rotation, bad, kHandle), 0.0f);
    EXPECT_FALSE(system.IsInTransit(T::rotation, bad, kHandle));
    EXPECT_FLOAT_EQ(system.GetTransitWeight(T::rotation, bad, kHandle), 1.0f);
    // Plain `auto` makes a copy, so the comparison is with the timestamps as they were before the
    // call.
    const auto before = system.GetInstanceData(kHandle).face_capture_timestamps;
    system.UpdateFaceCaptureTimestamp(kHandle, bad);
    EXPECT_EQ(system.GetInstanceData(kHandle).face_capture_timestamps, before);
  }
}

TEST_F(TransitionBlend, AResetForgetsValuesButNotTimesOrVariables) {
  Describe(json::array({Desc("expression", "no_track", "last_track_frame", json::array(), 1000)}));
  system.SetVariable(kHandle, "v", {1});
  TrackThenLose([&] { system.UpdateTrackExpression(kHandle, {1, 2}, 1.0f); }, 300);
  std::vector<float> out;
  ASSERT_TRUE(system.GetExpression(kHandle, C::no_track, out));
  // Copied before the reset, to compare with afterwards.
  const auto stamps = system.GetInstanceData(kHandle).face_capture_timestamps;

  kelo::test::LogCapture log;
  system.ResetFaceCaptureData(kHandle);
  EXPECT_TRUE(HasLine(log.text(), "ResetFaceCaptureData: reset face capture data, instance 7")) << log.text();
  const auto& rel = Relative(T::expression);
  EXPECT_TRUE(rel.last_track_values.empty() && rel.last_confident_values.empty() && rel.transit_values.empty());
  EXPECT_TRUE(system.IsInTransitExpression(kHandle, C::no_track)) << "weight 0 until the next frame";
  EXPECT_EQ(system.GetInstanceData(kHandle).face_capture_timestamps, stamps);
  EXPECT_EQ(system.GetInstanceData(kHandle).transition_variables.at("v"), std::vector<float>{1});

  // No time has passed since the loss, and the tracked timestamp outlived the reset, so the weight
  // is again 300 / 1000 = 0.3. It is cached before the blend finds that it has no tracked values
  // to work on.
  Frame(kHandle, C::no_track);
  EXPECT_FALSE(system.GetExpression(kHandle, C::no_track, out)) << "nothing tracked since the reset";
  EXPECT_FLOAT_EQ(system.GetTransitWeightExpression(kHandle, C::no_track), 0.3f) << "the weight is still cached";
}

// Stands in for the controller's script-setter table: a bound transition setter forwards its
// first number, with its name, to the scene's transition system.
struct ParamTable {
  // `bound` records each call in order, repeats included, while `setters` keeps one entry per
  // name. The setter copies the name but holds `this`, so the table must stay where it is while
  // its setters are in use.
  void BindTransitionParamSetterTo(const std::string& name) {
    bound.push_back(name);
    setters[name] = [this, name](const std::vector<float>& value) {
      return !value.empty() && scene_transitions->SetParam(name, value[0]);
    };
  }
  // An unknown name and an empty value both return false; otherwise the answer is SetParam's own.
  bool Set(const std::string& name, const std::vector<float>& value) {
    auto it = setters.find(name);
    return it != setters.end() && it->second(value);
  }

  // Not owned. It is read when a setter runs, so it may be assigned after binding but must be set
  // before Set is called. Tests that only bind leave it null.
  TransitionSystem* scene_transitions = nullptr;
  std::vector<std::string> bound;
  std::map<std::string, std::function<bool(const std::vector<float>&)>> setters;
};

// Two records with overlapping setter names: "head_time" drives the time of both, and "both" is a
// time and an enable setter of the rotation. A setter is given as one name or as a list.
class TransitionParams : public TransitionBlend {
 protected:
  void SetUp() override {
    // The base sets the clock first; the records are then filed in the system that each test
    // starts with.
    TransitionBlend::SetUp();
    json rotation = Desc("rotation", "track", "last_track_frame", {0, 0, 0, 1}, 100);
    rotation["time_setter"] = {"head_time", "both"};
    rotation["enable_setter"] = {"both", "head_on"};
    json translation = Desc("translation", "no_track", "last_track_frame", {0, 0, 0}, 200);
    translation["time_setter"] = "head_time";
    Describe(json::array({rotation, translation}));
  }
  // Slots 1 and 2 are track and no_track, matching the conditions the two records are filed under.
  const Transition& Rotation() const { return *system.transitions.at(T::rotation)[1]; }
  const Transition& Translation() const { return *system.transitions.at(T::translation)[2]; }
};

TEST_F(TransitionParams, TimeSettersTakeWholeMilliseconds) {
  kelo::test::LogCapture log;
  EXPECT_TRUE(system.SetParam("head_time", 1500.7f));
  EXPECT_EQ(Rotation().time, 1500);
  EXPECT_EQ(Translation().time, 1500);
  EXPECT_TRUE(HasLine(log.text(), "set rotation transition time 1500.7, condition: track")) << log.text();
  EXPECT_TRUE(HasLine(log.text(), "set translation transition time 1500.7, condition: no_track"));
  // The fraction is cut off towards zero, so 0.9 and -0.9 both give 0, although the log line above
  // keeps the value as it was passed.
  for (float small : {0.9f, -0.9f}) {
    EXPECT_TRUE(system.SetParam("head_time", small));
    EXPECT_EQ(Rotation().time, 0);
  }
  EXPECT_EQ(Rotation().time_default, 100);

  log.Clear();
  // These do not fit an int (the largest is 2147483647), and converting such a float is undefined
  // in C++. The value is refused before the conversion and the time stays at the 0 set above.
  for (float huge : {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(system.SetParam("head_time", huge));
    EXPECT_EQ(Rotation().time, 0);
  }
  EXPECT_TRUE(
      HasLine(log.text(), "SetParam: transition time 3000000000 out of range, rotation transition, condition: track"))
      << log.text();
  EXPECT_FALSE(system.SetParam("nobody", 1.0f));
}

TEST_F(TransitionParams, DisablingForgetsEveryInstancesValues) {
  // Two instances hold values, because the switch belongs to the scene's record and has to clear
  // them both.
  for (uint32_t handle : {1u, 2u}) system.UpdateTrackRotation(handle, kQuarterTurnY, 1.0f);
  kelo::test::LogCapture log;
  // One call works both setters: as a time, 0.2 is cut to 0, and as a switch it is not above 0.5,
  // so the record is disabled.
  EXPECT_TRUE(system.SetParam("both", 0.2f));
  EXPECT_EQ(Rotation().time, 0);
  EXPECT_FALSE(Rotation().enable);
  EXPECT_TRUE(HasLine(log.text(), "set rotation transition time 0.2, condition: track")) << log.text();
  EXPECT_TRUE(HasLine(log.text(), "disable rotation, condition: track"));
  for (uint32_t handle : {1u, 2u}) {
    const auto& rel = system.GetInstanceData(handle).type_relatives[T::rotation];
    EXPECT_TRUE(rel.last_track_values.empty() && rel.last_confident_values.empty());
  }

  // A switch is on strictly above 0.5; NaN compares false and so turns it off. The record starts
  // disabled here, so the first case is a real change.
  const struct {
    float value;
    bool enable;
  } cases[] = {{0.51f, true}, {0.5f, false}, {1.0f, true}, {std::numeric_limits<float>::quiet_NaN(), false}};
  for (const auto& c : cases) {
    EXPECT_TRUE(system.SetParam("head_on", c.value));
    EXPECT_EQ(Rotation().enable, c.enable) << c.value;
  }
  EXPECT_TRUE(HasLine(log.text(), "enable rotation, condition: track"));
}

TEST_F(TransitionParams, BindsEverySetterNameWithTheController) {
  // A second record of the kind, in a later slot, with a repeated and an empty name.
  json fix = Desc("rotation", "no_track", "last_track_frame", {0, 0, 0, 1}, 100);
  fix["time_setter"] = {"", "head_time"};
  fix["enable_setter"] = "head_time";
  // This adds to the records filed in SetUp: the rotation now has one for track and one for
  // no_track.
  Describe(json::array({fix}));
  ParamTable table;
  system.BindParamSettorToController(&table);
  // Within a kind the slots go in order, and in each slot the time names come before the enable
  // names. Slot 1 gives the first four and slot 2 the last two; its empty name is skipped, and
  // repeats are bound again.
  std::vector<std::string> rotation_names{"head_time", "both", "both", "head_on", "head_time", "head_time"};
  std::vector<std::string> translation_names{"head_time"};
  // The order of the two kinds is that of the `transitions` container, so it is read from there
  // and not assumed.
  const bool rotation_first = system.transitions.begin()->first == T::rotation;
  std::vector<std::string> expected = rotation_first ? rotation_names : translation_names;
  const auto& rest = rotation_first ? translation_names : rotation_names;
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(table.bound, expected);
  // A null controller is accepted and binds nothing. The cast gives the call a pointer type, which
  // a bare nullptr lacks.
  system.BindParamSettorToController(static_cast<ParamTable*>(nullptr));
}

// The controller's frames for one instance that loses its face, on a clock stepping 100 ms a
// frame; the head eases to the identity over the description's time, which the controller's
// parameter then changes.
TEST_F(TransitionBlend, DrivenByTheMainLoopTheHeadEasesAfterTheFaceIsLost) {
  json ease = Desc("rotation", "no_track", "last_track_frame", {0, 0, 0, 1}, 400);
  ease["time_setter"] = "head_ease_time";
  Describe(json::array({ease}));
  ParamTable table;
  table.scene_transitions = &system;
  system.ResetFaceCaptureData(kHandle);
  system.BindParamSettorToController(&table);

  test::FaceValues tracked;
  tracked.rotation = kQuarterTurnY;
  tracked.translation = {0, 1, 2};
  tracked.expression = {0.5f, 0.25f};
  tracked.tongue = {1};
  test::FaceValues applied;
  const glm::vec3 head_ref(0, 0, -3);
  // Each call tracks the face for three frames before losing it, so a later call starts a new ease
  // from the full quarter turn and from a new timestamp.
  auto lose_face_for = [&](int frames) {
    std::vector<float> angles;  // of the applied head rotation, per untracked frame
    for (int i = 0; i < 3; ++i) {
      Advance(100);
      test::MainLoopTransitionFrame(system, kHandle, &tracked, 1.0f, head_ref, applied);
    }
    // No record is filed for the track condition, so the tracked rotation is applied unblended.
    ExpectNear(applied.rotation, kQuarterTurnY);
    for (int i = 0; i < frames; ++i) {
      Advance(100);
      test::MainLoopTransitionFrame(system, kHandle, nullptr, 0.0f, head_ref, applied);
      // A unit quaternion's w is the cosine of half its angle. Rounding can leave w just above 1,
      // where acos gives NaN, hence the limit.
      angles.push_back(2.0f * std::acos(std::min(1.0f, applied.rotation.w)));
      EXPECT_NEAR(glm::length(applied.rotation), 1.0f, 1e-5f);
    }
    // Only the head has a transition: the rest snaps to neutral at once.
    ExpectNear(applied.translation, head_ref);
    EXPECT_EQ(applied.expression, (std::vector<float>{0, 0}));
    return angles;
  };

  // With 400 ms the weights are 0.25, 0.5, 0.75, 1 and 1. The third frame mixes to (0, 0.1768, 0,
  // 0.9268), an angle of about 0.38 radians, and the fourth is the identity.
  std::vector<float> angles = lose_face_for(5);
  // Lost 100 ms after the last tracked frame, then a quarter of the way more each frame.
  for (size_t i = 1; i < 4; ++i) EXPECT_LT(angles[i], angles[i - 1]);
  EXPECT_GT(angles[2], 0.1f);
  EXPECT_FALSE(system.IsInTransitRotation(kHandle, C::no_track));
  ExpectNear(applied.rotation, kIdentity);
  EXPECT_FLOAT_EQ(angles[3], 0.0f);

  // The time is read when a blend is weighed, so the next loss already takes 800 ms: its fourth
  // frame, at 400 ms, stands at 45 degrees (0.785 radians), and its eighth is the identity.
  EXPECT_TRUE(table.Set("head_ease_time", {800}));
  EXPECT_EQ(system.transitions.at(T::rotation)[2]->time, 800);
  angles = lose_face_for(8);
  EXPECT_GT(angles[3], 0.1f) << "half way at 400 ms";
  EXPECT_FLOAT_EQ(angles[7], 0.0f);
}

// The data bundle's file as the data component hands it over at binding: the head eases from
// its last confident rotation and to the reference translation the controller's parameter set,
// until the bundle's switch turns the easing off.
TEST_F(TransitionBlend, ADataBundlesTransitionsEaseTheHeadUntilSwitchedOff) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/avatar_rules/transition.json");
  system.AddTransition(json::parse(in));
  EXPECT_FLOAT_EQ(system.face_capture_confidence_threshold, 0.6f);
  ParamTable table;
  table.scene_transitions = &system;
  system.BindParamSettorToController(&table);
  // Five bindings to three names: setters are shared between records, so one name can drive
  // several of them.
  EXPECT_EQ(table.bound.size(), 5u);
  EXPECT_EQ(table.setters.size(), 3u);
  system.SetVariable(kHandle, "head_ref_translation_follow_face_processor", {0, 0, -3});

  test::FaceValues tracked, applied;
  tracked.rotation = kQuarterTurnY;
  tracked.translation = {1, 1, 1};
  tracked.expression = {1, 1};
  tracked.tongue = {0};
  const glm::vec3 head_ref(0, 0, -3);
  // Against the threshold of 0.6, the frame at 0.9 is kept as the last confident one, and the
  // frame at 0.3 replaces the last tracked values alone. The rotation changes in between, so the
  // result shows which of the two the ease starts from.
  for (float confidence : {0.9f, 0.3f}) {
    Advance(30);
    test::MainLoopTransitionFrame(system, kHandle, &tracked, confidence, head_ref, applied);
    ExpectNear(applied.rotation, tracked.rotation);
    tracked.rotation = {0.3826834f, 0, 0, 0.9238795f};  // the unconfident frame's
  }

  Advance(250);
  EXPECT_TRUE(test::MainLoopTransitionFrame(system, kHandle, nullptr, 0.0f, head_ref, applied));
  // Half way from the quarter turn about Y to the identity, normalised. There is no X part, so the
  // unconfident frame's rotation played no role.
  ExpectNear(applied.rotation, {0, 0.3826834f, 0, 0.9238795f});
  // Also half way, from the tracked (1, 1, 1) to the variable's (0, 0, -3): (0.5, 0.5, -1).
  ExpectNear(applied.translation, {0.5f, 0.5f, -1.0f});
  ASSERT_EQ(applied.expression.size(), 2u);
  EXPECT_NEAR(applied.expression[0], 1.0f / 36.0f, 1e-5f) << "eased out along its own curve";

  // A value of 0 disables the records under this name and drops the remembered values. On the next
  // frame the getters return false, and the main loop puts in its neutral values at once.
  EXPECT_TRUE(table.Set("face_lost_transition", {0}));
  Advance(30);
  test::MainLoopTransitionFrame(system, kHandle, nullptr, 0.0f, head_ref, applied);
  ExpectNear(applied.rotation, kIdentity);
  ExpectNear(applied.translation, head_ref);
  EXPECT_EQ(applied.expression, (std::vector<float>{0, 0})) << "nothing tracked since the switch";
}

}  // namespace
}  // namespace Controller
