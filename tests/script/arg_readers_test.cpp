/*
 * Checks how script values become native arguments and how native results go back to scripts, by
 * calling small methods of one bound object and comparing the outcome as text. A call passes
 * through the argument reader, the method and the result writer; an error thrown on the way comes
 * back as "caught: " and its message. Later tests cover typed arrays whose memory native code and
 * scripts share, and the reference a value gives up when it is read into again. A second script
 * context supplies a foreign value, which must be dropped before that context is finished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/dukglue/dukglue.h"
#include "script_fixture.h"

namespace {

using kelo::test::ScriptTest;

// Each method gives back what its reader produced, as a number or a string.
struct Sink {
  // A double holds each 32-bit integer exactly, so the text a test compares is the value the
  // reader made, with no rounding added on the way back.
  double Int(int v) { return v; }
  double IntRef(int const& v) { return v; }
  double UInt(unsigned int v) { return v; }
  double UShort(unsigned short v) { return v; }
  double UChar(unsigned char v) { return v; }
  double Char(char v) { return v; }
  double Long(long v) { return static_cast<double>(v); }
  double Float(float v) { return v; }
  double Double(double v) { return v; }
  bool Bool(bool v) { return v; }
  std::string CStr(const char* v) { return v; }
  std::string Str(std::string v) { return v; }
  std::string Kind(DukValue v) { return v.type_name(); }
  double Count(const std::vector<float>& v) { return static_cast<double>(v.size()); }
  int SumInts(std::vector<int> v) {
    int s = 0;
    for (int i : v) s += i;
    return s;
  }
  // The only bool stands fourth, among integers, so a refusal there has to name index 3, counted
  // from zero.
  void Attrib(unsigned int, int, unsigned int, bool, int, int) {}
  void DragInfo(std::vector<float>, std::vector<float>) {}

  std::vector<unsigned int> Empty() { return {}; }
  std::vector<float> Floats() { return {0.5f, 2}; }
  // The explicit length of 3 keeps the zero byte and the c in the native string; built from the
  // literal alone, it would already end after b.
  std::vector<std::string> Names() { return {"a", std::string("b\0c", 3)}; }
  std::string WithZero() { return std::string("be\0fore", 7); }
  const char* Null() { return nullptr; }
  unsigned char Byte() { return 200; }
  DukValue Unbound() { return DukValue(); }
  DukValue Foreign() { return foreign; }
  NativeTypedArray<float> Array() { return floats; }

  // Set by a test to a value of the second context, which Foreign then tries to return into the
  // first.
  DukValue foreign;
  NativeTypedArray<float> floats{4};
};

class ArgReadersTest : public ScriptTest {
 protected:
  void SetUp() override {
#define BIND(name) dukglue_register_method(ctx, &Sink::name, #name)
    BIND(Int); BIND(IntRef); BIND(UInt); BIND(UShort); BIND(UChar); BIND(Char); BIND(Long);
    BIND(Float); BIND(Double); BIND(Bool); BIND(CStr); BIND(Str); BIND(Kind); BIND(Count);
    BIND(SumInts); BIND(Attrib); BIND(DragInfo); BIND(Empty); BIND(Floats); BIND(Names);
    BIND(WithZero); BIND(Null); BIND(Byte); BIND(Unbound); BIND(Foreign); BIND(Array);
#undef BIND
    dukglue_register_global(ctx, &sink, "s");
  }
  void TearDown() override {
    // The sink outlives TearDown, so its reference into the second context is dropped while that
    // context still exists.
    sink.foreign = DukValue();
    other.finish();
    ScriptTest::TearDown();
  }
  // The added return makes the expression the result of the body; several statements, or a try
  // block, go to Run directly.
  std::string Call(const std::string& expr) { return Run("return " + expr + ";"); }

  Sink sink;
  DukValue::jscontext other;
};

// Numbers are first cut toward zero and clamped to 32 bits, with NaN giving 0, and narrower types
// then keep the low bits. So 70000 as unsigned short is 70000 - 65536 = 4464, while -1 is clamped
// to 0 first and never becomes 65535. Char goes through the signed range: 200 - 256 = -56, and -1
// stays -1. Long is held to the 32-bit range too.
TEST_F(ArgReadersTest, ScalarConversions) {
  struct Case {
    const char* expr;
    const char* expected;
  };
  const Case cases[] = {
      {"s.Int(2147483648)", "2147483647"},  {"s.Int(-1e10)", "-2147483648"},    {"s.Int(NaN)", "0"},
      {"s.Int(3.9)", "3"},                  {"s.Int(-3.9)", "-3"},              {"s.Int(true)", "1"},
      {"s.IntRef(Infinity)", "2147483647"}, {"s.UInt(-5)", "0"},                {"s.UInt(true)", "1"},
      {"s.UInt(5e9)", "4294967295"},        {"s.UShort(70000)", "4464"},        {"s.UShort(-1)", "0"},
      {"s.UChar(300)", "44"},               {"s.UChar(false)", "0"},            {"s.Char(200)", "-56"},
      {"s.Char(-1)", "-1"},                 {"s.Long(5e9)", "2147483647"},      {"s.Long(-5e9)", "-2147483648"},
      {"s.Float(0.1) === new Float32Array([0.1])[0]", "true"},                          {"s.Double(0.1)", "0.1"},
      {"s.Bool(false)", "false"},           {"s.CStr('abc')", "abc"},           {"s.Str('x\\u0000y')", "x"},
      {"s.Kind(undefined)", "undefined"},   {"s.Kind(null)", "null"},           {"s.Kind({})", "object"},
      {"s.Kind()", "undefined"},            {"s.Int(4, 'extra', {})", "4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.expr), c.expected) << c.expr;
}

// Booleans pass as numbers, but numbers do not pass as bool and strings are not parsed. For a bad
// array element the number in the message is not its position: in the DragInfo row the element at
// position 1 of argument 0 is reported as 2, the count of arguments in the call.
TEST_F(ArgReadersTest, RefusedValuesNameTheArgumentAndItsType) {
  struct Case {
    const char* expr;
    const char* message;
  };
  const Case cases[] = {
      {"s.UInt()", "Argument 0: expected uint32_t, got undefined"},
      {"s.UInt('1')", "Argument 0: expected uint32_t, got string"},
      {"s.UInt(null)", "Argument 0: expected uint32_t, got null"},
      {"s.Int([1])", "Argument 0: expected int32_t, got object"},
      {"s.UShort({})", "Argument 0: expected uint16_t, got object"},
      {"s.UChar('a')", "Argument 0: expected uint8_t, got string"},
      {"s.Char(null)", "Argument 0: expected char, got null"},
      {"s.Long('1')", "Argument 0: expected long int, got string"},
      {"s.Float(undefined)", "Argument 0: expected float, got undefined"},
      {"s.Double('2')", "Argument 0: expected double, got string"},
      {"s.Bool(1)", "Argument 0: expected bool, got number"},
      {"s.CStr(1)", "Argument 0: expected string, got number"},
      {"s.Str(true)", "Argument 0: expected std::string, got boolean"},
      {"s.Attrib(0, 2, 0x1406, 0, 0, 0)", "Argument 3: expected bool, got number"},
      {"s.DragInfo([1, 'a'], [2])", "Argument 2: expected float, got string"},
      {"s.DragInfo(new Float32Array(2), [2])", "Argument 0: expected array, got object"},
      {"s.SumInts([1, , 3])", "Argument 1: expected int32_t, got undefined"},
      {"s.Count('abc')", "Argument 0: expected array, got string"},
      {"s.Kind(Duktape.dec('hex', '00'))", "Cannot turn type into DukValue (buffer)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.expr), std::string("caught: ") + c.message) << c.expr;
  EXPECT_EQ(Call("s.Attrib(0, 2, 0x1406, false, 0, 0)"), "undefined");
  // A value that is no array raises a TypeError and a refused scalar a plain Error, so scripts can
  // tell them apart by name.
  EXPECT_EQ(Run("try { s.DragInfo({}, []); } catch (e) { return e.name; }"), "TypeError");
  EXPECT_EQ(Run("try { s.Bool(0); } catch (e) { return e.name; }"), "Error");
}

TEST_F(ArgReadersTest, VectorsAndResults) {
  EXPECT_EQ(Call("s.Count([1, 2, true])"), "3");
  // Elements follow the scalar rules: 1.9 is cut to 1 and false reads as 0, so the sum is 1 + 2 +
  // 0 = 3.
  EXPECT_EQ(Call("s.SumInts([1.9, 2, false])"), "3");
  EXPECT_EQ(Call("JSON.stringify(s.Empty())"), "[]");
  EXPECT_EQ(Call("JSON.stringify(s.Floats())"), "[0.5,2]");
  EXPECT_EQ(Call("JSON.stringify(s.Names())"), "[\"a\",\"b\"]");
  EXPECT_EQ(Call("s.WithZero()"), "be");
  EXPECT_EQ(Call("s.Null() === null"), "true");
  EXPECT_EQ(Call("s.Byte()"), "200");
  // A default-constructed DukValue belongs to no context, so there is nothing to push and the call
  // throws.
  EXPECT_EQ(Call("s.Unbound()"), "caught: DukValue is uninitialized");
  sink.foreign = dukglue_peval<DukValue>(other.get(), "({})");
  EXPECT_EQ(Call("s.Foreign()"), "caught: DukValue comes from a different context");
}

TEST_F(ArgReadersTest, TypedArraysShareNativeMemory) {
  // Assigning t without var makes it a global, which the later bodies rely on. Four floats of 4
  // bytes give a byteLength of 16.
  EXPECT_EQ(Run("t = s.Array(); return t.length + ' ' + t.byteLength + ' ' + (t instanceof Float32Array);"),
            "4 16 true");
  EXPECT_EQ(Call("t[0]"), "0") << "zero-filled";
  Run("t[0] = 2.5; return 1;");
  EXPECT_FLOAT_EQ(sink.floats[0], 2.5f);
  sink.floats[3] = -4;
  EXPECT_EQ(Call("t[3]"), "-4");
  // Indexes past the end never reach the native memory (the engine keeps them as plain properties).
  EXPECT_EQ(Call("(t[4] = 9, t[-1] = 9, t[100000] = 9, t.length)"), "4");
  EXPECT_FLOAT_EQ(sink.floats[3], -4);

  NativeTypedArray<unsigned short> halves(2);
  DukValue global = Eval("this");
  global["h"] = halves;
  // Here the engine converts, not an argument reader; a Uint16Array element also keeps the low 16
  // bits, 4464.
  Run("h[1] = 70000; return 1;");
  EXPECT_EQ(halves[1], 4464);
  halves[0] = 15360;
  EXPECT_EQ(Call("h[0] + ' ' + (h instanceof Uint16Array) + ' ' + h.byteLength"), "15360 true 4");
}

TEST_F(ArgReadersTest, ViewsThatOutliveTheNativeMemoryAreRefused) {
  {
    NativeTypedArray<float> scoped(4);
    scoped[1] = 3;
    DukValue global = Eval("this");
    global["view"] = scoped;
    EXPECT_EQ(Run("kept = view.buffer; other = new Float32Array(view.buffer); return other[1];"), "3");
    // One owner is scoped and the other is on the script's side; taking the buffer and laying a
    // second view over it adds none.
    EXPECT_EQ(scoped.owner().use_count(), 2);
  }
  // The block has ended, so the object in view holds the last owner, and dropping it frees the
  // memory although kept and other still refer to the buffer.
  Run("view = null; return 1;");
  // An object with a finalizer may need a second collection before it is really gone.
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  // The memory is gone; the other views now stand over an empty buffer, so the engine neither
  // reads nor writes through them (reads give 0).
  EXPECT_EQ(Call("other[1]"), "0");
  EXPECT_EQ(Call("(other[1] = 5, other[1])"), "0");
  EXPECT_EQ(Call("new Float32Array(kept)[1]"), "0");
}

// Reading into a value that already holds an object must give back that object's slot, or the
// reference array would keep the object alive.
TEST_F(ArgReadersTest, ReaderIntoAnExistingValueReleasesItsOldReference) {
  DukValue target = Eval("({})");
  const uint32_t old_slot = target.ref_array_index();
  duk_push_number(ctx, 8);
  dukglue_read<DukValue>(ctx, -1, &target);
  duk_pop(ctx);
  EXPECT_DOUBLE_EQ(target.as_double(), 8);
  // Element 0 names the slot released last, so finding the old slot there shows that the read let
  // it go.
  EXPECT_EQ(ValueRefsElement(0), static_cast<duk_int_t>(old_slot));
}

}  // namespace
