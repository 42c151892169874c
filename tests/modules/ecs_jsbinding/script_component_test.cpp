// Script components delivering messages to real script objects.
#include <gtest/gtest.h>

#include <string>

#include "core/ecs/script_manager_impl.h"
#include "ecs_script_fixture.h"
#include "modules/ecs_jsbinding/duk_script_value_binding.h"
#include "script/dukglue/dukglue.h"
#include "script/script_realm.h"

namespace kelo::test {
namespace {

// Adds a global `log` array that handlers push to, and a Native object whose functions change the
// script manager in the middle of a delivery.
class ScriptComponentTest : public EcsScriptTest {
 protected:
  ScriptComponentTest() {
    Eval("var log = [];");
    // The native functions are static and receive only a script context, so they find the running
    // test through this pointer. The destructor clears it again.
    current = this;
    DukValue native = heap.CreateGlobalModule("Native");
    native["destroy"] = &DestroyEntity;
    native["create"] = &CreateRecord;
  }
  ~ScriptComponentTest() override { current = nullptr; }

  // Makes a script object from a text and gives it to the entity as a script component.
  DukValue Attach(Entity e, const std::string& text) {
    // The parentheses make a text such as "{ id: 1 }" parse as an object literal and not as a
    // block.
    DukValue object = Eval("(" + text + ")");
    m.script->create(e, &object);
    return object;
  }
  std::string Log() { return Run("return log.join(',');"); }
  DukValue Message(const std::string& text) { return Eval("(" + text + ")"); }

