// The trigger file reader: the fixture package read whole (every event, action and condition
// type, the scene's global tables, the trigger animation), the table of bad variants that each
// leave the caller's component and animations as they were, and the reading rules of sections
// given as arrays, objects or null.
#include "modules/avt_components/behaviour/trigger_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/raw_item.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "support/zip_writer.h"
#include "tests/core/log_capture.h"

namespace Controller {
namespace {

using nlohmann::json;
using A = TRIGGER_ACTION_TYPE;
using E = TRIGGER_EVENT_TYPE;
namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KELO_FIXTURES_DIR) / "triggers";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture package as the item of a mesh package: every file under its relative path.
std::unique_ptr<CRawItem> FixtureItem() {
  kelo::test::ZipWriter zip;
  const fs::path root = kFixtures / "package";
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) zip.Add(fs::relative(entry.path(), root).generic_string(), ReadFile(entry.path()));
  auto archive = std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
  return std::make_unique<CRawItem>(archive);
}

size_t RegisteredCount() {
  const auto objects = GLReleasable::RegisteredObjects();
  return objects ? objects->size() : 0;
}

class TriggerFile : public testing::Test {
 protected:
  TriggerFile()
      : item(FixtureItem()),
        text(RawItemReadString(item.get(), "trigger.json")),
        bone_map(RawItemReadString(item.get(), "boneMap_new.json")) {
    TriggerEvent nod;
    nod.type = E::expr_face_processor;
    nod.name = "g_nod";
    nod.ranges.emplace(1, std::make_pair(-1.0f, 1.0f));
    global_events = {{"g_nod", nod},
                     {"smile", TriggerEvent("smile", "skin", glm::vec3(0), glm::vec3(1))},
                     {"g_unused", nod}};
    TriggerAction show;
    show.type = A::dc_hide;
    show.name = "g_show_hat";
    show.flag = false;
    global_actions = {{"g_show_hat", show}, {"g_unused", TriggerAction("g_unused", "wave", 1, 0)}};
  }

  bool Load(const std::string& t) {
    return loadTriggerJson(item.get(), t, out, animations, global_events, global_actions, bone_map);
  }
  void LoadFixture() { ASSERT_TRUE(Load(text)); }

  std::unique_ptr<CRawItem> item;
  std::string text;
  BoneMap bone_map;
  std::unordered_map<std::string, TriggerEvent> global_events;
  std::unordered_map<std::string, TriggerAction> global_actions;
  TriggerComponent out;
  std::vector<std::shared_ptr<AnimationComponent>> animations;
};

TEST_F(TriggerFile, TheFixtureLoadsItsTriggerAnimation) {
  ASSERT_EQ(bone_map.format, BoneMap::kParentNameTransformForm);
  const auto earlier = MakeGLReleasable<AnimationComponent>();
  animations.push_back(earlier);
  LoadFixture();
  ASSERT_EQ(animations.size(), 2u);
  EXPECT_EQ(animations[0], earlier);
  const AnimationComponent& wave = *animations[1];
  EXPECT_GT(wave.m_uuid, 0);
  EXPECT_EQ(wave.m_type, ComponentType::Animation);
  EXPECT_EQ(wave.m_name, "animation");
  EXPECT_EQ(wave.folder, "wave/");
  EXPECT_EQ(wave.package, item->m_archive);
  EXPECT_TRUE(wave.trigger_animation);
  EXPECT_EQ(wave.state_name, "state_" + std::to_string(wave.m_uuid));
  // Its bundle is read from the folder.
  EXPECT_EQ(wave.anim_data.frame_num, 30);
  EXPECT_EQ(wave.anim_data.cluster_num, 2);
  EXPECT_EQ(wave.trigger_animation_id, "wave");
  EXPECT_EQ(wave.bone_map.format, BoneMap::kParentNameTransformForm);

  // Events and actions know the animation by its component's UUID.
  EXPECT_EQ(out.m_events.at("wave_start").skeleton_anim_handle, wave.m_uuid);
  EXPECT_EQ(out.m_events.at("wave_end").skeleton_anim_handle, wave.m_uuid);
  EXPECT_EQ(out.m_actions.at("play_wave").skeleton_anim_handle, wave.m_uuid);

  const TriggerPreProcessor& pre = out.m_preprocessor;
  EXPECT_EQ(pre.load_animations, std::vector<std::string>{"wave"});
  EXPECT_FALSE(pre.enable_dynamic_bone);
  EXPECT_EQ(pre.default_trigger_color.at("hair_color"), (std::vector<float>{0.2f, 0.4f, 0.6f}));
  EXPECT_EQ(pre.default_uv_index.at("eyes_dc"), 2);  // 2.9 truncates
}

