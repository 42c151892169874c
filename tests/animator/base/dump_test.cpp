/*
 * Pins down the JSON and log forms of the animator's dump helpers. The to_value and PrintSelf
 * overloads that take a document build rapidjson values, which Text serialises for comparison;
 * those without one return nlohmann values. The two families differ on purpose-visible points such
 * as unsigned numbers and empty containers, so both are checked side by side.
 */
#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "animator/base/base.h"
#include "animator/base/json_value.h"
#include "animator/base/print.h"
#include "animator/base/uid.h"
#include "tests/core/log_capture.h"

namespace {

// Writes compact JSON without spaces, so the expected strings have to match character for
// character.
std::string Text(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

TEST(AnimatorDump, BaseWritesItsUidAsStringAndAsNumber) {
  // Resetting the counter and drawing 16 ids makes the next object's uid 17 whatever ran before.
  animator::UID::Reset();
  for (int i = 0; i < 16; ++i) animator::UID::Generate();
  animator::Base object;
  ASSERT_EQ(object.uid, 17u);
  rapidjson::Document document;
  EXPECT_EQ(Text(object.PrintSelf(document, animator::DetailLevel::VeryHigh)), R"({"uid":"17"})");
  const nlohmann::json dump = object.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(dump, nlohmann::json::parse(R"({"uid":17})"));
  EXPECT_TRUE(dump["uid"].is_number_unsigned());

  // A copy draws a uid of its own, so a uid is never shared through copying.
  animator::Base copy(object);
  EXPECT_NE(copy.uid, object.uid);
}

TEST(AnimatorDump, ValueEncodings) {
  rapidjson::Document document;
  struct Case {
    rapidjson::Value value;
    const char* text;
  };
  // Unsigned integers become strings, alone or in a vector, while signed ones stay numbers. The
  // values keep their memory in the document's allocator, so the document has to outlive them.
  Case cases[] = {
      {animator::empty_value(), R"("NULL")"},
      {animator::to_value(17u, document), R"("17")"},
      {animator::to_value(-3, document), "-3"},
      {animator::to_value(0.5f, document), "0.5"},
      {animator::to_value(true, document), "true"},
      {animator::to_value(std::string("bone"), document), R"("bone")"},
      {animator::to_value(std::vector<std::string>{"a", "b"}, document), R"(["a","b"])"},
      {animator::to_value(std::vector<int>{1, -2}, document), "[1,-2]"},
      {animator::to_value(std::vector<float>{0.25f}, document), "[0.25]"},
      {animator::to_value(std::vector<uint32_t>{4, 5}, document), R"(["4","5"])"},
      {animator::to_value(tsl::robin_map<std::string, float>{}, document), "{}"},
      {animator::to_value(tsl::robin_map<std::string, float>{{"w", 0.5f}}, document), R"({"w":0.5})"},
      {animator::to_value(glm::vec2(1, 2), document), "[1.0,2.0]"},
      {animator::to_value(glm::vec4(1, 2, 3, 4), document), "[1.0,2.0,3.0,4.0]"},
      {animator::to_value(glm::quat(4, 1, 2, 3), document), "[1.0,2.0,3.0,4.0]"},  // x, y, z, w
  };
  // The loop takes references because a rapidjson value cannot be copied.
  for (Case& c : cases) EXPECT_EQ(Text(c.value), c.text);

  glm::mat4 m(1.0f);
  // m[3] is the fourth column in glm, so a flat column-by-column dump carries the translation at
  // positions 12 to 14.
  m[3] = glm::vec4(7, 8, 9, 1);
  EXPECT_EQ(Text(animator::to_value(m, document)),
            "[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,7.0,8.0,9.0,1.0]");
  EXPECT_EQ(animator::to_value(m)[12], 7.0);

  // A float is widened, not rounded to its decimal digits.
  EXPECT_EQ(animator::to_value(std::vector<float>{0.1f}, document)[0].GetDouble(), static_cast<double>(0.1f));

  // Without a document an empty map or set becomes null, where the rapidjson form of an empty map
  // is {}.
  EXPECT_TRUE(animator::to_value(tsl::robin_map<std::string, float>{}).is_null());
  EXPECT_TRUE(animator::to_value(tsl::robin_set<std::string>{}).is_null());
  EXPECT_TRUE(animator::to_value(tsl::robin_set<uint32_t>{}).is_null());
  EXPECT_EQ(animator::to_value(tsl::robin_set<uint32_t>{9}), nlohmann::json::parse("[9]"));
  EXPECT_EQ(animator::to_value(tsl::robin_set<std::string>{"n"}), nlohmann::json::parse(R"(["n"])"));
  EXPECT_EQ(animator::to_value(tsl::robin_map<std::string, float>{{"w", 0.5f}}), nlohmann::json::parse(R"({"w":0.5})"));
  // glm's constructor takes w first, so w is 4 here and is written last.
  EXPECT_EQ(animator::to_value(glm::quat(4, 1, 2, 3)), nlohmann::json::parse("[1, 2, 3, 4]"));
  EXPECT_EQ(animator::to_value(glm::vec3(1, 2, 3)), nlohmann::json::parse("[1, 2, 3]"));
}

TEST(AnimatorDump, StringsThatAreNotUtf8AreWrittenWithReplacementCharacters) {
  rapidjson::Document document;
  // 0xff can never occur in UTF-8 and 0xc3 lacks its second byte, so each is replaced by its own
  // U+FFFD, the bytes ef bf bd.
  EXPECT_EQ(Text(animator::to_value(std::string("a\xff\xc3"), document)), "\"a\xef\xbf\xbd\xef\xbf\xbd\"");
  EXPECT_EQ(animator::valid_utf8("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
  // The explicit length keeps the zero byte and the x after it in the string; zero is valid UTF-8
  // and must not end the text.
  EXPECT_EQ(animator::valid_utf8(std::string("nul\0x", 5)), std::string("nul\0x", 5));
  // nlohmann's dump() throws on invalid UTF-8 by default, so the bytes have to be replaced before
  // the value is stored.
  EXPECT_NO_THROW(animator::to_value(tsl::robin_set<std::string>{"\xfe"}).dump());
}

TEST(AnimatorDump, PrintLogsOneNamedValue) {
  kelo::test::LogCapture log;
  animator::print(glm::mat4(1.0f), "m");
  EXPECT_TRUE(log.Has("(mat4)m:\n1.00000,0.00000,0.00000,0.00000\n0.00000,1.00000,0.00000,0.00000\n")) << log.text();
  animator::print(glm::vec3(1, 2, 3), "v");
  EXPECT_TRUE(log.Has("(vec3)v:1.00000,2.00000,3.00000")) << log.text();
  // The quaternion is built with w = 1 and x = 0.5 and printed as x, y, z, w, with five decimals
  // like the other values.
  animator::print(glm::quat(1, 0.5f, 0, 0), "q");
  EXPECT_TRUE(log.Has("(quat)q:0.50000,0.00000,0.00000,1.00000")) << log.text();
  animator::print(0.25f, "f");
  EXPECT_TRUE(log.Has("(float)f:0.25000")) << log.text();
}

}  // namespace
