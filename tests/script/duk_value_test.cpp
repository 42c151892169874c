/*
 * Checks how DukValue holds, copies, converts and pushes script values, and what it does to the
 * engine's state on the way. Objects are pinned in numbered slots of a reference table, which the
 * tests inspect through ValueRefsElement and ValueRefsLength; copies share a slot by count, and
 * the last holder frees it. Brackets on a value give a property accessor that reads, converts or
 * assigns, and the Duktape stack must be back at its old height once it is gone, also after an
 * exception.
 */
#include "script/duk_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

using kelo::test::ScriptTest;

using DukValueTest = ScriptTest;

TEST_F(DukValueTest, SlotsStartAtOneAndFreedSlotsComeBackLastOutFirst) {
  DukValue a = Eval("({})");
  DukValue b = Eval("({})");
  EXPECT_EQ(a.ref_array_index(), 1u);
  EXPECT_EQ(b.ref_array_index(), 2u);

  a.release_ref_count();
  b.release_ref_count();
  EXPECT_TRUE(a.is_undefined());
  EXPECT_EQ(a.context(), ctx);  // release keeps the context
  // Element 0 heads the list of free slots and each free slot names the next. Slot 1 was released
  // first and slot 2 after it, so the chain runs 0 to 2 to 1, where a 0 ends it. The next two
  // objects therefore take slot 2 and then slot 1.
  EXPECT_EQ(ValueRefsElement(0), 2);
  EXPECT_EQ(ValueRefsElement(2), 1);
  EXPECT_EQ(ValueRefsElement(1), 0);

  DukValue c = Eval("({})");
  DukValue d = Eval("({})");
  EXPECT_EQ(c.ref_array_index(), 2u);
  EXPECT_EQ(d.ref_array_index(), 1u);
  // The head plus slots 1 and 2.
  EXPECT_EQ(ValueRefsLength(), 3u);  // reused, not grown
}

TEST_F(DukValueTest, CopiesShareOneSlotUntilTheLastHolderGoes) {
  // Held by unique_ptr so that each holder's life can be ended at a chosen point.
  auto copy1 = std::make_unique<DukValue>(Eval("({x: 1})"));
  const uint32_t slot = copy1->ref_array_index();
  EXPECT_EQ(copy1->ref_count(), 1);
  auto copy2 = std::make_unique<DukValue>(*copy1);
  auto copy3 = std::make_unique<DukValue>(*copy2);
  EXPECT_EQ(copy1->ref_count(), 3);
  EXPECT_EQ(copy3->ref_array_index(), slot);

  copy1.reset();
  copy2.reset();
  // A 0 at the head means that no slot is free, so the object is still pinned for copy3.
  EXPECT_EQ(ValueRefsElement(0), 0) << "slot freed while a holder remains";
  EXPECT_EQ((*copy3)["x"].as_int(), 1);
  copy3.reset();
  EXPECT_EQ(ValueRefsElement(0), static_cast<duk_int_t>(slot));
}

// Sharing comes from copying a handle, not from the object's identity, so different slot numbers
// do not mean different objects.
TEST_F(DukValueTest, SameObjectPinnedTwiceTakesTwoSlots) {
  Eval("var shared = {}");
  DukValue a = Eval("shared");
  DukValue b = Eval("shared");
  EXPECT_NE(a.ref_array_index(), b.ref_array_index());
}

TEST_F(DukValueTest, MoveLeavesTheSourceUndefined) {
  DukValue a = Eval("({})");
  DukValue b = std::move(a);
  EXPECT_TRUE(a.is_undefined());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(b.is_object());
  DukValue s = Eval("'text'");
  b = std::move(s);
  EXPECT_EQ(b.as_string(), "text");
  // The move handed slot 1 from a to b without taking another. Assigning the string must give that
  // slot up, or the object would stay pinned with no holder.
  EXPECT_EQ(ValueRefsElement(0), 1) << "the object's slot is freed by the assignment";
}

TEST_F(DukValueTest, EmbeddedZeroSurvivesCopyAndPushButNotPropertyStrings) {
  DukValue s = Eval("'ab\\u0000cd'");
  ASSERT_EQ(s.as_string().size(), 5u);
  DukValue copy = s;
  // A value keeps its string's length, so the push carries all 5 characters, the zero included.
  copy.push();
  duk_size_t len = 0;
  duk_get_lstring(ctx, -1, &len);
  EXPECT_EQ(len, 5u);
  duk_pop(ctx);

  DukValue obj = Eval("var o = {}; o");
  // Assigning through a property stops at the zero: 4 characters go in and "xy" arrives. Reading a
  // property as a string stops there too, as the "pq" below shows.
  obj["k"] = std::string("xy\0z", 4);
  EXPECT_EQ(Eval("o.k").as_string(), "xy");
  Eval("o.z = 'pq\\u0000rs'");
  EXPECT_EQ(obj["z"].as_string(), "pq");
}

