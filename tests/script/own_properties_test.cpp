// The library's writes into script objects land as the objects' own properties and its reads of
// its own keys see only those, whatever a script defined on Object.prototype or Array.prototype:
// a getter without a setter, a setter that throws or records, a read-only value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/own_properties.h"
#include "utils/count_limits.h"
#include "script_fixture.h"

namespace {

using kelo::test::ScriptTest;

// What one script leaves on the shared prototypes, for the key "k" and the indices 0 and 1.
struct Inherited {
  const char* name;
  const char* script;
};

constexpr Inherited kInherited[] = {
    {"getter without setter",
     "['k', '0', '1'].forEach(function (n) { Object.defineProperty(Object.prototype, n,"
     " { configurable: true, get: function () { return 'inherited'; } }); });"},
    {"throwing setter",
     "['k', '0', '1'].forEach(function (n) { Object.defineProperty(Object.prototype, n,"
     " { configurable: true, get: function () { return 'inherited'; },"
     " set: function () { throw new Error('refused'); } }); });"},
    {"recording setter on Array.prototype",
     "['0', '1'].forEach(function (n) { Object.defineProperty(Array.prototype, n,"
     " { configurable: true, get: function () { return 'inherited'; },"
     " set: function (v) { seen.push(v); } }); });"
     "Object.defineProperty(Object.prototype, 'k', { configurable: true, get: function () { return 'inherited'; },"
     " set: function (v) { seen.push(v); } });"},
    {"read-only value",
     "['k', '0', '1'].forEach(function (n) { Object.defineProperty(Object.prototype, n,"
     " { configurable: true, value: 'inherited', writable: false }); });"},
};

// The writes tried: obj.k = 7 by definition and by publication, and obj[0], obj[1] = 3, 4.
void DefineK(duk_context* c, duk_idx_t obj) {
  duk_push_int(c, 7);
  kelo::DefineOwn(c, obj, "k");
}
void PublishK(duk_context* c, duk_idx_t obj) {
  duk_push_int(c, 7);
  kelo::PublishOwn(c, obj, "k");
}
void DefineElements(duk_context* c, duk_idx_t obj) {
  duk_push_int(c, 3);
  kelo::DefineOwnIndex(c, obj, 0);
  duk_push_int(c, 4);
  kelo::DefineOwnIndex(c, obj, 1);
}

class OwnProperties : public ScriptTest {
 protected:
  using Write = void (*)(duk_context*, duk_idx_t);
  // Runs write(obj) under a protected call over a fresh global `obj` made by `make`; "" or the
  // error it raised.
  std::string Written(const char* make, Write write) {
    Eval(std::string("var obj = ") + make + ";");
    duk_get_global_string(ctx, "obj");
    const duk_int_t rc = duk_safe_call(
        ctx,
        [](duk_context* c, void* udata) -> duk_ret_t {
          reinterpret_cast<Write>(udata)(c, duk_normalize_index(c, -1));
          return 0;
        },
        reinterpret_cast<void*>(write), 1, 1);
    std::string out = rc == DUK_EXEC_SUCCESS ? "" : std::string("error: ") + duk_safe_to_string(ctx, -1);
    duk_pop(ctx);
    return out;
  }
  std::string Text(const char* expression) { return Eval(std::string("String(") + expression + ")").as_string(); }
};

TEST_F(OwnProperties, WritesAreOwnAndNothingInheritedRunsOrRefusesThem) {
  for (const Inherited& inherited : kInherited) {
    SCOPED_TRACE(inherited.name);
    Eval(std::string("var seen = [];") + inherited.script);
    EXPECT_EQ(Written("{}", DefineK), "");
    EXPECT_EQ(Text("obj.k + ' ' + obj.hasOwnProperty('k') + ' ' + Object.keys(obj)"), "7 true k");
    EXPECT_EQ(Written("{}", PublishK), "");
    EXPECT_EQ(Text("JSON.stringify(Object.getOwnPropertyDescriptor(obj, 'k'))"),
              "{\"value\":7,\"writable\":true,\"enumerable\":true,\"configurable\":true}");
    EXPECT_EQ(Written("[]", DefineElements), "");
    EXPECT_EQ(Text("obj.join() + ' ' + obj.length + ' ' + Array.isArray(obj)"), "3,4 2 true");
    static constexpr float kValues[3] = {0.5f, 1.5f, 2.5f};
    duk_push_global_object(ctx);
    kelo::PushNumberArray(ctx, kValues, 3);
    duk_put_prop_string(ctx, -2, "made");
    duk_pop(ctx);
    // Its prototype is Array.prototype again: the script sees a plain array.
    EXPECT_EQ(Text("made.map(function (x) { return x * 2; }).join() + ' ' +"
                   " (Object.getPrototypeOf(made) === Array.prototype)"),
              "1,3,5 true");
    EXPECT_EQ(Text("seen.length"), "0");
    Eval("['k', '0', '1'].forEach(function (n) { delete Object.prototype[n]; delete Array.prototype[n]; });");
  }
}

TEST_F(OwnProperties, ReadsOfTheLibrarysKeysSeeOnlyTheObjectsOwn) {
  Eval("var ran = 0; Object.defineProperty(Object.prototype, 'k',"
       " { configurable: true, get: function () { ++ran; throw new Error('inherited'); } });"
       "var bare = {}, owning = { k: 'mine' };");
  for (const char* object : {"bare", "owning"}) {
    SCOPED_TRACE(object);
    duk_get_global_string(ctx, object);
    const bool own = kelo::HasOwn(ctx, -1, "k");
    EXPECT_EQ(kelo::GetOwn(ctx, -1, "k"), own);
    EXPECT_EQ(std::string(duk_safe_to_string(ctx, -1)), own ? "mine" : "undefined");
    duk_pop_2(ctx);
    EXPECT_EQ(own, std::string(object) == "owning");
  }
  EXPECT_EQ(Text("ran + ' ' + (Object.getPrototypeOf(bare) === Object.prototype)"), "0 true");
}

// On an object a script made, its own integrity holds as for a put: a frozen object refuses the
// write, its own setter runs; a publication lands in any case.
TEST_F(OwnProperties, AScriptsOwnObjectKeepsItsOwnRules) {
  EXPECT_NE(Written("Object.freeze({})", DefineK).find("error: "), std::string::npos);
  EXPECT_EQ(Written("Object.defineProperty({ got: 0 }, 'k', { set: function (v) { this.got = v; } })", DefineK), "");
  EXPECT_EQ(Text("obj.got"), "7");
  EXPECT_EQ(Written("Object.freeze({ k: 1 })", PublishK), "");
  EXPECT_EQ(Text("obj.k"), "7");
}

// A native result of more numbers than a script array may hold is made empty, with one line,
// before any element is read (the second count lies far past the values).
TEST_F(OwnProperties, NumberArraysAboveTheLimitAreMadeEmpty) {
  const std::vector<float> values(kelo::kMaxScriptArrayLength + 1, 1.0f);
  for (const size_t count : {size_t{kelo::kMaxScriptArrayLength} + 1, values.size() * 1000}) {
    SCOPED_TRACE(count);
    kelo::test::LogCapture log;
    duk_push_global_object(ctx);
    kelo::PushNumberArray(ctx, values.data(), count);
    duk_put_prop_string(ctx, -2, "made");
    duk_pop(ctx);
    EXPECT_EQ(Text("Array.isArray(made) + ' ' + made.length"), "true 0");
    EXPECT_EQ(log.Text(),
              "an array of " + std::to_string(count) + " elements is above the limit of 4194304; it is made empty\n");
  }
}

}  // namespace
