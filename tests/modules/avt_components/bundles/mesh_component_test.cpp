/*
 * Builds mesh components from in-memory packages, which map an entry name to its content, and
 * checks what the constructor takes out of the JSON and binary entries. A test starts from the
 * mesh entries for some named draw calls, adds or replaces description entries, and constructs the
 * component through one helper or, where a throw is expected, directly. Tables pair the input text
 * with the expected field value, so defaults, fallbacks and refusals stand beside the input that
 * causes them. The cases do not depend on one another, since packages are copied before they are
 * changed.
 */
#include "modules/avt_components/bundles/mesh_component.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/instance/server_info.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using Controller::MeshComponent;
using kelo::test::BuiltinName;
using kelo::test::PackageEntries;
using kelo::test::PackageItem;
using kelo::test::WithMesh;

// The local item goes out of scope on return and the constructor gets a bare pointer to it, so the
// tests look at what the component took over while it was being built.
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
  // The key is the entry name without its extension. The body collision entry exists but is empty,
  // and an empty text gets no place in the map.
  EXPECT_EQ(component->m_dynamic_bone_texts, (std::unordered_map<std::string, std::string>{{"dynamicBone", "[1]"}}));
  // The key is the part of the entry name between "collidMap_" and ".json", and the content is
  // kept as raw bytes, so it need not be JSON.
  EXPECT_EQ(component->m_collide_configs,
            (std::unordered_map<std::string, std::vector<char>>{{"young_100", {'a', 'b'}}}));
  EXPECT_EQ(component->m_mipmap_count, -1);
  EXPECT_FALSE(component->m_has_background);
  ASSERT_TRUE(component->m_big_textures && component->m_small_textures);
  EXPECT_NE(component->m_big_textures, component->m_small_textures);
  EXPECT_EQ(component->m_handle, 0);
}

// A number is cut toward zero before its sign counts: 3.7 gives 3 and -0.5 gives 0, while -5 ends
// as -1, the same value as no limit given. 1e30 does not fit an int, where a plain conversion is
// undefined, so INT_MAX is expected. A boolean counts as a number here.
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
    // Null leaves the entry out altogether, which is a different input from an entry with empty
    // text.
    if (c.globals) files["globals.json"] = c.globals;
    auto component = Read(WithMesh({"dc"}, files));
    EXPECT_EQ(component->m_resource_name, c.resource);
    EXPECT_EQ(component->m_mipmap_count, c.mipmap_count);
  }
}

// An avatar reads boneMap_<gender>.json, with gender 0 when there is no info.json, and gets an
// empty text if that entry is missing, even with boneMap.json at hand. Other kinds try
// boneMap_new.json, then boneMap.json; an empty first entry counts as missing, and a numbered map
// is not considered.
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
  // Half of the blob keeps the entry present, so the refusal has to come from checking the ranges
  // in avatar.json against the real size.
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
         // The info.json beside it is valid, so facepup.json is the one entry here that can cause
         // the refusal.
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
    // Made outside the throwing statement, so an exception from the fixture fails the test instead
    // of passing for a refusal.
    auto item = PackageItem(c.files);
    EXPECT_ANY_THROW(Controller::MakeGLReleasable<MeshComponent>(item.get()));
  }
}

// The list of animationConfig.json comes first, then that of expressionConfig.json. "walk" stands
// in both and gives two separate components with their own uuids, so duplicates are not merged.
// "wave" has no entry in the package and still gets its component.
TEST(MeshComponent, AnimationsOfBothListsInOrder) {
  auto component = Read(WithMesh({"dc"}, {{"animationConfig.json", R"({"load_animations": ["walk", "wave"]})"},
                                          {"expressionConfig.json", R"({"load_animations": ["walk"]})"},
                                          {"walk/anim.json", R"({"frame_num": 2})"}}));
  // Stops the test on a wrong count, because the loop below indexes three elements.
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

// Unlike the malformed entries that make construction throw, these parse as JSON but have the
// wrong shape: "map" is a number, and the expression description is an array. The component is
// still built, with those parts left at their defaults.
TEST(MeshComponent, OptionalDescriptionsThatDoNotFitAreLeftOut) {
  kelo::test::LogCapture log;
  auto component = Read(WithMesh(
      {"dc"}, {{"deformationConfig.json", R"({"version": 1, "map": 5})"}, {"expressionConfig.json", "[1, 2]"}}));
  EXPECT_TRUE(log.Has("deformationConfig.json is invalid")) << log.text();
  EXPECT_TRUE(component->m_deformation_config.bs_remap.empty());
  EXPECT_TRUE(component->m_deformation_config.config_group.empty());
  EXPECT_FALSE(component->m_has_background);
  EXPECT_TRUE(component->m_animations.empty());

  // The counterpart with the same version and a well-formed group, which shows that the empty
  // result above comes from the bad "map" and not from the entry being ignored.
  auto deformed = Read(WithMesh({"dc"}, {{"deformationConfig.json", R"({"version": 1, "configGroup":
      {"g": {"default_v": 0, "v": 0, "config": []}}})"}}));
  EXPECT_EQ(deformed->m_deformation_config.config_group.count("g"), 1u);
}

}  // namespace