TEST_F(DukValueTest, ReadsWithDefaults) {
  DukValue obj = Eval("({n: null, u: undefined, three: 3, frac: 2.9, neg: -2.9, s: 'hi', t: true})");
  struct Case {
    const char* key;
    std::string as_string;
    int as_int;
    float as_float;
  };
  // The default stands in only for a missing, null or undefined property; other values are
  // converted. Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and true counts
  // as 1.
  const Case cases[] = {
      {"missing", "d", 7, 0.5f}, {"n", "d", 7, 0.5f},      {"u", "d", 7, 0.5f},
      {"three", "3", 3, 3.0f},   {"frac", "2.9", 2, 2.9f}, {"neg", "-2.9", -2, -2.9f},
      {"s", "hi", 0, 0.0f},      {"t", "true", 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(obj[c.key].as_string("d"), c.as_string);
    EXPECT_EQ(obj[c.key].as_int(7), c.as_int);
    // The text 'hi' is 0 as an int but NaN as a float. NaN equals nothing, itself included, so the
    // table's 0.0f for this row is not compared.
    if (std::string(c.key) == "s") EXPECT_TRUE(std::isnan(obj[c.key].as_float(0.5f)));
    else EXPECT_FLOAT_EQ(obj[c.key].as_float(0.5f), c.as_float);
  }
  DukValue number = Eval("42");
  EXPECT_EQ(number["x"].as_string("d"), "d");  // parent not an object
  DukValue inherit = Eval("Object.create({up: 'from proto'})");
  // A property read follows the prototype chain, while asMap lists own properties only.
  EXPECT_EQ(inherit["up"].as_string(), "from proto");
}

TEST_F(DukValueTest, VectorReads) {
  DukValue obj = Eval("({f32: new Float32Array([1, 2, 3, 4]), arr: [1.5, 2, true], str: 'abc', num: 5})");
  EXPECT_TRUE(obj["missing"].asVector<float>().empty());
  EXPECT_EQ(obj["f32"].asVector<float>(), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(obj["arr"].asVector<float>(), (std::vector<float>{1.5f, 2, 1}));
  EXPECT_EQ(obj["arr"].asVector<int>(), (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(obj["num"].asVector<int>().empty());

  DukValue f32 = obj["f32"].as_object();
  // The same typed array gives its four numbers when read through the property accessor, but none
  // once it is held as a DukValue.
  EXPECT_TRUE(f32.asVector<float>().empty()) << "a typed array is not an array";
  DukValue arr = Eval("[3, 'x', 5]");
  EXPECT_TRUE(Eval("[]").asVector<int>().empty());
  std::vector<DukValue> values = arr.asVector<DukValue>();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[1].as_string(), "x");
  EXPECT_EQ(Eval("['a', 'b']").asVector<std::string>(), (std::vector<std::string>{"a", "b"}));
  // 70000 does not fit in 16 bits and keeps its remainder, 70000 - 65536 = 4464; -1 becomes 0 and
  // does not wrap to 65535.
  EXPECT_EQ(Eval("[70000, -1]").asVector<unsigned short>(), (std::vector<unsigned short>{4464, 0}));
}

TEST_F(DukValueTest, WrongElementTypeComesBackAsAnErrorWithTheStackRestored) {
  const duk_idx_t top = duk_get_top(ctx);
  // The first element converts and the second does not, so the error strikes in the middle of the
  // loop, with work still on the stack.
  DukValue arr = Eval("[1, 'a']");
  try {
    arr.asVector<float>();
    FAIL() << "no error";
  } catch (const DukErrorException& e) {
    EXPECT_NE(std::string(e.what()).find("expected float, got string"), std::string::npos) << e.what();
  }
  DukValue obj = Eval("({v: [1, {}]})");
  EXPECT_THROW(obj["v"].asVector<int>(), DukErrorException);
  EXPECT_EQ(duk_get_top(ctx), top);
}

TEST_F(DukValueTest, MapsOwnPropertiesInKeyOrder) {
  DukValue obj = Eval("var p = {inherited: 1}; var o = Object.create(p); o.b = 1; o.a = 'two'; o");
  auto map = obj.asMap();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->first, "a");
  EXPECT_EQ(map.begin()->second.as_string(), "two");
  EXPECT_EQ(map.count("inherited"), 0u);

  auto indexes = Eval("[0,1,2,3,4,5,6,7,8,9,10]").asMap();
  std::vector<std::string> keys;
  for (auto& [k, v] : indexes) keys.push_back(k);
  // The keys are ordered as text, not as numbers, which puts "10" before "2".
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_TRUE(Eval("7").asMap().empty());
}

TEST_F(DukValueTest, EveryPropertyOperationRestoresTheStackTop) {
  DukValue obj = Eval("({a: {b: {c: 5}}, s: 'x', f: new Float32Array(2)})");
  // Accessors made in an entry are destroyed before its lambda returns, so the height can be
  // compared right after the call. "unconsumed" drops an accessor that was never read, and the
  // last three throw partway along a chain.
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"as_object", [&] { obj["a"].as_object(); }},
      {"as_string", [&] { obj["s"].as_string(); }},
      {"as_float", [&] { obj["a"].as_float(); }},
      {"as_int", [&] { obj["missing"].as_int(); }},
      {"asVector", [&] { obj["f"].asVector<float>(); }},
      {"nested", [&] { EXPECT_EQ(obj["a"]["b"]["c"].as_int(), 5); }},
      {"assign", [&] { obj["t"] = std::string("v"); }},
      {"unconsumed", [&] { auto p = obj["a"]; }},
      {"nested into undefined", [&] { EXPECT_THROW(obj["none"]["x"]["y"].as_int(), DukErrorException); }},
      {"object of undefined", [&] { EXPECT_THROW(obj["none"]["x"].as_object(), DukErrorException); }},
      {"asVector of undefined", [&] { EXPECT_THROW(obj["none"]["x"].asVector<int>(), DukErrorException); }},
  };
  for (auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    // Read anew for each entry, so a leak is reported under the name of the operation that caused
    // it.
    const duk_idx_t top = duk_get_top(ctx);
    op();
    EXPECT_EQ(duk_get_top(ctx), top);
  }
}