  // Native.destroy(id): destroys the entity's script components from inside a handler.
  static int DestroyEntity(DukValue::jscontext c) {
    current->m.script->destroy(Entity(static_cast<uint32_t>(c.Param(0).as_double())));
    return 0;
  }
  // Native.create(id, object): a new script component made while a message is delivered.
  static int CreateRecord(DukValue::jscontext c) {
    DukValue object = c.Param(1);
    current->m.script->create(Entity(static_cast<uint32_t>(c.Param(0).as_double())), &object);
    return 0;
  }
  static ScriptComponentTest* current;
};
ScriptComponentTest* ScriptComponentTest::current = nullptr;

TEST_F(ScriptComponentTest, SentMessageReachesEveryRecordOfTheEntityInCreationOrder) {
  const Entity e = Object(3);
  // Checking `this.tag` shows that the handler runs with its own script object as `this`.
  Attach(e, "{ Ping: function(m){ log.push('first:' + m.n + ':' + (this.tag === 1)); }, tag: 1 }");
  Attach(e, "{ Ping: function(m){ log.push('second:' + m.n); } }");
  // A record of another entity with the same method, which the send must pass by.
  Attach(Object(4), "{ Ping: function(m){ log.push('other'); } }");
  DukValue message = Message("{ n: 5 }");
  m.script->sendMessageToEntity(e, "Ping", &message);
  EXPECT_EQ(Log(), "first:5:true,second:5");
}

TEST_F(ScriptComponentTest, BroadcastVisitsActiveRecordsInVectorOrder) {
  Attach(Object(1), "{ Update: function(){ log.push('a'); } }");
  const Entity off = Object(2);
  Attach(off, "{ Update: function(){ log.push('b'); } }");
  Attach(Object(3), "{ Update: function(){ log.push('c'); } }");
  // Only the game object's flag goes off; the script record of entity 2 stays in place.
  m.state->setActive(m.state->getInstance(off), ECS_STATE_GAME_OBJECT, false);
  m.script->broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(Log(), "a,c");
  // With true as the last argument, inactive entities are visited too. The log was not cleared, so
  // "a,b,c" follows the earlier "a,c".
  m.script->broadcastMessage("Update", nullptr, true);
  EXPECT_EQ(Log(), "a,c,a,b,c");
}

// Handlers made in items' realms each get their own copy of the library's message: what one does to
// it (its properties, its prototype) the next never sees.
TEST_F(ScriptComponentTest, HandlersOfItemsGetCopiesOfTheirOwn) {
  std::shared_ptr<ScriptRealm> realms[] = {ScriptRealm::Make(ctx), ScriptRealm::Make(ctx)};
  // The first handler marks both the message and its prototype. The second stores what it sees in
  // a variable of its own, which the test reads later through Got.
  const char* handlers[] = {
      "({ Ping: function (m) { m.seen = 'A'; Object.getPrototypeOf(m).extra = 'A'; } })",
      "var got = ''; ({ Ping: function (m) { got = m.n + ' ' + String(m.seen) + ' ' + String(m.extra) + ' ' +"
      " (Object.getPrototypeOf(m) === Object.prototype); }, Got: function () { return got; } })",
  };
  const Entity e = Object(5);
  DukValue objects[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(realms[i]);
    // Evaluated in the realm's own context, which makes the handler belong to that realm and not
    // to the main one.
    objects[i] = dukglue_peval<DukValue>(realms[i]->context(), handlers[i]);
    m.script->create(e, &objects[i]);
  }
  DukValue message = Message("{ n: 5 }");
  m.script->sendMessageToEntity(e, "Ping", &message);
  // The property n was copied, neither of the first handler's marks shows, and the copy's
  // prototype is the Object.prototype of the second handler's realm.
  EXPECT_EQ(objects[1].CallMethod("Got").as_string(), "5 undefined undefined true");
  EXPECT_TRUE(message["seen"].as_string().empty()) << "the library's message stays as it was";
  // `realms` ends with this test body, before the fixture drops its managers, so the records
  // holding the realms' objects are removed here.
  m.script->destroy(e);
}

TEST_F(ScriptComponentTest, HandlerSeesTheMessageObjectItself) {
  // Both handlers are made in the message's own realm, so they share one object: the first sets
  // `seen` to 1, the second raises it to 2, and the caller can read the result.
  Attach(Object(1), "{ OnAwake: function(m){ m.seen = (m.seen || 0) + 1; } }");
  Attach(Object(2), "{ OnAwake: function(m){ m.seen = (m.seen || 0) + 1; } }");
  DukValue message = Message("{}");
  m.script->broadcastMessage("OnAwake", &message, false);
  EXPECT_EQ(message["seen"].as_int(), 2);
  // No message value: the handler gets undefined.
  Attach(Object(3), "{ Bare: function(m){ log.push(typeof m); } }");
  // A default-constructed value and a null pointer are two ways to send no message, and both must
  // reach the handler as undefined.
  DukValue none;
  m.script->broadcastMessage("Bare", &none, false);
  m.script->broadcastMessage("Bare", nullptr, false);
  EXPECT_EQ(Log(), "undefined,undefined");
}

TEST_F(ScriptComponentTest, ThrowingHandlerIsLoggedAndTheOthersStillRun) {
  LogLines logs;
  Attach(Object(1), "{ Update: function(){ log.push('a'); } }");
  const Entity bad = Object(2);
  Attach(bad, "{ Update: function(){ throw new Error('boom'); } }");
  Attach(Object(3), "{ Update: function(){ log.push('c'); } }");
  // The throwing record sits between two good ones, so "a,c" shows that the delivery goes on past
  // the failure.
  m.script->broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(Log(), "a,c");
  // One failure gives two kinds of line: the helper's, with entity, message and error, and one
  // from the broadcast itself.
  EXPECT_EQ(logs.count("sendMessageToEntityHelper error. entity:" + std::to_string(bad.getId()) + " msg:Update error:"),
            1u);
  // Counted before the send below, which makes the same handler throw a second time.
  EXPECT_EQ(logs.count("boom"), 1u);
  EXPECT_EQ(logs.count("broadcastMessage error."), 1u);

  // The entity now has two records. The older one throws again, and the newer one must still get
  // the message.
  Attach(bad, "{ Update: function(){ log.push('b2'); } }");
  m.script->sendMessageToEntity(bad, "Update", nullptr);
  EXPECT_EQ(Log(), "a,c,b2");
  EXPECT_EQ(logs.count("sendMessageToEntity error."), 1u);
  // The heap is usable afterwards and its stack is back where it was.
  EXPECT_EQ(duk_get_top(ctx), 0);
  EXPECT_EQ(Run("return 1 + 1;"), "2");
}

TEST_F(ScriptComponentTest, ThrowingPropertyLookUpIsContained) {
  LogLines logs;
  // The trap throws while the manager is still asking whether the method exists, before any
  // handler is called, so the lookup needs the same protection as the call.
  Attach(Object(1), "new Proxy({}, { has: function(){ throw new Error('trap'); } })");
  Attach(Object(2), "{ Update: function(){ log.push('after'); } }");
  m.script->broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(Log(), "after");
  EXPECT_EQ(logs.count("trap"), 1u);
  // The failed lookup must not leave values on the stack.
  EXPECT_EQ(duk_get_top(ctx), 0);
}

TEST_F(ScriptComponentTest, OnlyObjectsWithTheMethodReceiveMessages) {
  LogLines logs;
  const Entity e = Object(1);
  // Neither the primitives nor the object without the method may be called or logged as errors.
  // The string 'Update' matches the message's name only by its content.
  for (const char* text : {"42", "'Update'", "undefined", "null", "{ Other: function(){ log.push('x'); } }"}) {
    Attach(e, text);
  }
  // Inherited methods count.
  Attach(e, "Object.create({ Update: function(){ log.push('inherited'); } })");
  // A property that is not a function: the call fails and is logged like a throw.
  Attach(e, "{ Update: 3 }");
  m.script->sendMessageToEntity(e, "Update", nullptr);
  EXPECT_EQ(Log(), "inherited");
  // This single error comes from the record whose Update is 3; the records skipped above add none.
  EXPECT_EQ(logs.count("sendMessageToEntityHelper error."), 1u);
  EXPECT_EQ(logs.count("not callable"), 1u);
}

TEST_F(ScriptComponentTest, RecordKeepsItsObjectAliveUntilDestroyed) {
  const Entity e = Object(1);
  // The finalizer sets the flag when the heap lets go of the object, which makes its lifetime
  // visible to the script.
  Eval("var collected = false; var tmp = { Update: function(){ log.push('alive'); } };"
       "Duktape.fin(tmp, function(){ collected = true; });");
  {
    // The test's own reference ends with this block. Once `tmp` is cleared too, the record is the
    // one holder left.
    DukValue object = Eval("tmp");
    m.script->create(e, &object);
  }
  Eval("tmp = undefined;");
  // Two passes, because an object with a finalizer may outlive the first one.
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  m.script->broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(Log(), "alive");
  EXPECT_EQ(Run("return collected;"), "false");
  // Destroying the record releases the last reference, so the finalizer may run now.
  m.script->destroy(e);
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  EXPECT_EQ(Run("return collected;"), "true");
}

TEST_F(ScriptComponentTest, ScriptObjIsTheHeldValue) {
  const Entity e = Object(1);
  DukValue object = Attach(e, "{ id: 'me' }");
  // getScriptObj gives an untyped pointer; the fixture's manager was made with
  // DukScriptValueBinding, and here the pointer is read as a DukValue.
  auto* held = static_cast<DukValue*>(m.script->getScriptObj(m.script->getInstance(e)));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ((*held)["id"].as_string(), "me");
  // An instance that names no record gives null.
  EXPECT_EQ(m.script->getScriptObj(ScriptManager::Instance()), nullptr);
}

TEST_F(ScriptComponentTest, HandlerDestroyingRecordsNeverReachesThem) {
  // 1: destroys entity 2 (records at 2 and 4) during a broadcast; 3 survives and moves.
  Attach(Object(1), "{ Update: function(){ log.push('a'); Native.destroy(2); } }");
  const Entity two = Object(2);
  Attach(two, "{ Update: function(){ log.push('b'); } }");
  Attach(Object(3), "{ Update: function(){ log.push('c'); } }");
  Attach(two, "{ Update: function(){ log.push('b2'); } }");
  m.script->broadcastMessage("Update", nullptr, false);
  // Record 1 removes both records of entity 2 before their turn, so neither 'b' nor 'b2' appears,
  // while 'c' is still reached exactly once although its place changed.
  EXPECT_EQ(Log(), "a,c");
  EXPECT_FALSE(m.script->hasComponent(two));

  // A record destroying its own entity's records during a send: the later ones are skipped.
  const Entity five = Object(5);
  // The record being delivered to is itself among those destroyed, so the delivery cannot count on
  // it after the handler returns.
  Attach(five, "{ Hit: function(){ log.push('h1'); Native.destroy(5); } }");
  Attach(five, "{ Hit: function(){ log.push('h2'); } }");
  m.script->sendMessageToEntity(five, "Hit", nullptr);
  EXPECT_EQ(Log(), "a,c,h1");
}

TEST_F(ScriptComponentTest, RecordsCreatedDuringABroadcastAreReachedInIt) {
  // The `done` flag limits the handler to one new record, however often it is called.
  Attach(Object(1),
         "{ Update: function(){ log.push('a'); if (!this.done) { this.done = true;"
         " Native.create(2, { Update: function(){ log.push('new'); } }); } } }");
  // Entity 2 is made switched on but without a script, since this broadcast passes over inactive
  // entities and would not reach the new record otherwise.
  Object(2);
  m.script->broadcastMessage("Update", nullptr, false);
  EXPECT_EQ(Log(), "a,new");
}

}  // namespace
}  // namespace kelo::test
