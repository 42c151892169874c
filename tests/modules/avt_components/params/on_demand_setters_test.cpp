// Parameter rows that bound data bundles add: colour and alpha names, the transitions' time and
// switch parameters, and the colour intensities; each acts on the current scene and instance.
#include <gtest/gtest.h>

#include "modules/avt_components/behaviour/transition.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::ControllerManager;
using Controller::TransitionType;

// Binds data bundles to the current scene, follows the rows they add to the manager's setter
// table, and then sets values through those rows. Row looks at the table by name and Filed at the
// transition the scene keeps, so a test sees both ends of a SetParam call. A bundle has to be
// bound before its names can be set, and a name that already has a row keeps it. The two
// transitions here share their time and switch names but start from different times, 500 and 300,
// so a shared change shows on both.
constexpr char kTransitions[] = R"({"transition": [
  {"type": "rotation", "condition": "no_track", "from": ["last_track_frame"], "to": [0, 0, 0, 1],
   "lerp_func": [{"equation": "x", "range": [0, 1]}], "variable": "time",
   "time_setter": "t_time", "time_default": 500, "enable_setter": "t_on"},
  {"type": "translation", "condition": "no_track", "from": ["last_track_frame"], "to": [0, 0, 0],
   "lerp_func": [{"equation": "x", "range": [0, 1]}], "variable": "time",
   "time_setter": ["t_time", "hide_neck"], "time_default": 300, "enable_setter": "t_on"}]})";

class OnDemandSetters : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_GE(MakeController(), 1);
    // The intensity test needs an instance besides the current one, to show that it is left alone.
    ASSERT_TRUE(Manager().CreateInstance(Scene()->handle) != 0);
  }
  // A "data" bundle of the files bound to the current scene.
  int BindData(PackageEntries files) {
    files["builtin_info.json"] = R"({"name": "data"})";
    return Bind(Scene()->handle, CreateItem(files));
  }
  // Looks up with find, so asking for a name never adds an empty row; a name without a row gives
  // null, which compares unequal to any real setter.
  static ControllerManager::FloatSetter Row(const std::string& name) {
    const auto it = Manager().m_param_setters.find(name);
    return it == Manager().m_param_setters.end() ? nullptr : it->second;
  }
  // Needs a bundle with kTransitions bound first: at() throws for a type the scene has not filed.
  // The reference is to the scene's own object, so it shows what later calls change.
  static const Controller::Transition& Filed(TransitionType type) {
    return *Scene()->transition_system.transitions.at(type)[2];  // the no_track slot
  }
};

