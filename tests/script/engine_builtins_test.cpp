// The engine's JSON parser and typed-array kinds as library code reaches them: the same answers
// whatever a script did to the globals JSON and Float32Array.
#include <gtest/gtest.h>

#include <string>

#include "script/engine_builtins.h"
#include "script_fixture.h"

namespace {

using kelo::test::ScriptTest;

class EngineBuiltins : public ScriptTest {
 protected:
  // Whether each value of the array the expression gives is a Float32Array, as "1" and "0".
  std::string Kinds(const char* expression) {
    Eval(std::string("var values = ") + expression + ";");
    duk_get_global_string(ctx, "values");
    std::string out;
    for (duk_uarridx_t i = 0, n = duk_uarridx_t(duk_get_length(ctx, -1)); i < n; ++i) {
      duk_get_prop_index(ctx, -1, i);
      out += kelo::IsFloat32Array(ctx, -1) ? '1' : '0';
      duk_pop(ctx);
    }
    duk_pop(ctx);
    return out;
  }

  // The parsed text's property `key` as text, or the error's text.
  std::string Parsed(const std::string& text, const char* key) {
    const duk_idx_t top = duk_get_top(ctx);
    const duk_int_t rc = kelo::PushParsedJson(ctx, text.data(), text.size());
    EXPECT_EQ(duk_get_top(ctx), top + 1);
    if (rc == DUK_EXEC_SUCCESS) duk_get_prop_string(ctx, -1, key);
    std::string out = (rc == DUK_EXEC_SUCCESS ? "" : "error: ") + std::string(duk_safe_to_string(ctx, -1));
    duk_set_top(ctx, top);
    return out;
  }
};

constexpr const char kValues[] =
    "[new Float32Array(4), new Float32Array(8).subarray(2), new Uint8Array(4), new Float64Array(1), "
    "new ArrayBuffer(8), {length: 4}, Object.create(Float32Array.prototype), 7, null]";

TEST_F(EngineBuiltins, Float32ArraysAreKnownByTheEnginesOwnPrototype) {
  EXPECT_EQ(Kinds(kValues), "110000000");
  Eval("var Original = Float32Array;"
       "Object.defineProperty(Float32Array, Symbol.hasInstance, { value: function () { return true; } });"
       "Float32Array = Uint8Array;");
  EXPECT_EQ(Eval("new Uint8Array(1) instanceof Original").as_bool(), true);  // the script's own view changed
  // Float32Array now names Uint8Array: only the engine's own Float32Array views count.
  EXPECT_EQ(Kinds(std::string(kValues).replace(1, 0, "new Original(2), ").c_str()), "1000000000");
}

TEST_F(EngineBuiltins, JsonIsParsedByTheEnginesParser) {
  Eval("JSON.parse = function () { return { name: 'forged' }; };");
  EXPECT_EQ(Parsed(R"({"name": "wave", "fps": 30})", "name"), "wave");
  EXPECT_EQ(Parsed("[1, 2]", "length"), "2");
  EXPECT_EQ(Parsed("{\"fps\": ", "name").rfind("error: SyntaxError", 0), 0u);
  EXPECT_EQ(Parsed("", "name").rfind("error: SyntaxError", 0), 0u);
  EXPECT_EQ(Parsed(std::string("{\"a\": 1}\0x", 10), "a").rfind("error: SyntaxError", 0), 0u);
}

}  // namespace