TEST_F(TriggerFile, EventsOfEveryType) {
  LoadFixture();
  using Range = std::pair<float, float>;
  const auto& events = out.m_events;
  // The file's ten, and of the globals only the one a trigger names ("smile" is the file's own).
  std::set<std::string> names;
  for (const auto& [name, event] : events) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"blink_done", "g_nod", "hat_off", "hat_on", "head_turn", "look_up",
                                          "red_hair", "smile", "turn_left", "wave_end", "wave_start"}));
  for (const auto& [name, event] : events) {
    EXPECT_EQ(event.name, name);
    EXPECT_FALSE(event.fired) << name;
  }

  const TriggerEvent& smile = events.at("smile");
  EXPECT_EQ(smile.type, E::expr_face_processor);
  EXPECT_TRUE(smile.color_name.empty());
  ASSERT_EQ(smile.ranges.size(), 2u);  // "8" replaces "08"
  EXPECT_EQ(smile.ranges.find(8)->second, Range(0.5f, 1.0f));
  EXPECT_EQ(smile.ranges.find(9)->second, Range(0.4f, 1.0f));
  EXPECT_EQ(events.at("turn_left").type, E::rotation_face_processor);
  EXPECT_EQ(events.at("look_up").type, E::eyes_rotation_face_processor);
  const TriggerEvent& blink = events.at("blink_done");
  EXPECT_EQ(blink.type, E::expr_anim);
  EXPECT_EQ(blink.ranges.count(-2), 1u);  // negative indices are kept
  EXPECT_EQ(events.at("g_nod").ranges.count(1), 1u);

  const TriggerEvent& red = events.at("red_hair");
  EXPECT_EQ(red.type, E::color);
  EXPECT_EQ(red.color_name, "hair_color");
  EXPECT_EQ(red.color_min, glm::vec3(200, 0, 0));
  EXPECT_EQ(red.color_max, glm::vec3(255, 60, 60));

  EXPECT_EQ(events.at("hat_on").type, E::bundle);
  EXPECT_EQ(events.at("hat_on").bundle_resource_name, "hat_01");
  EXPECT_EQ(events.at("hat_on").bundle_state, TRIGGER_EVENT_BUNDLE_STATE_TYPE::bind);
  EXPECT_EQ(events.at("hat_off").bundle_state, TRIGGER_EVENT_BUNDLE_STATE_TYPE::unbind);
  EXPECT_EQ(events.at("wave_start").skeleton_anim_state, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::start);
  EXPECT_EQ(events.at("wave_end").skeleton_anim_state, TRIGGER_EVENT_SKELETON_ANIM_STATE_TYPE::end);
  EXPECT_EQ(events.at("wave_end").skeleton_anim_name, "wave");

  // "Head" rests at a quarter turn about y.
  const TriggerEvent& head = events.at("head_turn");
  EXPECT_EQ(head.type, E::skeleton_rotation);
  EXPECT_EQ(head.bone_name, "Head");
  EXPECT_NEAR(head.rotation_reference.x, 0.0f, 1e-3f);
  EXPECT_NEAR(head.rotation_reference.y, 90.0f, 1e-3f);
  EXPECT_NEAR(head.rotation_reference.z, 0.0f, 1e-3f);
  EXPECT_EQ(head.rotation_delta, glm::vec3(0));
}

