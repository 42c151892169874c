/*
 * Checks how an avatar system stores items for two instances, switches them and their draw calls
 * on and off, and classifies them by name. Items, hat types and dirty flags are kept per instance,
 * while the name maps, variables, registrations and render order are set once for the whole
 * system. Each test starts with a fresh system and two new instances. Adding an item marks its
 * instance dirty, so tests clear the flags just before the step whose marking they check. Refusals
 * are checked through the result, the log and the unchanged record.
 */
#include "modules/avt_components/behaviour/avatar_system.h"

#include <functional>
#include <string>
#include <vector>

#include "avatar_items_fixture.h"

namespace Controller {
namespace {

using AvatarItems = test::TwoAvatars;

TEST_F(AvatarItems, AnEmptyNameIsRefusedAfterTheAddLine) {
  ClearDirty();
  EXPECT_FALSE(sys.AddItem(a, 5, "", {"d"}));
  // The newline is part of the search, so this matches only if nothing was printed after "name ".
  EXPECT_NE(log.text().find("AddItem: add item, handle = 5, name \n"), std::string::npos) << log.text();
  EXPECT_GT(log.text().find("AddItem: empty item name"), log.text().find("AddItem: add item, handle = 5"));
  EXPECT_TRUE(Data(a).items.empty());
  EXPECT_FALSE(Data(a).dirty);
}

TEST_F(AvatarItems, ADuplicateHandleKeepsTheFirstItem) {
  ASSERT_TRUE(sys.AddItem(a, 5, "first", {"d"}));
  ClearDirty();
  EXPECT_FALSE(sys.AddItem(a, 5, "second", {"e"}));
  EXPECT_TRUE(log.Has("AddItem: same item has been added, handle = 5, name = second"));
  EXPECT_EQ(Data(a).items.at(5).name, "first");
  // The draw-call lists differ, "d" against "e", so these two checks show that the refused add
  // neither replaced nor extended the first item's list.
  EXPECT_TRUE(sys.IsDrawcallEnabled(a, 5, "d"));
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, 5, "e"));
  EXPECT_FALSE(Data(a).dirty);
  // The same handle in another instance is another item.
  EXPECT_TRUE(sys.AddItem(b, 5, "second", {}));
}

TEST_F(AvatarItems, DrawcallSwitchesActOnlyOnListedDrawcalls) {
  ASSERT_TRUE(sys.AddItem(a, 1, "body", {"a", "b"}));
  ASSERT_TRUE(sys.AddItem(a, 2, "bare", {}));
  ClearDirty();
  // The call succeeds although "c" is not in the item's list. The switch for "a" takes effect, "b"
  // is not named and stays on, and "c" still reads as off.
  EXPECT_TRUE(sys.SetItemDrawcallEnable(a, 1, NameFlags{{"a", false}, {"c", true}}));
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, 1, "a"));
  EXPECT_TRUE(sys.IsDrawcallEnabled(a, 1, "b"));
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, 1, "c"));  // never listed by the item
  EXPECT_TRUE(sys.SetItemDrawcallEnable(a, 1, NameFlags{{"a", true}}));
  EXPECT_TRUE(sys.IsDrawcallEnabled(a, 1, "a"));
  // An item without draw calls is shown, and none of its draw calls is.
  EXPECT_TRUE(sys.IsItemEnabled(a, 2));
  EXPECT_FALSE(sys.IsDrawcallEnabled(a, 2, "a"));
  EXPECT_TRUE(sys.SetItemEnable(a, 1, false));
  EXPECT_FALSE(sys.IsItemEnabled(a, 1));
  // Outside switches act at read time and leave the record clean.
  EXPECT_FALSE(Data(a).dirty);
}

TEST_F(AvatarItems, ReaddingAnItemResetsItsSwitches) {
  ASSERT_TRUE(sys.AddItem(a, 1, "body", {"a"}));
  // The item and its draw call are both switched off before the removal, so the last two checks
  // pass only if no switch outlives the item under its reused handle.
  sys.SetItemEnable(a, 1, false);
  sys.SetItemDrawcallEnable(a, 1, NameFlags{{"a", false}});
  Data(a).items.at(1).visible = false;
  ClearDirty();
  EXPECT_TRUE(sys.RemoveItem(a, 1));
  EXPECT_TRUE(log.Has("RemoveItem: remove item, handle = 1"));
  EXPECT_TRUE(Data(a).dirty);
  // Clears the mark left by the removal, so the next dirty check can only see the one made by
  // adding.
  ClearDirty();
  EXPECT_TRUE(sys.AddItem(a, 1, "body", {"a"}));
  EXPECT_TRUE(Data(a).dirty);
  EXPECT_TRUE(sys.IsItemEnabled(a, 1));
  EXPECT_TRUE(sys.IsDrawcallEnabled(a, 1, "a"));
}

