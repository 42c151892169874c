#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/api/kelo_c_api.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

// GetParam answers the JavaScript expression named by the parameter; SetParam records its
// arguments and answers `answer`.
constexpr const char kEchoItem[] = R"(({
  answer: 1,
  GetParam: function (name) { calls.push('get ' + name); return eval(name); },
  SetParam: function (name, value) {
    calls.push('set ' + name + '=' + JSON.stringify(value));
    return this.answer;
  }
}))";

class ItemParams : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    item = Make(kEchoItem);
    ASSERT_EQ(item, 1);
  }
  void SetAnswer(const char* js) {
    DukValue v = Eval(std::string("(") + js + ")");
    Script(item).push();
    duk_context* c = g_context.m_jscontext.get();
    v.push();
    duk_put_prop_string(c, -2, "answer");
    duk_pop(c);
  }
  int item = 0;
};

TEST_F(ItemParams, NumberGetterConvertsTheAnswer) {
  const struct {
    const char* answer;
    double expected;
  } cases[] = {{"2.5", 2.5}, {"true", 1.0}, {"false", 0.0}, {"'3'", 0.0}, {"undefined", 0.0}, {"[1]", 0.0}};
  for (const auto& c : cases) EXPECT_EQ(vkItemGetParamd(item, c.answer), c.expected) << c.answer;
}

TEST_F(ItemParams, SettersTruncateTheAnswer) {
  const struct {
    const char* answer;
    int expected;
  } cases[] = {{"undefined", 0}, {"2.9", 2},          {"-2.9", -2},       {"true", 1},
               {"NaN", INT_MIN}, {"3e10", INT_MIN}, {"'7'", 0}, {"({})", 0}};
  for (const auto& c : cases) {
    SetAnswer(c.answer);
    EXPECT_EQ(vkItemSetParamd(item, "n", 1.5), c.expected) << c.answer;
  }
}

TEST_F(ItemParams, ValuesReachTheScriptInTheirScriptForm) {
  const double doubles[] = {1.5, -2};
  const unsigned char bytes[] = {0, 200, 255};
  vkItemSetParamd(item, "d", 0.25);
  vkItemSetParamdv(item, "dv", const_cast<double*>(doubles), 2);
  vkItemSetParamdv(item, "empty", nullptr, 0);
  vkItemSetParamu8v(item, "u8", bytes, 3);
  vkItemSetParams(item, "s", "h\"i");
  vkItemSetParamu64(item, "big", (uint64_t{1} << 53) + 1);
  EXPECT_EQ(Calls(),
            "set d=0.25,set dv=[1.5,-2],set empty=[],set u8=[0,200,255],set s=\"h\\\"i\",set big=9007199254740992");
}

TEST_F(ItemParams, NegativeCountsAreRefusedBeforeTheScript) {
  const double d = 1;
  const unsigned char b = 1;
  EXPECT_EQ(vkItemSetParamdv(item, "dv", const_cast<double*>(&d), -1), 0);
  EXPECT_EQ(vkItemSetParamu8v(item, "u8", &b, -1), 0);
  EXPECT_EQ(vkItemSetParamdv(item, "dv", nullptr, 2), 0);
  EXPECT_EQ(Calls(), "");
}

TEST_F(ItemParams, ByteListsKeepTheLowEightBits) {
  unsigned char out[8];
  std::memset(out, 0xAA, sizeof(out));
  EXPECT_EQ(vkItemGetParamu8v(item, "[1, 255, 256, 300, -1, 3.7]", out, 8), 6);
  const unsigned char expected[] = {1, 255, 0, 44, 0, 3, 0xAA, 0xAA};
  EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
  EXPECT_EQ(g_context.ItemGetParamu8v(item, "[true, false]"), (std::vector<unsigned char>{1, 0}));
  EXPECT_EQ(vkItemGetParamu8v(item, "'abc'", out, 8), 0);
}

TEST_F(ItemParams, ListGettersCopyAtMostTheCapacity) {
  float f[4] = {9, 9, 9, 9};
  EXPECT_EQ(vkItemGetParamfv(item, "[1, 2, 3, 4, 5]", f, 3), 5);
  EXPECT_EQ(f[2], 3.f);
  EXPECT_EQ(f[3], 9.f);
  EXPECT_EQ(vkItemGetParamfv(item, "[1, 2, 3, 4, 5]", f, 0), 5);
  EXPECT_EQ(vkItemGetParamfv(item, "[7]", nullptr, 4), 1);
  EXPECT_EQ(vkItemGetParamfv(item, "[7]", f, -3), 1);
  EXPECT_EQ(f[0], 1.f);
  EXPECT_EQ(g_context.ItemGetParamdv(item, "[1, true, 2.5]"), (std::vector<double>{1.0, 1.0, 2.5}));
  EXPECT_TRUE(g_context.ItemGetParamdv(item, "new Float32Array(2)").empty());
  EXPECT_TRUE(g_context.ItemGetParamdv(item, "[]").empty());
}

