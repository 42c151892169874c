// The controller item's script functions and the script road into the parameter tables.
#include <gtest/gtest.h>

#include "core/native_callbacks.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

// Never called for its effect: the test only needs a function to register, so that it gets a real
// callback id.
void HostCallback(int, int) {}

TEST_F(ControllerTest, TheEightFunctionsAreOnVantelisk) {
  // The check goes through typeof in the script, so a name that is absent or bound to something
  // other than a function fails under its own name.
  for (const char* name : {"ControllerCreate", "ControllerDestroy", "ControllerOnBind", "ControllerOnUnbind",
                           "ControllerRender", "ControllerSetParam", "ControllerGetParam", "ControllerSetCallBack"})
    EXPECT_EQ(Eval(std::string("typeof Vantelisk.") + name).as_string(), "function") << name;
}

// Setters and actions answer 1 even with no controller, and only the getter differs, with
// undefined. A script can't read success from the 1, so the empty log and the zero handle show
// that nothing happened.
TEST_F(ControllerTest, BeforeCreationTheFunctionsChangeNothingAndAnswer1) {
  LogCapture log;
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, 'hide_neck')").is_undefined());
  for (const char* call : {"Vantelisk.ControllerSetParam(0, 'hide_neck', 1)", "Vantelisk.ControllerRender(0)",
                           "Vantelisk.ControllerDestroy(0)", "Vantelisk.ControllerSetCallBack(0, 256)",
                           "Vantelisk.ControllerOnBind(0, {name: 'hair', handle: 1})",
                           "Vantelisk.ControllerOnUnbind(0, {name: 'hair', handle: 1})"})
    EXPECT_EQ(Eval(call).as_double(), 1.0) << call;
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(Manager().m_controller_handle, 0u);
}

TEST_F(ControllerTest, TheKeyIsTheSecondArgument) {
  ASSERT_GE(MakeController(), 1);
  auto& state = *Current()->state;
  // Here the name stands in the first place, so the key read is the number 1. The call still
  // answers 1 but sets nothing, which is why the state is checked each time.
  EXPECT_EQ(Eval("Vantelisk.ControllerSetParam('hide_neck', 1)").as_double(), 1.0);
  EXPECT_FALSE(state.hide_neck);
  // A number, an object and undefined are not taken as keys, not even an object with a fitting
  // name; JSON keys must arrive as text.
  for (const char* key : {"5", "({name: 'hide_neck'})", "undefined"}) {
    EXPECT_EQ(Eval(std::string("Vantelisk.ControllerSetParam(0, ") + key + ", 1)").as_double(), 1.0);
    EXPECT_FALSE(state.hide_neck) << key;
    EXPECT_TRUE(Eval(std::string("Vantelisk.ControllerGetParam(0, ") + key + ")").is_undefined()) << key;
  }
  EXPECT_EQ(Eval("Vantelisk.ControllerSetParam(0, 'hide_neck', 1)").as_double(), 1.0);
  EXPECT_TRUE(state.hide_neck);
  // A key without a value hands the handler the single value 0.
  EXPECT_EQ(Eval("Vantelisk.ControllerSetParam(0, 'hide_neck')").as_double(), 1.0);
  EXPECT_FALSE(state.hide_neck);
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, 'no_such_getter')").is_undefined());
}

TEST_F(ControllerTest, ScriptValuesBecomeTheHandlersFloatList) {
  ASSERT_GE(MakeController(), 1);
  // "facebeauty_order" keeps every value it is given, rounded half up.
  const struct {
    // Script source text, placed unquoted into the call, so each row is evaluated as a real script
    // value.
    const char* value;
    std::vector<int32_t> order;
  } cases[] = {
      {"true", {1}},
      {"false", {0}},
      {"2.5", {3}},
      {"'7'", {0}},
      {"null", {0}},
      {"({})", {0}},
      {"[0.2, 0.7]", {0, 1}},
      {"[]", {}},
      {"new Float32Array([1.6, 2.4])", {2, 2}},
      {"({length: 2, 0: 3, 1: '4'})", {3, 4}},
  };
  auto& order = Current()->state->facebeauty_order;
  for (const auto& c : cases) {
    // 99 is in no expected list, so a handler that never ran can't pass for one that wrote. This
    // matters most for the empty array, which must leave an empty order. A lone string such as '7'
    // gives 0, while the string '4' inside an array-like object is converted to 4.
    order = {99};
    EXPECT_TRUE(SetParam("facebeauty_order", c.value)) << c.value;
    EXPECT_EQ(order, c.order) << c.value;
  }
  // A list longer than any parameter takes is refused before the handler runs.
  order = {99};
  LogCapture log;
  // The object claims a billion entries but has none. It is refused by its length alone, and the
  // 99 shows that the handler wasn't reached.
  EXPECT_FALSE(SetParam("facebeauty_order", "({length: 1e9})"));
  EXPECT_TRUE(log.Has("SetParam: a list of length 1000000000 is refused"));
  EXPECT_EQ(order, std::vector<int32_t>{99});
}

