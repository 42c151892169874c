#include "modules/avt_components/bundles/mesh_component.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/server_info.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using Controller::MeshComponent;
using kelo::test::BuiltinName;
using kelo::test::PackageEntries;
using kelo::test::PackageItem;
using kelo::test::WithMesh;

std::shared_ptr<MeshComponent> Read(const PackageEntries& files) {
  auto item = PackageItem(files);
  return Controller::MakeGLReleasable<MeshComponent>(item.get());
}

TEST(MeshComponent, ReadsTheMeshAndTheDescriptionsOfThePackage) {
  auto component = Read(WithMesh({"Face", "Eye"}, {{"builtin_info.json", BuiltinName("hair")},
                                                   {"globals.json", R"({"name": "bob", "x": 1})"},
                                                   {"materials.json", R"({"Face": {}})"},
                                                   {"info.json", R"({"gender_given": 1})"},
                                                   {"dynamicBone.json", "[1]"},
                                                   {"dynamicBone_body_collision.json", ""},
                                                   {"collidMap_young_100.json", "ab"}}));
  EXPECT_EQ(component->m_name_enum, Controller::BundleTemplateType::Hair);
  EXPECT_EQ(component->m_resource_name, "bob");
  ASSERT_TRUE(component->m_mesh);
  EXPECT_EQ(kelo::test::DrawcallNames(*component->m_mesh), (std::vector<std::string>{"Face", "Eye"}));
  EXPECT_EQ(component->m_globals.at("x"), 1);
  EXPECT_EQ(component->m_materials_text, R"({"Face": {}})");
  ASSERT_TRUE(component->m_server_info);
  EXPECT_EQ(component->m_server_info->gender_given, 1);
  EXPECT_EQ(component->m_dynamic_bone_texts, (std::unordered_map<std::string, std::string>{{"dynamicBone", "[1]"}}));
  EXPECT_EQ(component->m_collide_configs,
            (std::unordered_map<std::string, std::vector<char>>{{"young_100", {'a', 'b'}}}));
  EXPECT_EQ(component->m_mipmap_count, -1);
  EXPECT_FALSE(component->m_has_background);
  ASSERT_TRUE(component->m_big_textures && component->m_small_textures);
  EXPECT_NE(component->m_big_textures, component->m_small_textures);
  EXPECT_EQ(component->m_handle, 0);
}

TEST(MeshComponent, ResourceNameAndMipmapLimitFromTheGlobals) {
  const struct {
    const char* globals;  // null: no globals.json
    const char* resource;
    int mipmap_count;
  } cases[] = {
      {nullptr, "unknow", -1},
      {R"({"mipmap_count": 3.7})", "unknow", 3},
      {R"({"name": "r", "mipmap_count": -5})", "r", -1},
      {R"({"mipmap_count": true})", "unknow", 1},
      {R"({"mipmap_count": -0.5})", "unknow", 0},
      {R"({"mipmap_count": 1e30})", "unknow", INT_MAX},
      {"[1, 2]", "unknow", -1},  // not an object: every default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.globals ? c.globals : "none");
    PackageEntries files;
    if (c.globals) files["globals.json"] = c.globals;
    auto component = Read(WithMesh({"dc"}, files));
    EXPECT_EQ(component->m_resource_name, c.resource);
    EXPECT_EQ(component->m_mipmap_count, c.mipmap_count);
  }
}

