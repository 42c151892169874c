// The "global" key: a JSON key names a bundle of the current scene or instance by type and
// handle, and one of its parameters; the plain key and unknown types do nothing, a member of the
// wrong type is refused.
#include <gtest/gtest.h>

#include <string>

#include "modules/avt_components/bundles/light_component.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "tests/modules/avt_components/instance/data_bundle_fixture.h"
#include "tests/modules/avt_components/scene/background_fixture.h"

namespace kelo::test {
namespace {

// Builds JSON keys for SetParam and checks where the value lands, what the call answers and which
// instances are marked for a refresh. Key writes the handle as a bare number and puts type and
// param in unescaped, so neither may hold a quote. The GlobalKey fixture gives the scene a second
// instance, clears the marks with ClearMarks and counts them afterwards with Marked. ClearMarks
// has to come after the binds and before the SetParam under test, so that the count covers that
// call alone.
std::string Key(const std::string& type, int handle, const std::string& param) {
  return R"({"name": "global", "type": ")" + type + R"(", "UUID": )" + std::to_string(handle) + R"(, "param": ")" +
         param + "\"}";
}

class GlobalKey : public DataBundleTest {
 protected:
  void SetUp() override {
    DataBundleTest::SetUp();
    // Together with the instance the scene already has this makes two, the count a light parameter
    // has to mark.
    second_ = Manager().CreateInstance(Scene()->handle);
    ASSERT_NE(second_, 0u);
  }
  // Every instance of the current scene with its uniform-refresh flag cleared.
  void ClearMarks() {
    for (auto& [handle, instance] : Scene()->instances) instance->state->appearance_dirty = false;
  }
  int Marked() const {
    int marked = 0;
    for (auto& [handle, instance] : Scene()->instances) marked += instance->state->appearance_dirty ? 1 : 0;
    return marked;
  }
  uint32_t second_ = 0;
};

TEST_F(GlobalKey, KeysThatAddressNoKindDoNothing) {
  ClearMarks();
  LogCapture log;
  // Besides the plain key these are a key without a type, one with an unknown type and one with an
  // empty type. SetParam answers true for them all, so its result does not tell that nothing was
  // set.
  for (const char* key : {"global", R"({"name": "global"})", R"({"name": "global", "type": "hair", "UUID": 1})",
                          R"({"name": "global", "type": "", "param": "x"})"}) {
    EXPECT_TRUE(SetParam(key, "[1, 2]")) << key;
  }
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(log.text(), "");
}

TEST_F(GlobalKey, MembersOfTheWrongTypeAreRefused) {
  const int light = MakeBundle("light");
  ASSERT_EQ(Bind(Scene()->handle, light), 1);
  ClearMarks();
  const std::string handle = std::to_string(light);
  // Each row spoils one member of a key that otherwise fits the bound light: the handle as text, a
  // fractional handle, a number as type, a list as param. The refusal can then only come from that
  // member.
  for (const std::string& key : std::vector<std::string>{
           R"({"name": "global", "type": "light", "UUID": ")" + handle + R"(", "param": "p"})",
           R"({"name": "global", "type": "light", "UUID": 1.5, "param": "p"})",
           R"({"name": "global", "type": 13, "UUID": )" + handle + R"(, "param": "p"})",
           R"({"name": "global", "type": "light", "UUID": )" + handle + R"(, "param": ["p"]})",
       }) {
    EXPECT_FALSE(SetParam(key, "1")) << key;
  }
  EXPECT_EQ(Marked(), 0);
  EXPECT_EQ(Scene()->light_system.m_components.at(0)->m_params.count("p"), 0u);
}

TEST_F(GlobalKey, ALightParameterMarksEveryInstanceOfTheScene) {
  const int light = MakeBundle("light");
  ASSERT_EQ(Bind(Scene()->handle, light), 1);
  ClearMarks();
  LogCapture log;
  const std::string key = Key("light", light, "L0_intensity");
  EXPECT_TRUE(SetParam(key, "[0.25, 2]"));
  EXPECT_EQ(Scene()->light_system.m_components.at(0)->m_params.at("L0_intensity"), (std::vector<float>{0.25f, 2.f}));
  EXPECT_EQ(Marked(), 2);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam: param = " + key + ", value = { 0.250000, 2.000000 }"))
      << log.text();

  // A handle no light has: logged by the light system, nothing marked, still true.
  ClearMarks();
  log.Clear();
  EXPECT_TRUE(SetParam(Key("light", light + 1000, "L0_intensity"), "1"));
  EXPECT_EQ(Marked(), 0);
  EXPECT_TRUE(log.Has("SetParam: invalid bundle_handle = " + std::to_string(light + 1000))) << log.text();
  EXPECT_FALSE(log.Has("ControllerManager::SetParam: param ="));
}

TEST_F(GlobalKey, BackgroundAndFaceDetailParametersReachTheirBundle) {
  const int background = CreateItem(BackgroundBundle("", {}));
  ASSERT_EQ(Bind(Scene()->handle, background), 1);
  EXPECT_TRUE(SetParam(Key("background", background, "size_x_tex_live"), "0.5"));
  EXPECT_EQ(Scene()->sprite_components.at(background)->m_params.at("size_x_tex_live"), std::vector<float>{0.5f});
  // An unknown background handle is refused with false, while an unknown light handle above still
  // answers true.
  EXPECT_FALSE(SetParam(Key("background", background + 1000, "size_x_tex_live"), "0.5"));

  const int detail = MakeTemplateItem("face_detail", {{"globals.json", R"({"name": "mole"})"}});
  ASSERT_EQ(BindToInstance(CurrentEntity(), detail), 1);
  ASSERT_EQ(Current()->face_detail_components.size(), 1u);
  const auto& component = *Current()->face_detail_components.front();
  // The key carries the component's own m_uuid here, not the item handle the background key uses.
  EXPECT_TRUE(SetParam(Key("face_detail", component.m_uuid, "blend_color"), "[0.5, 0.25, 1]"));
  EXPECT_EQ(component.m_params.at("blend_color"), (std::vector<float>{0.5f, 0.25f, 1.f}));
  // Without "UUID" the key names handle 0, which no bundle has.
  EXPECT_FALSE(SetParam(R"({"name": "global", "type": "face_detail", "param": "blend_color"})", "1"));
}

}  // namespace
}  // namespace kelo::test
