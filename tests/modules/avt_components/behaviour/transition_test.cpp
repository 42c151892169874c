// Transition descriptions: reading one description, its source lists and its refusals, and
// filing "transition.json" by kind and condition.
#include "modules/avt_components/behaviour/transition.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/transition_system.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/transition_fixture.h"

namespace Controller {
namespace {

using nlohmann::json;
using test::HasLine;

constexpr const char* kCurve = R"j([{"equation": "x", "range": [0, 1]}])j";

// A valid description with one member replaced (or removed, for a null value).
json DescriptionWith(const std::string& key, const json& value) {
  json desc = json::parse(R"j({"type": "rotation", "condition": "no_track", "from": "last_track_frame",
                               "to": [0, 0, 0, 1], "variable": "time"})j");
  desc["lerp_func"] = json::parse(kCurve);
  if (value.is_null()) desc.erase(key);
  else desc[key] = value;
  return desc;
}

TEST(TransitionDescription, ReadsEveryField) {
  json desc = DescriptionWith("time_setter", json::array({"rotation_time", "any_time"}));
  desc["time_default"] = 1200;
  desc["enable_setter"] = "rotation_on";
  desc["enable_default"] = false;
  desc["comment"] = "ignored";
  const auto t = Transition::New(desc);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->type_name, "rotation");
  EXPECT_EQ(t->type, TransitionType::rotation);
  EXPECT_EQ(t->condition_name, "no_track");
  EXPECT_EQ(t->condition, TransitionCondition::no_track);
  ASSERT_EQ(t->from.size(), 1u);
  EXPECT_EQ(t->from[0].type, TransitionSource::last_track_frame);
  ASSERT_EQ(t->to.size(), 1u);
  EXPECT_EQ(t->to[0].type, TransitionSource::constant);
  EXPECT_EQ(t->to[0].value, (std::vector<float>{0, 0, 0, 1}));
  ASSERT_TRUE(t->lerp_func);
  EXPECT_FLOAT_EQ(t->lerp_func->Run(0.5f), 0.5f);
  EXPECT_EQ(t->variable, TransitionVariable::time);
  EXPECT_EQ(t->time_setters, (std::vector<std::string>{"rotation_time", "any_time"}));
  EXPECT_EQ(t->time_default, 1200);
  EXPECT_EQ(t->time, 1200);
  EXPECT_EQ(t->enable_setters, std::vector<std::string>{"rotation_on"});
  EXPECT_FALSE(t->enable_default);
  EXPECT_FALSE(t->enable);
}

TEST(TransitionDescription, DefaultsOfTheOptionalKeys) {
  const auto t = Transition::New(DescriptionWith("condition", nullptr));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->condition_name, "none");
  EXPECT_EQ(t->condition, TransitionCondition::none);
  EXPECT_TRUE(t->time_setters.empty());
  EXPECT_TRUE(t->enable_setters.empty());
  EXPECT_EQ(t->time, 3000);
  EXPECT_EQ(t->time_default, 3000);
  EXPECT_TRUE(t->enable);
  EXPECT_TRUE(t->enable_default);
}