TEST(MeshComponent, BoneMapFollowsTheGenderOfAnAvatarAndFallsBackOnlyForOtherKinds) {
  const struct {
    const char* kind;
    const char* info;  // null: no info.json
    PackageEntries maps;
    const char* expected;
  } cases[] = {
      {"avatar", nullptr, {{"boneMap_0.json", "m0"}, {"boneMap_1.json", "m1"}}, "m0"},
      {"avatar", R"({"gender_given": 0})", {{"boneMap_0.json", "m0"}, {"boneMap_1.json", "m1"}}, "m0"},
      {"avatar", R"({"gender_given": 1})", {{"boneMap_0.json", "m0"}, {"boneMap_1.json", "m1"}}, "m1"},
      {"avatar", R"({"gender_given": 1})", {{"boneMap_0.json", "m0"}, {"boneMap.json", "old"}}, ""},
      {"hair", nullptr, {{"boneMap_new.json", "new"}, {"boneMap.json", "old"}}, "new"},
      {"hair", nullptr, {{"boneMap.json", "old"}}, "old"},
      {"hair", nullptr, {{"boneMap_new.json", ""}, {"boneMap.json", "old"}}, "old"},
      {"body", R"({"gender_given": 1})", {{"boneMap_1.json", "m1"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + (c.info ? c.info : "-") + " -> " + c.expected);
    PackageEntries files = c.maps;
    files["builtin_info.json"] = BuiltinName(c.kind);
    if (c.info) files["info.json"] = c.info;
    EXPECT_EQ(Read(WithMesh({"dc"}, files))->m_bone_map_text, c.expected);
  }
}

TEST(MeshComponent, RefusesPackagesWithoutAUsableMeshOrWithMalformedDescriptions) {
  const PackageEntries good = WithMesh({"dc"});
  auto without = [&](const char* name) {
    PackageEntries files = good;
    files.erase(name);
    return files;
  };
  auto with = [&](const char* name, const char* text) {
    PackageEntries files = good;
    files[name] = text;
    return files;
  };
  PackageEntries short_blob = good;
  short_blob["avatar.bin"] = good.at("avatar.bin").substr(0, good.at("avatar.bin").size() / 2);
  const struct {
    const char* what;
    PackageEntries files;
  } cases[] = {
      {"no avatar.json", without("avatar.json")},
      {"no avatar.bin", without("avatar.bin")},
      {"ranges outside avatar.bin", short_blob},
      {"avatar.json not JSON", with("avatar.json", "{")},
      {"builtin_info.json not JSON", with("builtin_info.json", "{")},
      {"a name that is no text", with("builtin_info.json", R"({"name": 3})")},
      {"globals.json not JSON", with("globals.json", "nope")},
      {"a resource name that is no text", with("globals.json", R"({"name": [1]})")},
      {"mipmap_count a text", with("globals.json", R"({"mipmap_count": "3"})")},
      {"info.json not JSON", with("info.json", "{]")},
      {"facepup.json not JSON beside an info.json",
       [&] {
         PackageEntries files = with("info.json", "{}");
         files["facepup.json"] = "[";
         return files;
       }()},
      {"animationConfig.json not JSON", with("animationConfig.json", "[")},
      {"load_animations of numbers", with("animationConfig.json", R"({"load_animations": [1]})")},
      {"expressionConfig.json not JSON", with("expressionConfig.json", "x")},
      {"a short average colour", with("expressionConfig.json", R"({"average_color": [1, 1]})")},
      {"enable_change_color a text", with("expressionConfig.json", R"({"enable_change_color": "on"})")},
      {"tex_background a number", with("expressionConfig.json", R"({"tex_background": 2})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = PackageItem(c.files);
    EXPECT_ANY_THROW(Controller::MakeGLReleasable<MeshComponent>(item.get()));
  }
}

TEST(MeshComponent, AnimationsOfBothListsInOrder) {
  auto component = Read(WithMesh({"dc"}, {{"animationConfig.json", R"({"load_animations": ["walk", "wave"]})"},
                                          {"expressionConfig.json", R"({"load_animations": ["walk"]})"},
                                          {"walk/anim.json", R"({"frame_num": 2})"}}));
  ASSERT_EQ(component->m_animations.size(), 3u);
  const char* folders[] = {"walk/", "wave/", "walk/"};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(component->m_animations[i]);
    EXPECT_EQ(component->m_animations[i]->folder, folders[i]);
    EXPECT_EQ(component->m_animations[i]->m_type, Controller::ComponentType::Animation);
    EXPECT_FALSE(component->m_animations[i]->trigger_animation);
  }
  EXPECT_NE(component->m_animations[0].get(), component->m_animations[2].get());
  EXPECT_NE(component->m_animations[0]->m_uuid, component->m_animations[2]->m_uuid);
  EXPECT_EQ(component->m_animations[0]->anim_data.frame_num, 2);
  EXPECT_TRUE(component->m_trigger_animations.empty());
}

TEST(MeshComponent, OptionalDescriptionsThatDoNotFitAreLeftOut) {
  kelo::test::LogCapture log;
  auto component = Read(WithMesh(
      {"dc"}, {{"deformationConfig.json", R"({"version": 1, "map": 5})"}, {"expressionConfig.json", "[1, 2]"}}));
  EXPECT_TRUE(log.Has("deformationConfig.json is invalid")) << log.text();
  EXPECT_TRUE(component->m_deformation_config.bs_remap.empty());
  EXPECT_TRUE(component->m_deformation_config.config_group.empty());
  EXPECT_FALSE(component->m_has_background);
  EXPECT_TRUE(component->m_animations.empty());

  auto deformed = Read(WithMesh({"dc"}, {{"deformationConfig.json", R"({"version": 1, "configGroup":
      {"g": {"default_v": 0, "v": 0, "config": []}}})"}}));
  EXPECT_EQ(deformed->m_deformation_config.config_group.count("g"), 1u);
}

// A skeleton animation played while the head turns: the event needs the head's rest rotation
// from the package's bone map, the action the trigger animation of the package's "wave/".
constexpr char kTriggers[] = R"({
  "preprocess": {"load_animations": ["wave"]},
  "events": {"head_turn": {"type": "skeleton_rotation", "name": "Head"}},
  "actions": {"play_wave": {"type": "skeleton_anim", "skeleton_anim_name": "wave"}},
  "trigger_groups": [{"name": "g", "triggers": [{"name": "t", "events": ["head_turn"], "action": "play_wave"}]}]
})";
constexpr char kHeadBoneMap[] = R"({"Head": {"index": 0, "parentname": "NULL", "localpos": [0, 0, 0],
  "localrot": [0, 0.7071068, 0, 0.7071068], "localscale": [1, 1, 1]}})";

