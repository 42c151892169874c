// Values between the realms of one heap: a native object has a script object per realm, with that
// realm's class prototype; a copy into another realm is made of that realm's objects and refuses
// what is not data; a function runs with its own realm's built-ins whichever realm calls it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/dukglue/dukglue.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"
#include "tests/script/two_realms_fixture.h"

namespace kelo::test {
namespace {

struct Gadget {
  int Value() const { return 7; }
};

class RealmValues : public TwoRealmsTest {
 protected:
  void SetUp() override {
    dukglue_register_method(ctx, &Gadget::Value, "Value");
    TwoRealmsTest::SetUp();
    for (auto* realm : {&one, &two}) {
      duk_context* r = (*realm)->context();
      dukglue::detail::safe_run(r, 0, 0, [](duk_context* c, duk_idx_t) -> duk_ret_t {
        dukglue_register_method(c, &Gadget::Value, "Value");
        return 0;
      });
    }
  }
  // The native pushed in realm as its global `g`.
  void Hand(const std::shared_ptr<ScriptRealm>& realm, Gadget* gadget) {
    duk_context* r = realm->context();
    dukglue::types::DukType<Gadget*>::push(r, gadget);
    duk_put_global_string(r, "g");
  }

  Gadget gadget;
};

TEST_F(RealmValues, ANativeHasAScriptObjectPerRealm) {
  Hand(one, &gadget);
  Hand(two, &gadget);
  In(one, "g.mine = 'one'; Object.getPrototypeOf(g).extra = 'one'; ''");
  EXPECT_EQ(In(two, "String(g.mine) + ' ' + String(g.extra) + ' ' + g.Value()"), "undefined undefined 7");
  EXPECT_EQ(In(one, "String(g.mine) + ' ' + g.Value()"), "one 7");
  // The same object again within a realm.
  Hand(one, &gadget);
  EXPECT_EQ(In(one, "String(g.mine)"), "one");
  // A native that goes before its script objects leaves each of them without it.
  dukglue_invalidate_object(ctx, &gadget);
  EXPECT_EQ(In(one, "try { g.Value(); 'called' } catch (e) { 'refused' }"), "refused");
  EXPECT_EQ(In(two, "try { g.Value(); 'called' } catch (e) { 'refused' }"), "refused");
}

TEST_F(RealmValues, ACopyIsMadeOfTheReceivingRealmsObjects) {
  DukValue source = dukglue_peval<DukValue>(one->context(),
                                            "({ n: 1.5, s: 'x', b: true, z: null, u: undefined, list: [1, [2, 3], { d: 4 }],"
                                            "   holes: [1, , 3], nested: { deep: { deeper: 'y' } } })");
  DukValue copy = CopiedIntoRealm(source, two->context(), CopyNatives::kRefuse);
  copy.push(two->context());
  duk_put_global_string(two->context(), "c");
  EXPECT_EQ(In(two, "JSON.stringify(c)"),
            "{\"n\":1.5,\"s\":\"x\",\"b\":true,\"z\":null,\"list\":[1,[2,3],{\"d\":4}],"
            "\"holes\":[1,null,3],\"nested\":{\"deep\":{\"deeper\":\"y\"}}}");
  EXPECT_EQ(In(two, "String(Object.getPrototypeOf(c) === Object.prototype && c.list instanceof Array &&"
                    " c.list[1] instanceof Array && Object.getPrototypeOf(c.nested.deep) === Object.prototype)"),
            "true");
  EXPECT_EQ(In(two, "String(1 in c.holes) + ' ' + c.holes.length + ' ' + ('u' in c)"), "false 3 true");
}

TEST_F(RealmValues, WhatIsNotDataIsRefused) {
  const char* refused[] = {
      "({ f: function () {} })",
      "new Proxy({}, {})",
      "({ get g() { return 1; } })",
      "(function () { var o = {}; o.self = o; return o; })()",
      "new Date(0)",
      "/x/",
      "new Uint8Array(4)",
      "[new Error('x')]",
  };
  for (const char* text : refused) {
    DukValue source = dukglue_peval<DukValue>(one->context(), text);
    EXPECT_THROW(CopiedIntoRealm(source, two->context(), CopyNatives::kRefuse), DukErrorException) << text;
  }
  // A native only where natives are kept.
  Hand(one, &gadget);
  DukValue native = dukglue_peval<DukValue>(one->context(), "({ g: g })");
  EXPECT_THROW(CopiedIntoRealm(native, two->context(), CopyNatives::kRefuse), DukErrorException);
  DukValue kept = CopiedIntoRealm(native, two->context(), CopyNatives::kKeep);
  kept.push(two->context());
  duk_put_global_string(two->context(), "k");
  EXPECT_EQ(In(two, "String(k.g.Value())"), "7");
  // Too many values, before they are made.
  DukValue huge = dukglue_peval<DukValue>(one->context(), "new Array(1 << 22)");
  EXPECT_THROW(CopiedIntoRealm(huge, two->context(), CopyNatives::kRefuse), DukErrorException);
}

TEST_F(RealmValues, AFunctionRunsWithItsOwnRealmsBuiltIns) {
  In(one, "Array.prototype.join = function () { return 'one'; }; var mode = 'one';"
          "var f = function () { return [1].join() + ' ' + (function () {}).constructor('return this')().mode + ' ' +"
          " (new Error('e') instanceof Error) + ' ' + ([] instanceof Array); }; ''");
  duk_context* r1 = one->context();
  duk_context* r2 = two->context();
  duk_get_global_string(r1, "f");
  duk_xmove_top(r2, r1, 1);
  duk_put_global_string(r2, "f");
  In(two, "var mode = 'two'; ''");
  EXPECT_EQ(In(two, "f()"), "one one true true");
  EXPECT_EQ(In(two, "[1, 2].join('-')"), "1-2");
}

}  // namespace
}  // namespace kelo::test
