// Items made from script text on the library's one context, destroyed after each test. Each item
// runs in a realm of its own, so the fixture hands every item its one `calls` array.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "script/duk_value.h"
#include "script/script_realm.h"
#include "tests/core/log_capture.h"
#include "tests/support/shared_script_global.h"

namespace kelo::test {

class ItemTest : public ::testing::Test {
 protected:
  void SetUp() override { Eval("var calls = [];"); }
  void TearDown() override { g_context.DestroyAllItems(); }

  // An item whose script object is the completion value of `script`, made by the locked step of
  // item creation; 0 when not made.
  static int Make(const std::string& script, const std::string& type = std::string()) {
    auto item = std::make_shared<CRawItem>();
    item->m_type = type;
    const int handle = CreateItemLocked(item, {}, script);
    ShareScriptGlobal("calls");
    return handle;
  }
  // Evaluated in the library's own realm, whatever item the library last worked for.
  static DukValue Eval(const std::string& text) {
    RealmScope library(g_context.m_jscontext.get(), nullptr);
    return dukglue_peval<DukValue>(g_context.m_jscontext.get(), text.c_str());
  }
  // Evaluated in the realm of the item `handle`, where its scripts keep their globals.
  static DukValue EvalIn(int handle, const std::string& text) {
    return dukglue_peval<DukValue>(g_context.ItemScriptContext(g_context.ItemAt(handle).get()), text.c_str());
  }
  // The global `calls` array as one comma-joined string.
  static std::string Calls() { return Eval("calls.join(',')").as_string(); }
  static DukValue& Script(int handle) { return *g_context.ScriptOf(g_context.ItemAt(handle).get()); }
};

}  // namespace kelo::test