TEST_F(OnDemandSetters, ColourAndAlphaNamesAddRowsAndNeverTakeOneOver) {
  // Both rows are read before the bind, so the checks below show that they are unchanged whichever
  // functions they hold.
  const ControllerManager::FloatSetter hat = Row("hat_color"), hat_intensity = Row("hat_color_intensity");
  LogCapture log;
  // The lists mix new names with hat_color and hair_color, which have rows already, an empty name,
  // which must add none, and glass_alpha twice, which must be registered once.
  ASSERT_EQ(BindData({{"data.json", R"({"color_keys": ["hat_color", "new_color"],
                                        "alpha_keys": ["hair_color", "glass_alpha", "", "glass_alpha"]})"}}),
            1);
  EXPECT_EQ(Row("hat_color"), hat);
  EXPECT_EQ(Row("hat_color_intensity"), hat_intensity);
  EXPECT_FALSE(log.Has("register color setter: hat_color"));
  EXPECT_EQ(Row("new_color"), &ControllerManager::ParamSetterColor);
  EXPECT_EQ(Row("new_color_intensity"), &ControllerManager::ParamSetterColorIntensity);
  EXPECT_EQ(Row("hair_color"), &ControllerManager::ParamSetterColor);
  EXPECT_FALSE(log.Has("register alpha setter: hair_color"));
  EXPECT_EQ(Row("glass_alpha"), &ControllerManager::ParamSetterAlpha);
  EXPECT_EQ(Manager().m_param_setters.count(""), 0u);
  // The order of these two binds matters. The alpha key takes veil_color_intensity first, so the
  // colour bound next gets its own row but not the intensity row that new_color received above.
  ASSERT_EQ(BindData({{"data.json", R"({"alpha_keys": ["veil_color_intensity"]})"}}), 1);
  ASSERT_EQ(BindData({{"data.json", R"({"color_keys": ["veil_color"]})"}}), 1);
  EXPECT_EQ(Row("veil_color"), &ControllerManager::ParamSetterColor);
  EXPECT_EQ(Row("veil_color_intensity"), &ControllerManager::ParamSetterAlpha) << "a colour never takes a row over";
  const std::string text = log.text(), line = "BindAlphaSetterTo:register alpha setter: glass_alpha";
  const size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "registered once";

  Controller::Instance::State& state = *Current()->state;
  state.appearance_dirty = false;
  EXPECT_TRUE(SetParam("glass_alpha", "[0.25, 0.75]"));
  // An alpha takes the first value of the list, 0.25, and ignores the 0.75. An empty list is
  // refused below and the old value stays.
  EXPECT_FLOAT_EQ(state.alpha_values.at("glass_alpha"), 0.25f);
  EXPECT_TRUE(state.appearance_dirty);
  EXPECT_FALSE(SetParam("glass_alpha", "[]"));
  EXPECT_FLOAT_EQ(state.alpha_values.at("glass_alpha"), 0.25f);
  log.Clear();
  // Being listed as an alpha key did not change hair_color: it still takes three numbers as a
  // colour.
  EXPECT_TRUE(SetParam("hair_color", "[1, 2, 3]"));
  EXPECT_TRUE(log.Has("SetColor: name = hair_color, color = [1, 2, 3]")) << log.text();
}

TEST_F(OnDemandSetters, ColourIntensitiesReachTheCurrentInstanceOnly) {
  // The map is ordered by handle, which does not tell which instance is current, so the first one
  // is taken unless it is the current one, and then the next.
  const auto other = Scene()->instances.begin()->second == Current() ? std::next(Scene()->instances.begin())->second
                                                                      : Scene()->instances.begin()->second;
  const float others = other->state->color_change_items.at("hair_color").intensity;
  LogCapture log;
  // The setter cuts "_intensity" off the name and changes the item hair_color. It also switches
  // that item's mode to 2, while the other instance's item stays at 1.
  EXPECT_TRUE(SetParam("hair_color_intensity", "0.3"));
  const Controller::ColorChangeItem& item = Current()->state->color_change_items.at("hair_color");
  EXPECT_FLOAT_EQ(item.intensity, 0.3f);
  EXPECT_EQ(item.mode, 2);
  EXPECT_TRUE(log.Has("SetterInstanceColorIntensity_Impl(hair_color_intensity): value = 0.3"));
  EXPECT_FLOAT_EQ(other->state->color_change_items.at("hair_color").intensity, others);
  EXPECT_EQ(other->state->color_change_items.at("hair_color").mode, 1);

  std::vector<float> values{0.9f}, none;
  // Called directly, because SetParam would look for a row first. The bare suffix leaves no colour
  // name, "hair_color" has no suffix to cut, and the last call has no value; none of them may
  // change the item or add one with an empty name.
  EXPECT_FALSE(Manager().ParamSetterColorIntensity("_intensity", values));
  EXPECT_FALSE(Manager().ParamSetterColorIntensity("hair_color", values));
  EXPECT_FALSE(Manager().ParamSetterColorIntensity("hair_color_intensity", none));
  EXPECT_FLOAT_EQ(item.intensity, 0.3f);
  EXPECT_EQ(Current()->state->color_change_items.count(""), 0u);
}

TEST_F(OnDemandSetters, TransitionParametersSetEveryTransitionThatNamesThem) {
  LogCapture log;
  ASSERT_EQ(BindData({{"transition.json", kTransitions}}), 1);
  EXPECT_EQ(Row("t_time"), &ControllerManager::ParamSetterTransitionParam);
  EXPECT_EQ(Row("t_on"), &ControllerManager::ParamSetterTransitionParam);
  EXPECT_EQ(Row("hide_neck"), &ControllerManager::ParamSetterHideNeck) << "a built-in key stays its own";
  EXPECT_TRUE(log.Has("BindTransitionParamSetterTo: hide_neck is a parameter of its own, no transition setter is added"));
  EXPECT_TRUE(log.Has("BindTransitionParamSetterTo: add transition param setter t_time"));

  const struct {
    const char* name;
    const char* value;
    bool enabled;
    // The steps build on each other: the last expects the switch still off from the one before. A
    // switch is on only above one half, so 0.51 turns it on and 0.5 off. A time uses the first
    // value and drops its fraction, so [250.9, 7] gives 250 for both transitions.
    int32_t rotation_time, translation_time;
  } steps[] = {{"t_on", "[0.51]", true, 500, 300}, {"t_on", "[0.5]", false, 500, 300},
               {"t_time", "[250.9, 7]", false, 250, 250}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.name) + " " + step.value);
    EXPECT_TRUE(SetParam(step.name, step.value));
    EXPECT_EQ(Filed(TransitionType::rotation).enable, step.enabled);
    EXPECT_EQ(Filed(TransitionType::translation).enable, step.enabled);
    EXPECT_EQ(Filed(TransitionType::rotation).time, step.rotation_time);
    EXPECT_EQ(Filed(TransitionType::translation).time, step.translation_time);
  }
  EXPECT_TRUE(log.Has("ParamSetterTransitionParam: set transition param t_time 250.9"));
  EXPECT_FALSE(SetParam("t_time", "[]"));
  EXPECT_EQ(Filed(TransitionType::rotation).time, 250);
  std::vector<float> value{1.0f};
  // Even without going through a row, a name that no bound transition declares is answered with
  // false.
  EXPECT_FALSE(Manager().ParamSetterTransitionParam("nobody_declares_it", value));
}

TEST_F(OnDemandSetters, WithoutACurrentInstanceNoneOfThemSetsAnything) {
  ASSERT_EQ(BindData({{"transition.json", kTransitions}, {"data.json", R"({"alpha_keys": ["glass_alpha"]})"}}), 1);
  // Sets 100 while there is still a current instance, so the refused 900 below can be told from
  // both the default 500 and this value.
  SetParam("t_time", "[100]");
  ASSERT_TRUE(Manager().DestroyInstance(CurrentEntity()));
  ASSERT_FALSE(Scene()->instance_current);
  EXPECT_FALSE(SetParam("t_time", "[900]"));
  EXPECT_EQ(Filed(TransitionType::rotation).time, 100) << "the scene's transitions are left alone too";
  EXPECT_FALSE(SetParam("glass_alpha", "[0.5]"));
  EXPECT_FALSE(SetParam("skin_color_intensity", "[0.5]"));
}

}  // namespace
}  // namespace kelo::test
