// Data bundles read into data components: globals.json and the data type, data.json by JSON
// type, palettes, the tables, the hide-list merge, what an absent bundle gives, the files that
// make construction fail, and binding the component to an instance.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modules/avt_components/instance/bs_map.h"
#include "modules/avt_components/params/color_manager.h"
#include "tests/modules/avt_components/instance/data_bundle_fixture.h"

namespace kelo::test {
namespace {

using Controller::DataComponent;
using nlohmann::json;

TEST_F(DataBundleTest, DataJsonValuesAreFiledByTheirJsonType) {
  LogCapture log;
  const auto data = ReadData({{"data.json", R"({
      "i": 2, "f": 1.5, "fl": [1.0, 2], "il": [1, 2.5], "empty": [], "b": true, "s": "text",
      "sl": ["a", "b"], "nul": null, "obj": {"x": 1},
      "bundle_resource_type_map": {"hat_": "hat"},
      "bundle_resource_body_part_type_map": {"head": ["hat", "hair", "hat"]},
      "dynamicBone_type_map": {"cloth": {"body": "dynamicBone_body_collision"}},
      "share_normal": [[{"mesh": "head", "share_vertex": [1, 2]}, 5], null]})"}});
  const std::map<std::string, std::vector<float>> floats{{"i", {2.0f}}, {"f", {1.5f}}, {"fl", {1.0f, 2.0f}}};
  EXPECT_EQ(data->m_config_floats, floats) << "integer lists and empty lists are not numbers";
  EXPECT_EQ(data->m_config_bools, (std::map<std::string, bool>{{"b", true}}));
  EXPECT_EQ(data->m_config_strings, (std::map<std::string, std::string>{{"s", "text"}}));
  EXPECT_EQ(data->m_config_string_arrays, (std::map<std::string, std::vector<std::string>>{{"sl", {"a", "b"}}}));
  EXPECT_TRUE(log.Has("DataComponent::DataComponent: data.json is invalid, nul type is invalid"));
  EXPECT_EQ(data->m_bundle_resource_type_map.at("hat_"), "hat");
  EXPECT_EQ(data->m_bundle_resource_body_part_type_map.at("head").size(), 2u);
  EXPECT_EQ(data->m_dynamic_bone_type_map.at("cloth").at("body"), "dynamicBone_body_collision");

  ASSERT_EQ(data->m_share_normal_infos.size(), 2u);
  const auto& group = data->m_share_normal_infos[0].mesh_infos;
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0].mesh, "head");
  EXPECT_EQ(group[0].share_vertex, (std::vector<int>{1, 2}));
  EXPECT_TRUE(group[0].disable_vertex.empty() && group[0].hide_vertex.empty());
  EXPECT_TRUE(group[1].mesh.empty() && group[1].share_vertex.empty()) << "an entry that is not an object";
  EXPECT_TRUE(data->m_share_normal_infos[1].mesh_infos.empty()) << "a null group is empty";
}

TEST_F(DataBundleTest, TheTemplateAndGlobalsTypeDecideWhatIsRead) {
  struct Case {
    const char* name;
    const char* type;  // the "type" member of globals.json as JSON, or none
    int32_t data_type;
    bool warns;
  };
  const Case cases[] = {
      {"data", nullptr, DataComponent::kConfigData, false},
      {"data", "\"age\"", DataComponent::kAgeData, false},
      {"item_data", nullptr, DataComponent::kPlainData, false},
      {"item_data", "\"config\"", DataComponent::kConfigData, false},
      {"item_data", "\"Config\"", DataComponent::kPlainData, false},
      {"eyelid", "1", DataComponent::kPlainData, false},
      {"deformation_value", "true", DataComponent::kPlainData, true},
      {"age_level", nullptr, DataComponent::kAgeData, false},
      {"age_level", "\"config\"", DataComponent::kConfigData, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.type ? c.type : "-"));
    const std::string globals = c.type ? std::string("{\"type\": ") + c.type + "}" : "{}";
    LogCapture log;
    const auto data = ReadData({{"globals.json", globals}, {"data.json", R"({"x": 1.5})"}}, c.name);
    EXPECT_EQ(data->m_type, Controller::ComponentType::Data);
    EXPECT_EQ(data->m_data_type, c.data_type);
    EXPECT_EQ(data->m_config_floats.count("x"), c.data_type == DataComponent::kConfigData ? 1u : 0u);
    EXPECT_EQ(log.Has("DataComponent: globals.json is invalid, memeber type's type is invalid"), c.warns);
    EXPECT_EQ(data->m_resource_name, "unknow");
  }