TEST_F(TriggerFile, ActionsOfEveryType) {
  LoadFixture();
  const auto& actions = out.m_actions;
  EXPECT_EQ(actions.size(), 10u);  // the file's nine and the global one a trigger names
  EXPECT_FALSE(actions.count("g_unused"));

  const TriggerAction& play = actions.at("play_wave");
  EXPECT_EQ(play.type, A::skeleton_anim);
  EXPECT_EQ(play.priority, 2);
  EXPECT_FALSE(play.random);  // not kept for this type
  EXPECT_EQ(play.skeleton_anim_name, "wave");

  const TriggerAction& bones = actions.at("bones_off");
  EXPECT_EQ(bones.type, A::dynamic_bone_controll);
  EXPECT_FALSE(bones.flag);
  EXPECT_EQ(bones.priority, 0);
  EXPECT_FALSE(bones.random);

  const TriggerAction& frames = actions.at("eyes_frames");
  EXPECT_EQ(frames.type, A::uv_anim);
  EXPECT_EQ(frames.list, (std::vector<int32_t>{5, 7, 9}));
  EXPECT_EQ(frames.priority, 2);  // 2.7 truncates
  EXPECT_TRUE(frames.random);
  EXPECT_EQ(actions.at("eyes_other").priority, 0);
  EXPECT_FALSE(actions.at("eyes_other").random);

  EXPECT_EQ(actions.at("smile_bs").type, A::bs_anim);
  EXPECT_TRUE(actions.at("smile_bs").random);

  const TriggerAction& head = actions.at("head_bs");
  EXPECT_EQ(head.type, A::bs_anim_by_skeleton_rotation);
  EXPECT_EQ(head.list, (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(head.rotation_range, (std::vector<float>{0, 30, 60}));  // a leading 0 when as long as the list
  EXPECT_EQ(head.eular_angle_index, 1);
  EXPECT_EQ(head.weight_eular_angle_index, 0);
  EXPECT_FALSE(head.sign);

  const TriggerAction& hair = actions.at("hair_red");
  EXPECT_EQ(hair.type, A::color_change);
  EXPECT_EQ(hair.color_name, "hair_color");
  EXPECT_EQ(hair.color_list, (std::vector<std::vector<float>>{{1, 0, 0}, {0.5f, 0, 0, 1}}));

  const TriggerAction& hide = actions.at("hide_hat");
  EXPECT_EQ(hide.type, A::dc_hide);
  EXPECT_TRUE(hide.flag);
  EXPECT_TRUE(hide.list.empty());  // members of other types are ignored
  EXPECT_FALSE(actions.at("g_show_hat").flag);
}

TEST_F(TriggerFile, ConditionsAndGroups) {
  LoadFixture();
  const auto& conditions = out.m_conditions;
  ASSERT_EQ(conditions.size(), 3u);
  EXPECT_EQ(conditions.at("always").type, TRIGGER_CONDITION_TYPE::continuous);
  EXPECT_EQ(conditions.at("always").interval_time, 0.0f);
  EXPECT_EQ(conditions.at("every_half_second").type, TRIGGER_CONDITION_TYPE::interval_time);
  EXPECT_EQ(conditions.at("every_half_second").interval_time, 0.5f);
  EXPECT_EQ(conditions.at("can_interrupt").type, TRIGGER_CONDITION_TYPE::interruptible);

  const auto& g = out.m_groups;
  std::vector<std::string> names;
  for (const auto& group : g) names.push_back(group->name);
  EXPECT_EQ(names, (std::vector<std::string>{"wave_group", "bones", "eyes", "eyes_2", "face_bs", "head_bs", "hair", "hat",
                                             "wave_restart"}));
  EXPECT_EQ(g[0]->conditions, std::vector<std::string>{"can_interrupt"});
  EXPECT_EQ(g[2]->conditions, (std::vector<std::string>{"always", "every_half_second"}));
  EXPECT_EQ(g[2]->dc_name, "eyes_dc");
  EXPECT_EQ(g[3]->different_from, "eyes");
  EXPECT_EQ(g[4]->expr_transition_max_time, 0.25f);
  EXPECT_EQ(g[6]->expr_transition_max_time, 0.1f);  // "params" that is not an object is ignored
  EXPECT_TRUE(g[6]->dc_name.empty());
  ASSERT_EQ(g[7]->triggers.size(), 2u);
  EXPECT_EQ(g[7]->triggers[1].events, (std::vector<std::string>{"hat_off", "g_nod"}));
  EXPECT_EQ(g[7]->triggers[1].action, "g_show_hat");
  EXPECT_TRUE(g[8]->triggers[1].events.empty());
  for (const auto& group : g)
    for (const Trigger& trigger : group->triggers) EXPECT_FALSE(trigger.satisfied);

  // Animation, expression-animation and bone-rotation events put a group in the second stage.
  EXPECT_EQ(out.m_stage_groups[0], (TriggerComponent::Groups{g[0], g[2], g[3], g[6], g[7]}));
  EXPECT_EQ(out.m_stage_groups[1], (TriggerComponent::Groups{g[1], g[4], g[5], g[8]}));
  const TriggerComponent::Groups by_type[] = {{g[0], g[8]}, {g[1]}, {g[2], g[3]}, {g[4]}, {g[5]}, {g[6]}, {g[7]}};
  for (int t = 0; t < kTriggerActionTypeCount; ++t) EXPECT_EQ(out.m_action_type_groups[t], by_type[t]) << t;
  EXPECT_EQ(g[4]->bs_list, (std::vector<int32_t>{3, 5, 7}));  // first seen first
  EXPECT_EQ(g[4]->max_bs_index, 7);
  EXPECT_EQ(g[5]->bs_list, (std::vector<int32_t>{10, 11}));
}

// Every variant: its one line (the first fault in reading order), false, and the caller's
// component and animations exactly as they were; trigger animations it made are released.
TEST_F(TriggerFile, BadVariantsAreRefusedWithTheirLine) {
  LoadFixture();
  const json fixture = json::parse(text);
  const auto groups_before = out.m_groups;
  const auto animations_before = animations;
  const size_t events_before = out.m_events.size();
  const json variants = json::parse(ReadFile(kFixtures / "bad_variants.json"));
  ASSERT_GT(variants.size(), 0u);
  for (const json& variant : variants) {
    const std::string name = variant.at("name");
    const std::string line = variant.at("line");
    const std::string variant_text =
        variant.contains("text") ? variant.at("text").get<std::string>() : fixture.patch(variant.at("patch")).dump();
    const size_t registered = RegisteredCount();
    kelo::test::LogCapture log;
    bool loaded = true;
    EXPECT_NO_THROW(loaded = Load(variant_text)) << name;
    EXPECT_FALSE(loaded) << name;
    EXPECT_TRUE(log.Has(line)) << name << "\n" << log.text();
    EXPECT_EQ(log.Count("loadTriggerJson: "), 1u) << name << "\n" << log.text();
    EXPECT_EQ(out.m_groups, groups_before) << name;
    EXPECT_EQ(out.m_events.size(), events_before) << name;
    EXPECT_EQ(animations, animations_before) << name;
    EXPECT_EQ(RegisteredCount(), registered) << name;
  }
}

TEST_F(TriggerFile, NoLineForAnEmptyTextAndOneForARootThatIsNoObject) {
  {
    kelo::test::LogCapture log;
    EXPECT_FALSE(Load(""));
    EXPECT_EQ(log.text(), "");
  }
  const std::pair<const char*, const char*> roots[] = {{"[]", "array"}, {"5", "number"}, {"\"x\"", "string"}, {"null", "null"}};
  for (const auto& [t, kind] : roots) {
    kelo::test::LogCapture log;
    EXPECT_FALSE(Load(t)) << t;
    EXPECT_TRUE(log.Has(std::string("loadTriggerJson: invalid json, the root of trigger.json is ") + kind +
                        ", not an object"))
        << log.text();
  }
  EXPECT_TRUE(animations.empty());
}

TEST_F(TriggerFile, ARestPoseNeedsABoneMapWithTransforms) {
  const BoneMap parents_only(R"({"Hips": {"index": 0, "parentname": "NULL"}, "Head": {"index": 1, "parentname": "Hips"}})");
  ASSERT_EQ(parents_only.format, BoneMap::kParentNameForm);
  for (const BoneMap* map : {&parents_only, static_cast<const BoneMap*>(nullptr)}) {
    const BoneMap empty;
    kelo::test::LogCapture log;
    EXPECT_FALSE(loadTriggerJson(item.get(), text, out, animations, global_events, global_actions, map ? *map : empty));
    EXPECT_TRUE(log.Has("loadTriggerJson: invalid boneMap json, events::head_turn has no Head skelelton"));
  }
}

TEST_F(TriggerFile, AFolderListedTwiceMakesOneAnimation) {
  json doc = json::parse(text);
  doc["preprocess"]["load_animations"] = {"wave", "wave"};
  ASSERT_TRUE(Load(doc.dump()));
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(out.m_events.at("wave_end").skeleton_anim_handle, animations[0]->m_uuid);
  // Another read makes components of its own.
  ASSERT_TRUE(Load(text));
  ASSERT_EQ(animations.size(), 2u);
  EXPECT_NE(animations[1]->m_uuid, animations[0]->m_uuid);
  EXPECT_EQ(out.m_actions.at("play_wave").skeleton_anim_handle, animations[1]->m_uuid);
}

// Arrays name their elements by index; a null section is empty; groups given as an object are
// read in member-name order and named by their "name".
TEST_F(TriggerFile, SectionsMayBeArraysObjectsOrNull) {
  const std::string t = R"({
    "preprocess": ["ignored"],
    "events": [{"type": "expr_anim", "range": {}}, {"type": "expr_anim", "range": null}],
    "actions": null,
    "conditions": [],
    "trigger_groups": {
      "b": {"name": "second", "triggers": {"x": {"name": "t", "events": ["1"], "action": "g_show_hat"}}},
      "a": {"name": "first", "triggers": [{"name": "t", "events": ["0", "g_nod"], "action": "g_show_hat"}]}}})";
  ASSERT_TRUE(Load(t));
  EXPECT_EQ(out.m_events.size(), 3u);
  EXPECT_TRUE(out.m_events.at("0").ranges.empty());
  EXPECT_EQ(out.m_events.at("1").type, E::expr_anim);
  EXPECT_EQ(out.m_actions.size(), 1u);
  EXPECT_TRUE(out.m_conditions.empty());
  ASSERT_EQ(out.m_groups.size(), 2u);
  EXPECT_EQ(out.m_groups[0]->name, "first");
  EXPECT_EQ(out.m_groups[1]->name, "second");
  EXPECT_TRUE(out.m_preprocessor.enable_dynamic_bone);
  EXPECT_TRUE(animations.empty());
}

}  // namespace
}  // namespace Controller
