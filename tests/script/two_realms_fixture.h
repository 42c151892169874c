// A fresh script heap with two item realms in it, for tests of what crosses between realms.
#pragma once

#include <memory>
#include <string>

#include "script/script_realm.h"
#include "tests/script/script_fixture.h"

namespace kelo::test {

class TwoRealmsTest : public ScriptTest {
 protected:
  void SetUp() override {
    for (auto* realm : {&one, &two}) {
      *realm = ScriptRealm::Make(ctx);
      ASSERT_TRUE(*realm);
    }
  }
  void TearDown() override {
    one.reset();
    two.reset();
    ScriptTest::TearDown();
  }
  // `text` evaluated in realm's own scope: a string as it is, anything else by its type's name.
  static std::string In(const std::shared_ptr<ScriptRealm>& realm, const std::string& text) {
    DukValue v = dukglue_peval<DukValue>(realm->context(), text.c_str());
    return v.type() == DukValue::STRING ? v.as_string() : std::string(v.type_name());
  }

  std::shared_ptr<ScriptRealm> one, two;
};

}  // namespace kelo::test
