// A configuration data bundle bound to a scene configures it: data.json values by the key
// tables, the blendshape group counts, the tables (replaced, merged or kept), the bone group, and
// nothing at all when the bundle is faulty or not a configuration bundle.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "modules/avt_components/params/controller_global_params.h"
#include "tests/modules/avt_components/instance/data_bundle_fixture.h"

namespace kelo::test {
namespace {

using Controller::SceneParams;

// The helpers share the manager's current scene: FreshScene changes it, and BindData binds to
// whatever is current then. A test that needs defaults must call FreshScene before binding.
class DataSceneUpdate : public DataBundleTest {
 protected:
  // A new scene, made current; its values are the defaults.
  SceneParams& FreshScene() {
    // Creating a scene yields only its handle. It has to be made current before Scene() can refer
    // to it, both in the return below and in later BindData calls.
    const uint32_t handle = Manager().CreateScene();
    EXPECT_TRUE(Manager().SetCurrentScene(handle));
    return *Scene();
  }
  // A data bundle of the files bound to the current scene: 1 when taken.
  int BindData(const PackageEntries& files, const std::string& name = "data") {
    // Builds a new item from the given files on every call, so binding twice to one scene tests a
    // second bundle arriving after the first.
    return Bind(Scene()->handle, MakeTemplateItem(name, files));
  }
};

TEST_F(DataSceneUpdate, DataJsonValuesFollowTheKeyTables) {
  using Check = std::function<void(const SceneParams&)>;
  // The order matters: the first initializer is completed before the second starts, so Scene()
  // already means the new scene. Both defaults are copied by value, because each case below makes
  // another scene.
  const glm::vec3 right_default = FreshScene().female_ref_right, left_default = Scene()->female_ref_left;
  // Each case pairs a data.json text with a check on the scene it configured. A value of the wrong
  // type or out of range leaves the default: a list or 0.4 keeps shadow_map_size at 1024, and 1e9
  // keeps skeleton_capacity_size at 75. Fractions are rounded, so 74.49 gives 74. The lip colour
  // switch turns on strictly above one half: 0.5 is off, 0.51 is on.
  const std::pair<const char*, Check> cases[] = {
      {R"({"shadow_map_size": 2048})", [](const SceneParams& s) { EXPECT_EQ(s.shadow_map_size, 2048); }},
      {R"({"shadow_map_size": [2048.0, 1.0]})", [](const SceneParams& s) { EXPECT_EQ(s.shadow_map_size, 1024); }},
      {R"({"shadow_map_size": 0.4})", [](const SceneParams& s) { EXPECT_EQ(s.shadow_map_size, 1024); }},
      {R"({"skeleton_capacity_size": 74.5})", [](const SceneParams& s) { EXPECT_EQ(s.skeleton_capacity_size, 75); }},
      {R"({"skeleton_capacity_size": 74.49})", [](const SceneParams& s) { EXPECT_EQ(s.skeleton_capacity_size, 74); }},
      {R"({"skeleton_capacity_size": 1e9})", [](const SceneParams& s) { EXPECT_EQ(s.skeleton_capacity_size, 75); }},
      {R"({"update_normal_type": -1.7, "pupil_pos_filter_n": -0.7, "face_component_type_length": 2.5})",
       [](const SceneParams& s) {
         // The three results agree with adding one half and then truncating toward zero: -1.7
         // becomes -1.2 and then -1, -0.7 becomes -0.2 and then 0, 2.5 becomes 3. Rounding to
         // nearest would give -2 and -1 for the negatives.
         EXPECT_EQ(s.update_normal_type, -1);
         EXPECT_EQ(s.pupil_pos_filter_n, 0);
         EXPECT_EQ(s.face_component_type_length, 3);
       }},
      {R"({"rotation_filter_n": 3e38, "translation_filter_n": -3e38})",
       [](const SceneParams& s) {
         // Both numbers fit a float but not an int. They saturate at the int limits, where a plain
         // cast would be undefined behaviour.
         EXPECT_EQ(s.rotation_filter_n, INT_MAX);
         EXPECT_EQ(s.translation_filter_n, INT_MIN);
       }},
      {R"({"enable_change_lip_color": 0.5})", [](const SceneParams& s) { EXPECT_FALSE(s.enable_change_lip_color); }},
      {R"({"enable_change_lip_color": 0.51})", [](const SceneParams& s) { EXPECT_TRUE(s.enable_change_lip_color); }},
      {R"({"enable_change_lip_color": false, "enable_expression_postprocess": 0})",
       [](const SceneParams& s) {
         // Two switches with opposite rules: false is ignored for the key read from numbers, and 0
         // is ignored for the key read from booleans. Both therefore keep their default, true.
         EXPECT_TRUE(s.enable_change_lip_color) << "read from numbers only";
         EXPECT_TRUE(s.enable_expression_postprocess) << "read from booleans only";
       }},
      {R"({"enable_expression_postprocess": false, "use_low_resolution_tex": true, "enable_remap_skin_color": true})",
       [](const SceneParams& s) {
         EXPECT_FALSE(s.enable_expression_postprocess);
         EXPECT_TRUE(s.use_low_resolution_tex && s.enable_remap_skin_color);
       }},
      {R"({"female_ref_right": [1.0, 2, 3], "avgHeadColor": [0.5, 0.25, 1.0], "shadow_sample_offset_scale": 2.5})",
       [](const SceneParams& s) {
         // Only the first element has to be written as a floating-point number: [1.0, 2, 3] is
         // stored although 2 and 3 are integers. The JSON key avgHeadColor fills avg_head_color.
         EXPECT_EQ(s.female_ref_right, glm::vec3(1, 2, 3));
         EXPECT_EQ(s.avg_head_color, glm::vec3(0.5f, 0.25f, 1.0f));
         EXPECT_FLOAT_EQ(s.shadow_sample_offset_scale, 2.5f);
       }},
      {R"({"female_ref_right": [1, 2, 3], "male_ref_right": [1.0, 2], "male_ref_left": [1.0, 2, 3, 4]})",
       [right_default, left_default](const SceneParams& s) {
         // The other two lists start with 1.0 but hold two and four elements, and a vec3 takes
         // exactly three, so they keep the defaults as well. The male fields are compared with the
         // female defaults, which relies on both pairs having equal defaults.
         EXPECT_EQ(s.female_ref_right, right_default) << "an integer first element stores no list";
         EXPECT_EQ(s.male_ref_right, right_default);
         EXPECT_EQ(s.male_ref_left, left_default);
       }},
  };
  for (const auto& [data, check] : cases) {
    SCOPED_TRACE(data);
    // A new scene for each case, so a value set by one case can't pass for the default in the
    // next.
    FreshScene();
    LogCapture log;
    // A value that is ignored doesn't make the bundle fail: it is still taken and its other keys
    // apply.
    ASSERT_EQ(BindData({{"data.json", data}}), 1);
    check(*Scene());
  }
  FreshScene();
  LogCapture log;
  // 4097 is one past the upper limit of 4096. Both values are out of range in one bundle, to show
  // that the first warning doesn't stop the second key from being read and reported.
  BindData({{"data.json", R"({"shadow_map_size": 0.4, "skeleton_capacity_size": 4097})"}});
  EXPECT_TRUE(log.Has("DataComponent::Update: shadow_map_size = 0.4 is outside 1.."));
  EXPECT_TRUE(log.Has("DataComponent::Update: skeleton_capacity_size = 4097 is outside 1..4096, the scene keeps 75"));
}

TEST_F(DataSceneUpdate, GroupCountsOfferTheSceneADefaultMap) {
  struct Case {
    const char* data;
    int sizes[4];  // basic facial, oral cavity, tongue, ext
    // Whether the map must also hold the single pair 46 to 56.
    bool pair;
  };
  // With no count key the defaults 46, 11, 10, 0 apply. As soon as one count key appears, the
  // groups not named count as 0, so 47 basic facial shapes alone give 47, 0, 0, 0. A key with an
  // unusable value still has that effect: 5e9 doesn't fit an int, and all four counts become 0
  // instead of the defaults. The pair appears with 46 and 47 basic shapes, not with 51 or 0.
  const Case cases[] = {
      {R"({"num_basic_facial_bs": 47})", {47, 0, 0, 0}, true},
      {R"({"num_basic_facial_bs": 51, "num_tongue_bs": 10.4})", {51, 0, 10, 0}, false},
      {R"({"num_ext_bs": 3.0, "num_oral_cavity_bs": [1.0, 2]})", {0, 0, 0, 3}, false},
      {R"({"num_ext_bs": 5e9})", {0, 0, 0, 0}, false},
      {"{}", {46, 11, 10, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    FreshScene();
    ASSERT_EQ(BindData({{"data.json", c.data}}), 1);
    const Controller::BSMap& map = Scene()->bs_map;
    EXPECT_EQ(map.m_from_type, Controller::BS_MAP_FROM_DEFAULT);
    // Must list the groups in the order of Case::sizes, since the loop compares them by position.
    const int sizes[] = {map.m_num_basic_facial_bs, map.m_num_oral_cavity_bs, map.m_num_tongue_bs, map.m_num_ext_bs};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sizes[i], c.sizes[i]) << i;
    // Compared as a whole map, so an unexpected extra pair fails as well as a missing one.
    std::unordered_map<int, int> pairs;
    if (c.pair) pairs[46] = 56;
    EXPECT_EQ(map.m_sta_map, pairs);
  }

  // The default scene's instance is offered the new map; a map from a mesh is kept.
  ASSERT_TRUE(Manager().SetCurrentScene(1));
  ASSERT_EQ(BindData({{"data.json", R"({"num_basic_facial_bs": 52})"}}), 1);
  // Checks the instance's own state and not the scene's map: the bind has to carry the new map on
  // to the instance.
  EXPECT_EQ(Current()->state->bs_map.m_num_basic_facial_bs, 52);
  // The map's source type decides here. Once it is marked as coming from a mesh, the next bundle
  // is still taken, but its 47 doesn't replace the 46.
  Scene()->bs_map = Controller::BSMap(Controller::BS_MAP_FROM_MESH, 46, 0, 0, 0, {});
  ASSERT_EQ(BindData({{"data.json", R"({"num_basic_facial_bs": 47})"}}), 1);
  EXPECT_EQ(Scene()->bs_map.m_num_basic_facial_bs, 46);
}

TEST_F(DataSceneUpdate, EachBundleReplacesMergesOrKeepsItsTables) {
  SceneParams& scene = FreshScene();
  const std::string red = SolidImage(4, 4, 0xFF0000FF), green = SolidImage(4, 4, 0xFF00FF00);
  // The first bundle fills many tables at once, so that the second, which brings only shared
  // textures, shows what happens to each table whose file is absent.
  ASSERT_EQ(BindData({
                {"color.json", R"({"skin_color": [{"r": 200}]})"},
                {"facepup.json", R"({"jaw": 47})"},
                {"sharetextures.json", R"({"lut": "red.png", "spot": "red.png"})"},
                {"textures/red.png", red},
                {"materials/nan_materials.json", R"({"skin": 1})"},
                {"bone_group.json", R"({"bone_name_map": {"Root_M": "data_root"}})"},
                {"expression_postprocess.json", R"({"expression_postprocess": [{"name": "smile"}]})"},
                {"disable_dynamic_bone_set.json", R"({"hair": ["hat_1"]})"},
                {"deformation_config.json", R"({"default": {"height": {"leg": 0.5}}})"},
                {"collidMap.json", "bytes"},
                {"data.json", R"({"share_normal": [[{"mesh": "head"}]], "render_order": ["body", "hat"],
                                  "dynamicBone_type_map": {"cloth": {"body": "x"}}})"},
            }),
            1);
  EXPECT_EQ(scene.color_palettes.at("skin_color").at(0).r, 200.0f);
  EXPECT_EQ(scene.facepup_map.at("jaw"), 47);
  // Keeps the texture object itself, so that the comparison after the second bundle tests
  // identity: "spot" must be the same texture, not a reloaded equal one.
  const std::shared_ptr<GLTexture> spot = scene.share_textures.at("spot");
  EXPECT_EQ(scene.bone_group.bone_name_map.at("Root_M"), "data_root");
  // The file holds the five characters "bytes", which isn't JSON, and the table has five elements:
  // the content is stored raw under "default" and not parsed.
  EXPECT_EQ(scene.collision_map.at("default").size(), 5u);
  EXPECT_EQ(scene.avatar_system.GetRenderOrder(), (std::vector<std::string>{"body", "hat"}));

  // Names "lut" again with another image and leaves "spot" out, which separates merging by name
  // from replacing the whole table.
  ASSERT_EQ(BindData({{"sharetextures.json", R"({"lut": "green.png"})"}, {"textures/green.png", green}}), 1);
  EXPECT_TRUE(scene.color_palettes.empty() && scene.facepup_map.empty()) << "replaced whole";
  EXPECT_TRUE(scene.share_normal_infos.empty() && scene.data_string_tables.empty() && scene.collision_map.empty());
  EXPECT_TRUE(scene.avatar_system.GetRenderOrder().empty()) << "no render_order empties the order";
  EXPECT_EQ(scene.share_textures.at("spot"), spot) << "shared textures merge by name";
  EXPECT_NE(scene.share_textures.at("lut"), spot);
  EXPECT_EQ(scene.nan_materials, nlohmann::json::parse(R"({"skin": 1})")) << "no file keeps the document";
  // These three tables outlive a bundle that lacks their files, unlike the palettes and the face
  // map above. The post-processing list, given without a group name, is stored under "default".
  EXPECT_EQ(scene.expression_postprocess.count("default"), 1u);
  EXPECT_EQ(scene.data_set_map.count("hair"), 1u);
  EXPECT_EQ(scene.data_weight_map.count("default"), 1u);
  EXPECT_TRUE(scene.bone_group.bone_name_map.empty()) << "an empty group takes the controller bundle's";
}

TEST_F(DataSceneUpdate, AnEmptyBoneGroupTakesTheControllerBundlesUnlessThereIsNone) {
  SceneParams& scene = FreshScene();
  Manager().m_global_params->bone_group.bone_name_map["Root_M"] = "global_root";
  // A group that sets only the camera bone already counts as not empty. The fallback works on the
  // whole group, not field by field, so bone_name_map stays empty although the controller's has an
  // entry.
  ASSERT_EQ(BindData({{"bone_group.json", R"({"camera_focus_bone_name": "Head"})"}}), 1);
  EXPECT_EQ(scene.bone_group.camera_focus_bone_name, "Head");
  EXPECT_TRUE(scene.bone_group.bone_name_map.empty());
  // A bundle without any files is valid and taken. Its bone group is empty, so the controller's
  // group replaces the one from the previous bundle.
  ASSERT_EQ(BindData({}), 1);
  EXPECT_EQ(scene.bone_group.bone_name_map.at("Root_M"), "global_root");

  scene.bone_group.bone_name_map["Root_M"] = "own";
  // Calls Update directly to pass a null second argument, so there is no controller group to fall
  // back on. An empty group in the bundle then leaves the scene's own in place.
  ReadData(MakeTemplateItem("data", {}))->Update(Scene(), nullptr);
  EXPECT_EQ(scene.bone_group.bone_name_map.at("Root_M"), "own");
}

TEST_F(DataSceneUpdate, AFaultyOrNonConfigurationBundleLeavesTheSceneAsItWas) {
  SceneParams& scene = FreshScene();
  ASSERT_EQ(BindData({{"color.json", R"({"skin_color": [{"r": 200}]})"}}), 1);
  // The faults sit at different points: data.json cut off after usable keys, a number beyond the
  // float range after valid values, and a broken second file beside a good data.json. A bundle
  // must therefore be read completely before anything is applied. The age bundle has to stay last,
  // because the loop picks out the last entry as the one that is taken.
  const std::pair<const char*, PackageEntries> bundles[] = {
      {"data", {{"data.json", R"({"shadow_map_size": 2048, "color_keys": ["fresh_color"], "x": [)"},
                {"color.json", "{}"}}},
      {"data", {{"data.json", R"({"shadow_map_size": 2048, "num_basic_facial_bs": 47, "far": 1e300})"}}},
      {"data", {{"data.json", R"({"shadow_map_size": 2048})"}, {"hide_dc_array_map.json", "[1"}}},
      {"data", {{"globals.json", R"({"type": "age"})"}, {"data.json", R"({"shadow_map_size": 2048})"}}},
  };
  for (size_t i = 0; i < std::size(bundles); ++i) {
    SCOPED_TRACE(i);
    const int item = MakeTemplateItem(bundles[i].first, bundles[i].second);
    LogCapture log;
    // Stored instead of asserted at once, because the expected result differs for the last bundle
    // while the checks that nothing changed hold for all of them.
    const int taken = Bind(scene.handle, item);
    EXPECT_EQ(scene.shadow_map_size, 1024);
    EXPECT_EQ(scene.color_palettes.count("skin_color"), 1u);
    EXPECT_EQ(scene.bs_map.m_num_basic_facial_bs, 46);
    // Parameter setters live in the manager, not in the scene, so a key registered by the broken
    // first bundle would go unnoticed by the scene checks.
    EXPECT_EQ(Manager().m_param_setters.count("fresh_color"), 0u);
    // Holds for the age bundle too: being taken doesn't give the item a nonzero UUID here.
    EXPECT_EQ(UUIDOf(item), 0);
    if (i + 1 == std::size(bundles)) {
      EXPECT_EQ(taken, 1) << "an age bundle is taken and changes nothing";
    } else {
      EXPECT_EQ(taken, 0);
      EXPECT_TRUE(log.Has("OnBind std::exception:")) << log.text();
    }
  }
}

}  // namespace
}  // namespace kelo::test
