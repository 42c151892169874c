#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "script/duk_value.h"
#include "script/dukglue/types.h"
#include "script_fixture.h"
#include "utils/log.h"

namespace {

using kelo::test::LogCapture;
using kelo::test::ScriptTest;

int g_destroyed = 0;
int g_calls = 0;

struct CountsDestruction {
  ~CountsDestruction() { ++g_destroyed; }
};

int ReturnsArgCount(DukValue::jscontext ctx) {
  ++g_calls;
  duk_push_int(ctx, duk_get_top(ctx));
  return 1;
}

int ReturnsNothing(DukValue::jscontext ctx) {
  duk_push_int(ctx, 99);  // pushed but not returned
  return 0;
}

int ReadsMissingParam(DukValue::jscontext ctx) {
  DukValue third = ctx.Param(2);
  DukValue first = ctx.Param(0);
  duk_push_boolean(ctx, third.is_undefined() && third.context() == nullptr && first.context() == ctx.get());
  return 1;
}

int ThrowsStackTop(DukValue::jscontext ctx) {
  duk_push_string(ctx, "thrown by native");
  return -1;
}

int ThrowsCppException(DukValue::jscontext) { throw std::runtime_error("native failure"); }

int ThrowsNonStdException(DukValue::jscontext) { throw 42; }

// Holds C++ locals (a pinned value, a string, a counted object) while a script error leaves it.
int ErrorThroughLocals(DukValue::jscontext ctx) {
  CountsDestruction guard;
  DukValue pinned = ctx.Param(0);
  std::string text(64, 'x');
  dukglue::types::DukType<bool>::read(ctx, 1);  // a number here raises a script error
  return 0;
}

int CallsBackIntoScript(DukValue::jscontext ctx) {
  DukValue callback = ctx.Param(0);
  DukValue result = callback.CallMethod("run");  // throws; the native does not catch
  result.push();
  return 1;
}

// Value reads made inside a native call, whose stack frame already holds the arguments.
int ReadsItsArgument(DukValue::jscontext ctx) {
  DukValue arg = ctx.Param(0);
  std::string out = arg["name"].as_string("?") + ":" + std::to_string(arg["n"].as_int(-1));
  for (float f : arg["list"].asVector<float>()) out += "," + std::to_string(static_cast<int>(f));
  for (auto& [key, value] : arg.asMap()) out += "," + key;
  for (int i : arg["list"].as_object().asVector<int>()) out += "," + std::to_string(i);
  arg["written"] = std::string("yes");
  duk_push_string(ctx, out.c_str());
  return 1;
}

int First(DukValue::jscontext ctx) {
  duk_push_string(ctx, "first");
  return 1;
}

int Second(DukValue::jscontext ctx) {
  duk_push_string(ctx, "second");
  return 1;
}

class ScriptHeapTest : public ScriptTest {
 protected:
  void SetUp() override {
    g_destroyed = 0;
    g_calls = 0;
    global = Eval("this");
    global["argCount"] = ReturnsArgCount;
    global["nothing"] = ReturnsNothing;
    global["params"] = ReadsMissingParam;
    global["throwsTop"] = ThrowsStackTop;
    global["throwsCpp"] = ThrowsCppException;
    global["throwsOther"] = ThrowsNonStdException;
    global["errorThroughLocals"] = ErrorThroughLocals;
    global["callsBack"] = CallsBackIntoScript;
    global["readsArg"] = ReadsItsArgument;
  }
  void TearDown() override {
    global = DukValue();
    ScriptTest::TearDown();
  }
  DukValue global;
};

TEST_F(ScriptHeapTest, CallingConvention) {
  EXPECT_EQ(Run("return argCount(1, 2, 3);"), "3");
  EXPECT_EQ(Run("return argCount();"), "0");
  EXPECT_EQ(Run("return nothing();"), "undefined");
  EXPECT_EQ(Run("return params(1);"), "true");
  EXPECT_EQ(Run("return params(1, 2, 3, 4);"), "false");
  EXPECT_EQ(Run("throwsTop();"), "caught: thrown by native");
  EXPECT_EQ(g_calls, 2);
}

TEST_F(ScriptHeapTest, ValueReadsInsideANativeCall) {
  EXPECT_EQ(Run("var o = {name: 'x', n: 3, list: [4, 5]}; var r = readsArg(o); return r + '|' + o.written;"),
            "x:3,4,5,list,n,name,4,5|yes");
  EXPECT_EQ(Run("return readsArg({list: [1, 'z']});").rfind("caught: ", 0), 0u);
}

TEST_F(ScriptHeapTest, BoundFunctionsHaveNoFunctionPrototype) {
  EXPECT_EQ(Run("return typeof argCount;"), "function");
  EXPECT_EQ(Run("return typeof argCount.call + ' ' + typeof argCount.apply + ' ' + typeof argCount.bind;"),
            "undefined undefined undefined");
  EXPECT_EQ(Run("return JSON.stringify(Object.keys(argCount)) + argCount[0];"), "[]undefined");
  // A script cannot swap in a value of its own for the binding.
  EXPECT_EQ(Run("argCount[0] = new Duktape.Pointer(argCount); return argCount(7);"), "1");
}

TEST_F(ScriptHeapTest, NativeExceptionsBecomeScriptErrors) {
  EXPECT_EQ(Run("throwsCpp();"), "caught: native failure");
  EXPECT_EQ(Run("throwsOther();"), "caught: unknown native exception");
  testing::internal::CaptureStdout();
  std::string direct = EvalError("throwsCpp()");
  // A script error from a nested call made by the native reaches the outer script as the error it
  // was: its own kind and message, not a second prefix.
  std::string nested = Run("return callsBack({run: function() { throw new Error('inner'); }});");
  std::string fine = Run("return callsBack({run: function() { return 'ok'; }});");
  testing::internal::GetCapturedStdout();
  EXPECT_NE(direct.find("native failure"), std::string::npos) << direct;
  EXPECT_EQ(nested, "caught: inner");
  EXPECT_EQ(fine, "ok");
  EXPECT_EQ(duk_get_top(ctx), 0);
}

TEST_F(ScriptHeapTest, ScriptErrorThroughANativeRunsItsDestructors) {
  const auto next_slot = static_cast<duk_int_t>(ValueRefsLength());
  EXPECT_EQ(Run("return errorThroughLocals({}, 0);"), "caught: Argument 1: expected bool, got number");
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(ValueRefsElement(0), next_slot) << "the pinned argument's slot was freed";
  testing::internal::CaptureStdout();
  EXPECT_THROW(Eval("errorThroughLocals({}, 1)"), DukErrorException);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ScriptHeapTest, ReboundFunctionIsFinalizedByTheCollector) {
  global["rebound"] = First;
  EXPECT_EQ(Run("return rebound();"), "first");
  LogCapture log;
  global["rebound"] = Second;
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  EXPECT_NE(log.Text().find("finalizer called\n"), std::string::npos);
  EXPECT_EQ(Run("return rebound();"), "second");
}

// The heap is every item's: the engine's error hooks cannot be set, so none runs for another
// item's errors.
TEST_F(ScriptHeapTest, TheEnginesErrorHooksCannotBeSet) {
  EXPECT_EQ(Run("Duktape.errCreate = function (e) { return 'hooked'; }; Duktape.errThrow = Duktape.errCreate;"
                " try { null.x; } catch (e) { return (e instanceof TypeError) + ' ' + Duktape.errCreate + ' ' +"
                " Duktape.errThrow; }"),
            "true undefined undefined");
  EXPECT_EQ(Run("'use strict'; try { Duktape.errCreate = function () {}; } catch (e) { return e.name; }"), "TypeError");
  EXPECT_EQ(Run("try { Object.defineProperty(Duktape, 'errThrow', {value: function () {}}); } catch (e) {"
                " return e.name; }"),
            "TypeError");
  EXPECT_EQ(Run("delete Duktape.errCreate; return typeof Duktape.errCreate;"), "undefined");
}

// A finalizer the library set (it releases what stands behind a library object) is neither read nor
// replaced by a script: no item can run it on an object every item shares, or keep it from running.
// A script's own finalizers are its to set and read.
TEST_F(ScriptHeapTest, LibraryFinalizersAreNeitherReadNorReplaced) {
  for (const char* text : {"Duktape.fin(argCount);", "Duktape.fin(argCount, function () {});",
                           "Duktape.fin(argCount, undefined);", "Duktape.fin(Object.create(argCount), function () {});"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Run(std::string("try { ") + text + " } catch (e) { return e.name + ': ' + e.message; }"),
              "TypeError: finalizer belongs to the library");
  }
  EXPECT_EQ(Run("return argCount(1);"), "1");
  EXPECT_EQ(Run("var o = {}, f = function () {}; Duktape.fin(o, f); return Duktape.fin(o) === f;"), "true");
  global["rebound"] = First;
  LogCapture log;
  global["rebound"] = Second;
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  EXPECT_NE(log.Text().find("finalizer called\n"), std::string::npos);
}

TEST_F(ScriptHeapTest, HandleOperations) {
  DukValue obj = heap.New();
  EXPECT_TRUE(obj.is_object());
  EXPECT_DOUBLE_EQ(heap.NewInt(-5).as_double(), -5);
  DukValue arr = heap.NewArray();
  arr.push();
  EXPECT_TRUE(duk_is_array(ctx, -1));
  duk_pop(ctx);
  DukValue module = heap.CreateGlobalModule("Mod");
  module["x"] = std::string("y");
  EXPECT_EQ(Eval("Mod.x").as_string(), "y");
  EXPECT_TRUE(heap["Mod"].is_object());
  DukValue::jscontext copy = heap;
  EXPECT_EQ(copy.get(), heap.get());
  EXPECT_TRUE(heap.Param(0).is_undefined());
  EXPECT_EQ(duk_get_top(ctx), 0);
}

}  // namespace
