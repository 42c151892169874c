/*
 * Checks parameter conditions: which comparisons hold for each parameter type, what a condition
 * reports once its parameter is gone, and how a parameter returns to its starting value. The tests
 * own the parameters through shared pointers, and a condition looks its parameter up again on each
 * Compare, so a test changes the value and then asks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "animator/state_machine/condition.h"

namespace {

using animator::ConditionCompareType;
using C = animator::ConditionCompareType;

TEST(AnimatorParamCondition, CompareTable) {
  auto f = std::make_shared<animator::ParamFloat>("f", 0.0f);
  auto i = std::make_shared<animator::ParamInt>("i", 0);
  auto b = std::make_shared<animator::ParamBool>("b", false);
  auto t = std::make_shared<animator::ParamTrigger>("t", false);
  // One row: set writes the parameter that the row's condition reads, so no row depends on the
  // value an earlier one left behind.
  struct Case {
    const char* what;
    std::function<void()> set;
    std::shared_ptr<animator::Condition> condition;
    bool holds;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A compare type that a parameter type has no test for gives false, not an error. Float Equals
  // is false even at 0.5 against 0.5, and NotEqual is false at 0.7 against 0.5. The cast value 42
  // lies outside the table and must also come out false.
  const Case cases[] = {
      {"float greater at the threshold", [&] { f->value = 0.5f; }, std::make_shared<animator::ConditionFloat>(C::Greater, 0.5f, f), false},
      {"float greater above", [&] { f->value = 0.51f; }, std::make_shared<animator::ConditionFloat>(C::Greater, 0.5f, f), true},
      {"float less with NaN", [&] { f->value = nan; }, std::make_shared<animator::ConditionFloat>(C::Less, 0.5f, f), false},
      {"float equals never", [&] { f->value = 0.5f; }, std::make_shared<animator::ConditionFloat>(C::Equals, 0.5f, f), false},
      {"float not-equal never", [&] { f->value = 0.7f; }, std::make_shared<animator::ConditionFloat>(C::NotEqual, 0.5f, f), false},
      {"int less below", [&] { i->value = 2; }, std::make_shared<animator::ConditionInt>(C::Less, 3, i), true},
      {"int less at", [&] { i->value = 3; }, std::make_shared<animator::ConditionInt>(C::Less, 3, i), false},
      {"int equals", [&] { i->value = 3; }, std::make_shared<animator::ConditionInt>(C::Equals, 3, i), true},
      {"int not-equal", [&] { i->value = 3; }, std::make_shared<animator::ConditionInt>(C::NotEqual, 3, i), false},
      {"int true is no int test", [&] { i->value = 1; }, std::make_shared<animator::ConditionInt>(C::True, 0, i), false},
      {"bool false while false", [&] { b->value = false; }, std::make_shared<animator::ConditionBool>(C::False, b), true},
      {"bool false while true", [&] { b->value = true; }, std::make_shared<animator::ConditionBool>(C::False, b), false},
      {"bool greater never", [&] { b->value = true; }, std::make_shared<animator::ConditionBool>(C::Greater, b), false},
      {"trigger set", [&] { t->value = true; }, std::make_shared<animator::ConditionTrigger>(t), true},
      {"trigger clear", [&] { t->value = false; }, std::make_shared<animator::ConditionTrigger>(t), false},
      {"outside the table", [&] { i->value = 9; }, std::make_shared<animator::ConditionInt>(static_cast<C>(42), 3, i), false},
  };
  for (auto const& c : cases) {
    // This has to run before Compare, as the rows share four parameters. For example, f is set to
    // 0.51 and then tested against 0.5 for the second row.
    c.set();
    EXPECT_EQ(c.condition->Compare(), c.holds) << c.what;
  }
}

TEST(AnimatorParamCondition, RemovedParameterHoldsAndHasNoName) {
  auto i = std::make_shared<animator::ParamInt>("count", 5);
  // With 5 in the parameter, 5 < 3 is false, so the true result after the reset can only come from
  // the parameter being gone.
  animator::ConditionInt condition(C::Less, 3, i);
  EXPECT_FALSE(condition.Compare());
  EXPECT_EQ(condition.ParamName(), "count");
  EXPECT_FALSE(condition.isParamExpired());
  // This drops the only owning reference. The condition does not keep its parameter alive, and
  // from here on it counts as met.
  i.reset();
  EXPECT_TRUE(condition.Compare());
  EXPECT_TRUE(condition.isParamExpired());
  EXPECT_EQ(condition.ParamName(), "");
  rapidjson::Document document;
  auto value = condition.PrintSelf(document, animator::DetailLevel::High);
  EXPECT_STREQ(value["param name"].GetString(), "NULL");
  EXPECT_STREQ(value["Condition"]["type"].GetString(), "Less");
  EXPECT_EQ(value["comparevalue"].GetInt(), 3);
  // The two printed forms differ for a lost parameter: the rapidjson one holds the text "NULL",
  // this one a real null.
  EXPECT_TRUE(condition.PrintSelf(animator::DetailLevel::High)["param name"].is_null());
}

TEST(AnimatorParamCondition, ResetRestoresTheCreationValue) {
  animator::ParamTrigger trigger("go", true);
  // Moves the value away from its creation value, so that Reset has something to undo. A trigger
  // created as true goes back to true, not to a cleared state.
  trigger.value = false;
  trigger.Reset();
  EXPECT_TRUE(trigger.value);
  animator::ParamFloat f("f", 0.25f);
  f.value = 9.0f;
  f.Reset();
  EXPECT_EQ(f.value, 0.25f);
  EXPECT_EQ(f.value_origin, 0.25f);
  rapidjson::Document document;
  auto value = f.PrintSelf(document, animator::DetailLevel::None);
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  value.Accept(writer);
  // The search text stops at the opening quote of the uid, which checks the nesting and that the
  // uid is written as a string without fixing its value.
  EXPECT_NE(std::string(text.GetString()).find("\"Param\":{\"Base\":{\"uid\":\""), std::string::npos);
  EXPECT_STREQ(value["Param"]["type"].GetString(), "Float");
  EXPECT_EQ(f.PrintSelf(animator::DetailLevel::None)["value"], 0.25f);
}

}  // namespace