TEST_F(ControllerTest, ColourKeysAreBoundOnFirstUse) {
  ASSERT_GE(MakeController(), 1);
  auto& setters = Manager().m_param_setters;
  {
    LogCapture log;
    // An intensity key doesn't bind itself. Only the colour key registers a name, and it binds
    // both x_hat_color and x_hat_color_intensity at once.
    EXPECT_FALSE(SetParam("x_hat_color_intensity", "1"));
    EXPECT_EQ(log.text(), "");
  }
  EXPECT_EQ(setters.count("x_hat_color_intensity"), 0u);
  {
    LogCapture log;
    EXPECT_TRUE(SetParam("x_hat_color", "[10, 20, 30]"));
    EXPECT_TRUE(log.Has("BindColorSetterTo:register color setter: x_hat_color"));
    EXPECT_TRUE(log.Has("SetColor: name = x_hat_color, color = [10, 20, 30]"));
  }
  EXPECT_EQ(setters.count("x_hat_color"), 1u);
  EXPECT_EQ(setters.count("x_hat_color_intensity"), 1u);
  {
    LogCapture log;
    EXPECT_TRUE(SetParam("x_hat_color_intensity", "0.5"));
    EXPECT_TRUE(log.Has("SetterInstanceColorIntensity_Impl(x_hat_color_intensity): value = 0.5"));
    EXPECT_FLOAT_EQ(Current()->state->color_change_items.at("x_hat_color").intensity, 0.5f);
    SetParam("x_hat_color", "[1, 2, 3]");
    EXPECT_FALSE(log.Has("register color setter"));  // bound once
  }
  // With nothing in front of the suffix there is no colour name, so the key is refused and no
  // setter is added.
  EXPECT_FALSE(SetParam("_color", "[1, 2, 3]"));
  EXPECT_EQ(setters.count("_color"), 0u);
}

TEST_F(ControllerTest, JsonKeysReachTheHandlerOfTheirName) {
  ASSERT_GE(MakeController(), 1);
  auto& state = *Current()->state;
  // The handler is picked by the "name" member and the extra member is ignored, but the log shows
  // the whole JSON key as given.
  const std::string key = R"({"name": "hide_neck", "extra": [1, 2]})";
  LogCapture log;
  EXPECT_TRUE(SetParam(key, "1"));
  EXPECT_TRUE(state.hide_neck);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(" + key + ") instance_current.state->hide_neck = true"));
  // Other JSON goes to the material parameter, which finds no material to change.
  for (const char* other : {"5", " -2.5", R"({"extra": 1})", R"(["hide_neck"])", " true\n"}) {
    log.Clear();
    EXPECT_TRUE(SetParam(other, "1")) << other;
    EXPECT_FALSE(log.Has("ControllerManager::SetParam: param = ")) << other;
  }
  log.Clear();
  // A name that is present but not a string is an error with a log line, unlike JSON without a
  // name, which is passed on above.
  EXPECT_FALSE(SetParam(R"({"name": 3})", "1"));
  EXPECT_TRUE(log.Has("is not a string"));
  // Keys in no table, and keys of the C-API table, set nothing on the script road.
  log.Clear();
  for (const char* none : {"null", " ", "update_tex_from_data", "vkEnableInstanceHideNeck", "not json {", "truthy",
                           "{ broken"})
    EXPECT_FALSE(SetParam(none, "0")) << none;
  EXPECT_TRUE(state.hide_neck);
  EXPECT_EQ(log.text(), "");
}

TEST_F(ControllerTest, CallbacksAreHostIdsNeverAddresses) {
  ASSERT_GE(MakeController(), 1);
  const uint64_t id = NativeCallbacks::Instance().Register(HostCallback);
  LogCapture log;
  EXPECT_EQ(Eval("Vantelisk.ControllerSetCallBack(0, " + std::to_string(id) + ")").as_double(), 1.0);
  EXPECT_EQ(Scene()->trigger_callback_id, id);
  EXPECT_TRUE(log.Has("SetCallback: call_back_func = " + std::to_string(id) + ", scene_id = 1"));
  // A number the size of an address still answers 1, but it is looked up among the registered ids,
  // not found and logged, and the scene keeps the id it had.
  EXPECT_EQ(Eval("Vantelisk.ControllerSetCallBack(0, 140000000000000)").as_double(), 1.0);
  EXPECT_TRUE(log.Has("SetCallback: 140000000000000 names no callback the host registered"));
  EXPECT_EQ(Scene()->trigger_callback_id, id);
  // 0 is the exception to the lookup: it clears the callback.
  Eval("Vantelisk.ControllerSetCallBack(0, 0)");
  EXPECT_EQ(Scene()->trigger_callback_id, 0u);
}

TEST_F(ControllerTest, WhatAnOperationThrowsIsLoggedAndAnswersNothing) {
  ASSERT_GE(MakeController(), 1);
  LogCapture log;
  // The throw comes from the length getter, while the value is being turned into a float list and
  // before any handler runs. The answer is undefined instead of the usual 1.
  EXPECT_TRUE(Eval("Vantelisk.ControllerSetParam(0, 'hide_neck', { get length() { throw new Error('boom'); } })")
                  .is_undefined());
  EXPECT_TRUE(log.Has("ControllerSetParam std::exception:")) << log.text();
  EXPECT_TRUE(log.Has("boom"));
  // The script goes on: the next call works.
  EXPECT_EQ(Eval("Vantelisk.ControllerSetParam(0, 'hide_neck', 1)").as_double(), 1.0);
  EXPECT_TRUE(Current()->state->hide_neck);
}

TEST_F(ControllerTest, RenderAndDestroyFromTheScript) {
  ASSERT_GE(MakeController(), 1);
  EXPECT_EQ(Eval("Vantelisk.ControllerRender(0)").as_double(), 1.0);
  // The script's destroy ends the same controller the C++ side sees, so the manager's handle goes
  // to 0 and the getter falls back to undefined.
  EXPECT_EQ(Eval("Vantelisk.ControllerDestroy(0)").as_double(), 1.0);
  EXPECT_EQ(Manager().m_controller_handle, 0u);
  EXPECT_TRUE(Eval("Vantelisk.ControllerGetParam(0, 'hide_neck')").is_undefined());
}

}  // namespace
}  // namespace kelo::test