  LogCapture log;
  const auto data = ReadData({{"globals.json", R"({"name": "cfg", "flag": false, "none": null, "n": 3,
      "facepup_bs_group_choice": {"eye": "big"},
      "bs_map": {"basic_facial": 46, "oral_cavity": 0, "tongue": 0, "ext": 2}})"}});
  EXPECT_EQ(data->m_resource_name, "cfg");
  EXPECT_TRUE(log.Has("DataComponent: globals.json is invalid, memeber flag's type is invalid"));
  EXPECT_TRUE(log.Has("DataComponent: globals.json is invalid, memeber none's type is invalid"));
  EXPECT_EQ(data->m_facepup_bs_group_choice, (std::map<std::string, std::string>{{"eye", "big"}}));
  ASSERT_TRUE(data->m_bs_map);
  EXPECT_EQ(data->m_bs_map->m_from_type, Controller::BS_MAP_FROM_DATA);
  EXPECT_EQ(data->m_bs_map->m_num_ext_bs, 2);
}

TEST_F(DataBundleTest, PalettesTakeListsOrNumberedMembersInOrder) {
  LogCapture log;
  const auto data = ReadData({{"color.json", R"({
      "skin": {"1": {"r": 128}, "3": {"g": 7}},
      "lip": [{"r": 1}, {"b": 2}, [5]],
      "none": [], "text": "red"})"},
                              {"facepup.json", R"({"jaw": 47, "chin": 2.7, "on": true})"}});
  ASSERT_EQ(data->m_color_map.count("skin"), 1u);
  ASSERT_EQ(data->m_color_map.at("skin").size(), 1u) << "\"3\" is never read";
  EXPECT_FLOAT_EQ(data->m_color_map.at("skin")[0].r, 128.0f);
  EXPECT_FLOAT_EQ(data->m_color_map.at("skin")[0].g, 1.0f);
  EXPECT_TRUE(log.Has("DataComponent::DataComponent: color.json is invalid, skin' size = 2 has no 2"));
  const auto& lip = data->m_color_map.at("lip");
  ASSERT_EQ(lip.size(), 3u);
  EXPECT_FLOAT_EQ(lip[0].r, 1.0f);
  EXPECT_FLOAT_EQ(lip[1].b, 2.0f);
  EXPECT_FLOAT_EQ(lip[2].r + lip[2].g + lip[2].b + lip[2].intensity + lip[2].weight, 5.0f) << "an array is all 1.0";
  EXPECT_EQ(data->m_color_map.size(), 2u) << "no entry without a colour";
  EXPECT_EQ(data->m_facepup_map, (std::map<std::string, int32_t>{{"jaw", 47}, {"chin", 2}, {"on", 1}}));
}

