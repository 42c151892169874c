/*
 * Checks which script records receive a message, in what order, and what happens when a handler
 * throws or creates and destroys records during delivery. The fixture joins a script manager to a
 * state manager, because unforced delivery depends on the entity's game-object flag, and to a fake
 * binding whose script objects are C++ objects with named callbacks. Most tests attach scripts
 * whose Update appends a tag to a shared list, send or broadcast, then compare that list.
 */
#include "core/ecs/script_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ecs/script_manager_impl.h"
#include "core/ecs/state_manager.h"
#include "fake_script_binding.h"
#include "log_capture.h"

namespace kelo {
namespace {

using test::FakeScriptObject;
using test::FakeValue;
using SI = ScriptManager::Instance;

class ScriptManagerTest : public ::testing::Test {
 protected:
  ScriptManagerTest() { scripts.SetStateManager(states); }

  // An entity with a state record that is switched on.
  Entity ActiveEntity(uint32_t id) {
    states->create(Entity(id));
    // The record has to exist first, and it starts with this flag off.
    states->setActive(states->getInstance(Entity(id)), ECS_STATE_GAME_OBJECT, true);
    return Entity(id);
  }

  // The returned value shares its object with the record, so a test can replace methods or flags
  // after creation and the manager sees the change. The log must outlive the deliveries, as the
  // handler keeps only its address.
  FakeValue AddScript(Entity e, std::vector<std::string>* log = nullptr, const std::string& tag = "") {
    auto obj = std::make_shared<FakeScriptObject>();
    obj->methods["Update"] = [log, tag](const void*) {
      if (log) log->push_back(tag);
    };
    // The binding copies the shared pointer, so passing the address of a local is enough.
    scripts.create(e, &obj);
    return obj;
  }

