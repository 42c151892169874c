// The colour parameters as scripts set them: named colours and intensities, the palette indices,
// the skin specular intensity, material colour sources by JSON key, and the C API's colour
// operations by instance handle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

// Runs on a fresh controller with small known palettes, so each expected colour can be read off a
// row. Tests set values through SetParam or the manager's calls by handle and then look at the
// instance state or at the JSON of a bound mesh.
class ColourParams : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_GE(MakeController(), 1);
    // Three skin rows and four lip rows, so valid indices run to 2 and 3. The first three numbers
    // of a row are the colour in 0 to 255.
    Scene()->color_palettes["skin_color"] = {{250, 220, 200, 1, 1}, {200, 150, 120, 1, 1}, {120, 80, 60, 1, 1}};
    Scene()->color_palettes["lip_color"] = {{10, 10, 10, 1, 1}, {20, 20, 20, 1, 1}, {30, 30, 30, 1, 1},
                                            {40, 40, 40, 1, 1}};
  }
  Controller::Instance::State& State() { return *Current()->state; }
  // A mesh bundle of that template whose materials.json holds one material, bound to the instance.
  Controller::MeshComponentObject& BindMesh(const std::string& type) {
    // The type becomes the bundle's template name, which the "type" of a JSON key is matched
    // against. The coat starts with color_from "x", so a test can tell an untouched source from a
    // changed one.
    const int item = CreateItem(WithEmptyMesh({{"builtin_info.json", "{\"name\": \"" + type + "\"}"},
                                               {"globals.json", R"({"name": "m"})"},
                                               {"materials.json", R"({"coat": {"color_from": "x"}})"}}));
    EXPECT_EQ(BindToInstance(CurrentEntity(), item), 1);
    // The object just bound is the last in the list; the reference is good while the instance
    // keeps it.
    return *Current()->mesh_objects.back();
  }
};

// Lip indices round to the nearest, 2.5 to 3 and 2.4 to 2, while skin indices drop the fraction,
// 2.9 to 2. A lip value of -0.7 ends at 0, not at a negative index.
TEST_F(ColourParams, PaletteIndicesRoundAsTheirRowsSay) {
  struct Case {
    const char* key;
    const char* value;
    int index;
  };
  for (const Case& c : {Case{"lip_color_index", "2.5", 3}, Case{"lip_color_index", "-0.7", 0},
                        Case{"lip_color_index", "2.4", 2}, Case{"skin_color_index", "2.9", 2},
                        Case{"skin_color_index", "1.2", 1}}) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    EXPECT_TRUE(SetParam(c.key, c.value));
    const bool lip = std::string(c.key) == "lip_color_index";
    EXPECT_EQ(lip ? State().lip_color_index : State().targetHeadColorIndex, c.index);
  }
  // Depends on the last case above, which leaves skin index 1: row 1 is 200, 150, 120, stored
  // divided by 255. A case added after it would change the expected colour.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(State().targetHeadColor[i], glm::vec3(200, 150, 120)[i] / 255.0f, 1e-6f);
  EXPECT_TRUE(State().head_color_overridden);
  EXPECT_EQ(Manager().GetInstanceSkinColorIndex(CurrentEntity()), 1);
  // An unknown handle gives 0, which is also a valid row, so the result alone does not tell the
  // two apart.
  EXPECT_EQ(Manager().GetInstanceSkinColorIndex(CurrentEntity() + 1000), 0);
  EXPECT_FALSE(SetParam("lip_color_index", "[]"));
}