TEST_F(DataBundleTest, TablesFillTheirMembers) {
  const size_t transfers = Controller::ColorManager::Inst().Records().size();
  const auto data = ReadData({
      {"materials/nan_materials.json", R"({"skin": {"roughness": 0.5}})"},
      {"bone_group.json", R"({"bone_name_map": {"Root_M": "root"}})"},
      {"expression_postprocess.json", R"({"expression_postprocess": [{"name": "smile", "index": 3}],
          "expression_postprocess_map": {"young": []},
          "blend_expression_outer_postprocess_map": {"old": [{"name": "frown", "index": 4}]}})"},
      {"disable_dynamic_bone_set.json", R"({"hair": ["hat_1", "hat_1", "hat_2"], "none": []})"},
      {"enable_special_bone_data_map.json", R"({"skirt": {"coat": ["Hip_L"]}, "empty": {}})"},
      {"bone_transform_map.json", R"({"shoe": {" a ; b;b ": {"Heel": [1, 2]}, ";;  ;": {"Toe": [3]}}})"},
      {"gl_shader_define.json", R"({"prepare_gl_shader_define": [["USE_SHADOW", "PC_PLATFORM"], []]})"},
      {"deformation_config.json", R"({"default": {"height": {"leg": 0.5}}, "kid": {}})"},
      {"hue_saturation.json", R"({"hue_saturation_params": [{"src": [10.9, 20.2, 30.9], "tar": [1, 2, 3],
          "param": [36, -50, 10]}, 7]})"},
      {"transition.json", R"({"transition": []})"},
      {"hide_dc_array_map.json", R"({"neck": {"scarf_.*": ["neck"]}})"},
      {"collidMap.json", ""},
      {"collidMap_young_100.json", std::string("a\0b", 3)},
  });
  EXPECT_EQ(data->m_nan_materials, json::parse(R"({"skin": {"roughness": 0.5}})"));
  EXPECT_TRUE(data->m_nv_materials.is_null());
  EXPECT_EQ(data->m_bone_group.bone_name_map.at("Root_M"), "root");
  ASSERT_EQ(data->m_expr_postprocess_map.size(), 1u) << "the list wins over the map";
  EXPECT_EQ(data->m_expr_postprocess_map.at("default").at(0).index, 3);
  EXPECT_EQ(data->m_blend_expr_outer_postprocess_map.at("old").at(0).name, "frown");
  EXPECT_EQ(data->m_disable_dynamic_bone_set,
            (std::map<std::string, std::set<std::string>>{{"hair", {"hat_1", "hat_2"}}}));
  EXPECT_EQ(data->m_enable_special_bone_data_map.size(), 1u);
  EXPECT_EQ(data->m_enable_special_bone_data_map.at("skirt").at("coat"), std::vector<std::string>{"Hip_L"});

  const auto& shoe = data->m_bone_transform_map.at("shoe");
  ASSERT_EQ(shoe.size(), 2u);
  EXPECT_EQ(shoe[0].bone_names, (std::unordered_set<std::string>{"a", "b"}));
  EXPECT_EQ(shoe[0].transform_values.at("Heel"), (std::vector<float>{1, 2}));
  EXPECT_TRUE(shoe[1].bone_names.empty()) << "empty and blank parts name no bone";

  EXPECT_EQ(data->m_prepare_gl_shader_define,
            (std::vector<std::vector<std::string>>{{"USE_SHADOW", "PC_PLATFORM"}, {}}));
  EXPECT_FLOAT_EQ(data->m_deformation_config.at("default").at("height").at("leg"), 0.5f);
  EXPECT_TRUE(data->m_deformation_config.at("kid").empty());
  EXPECT_EQ(data->m_transition_config, json::parse(R"({"transition": []})"));
  EXPECT_EQ(data->m_avatar_system_config, json::parse(R"({"drawcall": {"neck": {"scarf_.*": ["neck"]}}})"));
  EXPECT_EQ(data->m_collid_maps.count("default"), 0u) << "a file of no bytes";
  EXPECT_EQ(data->m_collid_maps.at("young_100"), (std::vector<char>{'a', '\0', 'b'}));

  const auto& records = Controller::ColorManager::Inst().Records();
  ASSERT_EQ(records.size(), transfers + 2);
  const Controller::HueSaturationRecord& pair = records[transfers];
  EXPECT_EQ(pair.source, (std::array<uint32_t, 3>{10, 20, 30}));
  EXPECT_EQ(pair.target, (std::array<uint32_t, 3>{1, 2, 3}));
  EXPECT_FLOAT_EQ(pair.shift[0], 0.1f);
  EXPECT_FLOAT_EQ(pair.shift[1], -0.5f);
  EXPECT_FLOAT_EQ(pair.shift[2], 0.1f);
  EXPECT_EQ(records[transfers + 1].shift, (std::array<float, 3>{0, 0, 0})) << "an element that is not an object";
}