  // Managers refer to each other weakly, so the fixture must own this one for as long as messages
  // are sent.
  std::shared_ptr<StateManager> states = std::make_shared<StateManager>();
  ScriptManager scripts{std::make_shared<test::FakeScriptBinding>()};
};

TEST_F(ScriptManagerTest, TwoRecordsOfOneEntityReceiveInCreationOrder) {
  const Entity e = ActiveEntity(1);
  std::vector<std::string> order;
  AddScript(e, &order, "first");
  AddScript(e, &order, "second");
  scripts.sendMessageToEntity(e, "Update", nullptr);
  scripts.broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second"}));
  // Instances count from 1; getInstance gives the entity's first record and getInstanceArray the
  // whole list in creation order.
  EXPECT_EQ(scripts.getInstance(e), SI(1));
  EXPECT_EQ(scripts.getInstanceArray(e), (std::vector<SI>{SI(1), SI(2)}));
}

TEST_F(ScriptManagerTest, BroadcastSkipsInactiveUnlessForced) {
  std::vector<std::string> order;
  AddScript(ActiveEntity(1), &order, "on");
  states->create(Entity(2));  // flag 1 still off
  AddScript(Entity(2), &order, "off");
  // An entity without a state record counts as inactive.
  AddScript(Entity(3), &order, "no-state");
  scripts.broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(order, std::vector<std::string>{"on"});
  order.clear();
  // Forcing skips the state check altogether, so even the entity with no state record receives.
  scripts.broadcastMessage("Update", nullptr, true);
  EXPECT_EQ(order, (std::vector<std::string>{"on", "off", "no-state"}));
  order.clear();
  // A message to a single entity obeys the flag too.
  scripts.sendMessageToEntity(Entity(2), "Update", nullptr);
  EXPECT_TRUE(order.empty());
}

TEST_F(ScriptManagerTest, MissingMethodsAndNonObjectsAreSkippedSilently) {
  test::LogCapture log;
  const Entity e = ActiveEntity(1);
  FakeValue withMethod = AddScript(e);
  FakeValue number = AddScript(e);
  // The check is made at delivery, so changing the object after its record was created still takes
  // effect.
  number->isObject = false;  // a number or a string: never an object
  scripts.create(e, nullptr);  // undefined
  // No script here has this method. The manager must ask before calling, because the fake's
  // CallMethod throws on an unknown name and that would be logged as an error.
  scripts.broadcastMessage("OnAwake", nullptr, false);
  scripts.broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(withMethod->received, std::vector<std::string>{"Update"});
  EXPECT_TRUE(number->received.empty());
  EXPECT_FALSE(log.contains("error"));
}

TEST_F(ScriptManagerTest, ThrowingHandlerIsLoggedAndTheOthersStillReceive) {
  test::LogCapture log;
  std::vector<std::string> order;
  AddScript(ActiveEntity(1), &order, "a");
  FakeValue bad = AddScript(ActiveEntity(2), &order, "bad");
  bad->methods["Update"] = [](const void*) { throw std::runtime_error("ReferenceError: x is not defined"); };
  AddScript(ActiveEntity(3), &order, "c");
  scripts.broadcastMessage("Update", nullptr, false);
  // The exception ends only the delivery to entity 2; the broadcast goes on to entity 3.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(
      log.contains("sendMessageToEntityHelper error. entity:2 msg:Update error:ReferenceError: x is not defined"));
  EXPECT_EQ(log.count("broadcastMessage error."), 1u);
  // A second record behind the throwing one shows that a failure doesn't stop the other records of
  // the same entity.
  AddScript(Entity(2), &order, "after-bad");
  scripts.sendMessageToEntity(Entity(2), "Update", nullptr);
  // The helper's own lines don't match, since "Helper" stands between the function name and "
  // error.".
  EXPECT_EQ(log.count("sendMessageToEntity error."), 1u);
  EXPECT_EQ(order.back(), "after-bad");
}

TEST_F(ScriptManagerTest, MessageValueReachesTheHandler) {
  const Entity e = ActiveEntity(1);
  FakeValue obj = AddScript(e);
  int seen = 0;
  obj->methods["OnCollisionEnter"] = [&](const void* msg) { seen = *static_cast<const int*>(msg); };
  int payload = 42;
  scripts.sendMessageToEntity(e, "OnCollisionEnter", &payload);
  EXPECT_EQ(seen, 42);
  // The null entity and an entity without records are both accepted, and nothing is delivered.
  scripts.sendMessageToEntity(Entity(), "OnCollisionEnter", &payload);
  scripts.sendMessageToEntity(Entity(9), "OnCollisionEnter", &payload);
}

TEST_F(ScriptManagerTest, DestroyKeepsOtherListsExact) {
  auto* impl = new JavaScriptManager(std::make_shared<test::FakeScriptBinding>());
  std::unique_ptr<ScriptManagerImpl> owner(impl);
  auto add = [&](uint32_t id) {
    auto obj = std::make_shared<FakeScriptObject>();
    impl->create(Entity(id), &obj);
    return obj;
  };
  add(1);
  FakeValue other = add(2);
  add(1);  // entity 1 holds instances 1 and 3
  impl->destroy(Entity(1));
  EXPECT_EQ(impl->getComponentCount(), 1u);
  // Records are packed without gaps: of slots 1 to 3 only entity 2's remains, so it moves from 2
  // to 1 and its list must say so.
  EXPECT_EQ(impl->getInstanceArray(Entity(2)), std::vector<SI>{SI(1)});
  EXPECT_EQ(*static_cast<FakeValue*>(impl->getScriptObj(SI(1))), other);
  EXPECT_FALSE(impl->hasComponent(Entity(1)));
  EXPECT_EQ(impl->getScriptObj(SI()), nullptr);
  impl->destroy(Entity(1));  // nothing left: nothing happens
}

TEST_F(ScriptManagerTest, DestroyWhileBroadcastingNeverReachesAFreedRecord) {
  bool firstDestroyed = false;
  std::vector<std::string> order;
  FakeValue first = AddScript(ActiveEntity(1), &order, "1");
  first->destroyedFlag = &firstDestroyed;
  AddScript(ActiveEntity(2), &order, "2");
  AddScript(ActiveEntity(3), &order, "3");
  first->methods["Update"] = [&](const void*) {
    order.push_back("1");
    scripts.destroy(Entity(1));  // its own record, moved over by entity 3's
    scripts.destroy(Entity(2));
    // The handler's object must stay alive until it returns.
    EXPECT_FALSE(firstDestroyed);
  };
  // Leaves the manager as the only holder of the object. Without a reference held for the length
  // of the call, destroying the record inside the handler would free the object while it runs.
  first.reset();
  // The slots hold 1, 2, 3. Destroying 1 moves 3 into slot 1, and destroying 2 leaves one record.
  // The cursor then goes on to slot 2, past the end, so 3 has to wait for the next broadcast.
  scripts.broadcastMessage("Update", nullptr, false);
  EXPECT_TRUE(firstDestroyed);
  EXPECT_EQ(order, std::vector<std::string>{"1"});  // 2 was freed, 3 moved behind the cursor
  scripts.broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "3"}));
}