TEST_F(AvatarItems, AMissingItemIsLoggedAndRefused) {
  ASSERT_TRUE(sys.AddItem(a, 1, "body", {"a"}));
  struct Case {
    // Also the prefix expected in the log line, so it must match the method's name exactly.
    const char* operation;
    std::function<bool()> call;  // true when the call answered as for a missing item
  };
  const Case cases[] = {
      {"RemoveItem", [&] { return !sys.RemoveItem(a, 7); }},
      {"SetItemEnable", [&] { return !sys.SetItemEnable(a, 7, true); }},
      {"SetItemDrawcallEnable", [&] { return !sys.SetItemDrawcallEnable(a, 7, NameFlags{{"a", true}}); }},
      {"IsItemEnabled", [&] { return !sys.IsItemEnabled(a, 7); }},
      {"IsDrawcallEnabled", [&] { return !sys.IsDrawcallEnabled(a, 7, "a"); }},
      {"GetBundleResourceType", [&] { return sys.GetBundleResourceType(a, 7).empty(); }},
      {"GetBundleBodyPartType", [&] { return sys.GetBundleBodyPartType(a, 7).empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Without this, the text printed on a failure would include lines from earlier cases.
    log.Clear();
    EXPECT_TRUE(c.call());
    EXPECT_TRUE(log.Has(std::string(c.operation) + ": find no item, handle = 7")) << log.text();
  }
  // Looking up handle 7 must not create an entry for it, as indexing a map with operator[] would.
  EXPECT_EQ(Data(a).items.size(), 1u);
}

// The default record and instances past the end belong to no avatar: refused, the default record
// stays as a new one.
TEST_F(AvatarItems, InstanceZeroAndPastTheEndAreRefused) {
  // With two instances created, 0 is the default record, 3 is the first index past the end and
  // 1000 is far beyond it.
  for (const uint32_t instance : {0u, 3u, 1000u}) {
    SCOPED_TRACE(instance);
    log.Clear();
    EXPECT_FALSE(sys.AddItem(instance, 1, "hat", {"d"}));
    EXPECT_TRUE(log.Has("AddItem: invalid instance " + std::to_string(instance))) << log.text();
    EXPECT_FALSE(sys.IsItemEnabled(instance, 1));
    EXPECT_FALSE(sys.IsDrawcallEnabled(instance, 1, "d"));
    EXPECT_FALSE(sys.RemoveItem(instance, 1));
    // The setter's result is not checked, so the refusal shows only in the value read back here
    // and in the default record after the loop.
    sys.SetHatType(instance, 4);
    EXPECT_EQ(sys.GetHatType(instance), 0);
    EXPECT_TRUE(sys.GetBundleResourceType(instance, 1).empty());
  }
  EXPECT_TRUE(sys.FGetData(0).items.empty());
  EXPECT_EQ(sys.FGetData(0).hat_type, 0);
}

TEST_F(AvatarItems, HatTypeIsKeptPerInstanceWithoutMarking) {
  ClearDirty();
  // A negative type is stored as given, neither clamped nor refused.
  sys.SetHatType(a, -2);
  EXPECT_TRUE(log.Has("SetHatType: hat type -2"));
  EXPECT_EQ(sys.GetHatType(a), -2);
  EXPECT_EQ(sys.GetHatType(b), 0);
  EXPECT_FALSE(Data(a).dirty);
}

TEST_F(AvatarItems, ItemsAreClassifiedByTheLongestNamePrefix) {
  struct Case {
    const char* name;
    const char* without_fallback;
    const char* with_fallback;
  };
  // "abcd" starts with both "ab" and "abc", and the longer one gives T2. "abx" matches only "ab"
  // and gives T1. "b" and the empty name match neither, so they have no type until an empty prefix
  // is mapped.
  const Case cases[] = {{"abcd", "T2", "T2"}, {"abc", "T2", "T2"}, {"abx", "T1", "T1"},
                        {"ab", "T1", "T1"},   {"b", "", "T0"},     {"", "", "T0"}};
  sys.UpdateBundleResourceTypeMap({{"ab", "T1"}, {"abc", "T2"}}, {});
  for (const Case& c : cases) EXPECT_EQ(sys.QueryBundleResourceType(c.name), c.without_fallback) << c.name;
  // The empty prefix matches every name but is the shortest, so T0 reaches only names that no
  // other prefix matches.
  sys.UpdateBundleResourceTypeMap({{"ab", "T1"}, {"abc", "T2"}, {"", "T0"}}, {});
  for (const Case& c : cases) EXPECT_EQ(sys.QueryBundleResourceType(c.name), c.with_fallback) << c.name;

  // The body-part query takes a resource type, not an item name, so it works here with an empty
  // prefix map.
  sys.UpdateBundleResourceTypeMap({}, {{"H", {"T1", "T2"}}, {"B", {""}}});
  EXPECT_EQ(sys.QueryBundleBodyPartType("T2"), "H");
  EXPECT_EQ(sys.QueryBundleBodyPartType("T3"), "");
  EXPECT_EQ(sys.QueryBundleBodyPartType(""), "B");  // a set may hold the empty type
  // The new map replaces the old one. "B" is gone, and with it the answer for the empty type.
  sys.UpdateBundleResourceTypeMap({}, {{"H", {"T1"}}});
  EXPECT_EQ(sys.QueryBundleBodyPartType(""), "");
}

TEST_F(AvatarItems, NewMapsReclassifyExistingItemsWithoutMarking) {
  sys.UpdateBundleResourceTypeMap({{"hair_", "hair"}}, {{"head", {"hair"}}});
  ASSERT_TRUE(sys.AddItem(a, 1, "hair_long", {}));
  EXPECT_EQ(sys.GetBundleResourceType(a, 1), "hair");
  EXPECT_EQ(sys.GetBundleBodyPartType(a, 1), "head");
  ClearDirty();
  // The item was added under the old maps, yet its answers follow the new ones: "hair_long" now
  // matches "hair", which gives "wig" and then "top".
  sys.UpdateBundleResourceTypeMap({{"hair", "wig"}}, {{"top", {"wig"}}});
  EXPECT_EQ(sys.GetBundleResourceType(a, 1), "wig");
  EXPECT_EQ(sys.GetBundleBodyPartType(a, 1), "top");
  EXPECT_FALSE(Data(a).dirty);
  sys.UpdateBundleResourceTypeMap({}, {});
  EXPECT_EQ(sys.GetBundleResourceType(a, 1), "");
}

TEST_F(AvatarItems, VariablesMarkEveryInstanceOnlyWhenTheyChange) {
  ClearDirty();
  EXPECT_TRUE(sys.AddVariable("builtin_ar_mode"));
  EXPECT_TRUE(AllDirty());
  ClearDirty();
  EXPECT_FALSE(sys.AddVariable("builtin_ar_mode"));
  EXPECT_FALSE(sys.RemoveVariable("other"));
  // AnyDirty rather than AllDirty, since a call that changes nothing must not mark even one
  // instance.
  EXPECT_FALSE(AnyDirty());
  EXPECT_TRUE(sys.RemoveVariable("builtin_ar_mode"));
  EXPECT_TRUE(AllDirty());
  EXPECT_FALSE(sys.RemoveVariable("builtin_ar_mode"));
  ClearDirty();
  sys.SetAllDirty();
  EXPECT_TRUE(AllDirty());
}

// Add returns true only when the count goes from 0 to 1, and remove only when it goes from 1 to 0.
// Two adds therefore need two removes, and one more remove returns false and leaves the count at 0
// instead of taking it below.
TEST_F(AvatarItems, RegistrationsAreCounted) {
  struct Kind {
    const char* what;
    std::function<bool(const std::string&)> add, remove;
    std::function<int32_t(const std::string&)> count;
  };
  const Kind kinds[] = {
      {"mesh pattern", [&](const std::string& s) { return sys.AddMeshReg(s); },
       [&](const std::string& s) { return sys.RemoveMeshReg(s); }, [&](const std::string& s) { return sys.MeshRegCount(s); }},
      {"draw call", [&](const std::string& s) { return sys.AddDrawcall(s); },
       [&](const std::string& s) { return sys.RemoveDrawcall(s); },
       [&](const std::string& s) { return sys.DrawcallRegCount(s); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    EXPECT_TRUE(k.add("B[0-9]+"));
    EXPECT_FALSE(k.add("B[0-9]+"));
    EXPECT_EQ(k.count("B[0-9]+"), 2);
    EXPECT_FALSE(k.remove("B[0-9]+"));
    EXPECT_EQ(k.count("B[0-9]+"), 1);
    EXPECT_TRUE(k.remove("B[0-9]+"));
    EXPECT_FALSE(k.remove("B[0-9]+"));
    EXPECT_EQ(k.count("B[0-9]+"), 0);
  }
  // "[" is not a valid pattern. The add throws and leaves no count behind.
  EXPECT_THROW(sys.AddMeshReg("["), NamePatternError);
  EXPECT_EQ(sys.MeshRegCount("["), 0);
  EXPECT_TRUE(sys.AddDrawcall("["));  // draw-call names are plain names
}

TEST_F(AvatarItems, RenderOrderIsReplacedAsAWhole) {
  sys.SetRenderOrder({"body", "cloth", "hat"});
  EXPECT_EQ(sys.GetRenderOrder(), (std::vector<std::string>{"body", "cloth", "hat"}));
  // An empty list clears the order, which would not happen if new names were appended or merged.
  sys.SetRenderOrder({});
  EXPECT_TRUE(sys.GetRenderOrder().empty());
}

}  // namespace
}  // namespace Controller