TEST_F(DataBundleTest, HideListsReplaceDrawcallMembersOfTheConfiguration) {
  struct Case {
    const char* config;
    const char* hide;
    const char* merged;  // null when the merge raises
  };
  const Case cases[] = {
      {"null", "null", R"({"drawcall": null})"},
      {"null", R"({"neck": {"scarf": ["neck"]}})", R"({"drawcall": {"neck": {"scarf": ["neck"]}}})"},
      {R"({"mesh": {"a": "b"}, "drawcall": {"neck": 1, "ar": 2}})", R"({"neck": 3})",
       R"({"mesh": {"a": "b"}, "drawcall": {"neck": 3, "ar": 2}})"},
      {"null", R"(["x", "y"])", R"({"drawcall": {"0": "x", "1": "y"}})"},
      {"null", R"("x")", R"({"drawcall": {"": "x"}})"},
      {R"({"drawcall": "text"})", "null", R"({"drawcall": "text"})"},
      {R"({"drawcall": "text"})", R"({"neck": 1})", nullptr},
      {"[1]", "null", nullptr},
  };
  const auto data = ReadData(PackageEntries{});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " + " + c.hide);
    data->m_avatar_system_config = json::parse(c.config);
    if (!c.merged) {
      EXPECT_THROW(data->ProcessHideDrawcallArrayMap(json::parse(c.hide)), json::type_error);
      continue;
    }
    data->ProcessHideDrawcallArrayMap(json::parse(c.hide));
    EXPECT_EQ(data->m_avatar_system_config, json::parse(c.merged));
  }
}

TEST_F(DataBundleTest, AnAbsentBundleReadsAsNoFiles) {
  const auto empty = ReadData(PackageEntries{});
  const auto other_template = ReadData(MakeTemplateItem("some_item", {}));
  DukValue stale = Eval("({name: 'data', handle: 100000, UUID: 7})");
  const auto orphan = Controller::MakeGLReleasable<DataComponent>(stale);
  EXPECT_EQ(orphan->m_uuid, 7);
  EXPECT_EQ(other_template->m_data_type, DataComponent::kPlainData);
  for (const auto* data : {empty.get(), orphan.get()}) {
    EXPECT_EQ(data->m_data_type, DataComponent::kConfigData);
    EXPECT_EQ(data->m_resource_name, "unknow");
    EXPECT_EQ(data->m_avatar_system_config, json::parse(R"({"drawcall": null})"));
    EXPECT_TRUE(data->m_transition_config.is_null() && data->m_nan_materials.is_null());
    EXPECT_TRUE(data->m_config_floats.empty() && data->m_color_map.empty() && data->m_share_textures.empty());
    EXPECT_TRUE(data->m_collid_maps.empty() && !data->m_bs_map);
  }
}

TEST_F(DataBundleTest, AFaultyFileMakesNoComponentAndLoadsNoColourTransfers) {
  const std::pair<const char*, const char*> faults[] = {
      {"globals.json", "{"},
      {"globals.json", R"({"name": 5})"},
      {"globals.json", R"({"facepup_bs_group_choice": {"eye": 1}})"},
      {"data.json", R"({"keys": ["a", 1]})"},
      {"data.json", R"({"far": 1e300})"},
      {"data.json", R"({"big": 3000000000})"},
      {"data.json", R"({"bundle_resource_type_map": {"hat_": 1}})"},
      {"data.json", R"({"share_normal": [[{"mesh": 5}]]})"},
      {"color.json", R"({"skin": [{"r": "red"}]})"},
      {"facepup.json", "[1]"},
      {"sharetextures.json", R"({"spmap": 1})"},
      {"bone_transform_map.json", R"({"shoe": {"a": 1}})"},
      {"deformation_config.json", R"({"default": {"height": {"leg": "x"}}})"},
      {"avatar_system_config.json", "[1]"},
      {"hide_dc_array_map.json", "{\"neck\": "},
      {"hue_saturation.json", R"({"hue_saturation_params": [{"src": [1, 2]}]})"},
  };
  const size_t transfers = Controller::ColorManager::Inst().Records().size();
  for (const auto& [file, content] : faults) {
    SCOPED_TRACE(std::string(file) + ": " + content);
    PackageEntries files{{"hue_saturation.json", R"({"hue_saturation_params": [{"src": [1, 2, 3]}]})"}};
    files[file] = content;
    const int item = MakeTemplateItem("data", files);
    const size_t before = Registered();
    EXPECT_ANY_THROW(ReadData(item));
    EXPECT_EQ(Registered(), before);
    EXPECT_EQ(Controller::ColorManager::Inst().Records().size(), transfers);
  }
}

