// The call stack shows code only its own realm's levels: Duktape.act, an error's traceback and
// Duktape.Thread.current() give nothing of an activation whose function is another realm's,
// whichever realm runs above or below. The library reads a thrown value as data: no getter, trap or
// toString() of it runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/dukglue/dukglue.h"
#include "tests/script/two_realms_fixture.h"

namespace kelo::test {
namespace {

// The names of the functions Duktape.act gives, top first, and whether any of them is of another
// realm (its prototype chain does not end at this realm's Object.prototype).
constexpr const char kWalk[] =
    "function walk() {"
    "  var names = [], foreign = false;"
    "  for (var k = -1; k > -64; k--) {"
    "    var a = Duktape.act(k); if (!a) break;"
    "    names.push(a.function.name || '?');"
    "    var p = a.function; while (Object.getPrototypeOf(p)) p = Object.getPrototypeOf(p);"
    "    if (p !== Object.prototype) foreign = true;"
    "  }"
    "  return names.join(' ') + (foreign ? ' FOREIGN' : '');"
    "}\n";

class CallStackRealms : public TwoRealmsTest {
 protected:
  void SetUp() override {
    TwoRealmsTest::SetUp();
    In(one, kWalk);
    In(two, kWalk);
  }
  // The value of `text` in realm `from` as the global `name` of realm `to`.
  static void Give(const std::shared_ptr<ScriptRealm>& from, const std::string& text,
                   const std::shared_ptr<ScriptRealm>& to, const char* name) {
    DukValue v = dukglue_peval<DukValue>(from->context(), text.c_str());
    v.push(to->context());
    duk_put_global_string(to->context(), name);
  }
};

// Two calls one, one calls back into two: each walk sees its own realm's levels alone, in their
// order, and none of the other realm's functions, a native of the other realm between included.
TEST_F(CallStackRealms, DuktapeActGivesOnlyTheRealmsOwnLevels) {
  Give(one,
       "(function oneInner(cb) { return walk() + ' / ' + cb() + ' / ' +"
       " [0].map(function oneMapped() { return walk(); })[0]; })",
       two, "oneInner");
  Give(one, "(function oneCalled(cb) { return [0].map(cb)[0]; })", two, "oneCalled");
  // (No tail calls: a tail call leaves no level of its caller.)
  EXPECT_EQ(
      In(two,
         "(function twoOuter() { var r = oneInner(function twoTop() { var w = walk(); return w; }); return r; })()"),
      "act walk oneInner / act walk twoTop twoOuter eval / act walk oneMapped map oneInner");
  // One's own built-in calling two's function: the built-in is not two's.
  EXPECT_EQ(
      In(two,
         "(function twoOuter() { var r = oneCalled(function twoCb() { var w = walk(); return w; }); return r; })()"),
      "act walk twoCb twoOuter eval");
}

// An error made in one realm's function carries a traceback of that realm's levels only; its
// fileName and lineNumber are its own.
TEST_F(CallStackRealms, AnErrorsTracebackHasOnlyItsRealmsLevels) {
  Give(one, "(function oneThrower() { try { null.x; } catch (e) { return e; } })", two, "oneThrower");
  Give(one, "(function oneCalls(cb) { return cb(); })", two, "oneCalls");
  const std::string made_in_one =
      In(two, "(function twoOuter() { var e = oneThrower(); return e.stack + '|' + e.lineNumber; })()");
  EXPECT_NE(made_in_one.find("at oneThrower"), std::string::npos) << made_in_one;
  EXPECT_EQ(made_in_one.find("twoOuter"), std::string::npos) << made_in_one;
  const std::string made_in_two = In(
      two,
      "(function twoOuter() { var s = oneCalls(function twoInner() { return new Error('e').stack; }); return s; })()");
  EXPECT_NE(made_in_two.find("at twoInner"), std::string::npos) << made_in_two;
  EXPECT_NE(made_in_two.find("at twoOuter"), std::string::npos) << made_in_two;
  EXPECT_EQ(made_in_two.find("oneCalls"), std::string::npos) << made_in_two;
}

// The running thread is given to code of its own realm, and to nothing else.
TEST_F(CallStackRealms, TheCurrentThreadOnlyForItsOwnRealm) {
  Give(one, "(function oneAsks() { return typeof Duktape.Thread.current(); })", two, "oneAsks");
  EXPECT_EQ(In(two, "typeof Duktape.Thread.current() + ' ' + oneAsks()"), "object undefined");
  // A thread one makes is one's: one's code in it gets it, two's code in it does not.
  Give(two, "(function twoAsks() { return typeof Duktape.Thread.current(); })", one, "twoAsks");
  EXPECT_EQ(In(one,
               "var t = new Duktape.Thread(function () {"
               "  return typeof Duktape.Thread.current() + ' ' + twoAsks(); });"
               "Duktape.Thread.resume(t)"),
            "object undefined");
}

// What the library reads of a thrown value runs no code of it: a getter or trap stays unrun, and
// the text is the data it holds.
TEST_F(CallStackRealms, ThrownValuesAreReadAsData) {
  Eval("var ran = 0; function count() { ran++; return 'ran'; }");
  const struct {
    const char* thrown;
    const char* text_start;
  } rows[] = {
      {"new RangeError('bad range')", "RangeError: bad range\n    at "},
      {"Object.defineProperty(new Error('m'), 'stack', { get: count })", "Error: m\n    at "},
      {"(function () { var e = new TypeError('t'); Object.defineProperty(e, 'message', { get: count });"
       " return e; })()",
       "TypeError\n    at "},
      {"(function () { var e = new Error('own'); e.stack = 'custom text'; return e; })()", "custom text"},
      {"new Proxy(new Error('p'), { get: count, has: count })", "undefined"},
      {"{ stack: 'plain' }", "plain"},
      {"Object.create(Object.defineProperty({}, 'stack', { get: count }))", "undefined"},
      {"{ stack: { toString: count } }", "undefined"},
      {"'a string'", "undefined"},
  };
  testing::internal::CaptureStdout();
  for (const auto& row : rows) {
    const std::string text = EvalError(std::string("throw ") + row.thrown);
    EXPECT_EQ(text.rfind(row.text_start, 0), 0u) << row.thrown << " read as " << text;
  }
  testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(Eval("ran").as_double(), 0);
}

}  // namespace
}  // namespace kelo::test