TEST_F(ItemParams, StringGetterCopiesWithoutTerminator) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(vkItemGetParams(item, "'abc'", buffer, 2), 3);
  EXPECT_EQ(std::string(buffer, 4), "abxx");
  EXPECT_EQ(vkItemGetParams(item, "'abc'", buffer, 4), 3);
  EXPECT_EQ(std::string(buffer, 4), "abcx");
  EXPECT_EQ(vkItemGetParams(item, "'abcdef'", nullptr, 4), 6);
  EXPECT_EQ(vkItemGetParams(item, "'zz'", buffer, -1), 2);
  EXPECT_EQ(std::string(buffer, 4), "abcx");
  EXPECT_EQ(vkItemGetParams(item, "''", buffer, 4), -1);
  EXPECT_EQ(vkItemGetParams(item, "5", buffer, 4), -1);
  EXPECT_EQ(std::string(buffer, 4), "abcx");
}

TEST_F(ItemParams, ReservedNamesAreAnsweredByTheRecord) {
  g_context.ItemAt(item)->m_version = 7;
  g_context.ItemAt(item)->m_type = "av2_item";
  EXPECT_EQ(vkItemGetParamd(item, "__item_version"), 7.0);
  EXPECT_EQ(g_context.ItemGetParams(item, "__item_type"), "av2_item");
  EXPECT_EQ(Calls(), "");
  // Reserved for their own operation only, and only in that spelling.
  EvalIn(item, "var __item_type = 4, __ITEM_VERSION = 3, __item_version = 'v';");
  EXPECT_EQ(vkItemGetParamd(item, "__item_type"), 4.0);
  EXPECT_EQ(vkItemGetParamd(item, "__ITEM_VERSION"), 3.0);
  EXPECT_EQ(g_context.ItemGetParams(item, "__item_version"), "v");
}

TEST_F(ItemParams, DeadHandlesGiveTheFailureResultWithoutTheScript) {
  const int destroyed = Make(kEchoItem);
  g_context.DestroyItemByHandle(destroyed);
  char buffer[2];
  LogCapture log;
  for (int handle : {0, -1, 99, destroyed}) {
    EXPECT_EQ(vkItemGetParamd(handle, "__item_version"), 0.0);
    EXPECT_EQ(vkItemSetParamd(handle, "n", 1), 0);
    EXPECT_EQ(vkItemGetParams(handle, "__item_type", buffer, 2), -1);
    EXPECT_EQ(vkItemGetParamu8v(handle, "[1]", nullptr, 0), 0);
  }
  EXPECT_EQ(Calls(), "");
  EXPECT_FALSE(log.Has("duk error"));
}

TEST_F(ItemTest, ScriptsWithoutTheMethodGiveTheFailureResult) {
  const int item = Make("({ GetParam: 5 })");
  LogCapture log;
  EXPECT_EQ(vkItemSetParamd(item, "n", 1), 0);
  EXPECT_EQ(vkItemSetParams(item, "n", "v"), 0);
  EXPECT_FALSE(log.Has("duk error"));
  // A GetParam that is not callable is a failing call.
  EXPECT_EQ(vkItemGetParamd(item, "n"), 0.0);
  EXPECT_TRUE(log.Has("duk error:"));
}

TEST_F(ItemTest, ScriptErrorsAreLoggedAndTheItemStaysLoaded) {
  const int item = Make(R"(({
    GetParam: function (name) { if (name === 'bad') throw new TypeError('no such ' + name); return [1, {}]; },
    SetParam: function (name) { if (name === 'bad') throw new RangeError('refused'); return 1; }
  }))");
  LogCapture log;
  EXPECT_EQ(vkItemSetParamd(item, "bad", 1), 0);
  EXPECT_TRUE(log.Has("duk error:RangeError: refused"));
  EXPECT_EQ(vkItemGetParamd(item, "bad"), 0.0);
  EXPECT_TRUE(log.Has("duk error:TypeError: no such bad"));
  // An element that is neither number nor boolean fails the same way.
  log.Clear();
  EXPECT_TRUE(g_context.ItemGetParamdv(item, "list").empty());
  EXPECT_TRUE(log.Has("duk error:"));
  EXPECT_EQ(vkItemSetParamd(item, "good", 1), 1);
  EXPECT_NE(g_context.ItemAt(item), nullptr);
}

}  // namespace
}  // namespace kelo::test
