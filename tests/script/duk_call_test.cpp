/*
 * Calls script functions and evaluates script text from C++, checking the results and what a
 * failure leaves behind. The fixture pins one script object in item, and the tests call its
 * methods through dukglue_pcall_method or CallMethod, or run text through dukglue_peval; a failure
 * in any of these arrives as DukErrorException. Values hold on to a heap, so they are emptied
 * before that heap is finished.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/duk_value.h"
#include "script_fixture.h"

namespace {

using kelo::test::ScriptTest;

class DukCallTest : public ScriptTest {
 protected:
  void SetUp() override {
    item = Eval(
        "({ n: 4, add: function(a, b) { return a + b; }, none: function() {},"
        "   throwsString: function() { throw 'plain'; }, throwsNull: function() { throw null; },"
        "   throwsError: function() { throw new RangeError('bad range'); },"
        "   echo: function(v) { return v; }, kind: function(v) { return typeof v; },"
        "   self: function() { return this; } })");
  }
  void TearDown() override {
    // Emptied before the base class tears down, because the member's own destructor runs only
    // after TearDown has returned.
    item = DukValue();
    ScriptTest::TearDown();
  }

  // The what() text of a failing call, or "" when the call returned.
  template <typename... Ts>
  std::string CallError(const char* method, Ts&&... args) {
    try {
      dukglue_pcall_method<DukValue>(ctx, item, method, std::forward<Ts>(args)...);
    } catch (const DukErrorException& e) {
      return e.what();
    }
    return {};
  }

  DukValue item;
};

TEST_F(DukCallTest, FailuresComeBackAsExceptionsWithTheStackHeightKept) {
  DukValue other_heap_value;
  DukValue::jscontext other;
  other_heap_value = dukglue_peval<DukValue>(other.get(), "({})");

  struct Case {
    const char* method;
    std::string expected_start;
  };
  const duk_idx_t top = duk_get_top(ctx);
  testing::internal::CaptureStdout();
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // this way; whatever follows is left open.
  EXPECT_EQ(CallError("missing").rfind("ReferenceError: Method does not exist", 0), 0u);
  EXPECT_EQ(CallError("n").rfind("TypeError: Property is not callable", 0), 0u);
  // The thrown text itself is not passed on: a thrown string reads "undefined", while a thrown
  // null reads "null".
  EXPECT_EQ(CallError("throwsString"), "undefined");
  EXPECT_EQ(CallError("throwsNull"), "null");
  EXPECT_EQ(CallError("throwsError").rfind("RangeError: bad range", 0), 0u);
  EXPECT_NE(CallError("echo", DukValue()).find("DukValue is uninitialized"), std::string::npos);
  EXPECT_NE(CallError("echo", other_heap_value).find("DukValue comes from a different context"), std::string::npos);
  std::string printed = testing::internal::GetCapturedStdout();
  // Seven failures have run since top was read, so a stack slot left behind by one of them shows
  // here.
  EXPECT_EQ(duk_get_top(ctx), top);
  // Whoever catches an error says it, in a line of the log: nothing of it goes to standard output.
  EXPECT_EQ(printed.find("duk error"), std::string::npos) << printed;

  // Locals are destroyed in reverse order, which would end other before this value; emptying it by
  // hand releases its object while that heap still runs.
  other_heap_value = DukValue();
  other.finish();
}

TEST_F(DukCallTest, ArgumentsAndResults) {
  EXPECT_DOUBLE_EQ(dukglue_pcall_method<DukValue>(ctx, item, "add", 2, 3).as_double(), 5);
  EXPECT_EQ(dukglue_pcall_method<DukValue>(ctx, item, "add", std::string("a"), "b").as_string(), "ab");
  // The argument has 8 characters with a zero after the third, and the script receives only what
  // precedes the zero.
  EXPECT_EQ(dukglue_pcall_method<DukValue>(ctx, item, "echo", std::string("cut\0here", 8)).as_string(), "cut");
  EXPECT_DOUBLE_EQ(dukglue_pcall_method<DukValue>(ctx, item, "add", std::string("x"), 1.5).as_string() == "x1.5", 1);
  // 2^53 + 1 is 9007199254740993, which a double cannot hold; it rounds to the even neighbour,
  // 9007199254740992.
  const unsigned long long big = (1ull << 53) + 1;
  EXPECT_DOUBLE_EQ(dukglue_pcall_method<DukValue>(ctx, item, "echo", big).as_double(), 9007199254740992.0);
  EXPECT_EQ(dukglue_pcall_method<DukValue>(ctx, item, "kind", std::vector<double>{1, 2}).as_string(), "object");

  DukValue none = dukglue_pcall_method<DukValue>(ctx, item, "none");
  EXPECT_TRUE(none.is_undefined());
  EXPECT_EQ(none.context(), ctx);

  DukValue self = item.CallMethod("self");
  EXPECT_TRUE(self.is_object());
  // Both handles are pushed so that the engine compares object identity; their slot numbers could
  // differ for one and the same object.
  self.push();
  item.push();
  EXPECT_TRUE(duk_strict_equals(ctx, -1, -2));
  duk_pop_2(ctx);
  EXPECT_DOUBLE_EQ(item.CallMethod("add", DukValue(Eval("10")), DukValue(Eval("5"))).as_double(), 15);
  EXPECT_THROW(DukValue().CallMethod("x"), DukErrorException);
}

TEST_F(DukCallTest, EvaluationGivesTheLastExpressionAndKeepsGlobals) {
  const duk_idx_t top = duk_get_top(ctx);
  EXPECT_DOUBLE_EQ(Eval("1+2").as_double(), 3);
  dukglue_peval<void>(ctx, "var keptGlobal = 41;");
  EXPECT_DOUBLE_EQ(Eval("keptGlobal + 1").as_double(), 42);
  EXPECT_DOUBLE_EQ(heap["keptGlobal"].as_double(), 41);
  testing::internal::CaptureStdout();
  EXPECT_NE(EvalError("this is not script").find("SyntaxError"), std::string::npos);
  EXPECT_THROW(dukglue_peval<void>(ctx, "throw new Error('x')"), DukErrorException);
  EXPECT_THROW(dukglue_peval<void>(ctx, "}{"), DukErrorException);
  EXPECT_NE(EvalError("undefinedName").find("ReferenceError"), std::string::npos);
  // An unknown global throws, unlike a missing property of a DukValue, which reads as undefined or
  // as the given default.
  EXPECT_THROW(heap["notDefinedAnywhere"], DukErrorException);
  // Ends the capture and drops the text; gtest allows only one capture of standard output at a
  // time.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(duk_get_top(ctx), top);
}

// Making text of a thrown value can itself run script that throws again, and that second error
// must not escape the handling of the first.
TEST_F(DukCallTest, HostileThrownValuesCannotTakeTheHeapDown) {
  testing::internal::CaptureStdout();
  // A thrown proxy whose every read throws, and an object whose stack getter throws.
  EXPECT_EQ(EvalError("throw new Proxy({}, {get: function() { throw 1; }})"), "undefined");
  std::string text = EvalError("throw Object.defineProperty({}, 'stack', {get: function() { throw 2; }})");
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(text.empty());
  EXPECT_DOUBLE_EQ(Eval("1+1").as_double(), 2) << "the heap still runs";
}

TEST_F(DukCallTest, ResultThatCannotBeTakenIsAnError) {
  Eval("var holder = { buf: function() { return Duktape.dec('hex', '00'); } }");
  duk_push_fixed_buffer(ctx, 2);
  duk_put_global_string(ctx, "plainBuffer");
  DukValue holder = Eval("holder");
  // Added after the handle was taken: holder refers to the object itself, so the call below finds
  // the new method.
  Eval("holder.plain = function() { return plainBuffer; }");
  testing::internal::CaptureStdout();
  try {
    holder.CallMethod("plain");
    FAIL() << "no error";
  } catch (const DukErrorException& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot turn type into DukValue (buffer)"), std::string::npos) << e.what();
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