TEST_F(ScriptManagerTest, RecordsAddedDuringBroadcastAreReached) {
  std::vector<std::string> order;
  FakeValue spawner = AddScript(ActiveEntity(1), &order, "spawner");
  spawner->methods["Update"] = [&](const void*) {
    order.push_back("spawner");
    // The fake runs a copy of the method, so a handler can replace itself while running.
    spawner->methods["Update"] = nullptr;  // spawn once
    AddScript(ActiveEntity(2), &order, "spawned");
  };
  // The end is compared with the current record count, so the record added in slot 2 is reached in
  // the same pass.
  scripts.broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(order, (std::vector<std::string>{"spawner", "spawned"}));
}

TEST_F(ScriptManagerTest, SendSkipsRecordsFreedOrReplacedByTheHandler) {
  std::vector<std::string> order;
  const Entity e = ActiveEntity(1);
  FakeValue a = AddScript(e, &order, "a");
  AddScript(e, &order, "b");
  AddScript(ActiveEntity(2), &order, "other");
  a->methods["Update"] = [&](const void*) {
    order.push_back("a");
    scripts.destroy(e);  // b's slot now holds nothing or another entity's record
    AddScript(Entity(3), &order, "newcomer");
  };
  // After the destroy, entity 2's record is in slot 1 and the newcomer takes slot 2, where b was.
  // Delivery must therefore check that a slot still belongs to e, or the newcomer would get e's
  // message.
  scripts.sendMessageToEntity(e, "Update", nullptr);
  EXPECT_EQ(order, std::vector<std::string>{"a"});
}

TEST(ScriptManagerWithoutHost, ConstructsAndDeliversNothing) {
  // The context builds its managers before any script heap exists.
  auto states = std::make_shared<StateManager>();
  ScriptManager scripts;
  scripts.SetStateManager(states);
  auto obj = std::make_shared<FakeScriptObject>();
  scripts.create(Entity(1), &obj);
  // Forced, so an inactive entity can't be the reason that nothing arrives.
  scripts.broadcastMessage("Update", nullptr, true);
  EXPECT_TRUE(obj->received.empty());
  EXPECT_EQ(scripts.getScriptObj(SI(1)), nullptr);
  // The record is made even though no script value can be held.
  EXPECT_TRUE(scripts.hasComponent(Entity(1)));
}

// The engine-event entry points deliver nothing: a script with a method of each event's name
// hears of events only through messages.
TEST_F(ScriptManagerTest, EngineEventsReachNoScript) {
  const Entity e = ActiveEntity(1), other = ActiveEntity(2);
  auto obj = std::make_shared<FakeScriptObject>();
  for (const char* name : {"Awake", "Start", "Update", "OnCollisionEnter", "OnCollisionExit", "OnDestroy"})
    obj->methods[name] = nullptr;
  scripts.create(e, &obj);
  FakeValue message = std::make_shared<FakeScriptObject>();
// The event lists hand each macro two further arguments, which are ignored here; the name is
// pasted onto ProcessScriptEvent to form the method.
#define CALL(name, b, a) scripts.ProcessScriptEvent##name();
#define CALL_PAIR(name, b, a) scripts.ProcessScriptEvent##name(e, other, &message);
#define CALL_PAIR_EXIT(name, b, a) scripts.ProcessScriptEvent##name(e, other);
  KELO_SCRIPT_EVENTS(CALL, , )
  KELO_SCRIPT_PAIR_EVENTS(CALL_PAIR, , )
  KELO_SCRIPT_PAIR_EXIT_EVENTS(CALL_PAIR_EXIT, , )
#undef CALL
#undef CALL_PAIR
#undef CALL_PAIR_EXIT
  EXPECT_TRUE(obj->received.empty());
  EXPECT_EQ(scripts.getInstanceArray(e), std::vector<SI>{SI(1)});
  // The same object does hear a message of that name, so the silence above came from the entry
  // points. The fake notes the name before calling, which is why an empty method is enough.
  scripts.sendMessageToEntity(e, "OnCollisionEnter", &message);
  EXPECT_EQ(obj->received, std::vector<std::string>{"OnCollisionEnter"});
}

}  // namespace
}  // namespace kelo
