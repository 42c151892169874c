/*
 * Tests what Prepare makes of the hide rules: which items and draw calls of an instance are shown
 * once its items and the system's variables have been held against the rules. The usual path is to
 * add items, variables and rules, call Prepare, and then ask IsItemEnabled or IsDrawcallEnabled.
 * Prepare works on dirty instances only, so a change of rules counts after the next call, while
 * the outside switches act at once. The last test takes its rules from a data bundle's files and
 * compares them with the same rules added from memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "avatar_items_fixture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "support/item_packages.h"

namespace Controller {
namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

using test::TestEngine;

using Instance = FAvatarSystem::ComponentInstance;

// Names of the items that are not shown, sorted.
Names Hidden(const FAvatarSystem& s, Instance i) {
  Names names;
  for (const auto& [handle, item] : s.FGetData(i).items)
    if (!s.IsItemEnabled(i, handle)) names.push_back(item.name);
  // Sorted so that the order of the item table doesn't matter. Equal names are kept, so two hidden
  // F_1 items give two entries.
  std::sort(names.begin(), names.end());
  return names;
}

class ItemPreparation : public test::TwoAvatars {
 protected:
  uint32_t next_handle = 100;

  uint32_t Add(Instance i, const std::string& name, const Names& drawcalls = {}) {
    const uint32_t handle = next_handle++;
    EXPECT_TRUE(sys.AddItem(i, handle, name, drawcalls));
    return handle;
  }
};

// Expected hidden names must be written in sorted order, because Hidden sorts what it finds.
struct RuleCase {
  const char* what;
  const char* config;
  Names variables;
  Names items_a, items_b;
  Names hidden_a, hidden_b;
};

TEST_F(ItemPreparation, MetMeshRulesHideMatchingItemsOfTheSameInstance) {
  // In the case where a hidden item still meets conditions, instance a holds B, C and E: E hides
  // C, and C, though hidden, still hides B. Instance b has no E, so C shows and only B is hidden.
  // Patterns must match the whole name, so [BC][0-9]+ takes B12 but not B12x.
  const RuleCase cases[] = {
      {"hat K1cap hides numbered body parts, whole names only",
       R"({"mesh": {"[BC][0-9]+": "K1cap"}})", {}, {"K1cap", "B12", "C3", "B12x", "b12"}, {"B12", "C3"},
       {"B12", "C3"}, {}},
      {"a plain name matches only itself", R"({"mesh": {"B1": "K1cap"}})", {}, {"K1cap", "B12", "B1"}, {"B1"},
       {"B1"}, {}},
      {"hat T_ hides F_ parts", R"({"mesh": {"F_[0-9]+": "N"}})", {}, {"N", "F_12"}, {"F_12"}, {"F_12"}, {}},
      {"two items of one name both hide", R"({"mesh": {"F_1": "N"}})", {}, {"N", "F_1", "F_1"}, {}, {"F_1", "F_1"},
       {}},
      {"hide and condition the same pattern", R"({"mesh": {"X[0-9]": "X[0-9]"}})", {}, {"X1", "X2", "Y"}, {"Y"},
       {"X1", "X2"}, {}},
      {"patterns are case-sensitive", R"({"mesh": {"f_[0-9]+": "n"}})", {}, {"N", "F_1", "n"}, {}, {}, {}},
      {"one condition holds alternatives", R"({"mesh": {"F_.*": "K1|L2"}})", {}, {"L2", "F_a"}, {"K3", "F_a"},
       {"F_a"}, {}},
      {"a hidden item still meets conditions", R"({"mesh": {"C": "E", "B": "C"}})", {}, {"B", "C", "E"}, {"B", "C"},
       {"B", "C"}, {"B"}},
      {"a variable meets conditions in every instance", R"({"mesh": {"F_[0-9]+": "builtin_ar_mode"}})",
       {"builtin_ar_mode"}, {"F_1"}, {"F_2", "G"}, {"F_1"}, {"F_2"}},
      {"a hide pattern met only by a variable hides nothing", R"({"mesh": {"builtin_ar_mode": "N"}})",
       {"builtin_ar_mode"}, {"N", "builtin_ar_mode_x"}, {}, {}, {}},
      {"draw-call rules hide no item", R"({"drawcall": {"F_1": {"N": ["d"]}}})", {}, {"N", "F_1"}, {}, {}, {}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    FAvatarSystem s(engine);
    const Instance ia = s.FCreate(Kelo::Entity(31)), ib = s.FCreate(Kelo::Entity(32));
    for (const std::string& v : c.variables) s.AddVariable(v);
    uint32_t handle = 1;
    for (const std::string& n : c.items_a) s.AddItem(ia, handle++, n, {});
    for (const std::string& n : c.items_b) s.AddItem(ib, handle++, n, {});
    s.AddConfig(json::parse(c.config));
    s.Prepare();
    EXPECT_EQ(Hidden(s, ia), c.hidden_a);
    EXPECT_EQ(Hidden(s, ib), c.hidden_b);
    // Without the rules everything shows again.
    s.RemoveConfig(json::parse(c.config));
    s.Prepare();
    EXPECT_TRUE(Hidden(s, ia).empty());
    EXPECT_TRUE(Hidden(s, ib).empty());
  }
}

TEST_F(ItemPreparation, ArModeHidesWhileTheVariableIsSet) {
  const uint32_t part_a = Add(a, "F_1"), part_b = Add(b, "F_2");
  sys.AddConfig(json::parse(R"({"mesh": {"F_[0-9]+": "builtin_ar_mode"}})"));
  sys.Prepare();
  EXPECT_TRUE(sys.IsItemEnabled(a, part_a));
  // No item changes here, yet the parts of both instances are hidden after the next Prepare, which
  // requires that a new variable marks each instance dirty.
  ASSERT_TRUE(sys.AddVariable("builtin_ar_mode"));
  sys.Prepare();
  EXPECT_FALSE(sys.IsItemEnabled(a, part_a));
  EXPECT_FALSE(sys.IsItemEnabled(b, part_b));
  ASSERT_TRUE(sys.RemoveVariable("builtin_ar_mode"));
  sys.Prepare();
  EXPECT_TRUE(sys.IsItemEnabled(a, part_a));
  EXPECT_TRUE(sys.IsItemEnabled(b, part_b));
}

// The rule's hide pattern names the rule only: its draw calls go on every item that has them.
TEST_F(ItemPreparation, MetDrawcallRulesHideTheirDrawcallsOnEveryItem) {
  Add(a, "N");
  const uint32_t p = Add(a, "P", {"d", "e"}), q = Add(a, "Q", {"d"});
  const uint32_t other = Add(b, "P", {"d"});
  sys.AddConfig(json::parse(R"({"drawcall": {"H": {"N": ["d", "absent"]}}})"));
  sys.Prepare();
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, p, "d"));
  EXPECT_TRUE(sys.IsDrawcallEnabled(a, p, "e"));
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, q, "d"));
  // Q doesn't have this draw call. It reads as not enabled without the rule adding an entry for
  // it, as the size check below shows.
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, q, "absent"));
  EXPECT_TRUE(sys.IsItemEnabled(a, p));
  EXPECT_TRUE(sys.IsDrawcallEnabled(b, other, "d"));  // b has no N
  EXPECT_EQ(sys.FGetData(a).items.at(q).drawcall_visible.size(), 1u);  // nothing was added

  // The outside switch and the rule combine at read time.
  sys.SetItemDrawcallEnable(a, p, NameFlags{{"e", false}});
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, p, "e"));
  sys.RemoveConfig(json::parse(R"({"drawcall": {"H": {"N": ["d", "absent"]}}})"));
  sys.Prepare();
  EXPECT_TRUE(sys.IsDrawcallEnabled(a, p, "d"));
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, p, "e"));
}

TEST_F(ItemPreparation, ASwitchedOffItemStillMeetsConditions) {
  const uint32_t n = Add(a, "N"), part = Add(a, "F_1");
  sys.SetItemEnable(a, n, false);
  sys.AddConfig(json::parse(R"({"mesh": {"F_1": "N"}})"));
  sys.Prepare();
  EXPECT_FALSE(sys.IsItemEnabled(a, n));
  EXPECT_FALSE(sys.IsItemEnabled(a, part));
  // This field holds the rules' result alone. The switch is kept apart from it, and IsItemEnabled
  // needs both to be on.
  EXPECT_EQ(sys.FGetData(a).items.at(n).visible, true);  // off from outside, not by a rule
  sys.SetItemEnable(a, n, true);  // at once, without an evaluation
  EXPECT_TRUE(sys.IsItemEnabled(a, n));
}

// Only dirty records are evaluated; a clean one keeps its results, however they came about.
TEST_F(ItemPreparation, OnlyDirtyInstancesAreEvaluated) {
  const uint32_t in_a = Add(a, "F_1"), in_b = Add(b, "F_1");
  sys.AddConfig(json::parse(R"({"mesh": {"F_1": "N"}})"));
  sys.Prepare();
  EXPECT_FALSE(sys.FGetData(a).dirty || sys.FGetData(b).dirty);
  EXPECT_TRUE(sys.FGetData(0).dirty);  // the default record is never evaluated

  // Neither instance has N, so an evaluation would set these back to true. As long as they stay
  // false, the record wasn't evaluated.
  sys.FGetData(a).items.at(in_a).visible = false;
  sys.FGetData(b).items.at(in_b).visible = false;
  sys.Prepare();  // nothing dirty: nothing changes
  EXPECT_FALSE(sys.IsItemEnabled(a, in_a));
  EXPECT_FALSE(sys.IsItemEnabled(b, in_b));

  const uint32_t n = Add(a, "N");  // marks a only
  EXPECT_TRUE(sys.IsItemEnabled(a, n));
  sys.Prepare();
  EXPECT_FALSE(sys.IsItemEnabled(a, in_a));  // now by the rule
  EXPECT_TRUE(sys.IsItemEnabled(a, n));
  EXPECT_FALSE(sys.IsItemEnabled(b, in_b));  // b was not evaluated
  // Removal marks a dirty as well; without N the rule is no longer met and F_1 shows.
  sys.RemoveItem(a, n);
  sys.Prepare();
  EXPECT_TRUE(sys.IsItemEnabled(a, in_a));
}

// The data bundle of the fixture files, bound to a scene as the controller binds one: its component
// reads the files and hands the scene's item system the rules (with the draw-call array map merged
// into their "drawcall" member), the render order and the two classification maps.
std::shared_ptr<SceneParams> SceneOfDataBundle() {
  EXPECT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  kelo::test::PackageEntries files{{"script.js", "({})"}};
  for (const char* name : {"avatar_system_config.json", "hide_dc_array_map.json", "data.json", "transition.json"}) {
    std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/avatar_rules/" + name);
    EXPECT_TRUE(in) << name;
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The item is handed on as a number: its handle is written into the script object from which the
  // component is built.
  const int item = kelo::test::CreateItem(files);
  // The description the controller's binding hands the component.
  DukValue description = dukglue_peval<DukValue>(g_context.m_jscontext.get(),
                                                 ("({name: 'data', handle: " + std::to_string(item) + "})").c_str());
  const auto data = MakeGLReleasable<DataComponent>(description);
  g_context.DestroyItemByHandle(item);
  auto scene = MakeGLReleasable<SceneParams>(nullptr, 0);
  data->Update(scene, nullptr);
  return scene;
}

// Everything the rule tables hold, in a comparable form.
std::vector<std::string> RuleTables(const FAvatarSystem& s) {
  // One row per rule, with its count and the registrations of its names. For the bundle a row
  // reads "drawcall body_.* | cloth_long x1: leg_l/2 leg_r/1", since leg_l is listed by a second
  // rule too.
  std::vector<std::string> rows;
  for (const auto& [key, rule] : s.GetMeshConfigs())
    rows.push_back("mesh " + rule.hide + " | " + rule.condition + " x" + std::to_string(rule.ref_count) + " regs " +
                   std::to_string(s.MeshRegCount(rule.hide)) + "/" + std::to_string(s.MeshRegCount(rule.condition)));
  for (const auto& [key, rule] : s.GetDrawcallConfigs()) {
    std::string row = "drawcall " + rule.hide + " | " + rule.condition + " x" + std::to_string(rule.ref_count) + ":";
    for (const std::string& d : rule.drawcalls) row += " " + d + "/" + std::to_string(s.DrawcallRegCount(d));
    rows.push_back(row);
  }
  // Sorting drops the tables' own order; the draw calls inside a row keep theirs, as it is part of
  // the rule.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(ItemPreparation, ADataBundleGivesTheRulesOfItsJson) {
  const std::shared_ptr<SceneParams> scene = SceneOfDataBundle();
  FAvatarSystem& bundled = scene->avatar_system;
  const Instance mine = bundled.FCreate(Kelo::Entity(41));
  EXPECT_FLOAT_EQ(scene->transition_system.face_capture_confidence_threshold, 0.6f) << "the transitions went too";

  TestEngine other_engine;
  FAvatarSystem in_memory(other_engine);
  const Instance other = in_memory.FCreate(Kelo::Entity(31));
  in_memory.AddConfig(json::parse(R"j({
    "mesh": {"F_[0-9]+": "T_[a-z]+", "hair_short": "hat_[0-9]+"},
    "drawcall": {"body_.*": {"cloth_long": ["leg_l", "leg_r"]}, "neck_hide": {"scarf_.*": ["neck"]},
                 "ar_hide": {"builtin_ar_mode": ["torso", "leg_l"]}}})j"));
  EXPECT_EQ(RuleTables(bundled), RuleTables(in_memory));
  // Two mesh and three draw-call rules; the count also keeps two empty tables from passing as
  // equal.
  EXPECT_EQ(RuleTables(bundled).size(), 5u);
  EXPECT_EQ(bundled.GetRenderOrder(), (Names{"body", "cloth", "decoration", "hair", "hat"}));

  const Names body_drawcalls{"torso", "leg_l", "leg_r", "neck"};
  std::map<std::string, uint32_t> handles;
  for (FAvatarSystem* s : {&bundled, &in_memory}) {
    const Instance i = s == &bundled ? mine : other;
    // Handles start at 1 for each system and the names come in the same order, so both passes
    // write the same values into the handles map.
    uint32_t handle = 1;
    for (const char* name : {"hat_3", "hair_short", "body_01", "cloth_long", "scarf_red", "F_7", "T_cap"}) {
      handles[name] = handle;
      s->AddItem(i, handle++, name, std::string(name) == "body_01" ? body_drawcalls : Names{});
    }
    s->AddVariable("builtin_ar_mode");
    s->Prepare();
    // hat_3 meets hat_[0-9]+ and hides hair_short; T_cap meets T_[a-z]+ and hides F_7.
    EXPECT_FALSE(s->IsItemEnabled(i, handles["hair_short"]));
    EXPECT_FALSE(s->IsItemEnabled(i, handles["F_7"]));
    EXPECT_TRUE(s->IsItemEnabled(i, handles["body_01"]));
    // Three rules are needed for all four: cloth_long takes leg_l and leg_r, scarf_red takes neck,
    // and the variable takes torso and leg_l.
    for (const std::string& d : body_drawcalls) EXPECT_FALSE(s->IsDrawcallEnabled(i, handles["body_01"], d)) << d;
  }
  // Only the bundled system is asked, as the other one was given rules but no classification maps.
  EXPECT_EQ(bundled.GetBundleResourceType(mine, handles["scarf_red"]), "decoration");
  EXPECT_EQ(bundled.GetBundleBodyPartType(mine, handles["scarf_red"]), "torso");
  EXPECT_EQ(bundled.GetBundleBodyPartType(mine, handles["hat_3"]), "head");
  EXPECT_EQ(bundled.GetBundleResourceType(mine, handles["F_7"]), "");
  // g_context is global and outlives this test, so items left in it would reach later ones.
  g_context.DestroyAllItems();
}

}  // namespace
}  // namespace Controller