TEST_F(DukValueTest, ValuesThatCannotBeTakenOrPushed) {
  duk_push_fixed_buffer(ctx, 4);
  try {
    DukValue::copy_from_stack(ctx, -1);
    FAIL() << "no exception";
  } catch (const DukException& e) {
    EXPECT_STREQ(e.what(), "Cannot turn type into DukValue (buffer)");
  }
  // The caller still owns the slot after the exception and has to pop it; the count is 1 because
  // the stack was empty before the buffer.
  EXPECT_EQ(duk_get_top(ctx), 1) << "copy_from_stack leaves the slot";
  duk_pop(ctx);

  DukValue unbound;
  EXPECT_EQ(unbound.context(), nullptr);
  // Without a context there is no stack to push to, so the call throws and the test's own stack
  // stays empty.
  EXPECT_THROW(unbound.push(), DukException);
  EXPECT_THROW(unbound["x"], DukException);
  EXPECT_EQ(duk_get_top(ctx), 0);
}

TEST_F(DukValueTest, PlainTypesByCopy) {
  struct Case {
    const char* text;
    DukValue::Type type;
  };
  const Case cases[] = {{"undefined", DukValue::UNDEFINED}, {"null", DukValue::NULLREF},
                        {"true", DukValue::BOOLEAN},        {"1.25", DukValue::NUMBER},
                        {"'s'", DukValue::STRING},          {"({})", DukValue::OBJECT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DukValue v = Eval(c.text);
    EXPECT_EQ(v.type(), c.type);
    EXPECT_EQ(v.context(), ctx);
    v.push();
    // Runs while v's copy lies on the stack; the evaluation leaves the height as it was, so the
    // copy is still on top for the put, which pops it.
    Eval("var roundTrip");
    duk_put_global_string(ctx, "roundTrip");
    // An object literal is a new object each time and never strictly equal to the stored one, so
    // the typeof half of the test accepts that case.
    EXPECT_TRUE(Eval(std::string("roundTrip === ") + c.text + " || typeof roundTrip === 'object'").as_bool());
  }
  EXPECT_STREQ(DukValue::type_name(6), "object");
  EXPECT_STREQ(DukValue::type_name(0), "?");
  EXPECT_DOUBLE_EQ(Eval("1.25").as_double(), 1.25);
}

}  // namespace
