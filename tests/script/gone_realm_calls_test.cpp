// No code of a realm that has gone runs, whoever kept its functions: every way in to a function of
// it (a call, a bound function or Proxy around it, a getter, a trap, a callback of a built-in, a
// coroutine it made or whose stack holds it) is a TypeError in the caller's own realm before any of
// it runs, and the caller goes on. The same ways in run the code while the realm lives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/dukglue/dukglue.h"
#include "script/script_realm.h"
#include "tests/script/two_realms_fixture.h"

namespace kelo::test {
namespace {

int g_marks = 0;

// What one's code calls where it runs: the only trace it leaves.
duk_ret_t Mark(duk_context*) {
  ++g_marks;
  return 0;
}

// In one: a fresh set of what another realm may keep of one's code.
constexpr char kMake[] =
    "function make() {\n"
    "  function f() { mark(); }\n"
    "  var k = { f: f, bound: f.bind(null), callBound: Function.prototype.call.bind(f),\n"
    "    trapped: new Proxy(function () {}, { apply: function () { mark(); } }),\n"
    "    getTrap: new Proxy({}, { get: function () { mark(); return 1; } }),\n"
    "    withGetter: { get x() { mark(); return 1; } },\n"
    "    withSetter: { set x(v) { mark(); } },\n"
    "    printable: { toString: function () { mark(); return 'p'; } },\n"
    "    json: { toJSON: function () { mark(); return 1; } },\n"
    "    yielder: function () { Duktape.Thread.yield(1); mark(); },\n"
    "    fresh: new Duktape.Thread(function () { mark(); }),\n"
    "    started: new Duktape.Thread(function () {\n"
    "      for (;;) { try { Duktape.Thread.yield(1); } catch (e) {} mark(); } }) };\n"
    "  Duktape.Thread.resume(k.started);\n"
    "  return k;\n"
    "}\n";

// In two: what a way in gives, tried from a function of two's own that goes on after it.
constexpr char kAttempt[] =
    "function attempt(way) {\n"
    "  var mine = 'two';\n"
    "  try { way(); return 'ran'; }\n"
    "  catch (e) {\n"
    "    return (e instanceof TypeError ? 'TypeError: ' : 'other: ') + e.message +\n"
    "      (/\\.c(pp)?:/.test(String(e.stack)) ? ' (with a path)' : '') + (mine === 'two' ? '' : ' (frame lost)');\n"
    "  }\n"
    "}\n"
    // A coroutine of two's own whose stack holds one's function, yielded inside it.
    "function holding(k) { var t = new Duktape.Thread(function () { k.yielder(); }); Duktape.Thread.resume(t);"
    " return t; }\n";

constexpr char kRefusedCall[] = "TypeError: a function of a gone item cannot be called";
constexpr char kRefusedResume[] = "TypeError: a coroutine of a gone item cannot be resumed";

struct Way {
  const char* name;
  const char* body;  // two's code with k, one's set
  const char* refused;
};

const Way kWays[] = {
    {"a call", "k.f()", kRefusedCall},
    {"a function bound in its realm", "k.bound()", kRefusedCall},
    {"a function the caller binds", "k.f.bind(null)()", kRefusedCall},
    {"a bound native", "k.callBound()", kRefusedCall},
    {"a construction", "new k.f()", kRefusedCall},
    {"a tail call", "(function () { return k.f(); })()", kRefusedCall},
    {"a Proxy's apply trap", "k.trapped()", kRefusedCall},
    {"a Proxy the caller makes around it", "new Proxy(k.f, {})()", kRefusedCall},
    {"a Proxy's get trap", "k.getTrap.x", kRefusedCall},
    {"a getter", "k.withGetter.x", kRefusedCall},
    {"a setter", "k.withSetter.x = 1", kRefusedCall},
    {"a toString the engine calls", "String(k.printable)", kRefusedCall},
    {"a toJSON", "JSON.stringify(k.json)", kRefusedCall},
    {"a callback of a built-in", "[1].forEach(k.f)", kRefusedCall},
    {"a coroutine it made, not started", "Duktape.Thread.resume(k.fresh)", kRefusedResume},
    {"a coroutine it made, yielded", "Duktape.Thread.resume(k.started)", kRefusedResume},
    {"a coroutine resumed with an error", "Duktape.Thread.resume(k.started, new Error('x'), true)", kRefusedResume},
    {"a coroutine of the caller's holding its function", "Duktape.Thread.resume(k.holding)", kRefusedResume},
};

class GoneRealmCalls : public TwoRealmsTest {
 protected:
  void SetUp() override {
    TwoRealmsTest::SetUp();
    duk_context* r = one->context();
    duk_push_c_function(r, Mark, 0);
    duk_put_global_string(r, "mark");
    In(one, kMake);
    In(two, kAttempt);
    g_marks = 0;
  }
  // A set made in one as two's global `name`, with two's coroutine that holds one's function.
  void Keep(const char* name) {
    DukValue set = dukglue_peval<DukValue>(one->context(), "make()");
    set.push(two->context());
    duk_put_global_string(two->context(), name);
    In(two, std::string(name) + ".holding = holding(" + name + "); ''");
  }
  std::string Try(const char* set, const Way& way) {
    return In(two, std::string("attempt(function () { var k = ") + set + "; " + way.body + "; })");
  }
};

TEST_F(GoneRealmCalls, EveryWayInRunsItsCodeWhileItLivesAndNoneAfter) {
  Keep("live");
  Keep("kept");
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const int before = g_marks;
    EXPECT_EQ(Try("live", way), "ran");
    EXPECT_EQ(g_marks, before + 1) << "its code ran once";
  }
  one.reset();
  g_marks = 0;
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    EXPECT_EQ(Try("kept", way), way.refused);
    // Refused for good: a second try is refused the same way.
    EXPECT_EQ(Try("kept", way), way.refused);
  }
  EXPECT_EQ(g_marks, 0) << "no code of the gone realm ran";
  // Two's own code and built-ins go on as before.
  EXPECT_EQ(In(two, "[3, 1, 2].sort(function (a, b) { return a - b; }).join()"), "1,2,3");
}

// The library's own call of a kept function is refused the same way, and the heap goes on.
TEST_F(GoneRealmCalls, TheLibrarysCallOfAKeptFunctionIsRefused) {
  DukValue f = dukglue_peval<DukValue>(one->context(), "(function () { mark(); return 1; })");
  one.reset();
  f.push(ctx);
  duk_push_undefined(ctx);
  ASSERT_NE(duk_pcall_method(ctx, 0), DUK_EXEC_SUCCESS);
  EXPECT_EQ(std::string(duk_safe_to_string(ctx, -1)), kRefusedCall);
  duk_pop(ctx);
  EXPECT_EQ(g_marks, 0);
  EXPECT_EQ(In(two, "String(1 + 1)"), "2");
}

}  // namespace
}  // namespace kelo::test
