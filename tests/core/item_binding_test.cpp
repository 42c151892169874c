/*
 * Binds script items to one another through the C API and g_context, and checks return values, log
 * messages and the order of script callbacks. The scripts push a note into a shared calls array,
 * which Calls() joins with commas. Two directions are covered: in plain binding the target's
 * callback receives each source, while in avatar binding each part's own callback receives the
 * avatar, which also keeps a list of its parts. Destroyed items, wrong kinds and throwing
 * callbacks are mixed in to show what is skipped and what ends the call.
 */
#include <gtest/gtest.h>

#include "script/item_script.h"
#include "core/api/kelo_c_api.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

// A target that records each call with the source's "id" and whether the mark was set then.
constexpr const char kTarget[] = R"(({
  OnBind: function (s) { calls.push('bind ' + s.id + (s.is_controller_resource_bundle ? ' marked' : '')); return s.answer; },
  OnUnbind: function (s) { calls.push('unbind ' + s.id); return 1; },
  OnUnbindAll: function (x) { calls.push('all ' + typeof x); return 2.5; }
}))";

// The answer is pasted in as script text, so "undefined" becomes the undefined value and "true" a
// boolean, not strings.
std::string Source(const char* id, const char* answer) {
  return std::string("({ id: '") + id + "', answer: " + answer + " })";
}

TEST_F(ItemTest, BindSumsTheTargetsAnswers) {
  const int target = Make(kTarget);
  int sources[] = {Make(Source("a", "true")), Make(Source("b", "3.7")), Make(Source("c", "undefined"))};
  // true counts as 1, 3.7 loses its fraction and undefined adds nothing, which makes 4.
  EXPECT_EQ(vkBindItems(target, sources, 3), 4);
  EXPECT_EQ(Calls(), "bind a,bind b,bind c");
  // The target has no controller_manager, so its sources must stay unmarked.
  EXPECT_FALSE(ScriptHasProperty(Script(sources[0]), "is_controller_resource_bundle"));
  EXPECT_EQ(vkUnbindItems(target, sources, 2), 2);
  // OnUnbindAll answers 2.5, which comes back as 2, and it sees an undefined argument because no
  // source is involved.
  EXPECT_EQ(vkUnbindAllItems(target), 2);
  EXPECT_EQ(Calls(), "bind a,bind b,bind c,unbind a,unbind b,all undefined");
}

TEST_F(ItemTest, BindSkipsDeadSourcesAndKeepsDuplicates) {
  const int target = Make(kTarget);
  const int a = Make(Source("a", "1"));
  const int dead = Make(Source("d", "1"));
  g_context.DestroyItemByHandle(dead);
  // Handle 0, the destroyed item and 77 are each logged and skipped. The repeated item is bound
  // twice for 1 + 1, and the target may be its own source; having no answer property it adds
  // nothing, so the result is 2.
  int sources[] = {0, dead, a, a, target, 77};
  // Gives the target an id so that its self-binding can be told apart in the calls. Storing the
  // property pops the string, and the final pop removes the object, which leaves the script stack
  // as it was.
  Script(target).push();
  duk_push_string(g_context.m_jscontext.get(), "t");
  duk_put_prop_string(g_context.m_jscontext.get(), -2, "id");
  duk_pop(g_context.m_jscontext.get());
  LogCapture log;
  EXPECT_EQ(vkBindItems(target, sources, 6), 2);
  EXPECT_EQ(Calls(), "bind a,bind a,bind t");
  size_t lines = 0;
  // Counts the occurrences of the message; stepping at forward by one keeps find from returning
  // the same match for ever.
  for (size_t at = 0; (at = log.text().find("BindItems: the source item index is out-of-range or destroyed", at)) !=
                      std::string::npos;
       ++at)
    ++lines;
  EXPECT_EQ(lines, 3u);
}

TEST_F(ItemTest, ControllerTargetMarksSourcesBeforeOnBind) {
  // The wrapper function adds controller_manager to the object from kTarget. That property is what
  // sets this target apart from the one in the first test, whose sources stay unmarked.
  const int controller = Make(std::string("(function () { var o = ") + kTarget + "; o.controller_manager = {}; return o; })()");
  int sources[] = {Make(Source("a", "0")), Make(Source("b", "0"))};
  // Both sources answer 0, so the zero is their sum and not a refusal; the calls below prove that
  // OnBind ran.
  EXPECT_EQ(vkBindItems(controller, sources, 2), 0);
  EXPECT_EQ(Calls(), "bind a marked,bind b marked");
  vkUnbindItems(controller, sources, 2);
  // Unbinding does not take the mark away again.
  EXPECT_TRUE(Script(sources[0])["is_controller_resource_bundle"].as_object().as_bool());
}

