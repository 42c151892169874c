// Animation bundles read into components: settings, bone map and layout, the names derived from
// the UUID, and what a bad settings file or bone map leaves.
#include "modules/avt_components/behaviour/animation_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/raw_item.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "tests/core/log_capture.h"
#include "tests/core/scene_package.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using kelo::test::ScenePackage;

// One bundle at the package root, from a fixture folder with the given files replaced.
std::shared_ptr<AnimationComponent> RootBundle(const std::string& folder,
                                               const std::map<std::string, std::string>& files = {}) {
  // The folder's files land at the package root, which is why CreateComponent is given an empty
  // folder name below.
  ScenePackage package = ScenePackage::FromDirectory(std::string(KELO_FIXTURES_DIR) + "/animation/" + folder);
  // Replaces a fixture file or adds one. An empty text stands for a missing file, since the
  // component reports such a file as not found.
  for (const auto& [name, text] : files) package.Set(name, text);
  auto component = MakeGLReleasable<AnimationComponent>();
  component->CreateComponent(package.Archive(), "");
  return component;
}

TEST(AnimationBundle, ReadsItsSettingsBoneMapAndNames) {
  // Has to exist before the bundle is made, because the lines checked at the end are written while
  // it loads.
  LogCapture log;
  const auto body = test::Bundle("body", 42);
  EXPECT_EQ(body->m_type, ComponentType::Animation);
  const AnimData& data = body->anim_data;
  EXPECT_EQ(data.frame_num, 2);
  EXPECT_EQ(data.cluster_num, 3);
  EXPECT_EQ(data.bs_num, 3);
  EXPECT_EQ(data.fps, 29);  // 29.5 truncated
  EXPECT_EQ(data.isLoop, 1);
  EXPECT_EQ(body->anim_type, Constants::AnimationType::Body);
  EXPECT_EQ(body->anim_id, 0);
  EXPECT_TRUE(body->is_trigger_animation);  // 0.51
  EXPECT_EQ(body->trigger_animation_id, "wave");
  EXPECT_FLOAT_EQ(body->transition, 0.25f);
  EXPECT_EQ(body->priporty, 2);
  EXPECT_EQ(body->folder, "body/");
  EXPECT_EQ(data.bone_map_text, RawItemReadString(test::FixtureArchive(), "body/boneMap_new.json"));
  EXPECT_EQ(body->bone_map.format, BoneMap::kParentNameTransformForm);
  EXPECT_EQ(body->bone_map.bones.size(), 3u);
  // The bone map gives parents by name, and that form selects the current layout; the index/parent
  // form selects the compatible one.
  EXPECT_FALSE(data.compatible_mode);
  // The clip arrays wait for a bind.
  EXPECT_FALSE(data.anim_translate || data.anim_rotate || data.anim_scale || data.anim_expression || data.anim_local);
  EXPECT_EQ(body->state_name, "state_42");
  EXPECT_EQ(body->param_name, "param_42");
  EXPECT_TRUE(log.Has("AnimationComponent::AnimationComponent: anim_type = 0, anim_id = 0"));
  EXPECT_TRUE(log.Has("CreateComponent: cluster_num = 3, hash_code = " + std::to_string(body->bone_map.hashCode)));

  // A negative UUID is kept with its sign and goes into the state name unchanged.
  const auto gesture = test::Bundle("gesture", -7);
  EXPECT_EQ(gesture->anim_type, Constants::AnimationType::Gesture);
  EXPECT_EQ(gesture->anim_id, 3);
  EXPECT_EQ(gesture->state_name, "state_-7");
  EXPECT_FLOAT_EQ(test::Bundle("head_rotation", 1)->headRotateAngles, 40.0f);
  EXPECT_FLOAT_EQ(test::Bundle("head_rotation_default", 1)->headRotateAngles, 0.0f);
}