PackageEntries TriggerPackage(const char* triggers, const char* bone_map) {
  PackageEntries files = {{"builtin_info.json", BuiltinName("hair")}, {"wave/anim.json", R"({"frame_num": 2})"}};
  if (triggers) files["trigger.json"] = triggers;
  if (bone_map) files["boneMap_new.json"] = bone_map;
  return WithMesh({"dc"}, files);
}

TEST(MeshComponent, ReadsItsTriggersAgainstItsOwnBoneMap) {
  kelo::test::LogCapture log;
  auto component = Read(TriggerPackage(kTriggers, kHeadBoneMap));
  EXPECT_FALSE(log.Has("loadTriggerJson")) << log.text();
  const Controller::TriggerComponent& triggers = component->m_trigger_component;
  ASSERT_EQ(triggers.m_groups.size(), 1u);
  EXPECT_EQ(triggers.m_groups[0]->name, "g");
  ASSERT_EQ(triggers.m_events.count("head_turn"), 1u);
  const glm::vec3 rest = triggers.m_events.at("head_turn").rotation_reference;
  EXPECT_NEAR(rest.y, 90.0f, 1e-3f);
  EXPECT_NEAR(rest.x, 0.0f, 1e-3f);

  // The trigger animation is the package's, kept apart from its own animations.
  EXPECT_TRUE(component->m_animations.empty());
  ASSERT_EQ(component->m_trigger_animations.size(), 1u);
  const auto& wave = component->m_trigger_animations[0];
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->folder, "wave/");
  EXPECT_TRUE(wave->trigger_animation);
  EXPECT_EQ(wave->anim_data.frame_num, 2);
  EXPECT_EQ(triggers.m_actions.at("play_wave").skeleton_anim_handle, wave->m_uuid);
}

TEST(MeshComponent, APackageWithoutUsableTriggersStillLoads) {
  // These tests make no controller, so the reader sees no global events.
  ASSERT_FALSE(Controller::ControllerManager::GetInstance().m_current_scene);
  constexpr char kGlobalOnly[] = R"({"actions": {"a": {"type": "bs_anim", "list": [1]}},
    "trigger_groups": [{"name": "g", "triggers": [{"name": "t", "events": ["smile"], "action": "a"}]}]})";
  const struct {
    const char* what;
    const char* triggers;  // null: no trigger.json
    const char* bone_map;
    std::vector<const char*> lines;  // empty: no reader line at all
  } cases[] = {
      {"no trigger.json", nullptr, kHeadBoneMap, {}},
      {"an empty trigger.json", "", kHeadBoneMap, {}},
      {"trigger.json not JSON", "{\"events\": ", kHeadBoneMap, {"loadTriggerJson: invalid json, "}},
      {"no trigger groups", "{}", kHeadBoneMap, {"loadTriggerJson: invalid json, no trigger_groups"}},
      {"a bone map without the head",
       kTriggers,
       R"({"Hips": {"index": 0, "parentname": "NULL", "localpos": [0, 0, 0], "localrot": [0, 0, 0, 1],
           "localscale": [1, 1, 1]}})",
       {"loadTriggerJson: invalid boneMap json, events::head_turn has no Head skelelton"}},
      {"a bone map the bone map refuses",
       kTriggers,
       R"({"Head": {"index": "x", "parentname": "NULL"}})",
       {"MeshComponent: the bone map is invalid and is left empty: ",
        "loadTriggerJson: invalid boneMap json, events::head_turn has no Head skelelton"}},
      {"an event of no table", kGlobalOnly, kHeadBoneMap, {"loadTriggerJson: no event smile in events:: or g_events"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelo::test::LogCapture log;
    std::shared_ptr<MeshComponent> component;
    ASSERT_NO_THROW(component = Read(TriggerPackage(c.triggers, c.bone_map)));
    ASSERT_TRUE(component->m_mesh);
    EXPECT_TRUE(component->m_trigger_component.m_groups.empty());
    EXPECT_TRUE(component->m_trigger_component.m_events.empty());
    EXPECT_TRUE(component->m_trigger_component.m_actions.empty());
    EXPECT_TRUE(component->m_trigger_animations.empty());
    if (c.lines.empty()) {
      EXPECT_FALSE(log.Has("loadTriggerJson")) << log.text();
    }
    for (const char* line : c.lines) EXPECT_EQ(log.Count(line), 1u) << line << "\n" << log.text();
  }
}

TEST(MeshComponent, ABoneMapTheTriggersDoNotNeedMayBeUnreadable) {
  kelo::test::LogCapture log;
  constexpr char kBlendshapes[] = R"({"events": {"smile": {"type": "expr_face_processor", "range": {"9": [0.4, 1]}}},
    "actions": {"a": {"type": "bs_anim", "list": [1]}},
    "trigger_groups": [{"name": "g", "triggers": [{"name": "t", "events": ["smile"], "action": "a"}]}]})";
  auto component = Read(TriggerPackage(kBlendshapes, R"({"Head": {"index": "x", "parentname": "NULL"}})"));
  EXPECT_TRUE(log.Has("MeshComponent: the bone map is invalid and is left empty")) << log.text();
  EXPECT_EQ(component->m_trigger_component.m_groups.size(), 1u);
}

}  // namespace