TEST_F(ColourParams, NamedColoursIntensitiesAndTheSpecularIntensity) {
  EXPECT_TRUE(SetParam("avt_hair_color", "[115, 115, 115]"));
  // The "avt_" prefix is not part of the key under which the colour is stored.
  EXPECT_NEAR(State().color_change_items.at("hair_color").intensity, 0.5f, 1e-5f);
  EXPECT_TRUE(SetParam("veil_color", "[255, 0, 0]")) << "bound on first use";
  EXPECT_EQ(State().color_change_items.at("veil_color").mode, 2);
  EXPECT_TRUE(SetParam("veil_color_intensity", "0.3"));
  EXPECT_EQ(State().color_change_items.at("veil_color").intensity, 0.3f);
  // The map key loses the "_intensity" suffix, but the item's name keeps the whole parameter name.
  EXPECT_EQ(State().color_change_items.at("veil_color").name, "veil_color_intensity");
  EXPECT_FALSE(SetParam("veil_color", "[]"));

  std::vector<float> value{0.4f};
  // Nothing is left once the suffix is taken off, so there is no colour to set; a single letter
  // before it is enough.
  EXPECT_FALSE(Manager().SetterInstanceColorIntensity_Impl(Scene(), Current(), "_intensity", value));
  EXPECT_TRUE(Manager().SetterInstanceColorIntensity_Impl(Scene(), Current(), "a_intensity", value));
  EXPECT_EQ(State().color_change_items.at("a").intensity, 0.4f);

  EXPECT_TRUE(SetParam("skin_spec_intensity", "0.25"));
  EXPECT_EQ(State().skin_spec_intensity, 0.25f);

  EXPECT_TRUE(Manager().SetInstanceColor(CurrentEntity(), "skin_color", 200, 100, 50));
  // The skin colour goes to the head colour instead of the named items, scaled to 0 to 1: 200
  // becomes about 0.784.
  EXPECT_EQ(State().targetHeadColor, glm::vec3(200, 100, 50) / 255.0f);
  EXPECT_FALSE(Manager().SetInstanceColor(CurrentEntity(), nullptr, 1, 2, 3));
  EXPECT_FALSE(Manager().SetInstanceColor(CurrentEntity() + 1000, "skin_color", 1, 2, 3));
  EXPECT_TRUE(Manager().SetInstanceColorIntensity(CurrentEntity(), "hair_color_intensity", 0.7f));
  EXPECT_EQ(State().color_change_items.at("hair_color").intensity, 0.7f);
  // Without the "_intensity" suffix the name is refused, even though a hair_color item exists by
  // now.
  EXPECT_FALSE(Manager().SetInstanceColorIntensity(CurrentEntity(), "hair_color", 0.7f));
}

TEST_F(ColourParams, AJsonKeySetsAMaterialAndItsColourSource) {
  Controller::MeshComponentObject& object = BindMesh("default");
  // The null entry makes the removal visible: the key must be gone afterwards, not merely hold
  // null.
  object.m_materials["coat"] = nullptr;  // a prepared material, to be made again
  const std::string key = R"({"name": "x", "type": "default", "thing": "coat", "param": "from_hair_color"})";
  // Cleared so that the flag found set below can only come from this SetParam.
  State().appearance_dirty = false;
  EXPECT_TRUE(SetParam(key, "1"));
  const nlohmann::json& coat = object.m_materials_json.at("coat");
  EXPECT_EQ(coat.at("from_hair_color"), 1.0);
  // For the default template a "from_" parameter set to 1 also writes the rest of its name as the
  // colour source; setting it to 0 below empties the source.
  EXPECT_EQ(coat.at("color_from"), "hair_color");
  EXPECT_EQ(object.m_materials.count("coat"), 0u);
  EXPECT_TRUE(State().appearance_dirty);
  EXPECT_TRUE(SetParam(key, "0"));
  EXPECT_EQ(object.m_materials_json.at("coat").at("color_from"), "");
  EXPECT_TRUE(SetParam(R"({"name": "x", "type": "default", "thing": "coat", "param": "tint"})", "[0.1, 0.2]"));
  EXPECT_EQ(object.m_materials_json.at("coat").at("tint").get<std::vector<float>>(), (std::vector<float>{0.1f, 0.2f}));
  EXPECT_TRUE(SetParam(R"({"name": "x", "type": "default", "thing": "none", "param": "tint"})", "1"))
      << "no such material: nothing changes";
  // The call succeeds without a match, so the size is what shows that no "none" material was
  // added.
  EXPECT_EQ(object.m_materials_json.size(), 1u);
  EXPECT_FALSE(SetParam(key, "[]"));
}

TEST_F(ColourParams, OtherTemplatesOnlyChangeTheMember) {
  Controller::MeshComponentObject& object = BindMesh("hair");
  EXPECT_TRUE(SetParam(R"({"name": "x", "type": "hair", "thing": "coat", "param": "from_hair_color"})", "1"));
  EXPECT_EQ(object.m_materials_json.at("coat").at("from_hair_color"), 1.0);
  // Still the value from BindMesh: for a hair bundle the parameter is stored but the colour source
  // is not derived from it.
  EXPECT_EQ(object.m_materials_json.at("coat").at("color_from"), "x");
  EXPECT_TRUE(SetParam(R"({"name": "x", "type": "default", "thing": "coat", "param": "p"})", "1"))
      << "another template matches nothing";
  EXPECT_FALSE(object.m_materials_json.at("coat").contains("p"));
}

}  // namespace
}  // namespace kelo::test