TEST(TransitionDescription, SourceListForms) {
  using S = TransitionSource;
  struct Expected {
    S type;
    std::vector<float> value;
    std::string var;
  };
  const struct {
    const char* from;
    std::vector<Expected> sources;
  } cases[] = {
      {R"j("last_track_frame")j", {{S::last_track_frame, {}, ""}}},
      {"[0, 0.5, 0, 1]", {{S::constant, {0, 0.5f, 0, 1}, ""}}},
      {"[]", {{S::constant, {}, ""}}},
      {R"j(["transit_data", "last_confidence_track_frame"])j",
       {{S::transit_data, {}, ""}, {S::last_confidence_track_frame, {}, ""}}},
      {R"j([[1, 2], "last_track_frame"])j", {{S::constant, {1, 2}, ""}, {S::last_track_frame, {}, ""}}},
      {R"j({"type": "variable", "var": "head_ref"})j", {{S::variable, {}, "head_ref"}}},
      {R"j("variable")j", {{S::variable, {}, ""}}},
      {R"j({"type": "variable"})j", {{S::variable, {}, ""}}},
      // "var" is read for variables only, whatever it holds.
      {R"j({"type": "last_track_frame", "var": "head_ref"})j", {{S::last_track_frame, {}, ""}}},
      {R"j({"type": "transit_data", "var": 5})j", {{S::transit_data, {}, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const auto t = Transition::New(DescriptionWith("from", json::parse(c.from)));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->from.size(), c.sources.size());
    for (size_t i = 0; i < c.sources.size(); ++i) {
      EXPECT_EQ(t->from[i].type, c.sources[i].type);
      EXPECT_EQ(t->from[i].value, c.sources[i].value);
      EXPECT_EQ(t->from[i].var, c.sources[i].var);
    }
  }
}

TEST(TransitionDescription, TimeDefaultDropsItsFraction) {
  const struct {
    json value;
    int32_t time;
  } cases[] = {{2.9, 2}, {-2.9, -2}, {0, 0}, {-5, -5}, {2147483647, 2147483647}, {-2147483648.7, -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto t = Transition::New(DescriptionWith("time_default", c.value));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->time_default, c.time);
    EXPECT_EQ(t->time, c.time);
  }
}

// Each refusal names its cause; none throws, whatever JSON it meets.
TEST(TransitionDescription, RejectionsLogTheirCause) {
  const struct {
    const char* key;
    json value;  // null removes the key
    const char* line;
  } cases[] = {
      {"type", "Rotation", "New: unknown transition type Rotation"},
      {"type", nullptr, "New: unknown transition type "},
      {"condition", "tracked", "New: unknown transition condition tracked"},
      {"condition", "", "New: unknown transition condition "},
      {"from", nullptr, "New: missing key from"},
      {"to", nullptr, "New: missing key to"},
      {"from", json::parse(R"j(["last_track_frame", 5])j"), "operator(): unknown transition source type from"},
      {"from", "last_frame", "operator(): unknown transition source type last_frame"},
      {"to", json::parse(R"j({"type": "Variable"})j"), "operator(): unknown transition source type Variable"},
      {"to", json::parse(R"j({"var": "head_ref"})j"), "operator(): unknown transition source type to"},
      {"to", 0, "operator(): unknown transition source type to"},
      {"to", true, "operator(): unknown transition source type to"},
      {"from", json::parse(R"j(["transit_data", null])j"), "operator(): unknown transition source type from"},
      {"lerp_func", nullptr, "New: lerp function missing"},
      {"lerp_func", json::parse(R"j([{"equation": "foo(x)", "range": [0, 1]}])j"), "New: lerp function error"},
      {"variable", nullptr, "New: unknown variable type "},
      {"variable", "Time", "New: unknown variable type Time"},
      // Values of the wrong JSON type, or times beyond 32 bits.
      {"type", 1, "New: invalid type 1"},
      {"condition", 2, "New: invalid condition 2"},
      {"variable", 0, "New: invalid variable 0"},
      {"from", json::parse(R"j([1, "last_track_frame"])j"), R"j(operator(): invalid from "last_track_frame")j"},
      {"to", json::parse(R"j([[0, "1"]])j"), R"j(operator(): invalid to "1")j"},
      {"to", json::parse("[1e300]"), "operator(): invalid to 1e+300"},
      {"from", json::parse(R"j({"type": 4})j"), "operator(): invalid type 4"},
      {"from", json::parse(R"j({"type": "variable", "var": 3})j"), "operator(): invalid var 3"},
      {"time_setter", 5, "New: invalid time_setter 5"},
      {"time_setter", json::parse(R"j(["t", 5])j"), "New: invalid time_setter 5"},
      {"enable_setter", json::object(), "New: invalid enable_setter {}"},
      {"time_default", "3000", R"j(New: invalid time_default "3000")j"},
      {"time_default", 2147483648.0, "New: invalid time_default 2147483648.0"},
      {"time_default", -3000000000LL, "New: invalid time_default -3000000000"},
      {"enable_default", 1, "New: invalid enable_default 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
    kelo::test::LogCapture log;
    std::shared_ptr<Transition> t;
    EXPECT_NO_THROW(t = Transition::New(DescriptionWith(c.key, c.value)));
    EXPECT_FALSE(t);
    EXPECT_TRUE(HasLine(log.text(), c.line)) << log.text();
  }
}

TEST(TransitionDescription, AnythingButAnObjectIsAnUnknownType) {
  for (const char* desc : {R"j("rotation")j", "3", "null", "[]"}) {
    SCOPED_TRACE(desc);
    kelo::test::LogCapture log;
    EXPECT_FALSE(Transition::New(json::parse(desc)));
    EXPECT_TRUE(HasLine(log.text(), "New: unknown transition type ")) << log.text();
  }
}

class TransitionFiling : public testing::Test {
 protected:
  // A description of the kind and condition, told apart by its time.
  static json Desc(const char* type, const char* condition, int time) {
    json desc = DescriptionWith("type", type);
    if (condition) desc["condition"] = condition;
    else desc.erase("condition");
    desc["time_default"] = time;
    return desc;
  }
  const Transition* Filed(TransitionType type, TransitionCondition condition) const {
    auto it = system.transitions.find(type);
    if (it == system.transitions.end()) return nullptr;
    EXPECT_EQ(it->second.size(), 3u);
    return it->second.at(static_cast<size_t>(condition)).get();
  }
  static size_t Count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }

  TransitionSystem system;
};

TEST_F(TransitionFiling, FilesByKindAndCondition) {
  kelo::test::LogCapture log;
  system.AddTransition(
      {{"face_capture_confidence_threshold", 0.6},
       {"transition", {Desc("rotation", "track", 1), Desc("rotation", "no_track", 2), Desc("tongue", nullptr, 3)}}});
  EXPECT_FLOAT_EQ(system.face_capture_confidence_threshold, 0.6f);
  ASSERT_TRUE(Filed(TransitionType::rotation, TransitionCondition::track));
  EXPECT_EQ(Filed(TransitionType::rotation, TransitionCondition::track)->time, 1);
  EXPECT_EQ(Filed(TransitionType::rotation, TransitionCondition::no_track)->time, 2);
  EXPECT_FALSE(Filed(TransitionType::rotation, TransitionCondition::none));
  EXPECT_EQ(Filed(TransitionType::tongue, TransitionCondition::none)->time, 3);
  EXPECT_FALSE(Filed(TransitionType::expression, TransitionCondition::none));
  // The second rotation finds the kind already filed, though its slot was empty.
  EXPECT_EQ(Count(log.text(), "AddTransition: update rotation transition config"), 1u);
  EXPECT_EQ(Count(log.text(), "update tongue"), 0u);
}

TEST_F(TransitionFiling, LaterCallsAddAndReplaceSlotBySlot) {
  const json content = {{"transition", {Desc("rotation", "track", 10), Desc("translation", "track", 20)}}};
  system.AddTransition(content);
  auto* first = Filed(TransitionType::rotation, TransitionCondition::track);
  ASSERT_TRUE(first);
  system.transitions[TransitionType::rotation][1]->time = 99;  // as a setter would

  kelo::test::LogCapture log;
  system.AddTransition(content);
  const auto* again = Filed(TransitionType::rotation, TransitionCondition::track);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->time, 10) << "a replaced record starts again from its default";
  EXPECT_EQ(Count(log.text(), "update rotation transition config"), 1u);
  EXPECT_EQ(Count(log.text(), "update translation transition config"), 1u);

  // Same kind and condition within one call: the later one holds.
  system.AddTransition({{"transition", {Desc("rotation", "track", 1), Desc("rotation", "track", 2)}}});
  EXPECT_EQ(Filed(TransitionType::rotation, TransitionCondition::track)->time, 2);
  EXPECT_EQ(Filed(TransitionType::translation, TransitionCondition::track)->time, 20);
}

TEST_F(TransitionFiling, ARejectedDescriptionIsSkipped) {
  kelo::test::LogCapture log;
  json bad = Desc("expression", "track", 5);
  bad["from"] = json::array({"last_track_frame", 5});
  system.AddTransition({{"transition", {Desc("expression", "none", 1), bad, 7, Desc("expression", "no_track", 3)}}});
  EXPECT_EQ(Filed(TransitionType::expression, TransitionCondition::none)->time, 1);
  EXPECT_FALSE(Filed(TransitionType::expression, TransitionCondition::track));
  EXPECT_EQ(Filed(TransitionType::expression, TransitionCondition::no_track)->time, 3);
  EXPECT_EQ(Count(log.text(), "AddTransition: transition setting error"), 2u);
  EXPECT_TRUE(HasLine(log.text(), "New: unknown transition type ")) << "the number element";
}

TEST_F(TransitionFiling, ShapesOfTheContent) {
  // An object of descriptions is read in key order: "a" is filed before "b" replaces it.
  system.AddTransition(
      {{"transition", {{"b", Desc("eye_rotation", "track", 2)}, {"a", Desc("eye_rotation", "track", 1)}}}});
  EXPECT_EQ(Filed(TransitionType::eye_rotation, TransitionCondition::track)->time, 2);
  // A lone value other than an array or object is one element; a string is no description.
  {
    kelo::test::LogCapture log;
    system.AddTransition({{"transition", "rotation_fix"}});
    EXPECT_TRUE(HasLine(log.text(), "New: unknown transition type ")) << log.text();
    EXPECT_TRUE(HasLine(log.text(), "AddTransition: transition setting error"));
  }

  // Without "transition" nothing more is filed, yet the threshold is applied; null resets it.
  system.AddTransition({{"face_capture_confidence_threshold", 0.25}});
  EXPECT_FLOAT_EQ(system.face_capture_confidence_threshold, 0.25f);
  system.AddTransition(nullptr);
  EXPECT_FLOAT_EQ(system.face_capture_confidence_threshold, 0.0f);
  EXPECT_EQ(system.transitions.size(), 1u);
}

TEST_F(TransitionFiling, ContentOfTheWrongTypeThrowsNothing) {
  const struct {
    json content;
    const char* line;
  } cases[] = {
      {json::array({Desc("rotation", "track", 1)}), "AddTransition: invalid transition.json"},
      {"transition", "AddTransition: invalid transition.json \"transition\""},
      {{{"face_capture_confidence_threshold", "0.5"}},
       "AddTransition: invalid face_capture_confidence_threshold \"0.5\""},
      {{{"face_capture_confidence_threshold", 1e300}},
       "AddTransition: invalid face_capture_confidence_threshold 1e+300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.dump());
    system.face_capture_confidence_threshold = 0.5f;
    kelo::test::LogCapture log;
    EXPECT_NO_THROW(system.AddTransition(c.content));
    EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    EXPECT_FLOAT_EQ(system.face_capture_confidence_threshold, 0.0f);
    EXPECT_TRUE(system.transitions.empty());
  }
}

TEST(TransitionNames, TablesAreExactAndComplete) {
  EXPECT_EQ(TransitionTypeNameMap.size(), 6u);
  EXPECT_EQ(TransitionTypeNameMap.at("rotation_fix"), TransitionType::rotation_fix);
  EXPECT_EQ(TransitionTypeNameMap.count("Rotation"), 0u);
  EXPECT_EQ(TransitionConditionNameMap.size(), 3u);
  EXPECT_EQ(TransitionConditionNameMap.at("no_track"), TransitionCondition::no_track);
  EXPECT_EQ(TransitionSourceNameMap.size(), 4u);
  EXPECT_EQ(TransitionSourceNameMap.count(""), 0u) << "a constant is written as numbers";
  EXPECT_EQ(TransitionVariableNameMap.size(), 1u);
  EXPECT_EQ(SHADOW_MPA_NAME + "_0", "controller_shadow_map_0");
}

}  // namespace
}  // namespace Controller
