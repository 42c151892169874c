/*
 * Checks how JSON bone maps become a list of names ordered by index, and how such a map is
 * compared with an existing list. makeIndexNameMap sizes the list by the number of entries and
 * puts each name at its index, while checkIndexNameMap answers whether every usable entry agrees
 * with the list it is given.
 */
#include "animator/base/bone_map.h"

#include <gtest/gtest.h>

#include "tests/core/log_capture.h"

namespace {

using animator::checkIndexNameMap;
using animator::makeIndexNameMap;
using Names = std::vector<std::string>;

// Slots that no entry fills stay as empty strings. An index may be an integer or a string that
// starts with one; other values are skipped without shrinking the list.
TEST(AnimatorBoneMap, ReadsNamesInIndexOrder) {
  struct Case {
    const char* what;
    const char* text;
    Names names;
  };
  // In the row of unusable indices seven entries give seven slots, and only G, with index 3, fills
  // one. 4294967296 is 2^32, which would land in slot 0 if it were cut to 32 bits.
  const Case cases[] = {
      {"permutation", R"({"A":{"index":0,"parentname":""},"B":{"index":2},"C":{"index":1,"parentname":"A"}})",
       {"A", "C", "B"}},
      {"index strings", R"({"A":{"index":"1"},"B":{"index":" +0"}})", {"B", "A"}},
      {"digits then text", R"({"A":{"index":"1x"},"B":{"index":"0"}})", {"B", "A"}},
      {"a fraction is skipped", R"({"A":{"index":1.0},"B":{"index":0}})", {"B", ""}},
      {"no index", R"({"A":{"index":1},"B":{"parentname":"A"}})", {"", "A"}},
      {"same index: the later wins", R"({"A":{"index":0},"B":{"index":0}})", {"B", ""}},
      {"entry not an object", R"({"A":[0],"B":{"index":0},"C":3})", {"B", "", ""}},
      {"unusable indices", R"({"A":{"index":"x1"},"B":{"index":true},"C":{"index":"99999999999"},"D":{"index":null},
                              "E":{"index":4294967296},"F":{"index":"-"},"G":{"index":3}})",
       {"", "", "", "G", "", "", ""}},
      {"null root", "null", {}},
      {"root not an object", "[1, 2]", {}},
      {"empty object", "{}", {}},
      {"empty text", "", {}},
      {"truncated", R"({"A":{"index":0})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(makeIndexNameMap(c.text), c.names) << c.what;
  EXPECT_EQ(makeIndexNameMap(nullptr), Names{});
}

TEST(AnimatorBoneMap, AnIndexOutsideTheMapEmptiesIt) {
  // Both orders of the entries must give the same empty list and the same message, so a valid
  // entry read earlier does not survive.
  for (const char* text : {R"({"A":{"index":2},"B":{"index":0}})", R"({"B":{"index":0},"A":{"index":2}})"}) {
    kelo::test::LogCapture log;
    EXPECT_EQ(makeIndexNameMap(text), Names{});
    EXPECT_TRUE(log.Has("(makeIndexNameMap) this boneMap size=2, but there is a bone named=A index=2")) << log.text();
  }
  kelo::test::LogCapture log;
  // "-1" does parse as an integer, so it counts as out of range and empties the list with a
  // message, unlike the fraction below, which is skipped silently.
  EXPECT_EQ(makeIndexNameMap(R"({"A":{"index":"-1"}})"), Names{});
  EXPECT_TRUE(log.Has("size=1, but there is a bone named=A index=-1")) << log.text();
  log.Clear();
  makeIndexNameMap("null");
  makeIndexNameMap(R"({"A":{"index":1.0}})");
  EXPECT_EQ(log.text(), "");
}

// The list may be longer than the map, and an empty map agrees with any list. A usable index
// outside the list, a different name or text that does not parse gives false.
TEST(AnimatorBoneMap, Check) {
  struct Case {
    const char* text;
    Names names;
    bool result;
  };
  const Case cases[] = {
      {"{}", {"X"}, true},
      {"{}", {}, true},
      {R"({"A":{"index":0}})", {"A", "B"}, true},
      {R"({"A":{"index":0}})", {"B"}, false},
      {R"({"A":{"index":1}})", {"A"}, false},
      {R"({"A":{"index":-1}})", {"A"}, false},
      {R"({"A":{"index":"1"},"B":{"index":0}})", {"B", "A"}, true},
      {R"({"A":{"index":0}})", {"A "}, false},
      {R"({"A":{"index":1.5},"B":{"index":0}})", {"B"}, true},  // A has no usable index
      {"", {}, false},
      {"{", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(checkIndexNameMap(c.text, c.names), c.result) << c.text;
  EXPECT_FALSE(checkIndexNameMap(nullptr, {}));
}

}  // namespace