// A data bundle bound to a scene names its item there, so the scene's avatars find its colour
// transfers; bound twice it is named once, and once its item is gone it names nothing.
TEST_F(DataBundleTest, ASceneNamesTheItemsWhoseDataConfiguredIt) {
  const char* const kTransfer = R"({"hue_saturation_params": [{"src": [1, 2, 3], "tar": [4, 5, 6]}]})";
  int items[] = {MakeTemplateItem("data", {{"hue_saturation.json", kTransfer}}),
                 MakeTemplateItem("data", {{"hue_saturation.json", kTransfer}})};
  const auto scene = Manager().m_current_scene;
  ASSERT_TRUE(scene);
  ASSERT_EQ(vkBindItemsToScene(int(scene->handle), items, 2), 2);
  ASSERT_EQ(vkBindItemsToScene(int(scene->handle), items, 1), 1);
  ASSERT_EQ(scene->data_items.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(scene->data_items[i].lock(), g_context.ItemAt(items[i])) << i;
  vkDestroyItem(items[0]);
  g_context.DestroyPendingItems();
  EXPECT_TRUE(scene->data_items[0].expired());
}

TEST_F(DataBundleTest, BindingHandsTheInstanceGroupChoicesAndTheMap) {
  const int with_map = MakeTemplateItem("item_data", {{"globals.json", R"({"name": "d1",
      "facepup_bs_group_choice": {"eye": "big", "nose": "small"},
      "bs_map": {"basic_facial": 51, "oral_cavity": 0, "tongue": 0, "ext": 0}})"}});
  const int plain = MakeTemplateItem("item_data", {{"globals.json", R"({"name": "d2",
      "facepup_bs_group_choice": {"eye": "round"}})"}});
  Controller::Instance::State& state = *Current()->state;
  ASSERT_EQ(state.bs_map.m_from_type, Controller::BS_MAP_FROM_DEFAULT);

  ASSERT_EQ(BindToInstance(CurrentEntity(), with_map), 1);
  EXPECT_EQ(state.facepup_bs_group_choice, (std::map<std::string, std::string>{{"eye", "big"}, {"nose", "small"}}));
  EXPECT_EQ(state.bs_map.m_from_type, Controller::BS_MAP_FROM_DATA);
  EXPECT_EQ(state.bs_map.m_num_basic_facial_bs, 51);

  ASSERT_EQ(BindToInstance(CurrentEntity(), plain), 1);
  EXPECT_EQ(state.facepup_bs_group_choice.at("eye"), "round");
  ASSERT_EQ(UnbindFromInstance(CurrentEntity(), with_map), 1);
  EXPECT_EQ(state.facepup_bs_group_choice, (std::map<std::string, std::string>{}))
      << "its keys go, whatever they hold now";
  EXPECT_EQ(state.bs_map.m_num_basic_facial_bs, 51) << "the scene's built-in map ranks lower";

  // A map from the head mesh outranks the bundle's.
  state.bs_map = Controller::BSMap(Controller::BS_MAP_FROM_MESH, 46, 0, 0, 0, {});
  ASSERT_EQ(BindToInstance(CurrentEntity(), with_map), 1);
  EXPECT_EQ(state.bs_map.m_from_type, Controller::BS_MAP_FROM_MESH);
  EXPECT_EQ(state.bs_map.m_num_basic_facial_bs, 46);

  // Unbinding what was never bound warns and changes nothing.
  const auto stray = ReadData(plain);
  state.facepup_bs_group_choice["eye"] = "kept";
  LogCapture log;
  stray->Unbind(Current().get(), Scene());
  EXPECT_TRUE(log.Has("component::UnRegister failed"));
  EXPECT_EQ(state.facepup_bs_group_choice.at("eye"), "kept");
}

}  // namespace
}  // namespace kelo::test