TEST_F(ItemTest, BindRefusesDeadTargetsAndMissingCallbacks) {
  const int plain = Make("({})");
  const int dead = Make(kTarget);
  g_context.DestroyItemByHandle(dead);
  int source = plain;
  const struct {
    int target;
    const char* bind;
    const char* unbindAll;
  } cases[] = {{0, "vkBindItems: the target item index is out-of-range", "vkUnbindAllItems: the target item index is out-of-range"},
               {99, "vkBindItems: the target item index is out-of-range", "vkUnbindAllItems: the target item index is out-of-range"},
               {dead, "vkBindItems: the target item is destroyed", "vkUnbindAllItems: the target item is destroyed"},
               {plain, "vkBindItems: the target item has no OnBind function",
                "vkUnbindAllItems: the target item has no OnUnbindAll function"}};
  for (const auto& c : cases) {
    LogCapture log;
    // With a count of 0 the result would be 0 anyway, so the log message is the real check. It
    // also shows that the target is examined even when there is nothing to bind.
    EXPECT_EQ(vkBindItems(c.target, &source, 0), 0);
    EXPECT_TRUE(log.Has(c.bind)) << c.target;
    EXPECT_EQ(vkUnbindAllItems(c.target), 0);
    EXPECT_TRUE(log.Has(c.unbindAll)) << c.target;
  }
}

TEST_F(ItemTest, FailingOnBindIsLoggedAndStopsTheBinding) {
  const int target = Make(R"(({ OnBind: function (s) { calls.push(s.id); if (s.id === 'b') throw new Error('no ' + s.id); return 1; } }))");
  int sources[] = {Make(Source("a", "1")), Make(Source("b", "1")), Make(Source("c", "1"))};
  LogCapture log;
  // The 1 already answered for the first source is lost: an exception makes the whole call return
  // 0, and the third source is never reached.
  EXPECT_EQ(vkBindItems(target, sources, 3), 0);
  EXPECT_TRUE(log.Has("duk error:Error: no b"));
  EXPECT_EQ(Calls(), "a,b");
  EXPECT_NE(g_context.ItemAt(target), nullptr);
  // The error must not spoil the target, so a later call with a good source works as usual.
  int c = sources[2];
  EXPECT_EQ(vkBindItems(target, &c, 1), 1);
}

// Here this is the part and the argument is the avatar. Neither callback returns a value, so the
// results of the avatar calls count items and do not sum answers.
constexpr const char kAvatarPart[] = R"(({
  OnBind: function (avatar) { calls.push('bind ' + this.id + ' to ' + avatar.id); },
  OnUnbind: function (avatar) { calls.push('unbind ' + this.id + ' from ' + avatar.id); }
}))";

// Adds helpers for items made with a type: "av2_avatar" for the item that takes parts and
// "av2_item" for the parts.
class AvatarBinding : public ItemTest {
 protected:
  int Part(const char* id) {
    const int handle = Make(kAvatarPart, "av2_item");
    SetId(handle, id);
    return handle;
  }
  void SetId(int handle, const char* id) { ScriptSetString(Script(handle), "id", id); }
  // Leaves the object's script stack balanced: the string is consumed by the store and the object
  // by the pop.
  static void ScriptSetString(const DukValue& object, const char* key, const char* value) {
    object.push();
    duk_push_string(object.context(), value);
    duk_put_prop_string(object.context(), -2, key);
    duk_pop(object.context());
  }
  // Reads the avatar's own list without a null check, so the handle must belong to a live item.
  size_t ListSize(int avatar) { return g_context.ItemAt(avatar)->m_avatar_bound_items.size(); }
};

TEST_F(AvatarBinding, ListsKeepBindingOrderAndRemoveEveryEntryOfAnItem) {
  const int avatar = Make("({})", "av2_avatar");
  SetId(avatar, "A");
  const int a = Part("a"), b = Part("b");
  int bind[] = {a, b, a};
  EXPECT_EQ(g_context.AvatarBindItems(avatar, bind, 3), 3);
  EXPECT_EQ(Calls(), "bind a to A,bind b to A,bind a to A");
  // Empties the array in place, so the scripts keep pushing into the same one.
  Eval("calls.length = 0");
  int unbind[] = {a, a};
  // The list holds a, b, a. Naming the item twice gives two callbacks and a result of 2, and only
  // b is left.
  EXPECT_EQ(vkAvatarUnbindItems(avatar, unbind, 2), 2);
  EXPECT_EQ(Calls(), "unbind a from A,unbind a from A");
  ASSERT_EQ(ListSize(avatar), 1u);
  EXPECT_EQ(g_context.ItemAt(avatar)->m_avatar_bound_items[0], g_context.ItemAt(b));
  // The item is no longer in the list, so there is nothing to unbind and the result is 0.
  EXPECT_EQ(g_context.AvatarUnbindItems(avatar, unbind, 1), 0);
}