// A key's value as each table reads it; a type the table does not take leaves the field as it was.
TEST(AnimationBundle, KeysAreReadByTheirTables) {
  // One row replaces one settings file and lists what the component must then hold. Fields the
  // row's text does not set are expected at their defaults: 0, false, an empty string, and -1 for
  // anim_id.
  struct Case {
    const char* file;
    const char* text;
    int32_t fps, isLoop, frames, animType, animId;
    bool trigger;
    const char* triggerId;
    bool refused;  // a line says the member was left out
  };
  // Numbers lose their fraction toward zero, so 0.9 gives 0 and -3.7 gives -3, not -4. 1e20 does
  // not fit an int32_t and is refused, leaving 0. A boolean counts as a number for isLoop, true
  // giving 1. For is_trigger_animation 0.5 is still false, while the 0.51 in the body fixture is
  // true.
  const Case cases[] = {
      {"anim.json", R"({"fps": 0.9})", 0, 0, 0, 0, -1, false, "", false},
      {"anim.json", R"({"fps": -3.7, "isLoop": true, "frame_num": 2.9})", -3, 1, 2, 0, -1, false, "", false},
      {"anim.json", R"({"fps": "30", "isLoop": [1]})", 0, 0, 0, 0, -1, false, "", true},
      {"anim.json", R"({"frame_num": 1e20})", 0, 0, 0, 0, -1, false, "", true},
      {"globals.json", R"({"anim_type": 1.7, "anim_id": -2.5})", 0, 0, 0, 1, -2, false, "", false},
      {"globals.json", R"({"anim_type": 2, "is_trigger_animation": 0.5})", 0, 0, 0, 2, -1, false, "", false},
      {"globals.json", R"({"is_trigger_animation": true, "trigger_animation_id": "x"})", 0, 0, 0, 0, -1, true, "x",
       false},
      {"globals.json", R"({"trigger_animation_id": 5, "anim_id": null, "headRotateAngles": {}})", 0, 0, 0, 0, -1, false,
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    // Both files start as empty objects, so the body fixture's own values, such as its fps of
    // 29.5, cannot show through in fields the row leaves out.
    std::map<std::string, std::string> files = {{"anim.json", "{}"}, {"globals.json", "{}"}};
    files[c.file] = c.text;
    LogCapture log;
    const auto bundle = RootBundle("body", files);
    EXPECT_EQ(bundle->anim_data.fps, c.fps);
    EXPECT_EQ(bundle->anim_data.isLoop, c.isLoop);
    EXPECT_EQ(bundle->anim_data.frame_num, c.frames);
    EXPECT_EQ(static_cast<int32_t>(bundle->anim_type), c.animType);
    EXPECT_EQ(bundle->anim_id, c.animId);
    EXPECT_EQ(bundle->is_trigger_animation, c.trigger);
    EXPECT_EQ(bundle->trigger_animation_id, c.triggerId);
    // The file name is part of the searched text, so a refusal counts only for the file under
    // test. Rows with false also prove that accepted values log no such line.
    EXPECT_EQ(log.Has("AnimationComponent::CreateComponent: " + std::string(c.file) + " member"), c.refused)
        << log.text();
  }
}

TEST(AnimationBundle, SettingsFilesThatAreMissingOrNotObjects) {
  {
    LogCapture log;
    // Empty texts act as absent files, so every setting keeps its default.
    const auto bundle = RootBundle("body", {{"anim.json", ""}, {"globals.json", ""}});
    EXPECT_TRUE(log.Has("AnimationComponent::AnimationComponent: anim.json not found"));
    EXPECT_EQ(bundle->anim_data.frame_num, 0);
    // The body fixture's bone map is still in the package with its three bones, so a count of 0
    // shows that this number comes from anim.json and is not derived from the map here.
    EXPECT_EQ(bundle->anim_data.cluster_num, 0);
    EXPECT_EQ(bundle->anim_id, -1);
    EXPECT_EQ(bundle->anim_type, Constants::AnimationType::Body);
  }
  {
    // An array reads nothing and says nothing.
    LogCapture log;
    // Valid JSON, but without members to look up, so it differs from both the missing file above
    // and the broken text below.
    const auto bundle = RootBundle("body", {{"anim.json", "[2, 3]"}});
    EXPECT_EQ(bundle->anim_data.frame_num, 0);
    EXPECT_FALSE(log.Has("anim.json not found"));
    EXPECT_FALSE(log.Has("member"));
  }
  {
    // Text that is not JSON is logged and read as no settings; the component is still made.
    LogCapture log;
    const auto bundle = RootBundle("body", {{"anim.json", "{\"frame_num\": 2"}, {"globals.json", "nope"}});
    EXPECT_TRUE(log.Has("AnimationComponent::CreateComponent: anim.json is not valid JSON"));
    EXPECT_TRUE(log.Has("AnimationComponent::CreateComponent: globals.json is not valid JSON"));
    EXPECT_FALSE(log.Has("anim.json not found"));
    EXPECT_EQ(bundle->anim_data.frame_num, 0);
    EXPECT_EQ(bundle->anim_id, -1);
    // The bone map is read independently of the settings: both settings files fail here and its
    // three bones are still loaded.
    EXPECT_EQ(bundle->bone_map.bones.size(), 3u);
  }
}

// Covers which of the two file names wins, and which layout follows from the form of the map that
// was read.
TEST(AnimationBundle, BoneMapFileChoosesTheLayout) {
  const std::string parentForm = R"({"A": {"index": 0, "parentname": "None"}})";
  const std::string indexForm = R"({"A": {"index": 0, "parent": -1}})";
  // An empty text means that the row does not check the bone map text; compatible is the expected
  // layout flag.
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::string text;
    bool compatible;
  };
  // In the first row the fixture's boneMap_new.json stays in place, and the index form in
  // boneMap.json would have set compatible mode, so false proves the newer file was taken. An
  // empty newer file falls through to boneMap.json. Without a usable map, whether absent or
  // unreadable, the layout is the compatible one, yet the unreadable text is still kept.
  const Case cases[] = {
      {"the newer name first", {{"boneMap.json", indexForm}}, "", false},
      {"an empty newer file", {{"boneMap_new.json", ""}, {"boneMap.json", parentForm}}, parentForm, false},
      {"the index/parent form", {{"boneMap_new.json", indexForm}}, indexForm, true},
      {"no bone map", {{"boneMap_new.json", ""}}, "", true},
      {"an unreadable bone map",
       {{"boneMap_new.json", R"({"A": {"parentname": 3}})"}},
       R"({"A": {"parentname": 3}})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const auto bundle = RootBundle("body", c.files);
    if (!c.text.empty()) {
      EXPECT_EQ(bundle->anim_data.bone_map_text, c.text);
    }
    EXPECT_EQ(bundle->anim_data.compatible_mode, c.compatible);
    // Only text that fails to parse as a bone map is reported; a missing map leads to compatible
    // mode without this line.
    EXPECT_EQ(log.Has("the bone map is unreadable"), std::string(c.name) == "an unreadable bone map");
  }
  EXPECT_TRUE(test::Bundle("compatible", 1)->anim_data.compatible_mode);
}

TEST(AnimationBundle, FolderBundleReadsUnderItsFolderAndKeepsThePackage) {
  // Declared outside the block so that the bundle outlives the item it was made from.
  std::shared_ptr<AnimationComponent> bundle;
  {
    auto item = std::make_shared<CRawItem>(test::FixtureArchive());
    // The constructor gets a bare pointer, so the test's shared pointer is what owns the item, and
    // it is released when this block closes.
    bundle = MakeGLReleasable<AnimationComponent>(item.get(), "animation", "gesture", true);
  }
  // The item is gone; the component still reads its package.
  EXPECT_EQ(bundle->folder, "gesture/");
  EXPECT_EQ(bundle->m_name, "animation");
  EXPECT_EQ(bundle->m_name_enum, BundleTemplateType::Animation);
  EXPECT_EQ(bundle->m_type, ComponentType::Animation);
  EXPECT_TRUE(bundle->trigger_animation);
  EXPECT_EQ(bundle->anim_id, 3);
  EXPECT_EQ(bundle->state_name, "state_" + std::to_string(bundle->m_uuid));
  // Clip arrays are not loaded with the settings, so getting one now needs the package itself,
  // after the item has been destroyed.
  EXPECT_NE(test::ClipData(*bundle).anim_translate, nullptr);

  // Without an item every file is absent.
  LogCapture log;
  // A null item is accepted: the component is made with default settings, and having no bone map
  // puts it in compatible mode.
  const auto none = MakeGLReleasable<AnimationComponent>(nullptr, "animation", "gesture", false);
  EXPECT_TRUE(log.Has("AnimationComponent::AnimationComponent: anim.json not found"));
  EXPECT_TRUE(none->anim_data.compatible_mode);
}

class BoundAnimationBundle : public kelo::test::ControllerTest {};

TEST_F(BoundAnimationBundle, DescriptionGivesUUIDNameAndPackage) {
  ASSERT_GE(MakeController(), 1);  // bundle items are made once a controller is
  // Reads from the fixture's head_rotation folder, but the item below stores the texts at its
  // root, which matches the empty folder name expected of each bundle.
  const auto file = [](const char* name) { return RawItemReadString(test::FixtureArchive(), name); };
  const int item = kelo::test::CreateItem({{"builtin_info.json", R"({"name": "animation"})"},
                                           {"anim.json", file("head_rotation/anim.json")},
                                           {"globals.json", file("head_rotation/globals.json")}});
  ASSERT_GE(item, 1);
  const std::string handle = std::to_string(item);
  struct Case {
    std::string description;
    int32_t uuid;
    std::string state;
    int32_t animId;
  };
  // A missing or undefined UUID gives 0 and is not filled in from the handle. The UUID and state
  // name are taken even when the handle leads to no item: 9999 with UUID 3 gives state_3, while
  // anim_id stays at -1 because no globals.json was read. An anim_id of 2 therefore shows that the
  // package was found.
  const Case cases[] = {
      {"({name: 'animation', handle: " + handle + ", UUID: " + handle + "})", item, "state_" + handle, 2},
      {"({name: 'animation', handle: " + handle + "})", 0, "state_0", 2},
      {"({name: 'animation', handle: " + handle + ", UUID: -7})", -7, "state_-7", 2},
      {"({name: 'animation', handle: 9999, UUID: 3})", 3, "state_3", -1},
      {"({name: 'animation', handle: null, UUID: undefined})", 0, "state_0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    DukValue description = Eval(c.description);
    const auto bundle = MakeGLReleasable<AnimationComponent>(description);
    EXPECT_EQ(bundle->m_uuid, c.uuid);
    EXPECT_EQ(bundle->m_name_enum, BundleTemplateType::Animation);
    EXPECT_EQ(bundle->m_type, ComponentType::Animation);
    EXPECT_EQ(bundle->state_name, c.state);
    EXPECT_EQ(bundle->anim_id, c.animId);
    EXPECT_EQ(bundle->folder, "");
  }
}

// The mask has one entry for each bone in the text, 0 at the index of a named bone and 1
// elsewhere. Text that is empty, not JSON, or without bones gives a single 0 instead.
TEST(AnimationBundle, MaskArrayFromABoneMapText) {
  // First has index 2, so naming it gives 1, 1, 0, and the unknown name Missing changes nothing.
  // Third has no index and is taken as 0, the same slot as Second.
  const std::string three = R"({"First": {"index": 2}, "Second": {"index": 0}, "Third": {"parent": 1}})";
  // Four bones make a mask of four entries, so valid indexes run from 0 to 3. The 7 and the -1
  // fall outside and "1" is a string, so naming B, C and D clears nothing.
  const std::string far = R"({"A": {"index": 0}, "B": {"index": 7}, "C": {"index": -1}, "D": {"index": "1"}})";
  struct Case {
    std::vector<std::string> names;
    std::string text;
    std::vector<int> mask;
  };
  const Case cases[] = {
      {{"First"}, "", {0}},
      {{"First"}, "{}", {0}},
      {{"First"}, "[1, 2]", {0}},
      {{"First"}, "not json", {0}},
      {{}, three, {1, 1, 1}},
      {{"First", "Missing"}, three, {1, 1, 0}},
      {{"Third"}, three, {0, 1, 1}},         // no index counts as 0
      {{"B", "C", "D"}, far, {1, 1, 1, 1}},  // indexes outside the mask, or not integers, are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetMaskArray(c.names, c.text), c.mask);
  }
}

}  // namespace
}  // namespace Controller
