/*
 * Tests how an avatar system stores hide rules taken from JSON: mesh rules, which pair a hide
 * pattern with a condition pattern, and draw-call rules, which add a list of draw-call names.
 * AddConfig and RemoveConfig work on two levels of counts. Each distinct rule counts how often it
 * was added, and each pattern or draw-call name counts its registrations by the rules that hold
 * it. The tests follow both levels as configurations come and go, together with the log lines and
 * the dirty marks that a change leaves on the instances.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "avatar_items_fixture.h"
#include "modules/avt_components/behaviour/avatar_system.h"

namespace Controller {
namespace {

using nlohmann::json;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class HideRules : public test::TwoAvatars {
 protected:
  int32_t MeshRefs(const std::string& hide, const std::string& condition) {
    // An absent rule and one left in the table at count 0 both read as 0, so erasure has to be
    // checked on the table itself, as ExpectEmpty does.
    const auto found = sys.GetMeshConfigs().find({hide, condition});
    return found == sys.GetMeshConfigs().end() ? 0 : found->second.ref_count;
  }
  int32_t DrawcallRefs(const std::string& hide, const std::string& condition, const std::vector<std::string>& d) {
    // The draw-call names are part of the key, in order, so the caller must pass the list exactly
    // as configured.
    const auto found = sys.GetDrawcallConfigs().find({hide, condition, d});
    return found == sys.GetDrawcallConfigs().end() ? 0 : found->second.ref_count;
  }
  // Nothing of any rule is left: no rule, no registration.
  void ExpectEmpty(const std::vector<std::string>& patterns, const std::vector<std::string>& drawcalls) {
    EXPECT_TRUE(sys.GetMeshConfigs().empty());
    EXPECT_TRUE(sys.GetDrawcallConfigs().empty());
    for (const std::string& p : patterns) EXPECT_EQ(sys.MeshRegCount(p), 0) << p;
    for (const std::string& d : drawcalls) EXPECT_EQ(sys.DrawcallRegCount(d), 0) << d;
  }
};

// Holds four rules, two of each kind. The empty list under K.* still makes a rule, and the member
// "other" adds nothing.
const json kConfig = json::parse(R"j({
  "mesh": {"A": "B", "F_[0-9]+": "T_cap"},
  "drawcall": {"H": {"C": ["d1", "d2"], "K.*": []}},
  "other": 5
})j");

TEST_F(HideRules, RulesAreCountedPerAddition) {
  ClearDirty();
  sys.AddConfig(kConfig);
  EXPECT_TRUE(AllDirty());
  EXPECT_TRUE(log.Has("AddConfig: add mesh hide config, hide A when meet B"));
  EXPECT_TRUE(log.Has("AddConfig: add mesh hide config, hide F_[0-9]+ when meet T_cap"));
  EXPECT_TRUE(log.Has("AddConfig: add drawcall hide config, hide drawcall H({ d1, d2 }) when meet C"));
  EXPECT_TRUE(log.Has("AddConfig: add drawcall hide config, hide drawcall H({  }) when meet K.*"));
  EXPECT_EQ(sys.GetMeshConfigs().size(), 2u);
  EXPECT_EQ(sys.GetDrawcallConfigs().size(), 2u);
  EXPECT_EQ(sys.MeshRegCount("H"), 2);  // the outer key of both draw-call rules
  EXPECT_EQ(sys.DrawcallRegCount("d1"), 1);

  // A second addition and the first removal only count.
  ClearDirty();
  log.Clear();
  sys.AddConfig(kConfig);
  // The rule now counts 2, but A stays at one registration: a rule registers its patterns when it
  // enters the table, not on each repeat.
  EXPECT_EQ(MeshRefs("A", "B"), 2);
  EXPECT_EQ(DrawcallRefs("H", "C", {"d1", "d2"}), 2);
  EXPECT_EQ(sys.MeshRegCount("A"), 1);
  sys.RemoveConfig(kConfig);
  EXPECT_EQ(MeshRefs("A", "B"), 1);
  EXPECT_EQ(MeshRefs("F_[0-9]+", "T_cap"), 1);
  EXPECT_EQ(DrawcallRefs("H", "K.*", {}), 1);
  EXPECT_EQ(sys.DrawcallRegCount("d2"), 1);
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(AnyDirty());

  // The last removal erases every rule, one line each, and releases every name.
  sys.RemoveConfig(kConfig);
  EXPECT_TRUE(AllDirty());
  EXPECT_EQ(Count(log.text(), "RemoveConfig: remove mesh hide config, hide A when meet B"), 1u);
  EXPECT_EQ(Count(log.text(), "RemoveConfig: remove mesh hide config, hide F_[0-9]+ when meet T_cap"), 1u);
  EXPECT_EQ(Count(log.text(), "RemoveConfig: remove drawcall hide config, hide drawcall H({ d1, d2 }) when meet C"), 1u);
  EXPECT_EQ(Count(log.text(), "RemoveConfig: remove drawcall hide config, hide drawcall H({  }) when meet K.*"), 1u);
  // The log was last cleared before the second addition, so four lines in all means one for each
  // rule and none from the earlier removal.
  EXPECT_EQ(Count(log.text(), "RemoveConfig: remove"), 4u);
  ExpectEmpty({"A", "B", "F_[0-9]+", "T_cap", "H", "C", "K.*"}, {"d1", "d2"});

  // Removing what is gone does nothing.
  ClearDirty();
  log.Clear();
  sys.RemoveConfig(kConfig);
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(AnyDirty());
}

TEST_F(HideRules, RulesSharingAPatternShareItsRegistration) {
  sys.AddConfig(json::parse(R"({"mesh": {"A": "B"}})"));
  sys.AddConfig(json::parse(R"({"mesh": {"A": "C"}, "drawcall": {"X": {"B": ["d", "d"]}}})"));
  // A is held by the rules with B and with C; B is held by a mesh rule and by the draw-call rule,
  // as the condition in both.
  EXPECT_EQ(sys.MeshRegCount("A"), 2);
  EXPECT_EQ(sys.MeshRegCount("B"), 2);
  EXPECT_EQ(sys.DrawcallRegCount("d"), 2);  // listed twice, counted twice
  sys.RemoveConfig(json::parse(R"({"mesh": {"A": "B"}})"));
  EXPECT_EQ(sys.MeshRegCount("A"), 1);
  EXPECT_EQ(sys.MeshRegCount("B"), 1);
  EXPECT_EQ(MeshRefs("A", "C"), 1);
  sys.RemoveConfig(json::parse(R"({"drawcall": {"X": {"B": ["d", "d"]}}})"));
  // The one rule gives back both of its registrations of d, taking 2 to 0, and the last one of B.
  // A is still held by the rule with C.
  EXPECT_EQ(sys.DrawcallRegCount("d"), 0);
  EXPECT_EQ(sys.MeshRegCount("B"), 0);
  EXPECT_EQ(sys.MeshRegCount("A"), 1);
}

// A draw-call rule is its names in their order: another order or list is another rule.
TEST_F(HideRules, RemovalNeedsTheSameDrawcallList) {
  sys.AddConfig(json::parse(R"({"drawcall": {"H": {"C": ["d1", "d2"]}}})"));
  ClearDirty();
  sys.RemoveConfig(json::parse(R"({"drawcall": {"H": {"C": ["d2", "d1"]}}})"));
  sys.RemoveConfig(json::parse(R"({"drawcall": {"H": {"C": ["d1"]}}})"));
  EXPECT_EQ(DrawcallRefs("H", "C", {"d1", "d2"}), 1);
  EXPECT_FALSE(AnyDirty());
}

// Joining the names with ";" would make these one rule; they are two.
TEST_F(HideRules, RulesAreKeyedByTheirNamesNotByJoinedText) {
  // Joined, both mesh rules would read "X;Y;Z", and the two draw-call rules below would both read
  // "H;C;D".
  sys.AddConfig(json::parse(R"({"mesh": {"X;Y": "Z"}})"));
  sys.AddConfig(json::parse(R"({"mesh": {"X": "Y;Z"}})"));
  EXPECT_EQ(MeshRefs("X;Y", "Z"), 1);
  EXPECT_EQ(MeshRefs("X", "Y;Z"), 1);
  sys.AddConfig(json::parse(R"({"drawcall": {"H": {"C;D": []}, "H;C": {"D": []}}})"));
  EXPECT_EQ(sys.GetDrawcallConfigs().size(), 2u);
  sys.RemoveConfig(json::parse(R"({"mesh": {"X": "Y;Z"}})"));
  EXPECT_EQ(MeshRefs("X;Y", "Z"), 1);
  EXPECT_EQ(sys.MeshRegCount("X;Y"), 1);
  EXPECT_EQ(sys.MeshRegCount("X"), 0);
}

TEST_F(HideRules, AConfigThatIsNoObjectChangesNothing) {
  // The last two texts are objects that carry no rule; null for "mesh" or under "H" is passed over
  // without a warning.
  for (const char* text : {"null", "[{\"mesh\": {\"A\": \"B\"}}]", "\"mesh\"", "3", "true", "{}",
                           "{\"mesh\": null, \"drawcall\": {\"H\": null}}"}) {
    SCOPED_TRACE(text);
    ClearDirty();
    log.Clear();
    sys.AddConfig(json::parse(text));
    sys.RemoveConfig(json::parse(text));
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(AnyDirty());
    ExpectEmpty({"A", "B", "H"}, {});
  }
}

// A pattern that does not compile leaves its rule out whole: its other pattern is not registered
// either. The configuration's other rules are still added, and nothing is thrown.
TEST_F(HideRules, APatternThatDoesNotCompileLeavesNoRule) {
  struct Case {
    const char* config;
    const char* warning;
  };
  const Case cases[] = {
      {R"({"mesh": {"[": "B"}})", "AddConfig: invalid mesh hide config, hide [ when meet B: "},
      {R"({"mesh": {"A": "("}})", "AddConfig: invalid mesh hide config, hide A when meet (: "},
      {R"({"drawcall": {"H": {"[": ["d"]}}})", "AddConfig: invalid drawcall hide config, hide drawcall H({ d }) when meet [: "},
      {R"({"drawcall": {"a{2": {"C": ["d"]}}})", "AddConfig: invalid drawcall hide config, hide drawcall a{2({ d }) when meet C: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    log.Clear();
    ClearDirty();
    EXPECT_NO_THROW(sys.AddConfig(json::parse(c.config)));
    EXPECT_TRUE(log.Has(c.warning)) << log.text();
    EXPECT_FALSE(AnyDirty());
    // The patterns that do compile are checked as well: A, whose condition is the broken one, must
    // not keep a registration from a half-added rule.
    ExpectEmpty({"[", "(", "a{2", "A", "B", "C", "H"}, {"d"});
    // Removal gets the same broken patterns, finds no such rule and must not throw either.
    EXPECT_NO_THROW(sys.RemoveConfig(json::parse(c.config)));
  }
  sys.AddConfig(json::parse(R"({"mesh": {"[": "B", "A": "B"}})"));
  EXPECT_EQ(MeshRefs("A", "B"), 1);
  // B is also the condition of the refused rule, so a count of 1 rather than 2 shows that rule
  // registered nothing.
  EXPECT_EQ(sys.MeshRegCount("B"), 1);
  EXPECT_EQ(sys.MeshRegCount("["), 0);
}

TEST_F(HideRules, MembersOfTheWrongTypeAreRefused) {
  struct Case {
    const char* config;
    const char* warning;
  };
  const Case cases[] = {
      {R"({"mesh": {"A": 3, "C": "D"}})", "AddConfig: invalid mesh hide config, hide A: the condition is not a string"},
      {R"({"mesh": {"A": null, "C": "D"}})", "AddConfig: invalid mesh hide config, hide A: the condition is not a string"},
      {R"({"mesh": ["A", "B"], "drawcall": {"H": {"C": ["D"]}}})", "AddConfig: invalid mesh hide config, not an object"},
      {R"({"mesh": {"C": "D"}, "drawcall": "H"})", "AddConfig: invalid drawcall hide config, not an object"},
      {R"({"mesh": {"C": "D"}, "drawcall": {"H": ["d"]}})", "AddConfig: invalid drawcall hide config, hide H: not an object"},
      {R"({"mesh": {"C": "D"}, "drawcall": {"H": {"X": "d"}}})",
       "AddConfig: invalid drawcall hide config, hide H when meet X: the draw calls are not an array of strings"},
      {R"({"mesh": {"C": "D"}, "drawcall": {"H": {"X": ["d", 4]}}})",
       "AddConfig: invalid drawcall hide config, hide H when meet X: the draw calls are not an array of strings"},
      {R"({"mesh": {"C": "D"}, "drawcall": {"H": {"X": null}}})",
       "AddConfig: invalid drawcall hide config, hide H when meet X: the draw calls are not an array of strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    log.Clear();
    EXPECT_NO_THROW(sys.AddConfig(json::parse(c.config)));
    EXPECT_TRUE(log.Has(c.warning)) << log.text();
    // The well-formed rule of the configuration is in; the faulty one holds nothing.
    const bool has_mesh_rule = MeshRefs("C", "D") == 1;
    // The good rule is C and D under "mesh", except in the case whose "mesh" is an array; there it
    // is the draw-call rule of H. One of the two must be in.
    const bool has_drawcall_rule = DrawcallRefs("H", "C", {"D"}) == 1;
    EXPECT_TRUE(has_mesh_rule || has_drawcall_rule);
    // A, X and d occur only in the faulty rules, so a registration of one would have come from
    // there.
    EXPECT_EQ(sys.MeshRegCount("A"), 0);
    EXPECT_EQ(sys.MeshRegCount("X"), 0);
    EXPECT_EQ(sys.DrawcallRegCount("d"), 0);
    log.Clear();
    EXPECT_NO_THROW(sys.RemoveConfig(json::parse(c.config)));
    // The offset 9 skips "AddConfig", so removal is expected to give the same warning after its
    // own name.
    EXPECT_TRUE(log.Has(std::string("RemoveConfig") + (c.warning + 9))) << log.text();
    ExpectEmpty({"A", "C", "D", "H", "X"}, {"D", "d"});
  }
}

}  // namespace
}  // namespace Controller