TEST_F(AvatarBinding, OnlyAvatarItemsTakeOnlyAvatarParts) {
  const int avatar = Make("({})", "av2_avatar");
  const int part = Part("p");
  const int other = Make(kAvatarPart);
  const int dead = Part("d");
  // This item was made as a part, yet the table below expects the message for a destroyed item:
  // that check comes before the one on the type.
  g_context.DestroyItemByHandle(dead);
  const struct {
    int avatar;
    const char* log;
  } refused[] = {{0, "vkAvatarBindItems: the avatar item index is out-of-range"},
                 {-1, "vkAvatarBindItems: the avatar item index is out-of-range"},
                 {static_cast<int>(g_context.m_items.size()), "vkAvatarBindItems: the avatar item index is out-of-range"},
                 {dead, "vkAvatarBindItems: the avatar item is destroyed"},
                 {part, "vkAvatarBindItems:  not an avatar"}};
  for (const auto& c : refused) {
    LogCapture log;
    EXPECT_EQ(g_context.AvatarBindItems(c.avatar, &part, 1), 0);
    EXPECT_TRUE(log.Has(c.log)) << c.avatar;
  }
  EXPECT_EQ(Calls(), "");
  // Positions count in the gathered list: handle 0 is not gathered, the dead slot is.
  int items[] = {0, other, dead, avatar, part};
  // The gathered list is other, dead, avatar, part. Positions 0 and 2 are refused for their type,
  // an avatar being no part of itself, while the dead slot at 1 gets no such message. Only the
  // last item is bound.
  LogCapture log;
  EXPECT_EQ(g_context.AvatarBindItems(avatar, items, 5), 1);
  EXPECT_TRUE(log.Has("vkAvatarBindItems: 0 not an avatar"));
  EXPECT_TRUE(log.Has("vkAvatarBindItems: 2 not an avatar"));
  EXPECT_FALSE(log.Has("vkAvatarBindItems: 1 not an avatar"));
  EXPECT_EQ(ListSize(avatar), 1u);
  EXPECT_EQ(g_context.AvatarBindItems(avatar, nullptr, 0), 0);
}

TEST_F(AvatarBinding, FailingOnBindKeepsTheItemsBoundBeforeIt) {
  const int avatar = Make("({})", "av2_avatar");
  const int a = Part("a");
  const int bad = Make("({ OnBind: function () { throw new Error('refuse'); } })", "av2_item");
  const int c = Part("c");
  int items[] = {a, bad, c};
  LogCapture log;
  // A result of 0 does not mean that nothing changed: the first part stays in the list, the
  // throwing one is not added and the third is not tried.
  EXPECT_EQ(g_context.AvatarBindItems(avatar, items, 3), 0);
  EXPECT_TRUE(log.Has("duk error:Error: refuse"));
  ASSERT_EQ(ListSize(avatar), 1u);
  EXPECT_EQ(g_context.ItemAt(avatar)->m_avatar_bound_items[0], g_context.ItemAt(a));
}

TEST_F(ItemTest, ControllerBindingMarksItemsEvenWhenNothingIsBound) {
  const int a = Make("({})");
  const int dead = Make("({})");
  const int b = Make("({})");
  g_context.DestroyItemByHandle(dead);
  int items[] = {a, dead, b};
  LogCapture log;
  // No controller is set up here, so nothing is bound and the result is 0. The marks are set all
  // the same, and the dead item in the middle does not keep the one after it from being marked.
  EXPECT_EQ(g_context.BindItemsToController(12345, false, items, 3), 0);
  EXPECT_TRUE(log.Has("BindItemsToController: the source item index is out-of-range or destroyed"));
  EXPECT_TRUE(Script(a)["is_controller_resource_bundle"].as_object().as_bool());
  EXPECT_TRUE(Script(b)["is_controller_resource_bundle"].as_object().as_bool());
  EXPECT_EQ(g_context.UnbindItemsFromController(12345, true, items, 3), 0);
  EXPECT_TRUE(log.Has("UnbindItemsFromController: the source item index is out-of-range or destroyed"));
  EXPECT_EQ(g_context.BindItemsToController(1, false, nullptr, 0), 0);
}

}  // namespace
}  // namespace kelo::test
