/*
 * Pins down how forgiving the readers of deformation settings and bone matrices are. Three
 * outcomes are kept apart: a refusal that returns false, a missing part that is logged while
 * loading goes on, and a value of the wrong kind that throws. Many outputs are filled with old
 * values before the call, because whether a reader keeps, merges or clears them is part of what is
 * checked. The map rows are tested once inside a whole configuration and once through their own
 * JSON conversion.
 */
#include "modules/avt_components/bundles/deformation_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/bone_map_matrices.h"
#include "tests/core/log_capture.h"

namespace {

using Controller::DefomationConfigBSMapItem;
using Controller::DeformationConfig;
using Controller::DeformationConfigBoneTransform;
using Controller::LoadDeformationConfig;

constexpr char kNoMap[] = "Component::Component: deformationConfig has no map";
constexpr char kNoGroups[] = "Component::Component: deformationConfig has no configGroup";
constexpr char kNoHeights[] = "Component::Component: deformationConfig has no height_set";

TEST(DeformationConfig, OnlyVersionOneIsRead) {
  const struct {
    const char* text;
    bool loaded;
    std::vector<const char*> warnings;
  } cases[] = {
      {"{}", false, {}},
      {"[1]", false, {}},
      {R"({"map": []})", false, {}},
      {R"({"version": 2, "height_set": ["h"]})", false, {}},
      {R"({"version": 0.5, "height_set": ["h"]})", false, {}},
      {R"({"version": 1})", true, {kNoMap, kNoGroups, kNoHeights}},
      {R"({"version": 1.9, "map": null, "configGroup": null, "height_set": []})", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kelo::test::LogCapture log;
    DeformationConfig config;
    // An old entry tells "left alone" from "emptied", which would look the same on a fresh config.
    config.height_set = {"kept"};
    EXPECT_EQ(LoadDeformationConfig(c.text, config), c.loaded);
    for (const char* w : c.warnings) EXPECT_TRUE(log.Has(w)) << log.text();
    // Refusals are silent as well, so the caller has only the return value to go by.
    if (c.warnings.empty()) {
      EXPECT_EQ(log.text(), "");
    }
    // Only the last case is both loaded and free of warnings; its empty "height_set" replaces
    // "kept". With the key missing, as in the version 1 text without parts, the old list survives.
    EXPECT_EQ(config.height_set,
              c.loaded && c.warnings.empty() ? std::vector<std::string>{} : std::vector<std::string>{"kept"});
    EXPECT_TRUE(config.config_group.empty());
  }
}

TEST(DeformationConfig, GroupsTransformsMapAndHeightSet) {
  DeformationConfig config;
  // Groups are merged into those already there, so this one must still be present after loading.
  config.config_group["old"];
  kelo::test::LogCapture log;
  ASSERT_TRUE(LoadDeformationConfig(R"({"version": 1,
      "map": [{"type": "t", "target_bone": ["g"], "target_bs": [3, 1]}, {}, 7],
      "height_set": ["tall"],
      "configGroup": {
        "nose": {"default_v": 0.5, "v": 1, "config": [
          {"type": "Translate", "bonename": "n", "a": [1, 2, 3, 4, 5], "b": [6, 7, 8, 9, 10]},
          {"type": "Rotate", "bonename": "r", "a": [1, 2], "b": [3]},
          {"type": "translate", "bonename": "l", "a": [], "b": []}]},
        "empty": {"default_v": 0, "v": 0, "config": []},
        "broken": {"default_v": 0, "config": []}}})",
                                    config));
  // "broken" has no "v". Only that group is dropped; the load still succeeds and its neighbours
  // are kept.
  EXPECT_TRUE(log.Has("LoadDeformationConfig: deformationConfig::configGroup::broken invalid")) << log.text();
  EXPECT_EQ(config.config_group.size(), 3u);  // old, empty, nose
  EXPECT_TRUE(config.config_group.at("empty").config.empty());
  const auto& nose = config.config_group.at("nose");
  // The text gives 0.5 and 1, but neither number is carried over into the group.
  EXPECT_EQ(nose.default_v, 0.0f);
  EXPECT_EQ(nose.v, 0.0f);
  ASSERT_EQ(nose.config.size(), 3u);
  EXPECT_EQ(nose.config[0].type, DeformationConfigBoneTransform::kTranslate);
  // Lists longer than four are cut: the 5 and the 10 are dropped.
  EXPECT_EQ(nose.config[0].a, glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(nose.config[0].b, glm::vec4(6, 7, 8, 9));
  // A "b" shorter than "a": the common length, the rest zero.
  EXPECT_EQ(nose.config[1].type, DeformationConfigBoneTransform::kRotate);
  EXPECT_EQ(nose.config[1].a, glm::vec4(1, 2, 0, 0));
  EXPECT_EQ(nose.config[1].b, glm::vec4(3, 0, 0, 0));
  // Type names are case-sensitive. The lower-case "translate" gets type 0, but the transform keeps
  // its place and bone name.
  EXPECT_EQ(nose.config[2].type, 0);
  EXPECT_EQ(nose.config[2].bonename, "l");

  // The rows {} and 7 still produce default entries, so an entry's index equals its row in the
  // file.
  ASSERT_EQ(config.bs_remap.size(), 3u);
  EXPECT_EQ(config.bs_remap[0].type, "t");
  EXPECT_EQ(config.bs_remap[0].target_bs, (std::vector<int>{3, 1}));
  EXPECT_EQ(config.bs_remap[0].target_bone, (std::vector<std::string>{"g"}));
  EXPECT_TRUE(config.bs_remap[2].type.empty() && config.bs_remap[2].target_bs.empty());
  EXPECT_EQ(config.height_set, (std::vector<std::string>{"tall"}));
}

// A list in place of an object gets the keys "0", "1" and so on. The reverse holds for "config":
// given as an object, its values are read in turn and the key "z" is not needed. A null "config"
// is an empty list.
TEST(DeformationConfig, GroupListsAreNamedByTheirPlace) {
  DeformationConfig config;
  ASSERT_TRUE(LoadDeformationConfig(R"({"version": 1, "configGroup": [
      {"default_v": 0, "v": 0, "config": {"z": {"type": "Scale", "bonename": "s", "a": [1], "b": [2]}}},
      {"default_v": 0, "v": 0, "config": null}]})",
                                    config));
  ASSERT_EQ(config.config_group.size(), 2u);
  ASSERT_EQ(config.config_group.at("0").config.size(), 1u);
  EXPECT_EQ(config.config_group.at("0").config[0].type, DeformationConfigBoneTransform::kScale);
  EXPECT_TRUE(config.config_group.at("1").config.empty());
}

// A wrong kind throws where a missing part often would not. Transforms are stricter than map rows:
// one with only a "type" throws, while an empty map row is accepted. What the config holds after a
// throw is not checked, so callers should not rely on it.
TEST(DeformationConfig, ValuesOfTheWrongKindRaise) {
  const char* texts[] = {
      "{",
      R"({"version": "1"})",
      R"({"version": 1, "map": 3})",
      R"({"version": 1, "map": [{"type": 2}]})",
      R"({"version": 1, "map": [{"target_bs": ["x"]}]})",
      R"({"version": 1, "height_set": [1]})",
      R"({"version": 1, "configGroup": {"g": {"default_v": 0, "v": 0, "config": [3]}}})",
      R"({"version": 1, "configGroup": {"g": {"default_v": 0, "v": 0, "config": [{"type": "Scale"}]}}})",
      R"({"version": 1, "configGroup": {"g": {"default_v": 0, "v": 0,
          "config": [{"type": "Scale", "bonename": "b", "a": [1], "b": 1}]}}})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DeformationConfig config;
    EXPECT_ANY_THROW(LoadDeformationConfig(text, config));
  }
}

TEST(DeformationMapRow, FromJson) {
  const nlohmann::json rows = nlohmann::json::parse(R"([{}, {"type": "bs", "target_bs": [4, 2]},
      {"target_bs": {}, "target_bone": ["u", "v"], "other": 1}, 5, null])");
  // The conversion of each row goes through from_json, which the library finds by the item's type.
  const auto items = rows.get<std::vector<DefomationConfigBSMapItem>>();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[0].type.empty() && items[0].target_bs.empty() && items[0].target_bone.empty());
  EXPECT_EQ(items[1].type, "bs");
  EXPECT_EQ(items[1].target_bs, (std::vector<int>{4, 2}));
  EXPECT_TRUE(items[1].target_bone.empty());
  EXPECT_TRUE(items[2].target_bs.empty());
  EXPECT_EQ(items[2].target_bone, (std::vector<std::string>{"u", "v"}));
  EXPECT_TRUE(items[3].type.empty() && items[4].target_bone.empty());

  // from_json resets fields whose keys are absent, so a reused item carries nothing over from an
  // earlier row.
  DefomationConfigBSMapItem overwritten{"old", {"b"}, {1}};
  Controller::from_json(nlohmann::json::object(), overwritten);
  EXPECT_TRUE(overwritten.type.empty() && overwritten.target_bone.empty() && overwritten.target_bs.empty());
  EXPECT_ANY_THROW(nlohmann::json::parse(R"({"type": 1})").get<DefomationConfigBSMapItem>());
}

TEST(BoneMapMatrices, SixteenNumbersPerBoneInNameOrder) {
  // Writes sixteen consecutive numbers, so any element shows its bone and position: matrix(100)
  // runs from 100 to 115.
  auto matrix = [](int base) {
    std::string out = "[";
    for (int i = 0; i < 16; ++i) out += (i ? "," : "") + std::to_string(base + i);
    return out + "]";
  };
  std::vector<float> out{9.0f};
  // "b" is written first and has index 0, yet "a" comes out first: the order is that of the names,
  // not of the text or the "index" field. Hence out[0] is 0 and out[16] is 100. The 9 already in
  // the vector is gone, as the size of 32 shows.
  ASSERT_TRUE(ExtractAllLocalMatFromBoneMap(R"({"b": {"localMat": )" + matrix(100) + R"(, "index": 0},
                                                "a": {"localMat": )" +
                                                matrix(0) + "}}",
                                            out));
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[15], 15.0f);
  EXPECT_EQ(out[16], 100.0f);

  EXPECT_TRUE(ExtractAllLocalMatFromBoneMap("{}", out));
  EXPECT_TRUE(out.empty());

  const std::string twelve = R"([1,2,3,4,5,6,7,8,9,10,11,12])";
  // In the first two texts "a" is complete and the failure comes at "b". The output must then be
  // empty, not hold the sixteen numbers of "a".
  const std::string falses[] = {R"({"a": {"localMat": )" + matrix(0) + R"(}, "b": {"localMat": )" + twelve + "}}",
                                R"({"a": {"localMat": )" + matrix(0) + R"(}, "b": {}})", R"({"a": 3})"};
  for (const std::string& text : falses) {
    out = {1.0f};
    EXPECT_FALSE(ExtractAllLocalMatFromBoneMap(text, out)) << text;
    EXPECT_TRUE(out.empty());
  }
  kelo::test::LogCapture log;
  // A root that is not an object is logged and returns false, but text that does not parse throws.
  // The same split holds for a matrix: missing or short returns false, a plain number throws.
  EXPECT_FALSE(ExtractAllLocalMatFromBoneMap("[1]", out));
  EXPECT_TRUE(log.Has("ExtractAllLocalMatFromBoneMap: invalid json!!!"));
  EXPECT_ANY_THROW(ExtractAllLocalMatFromBoneMap("{", out));
  EXPECT_ANY_THROW(ExtractAllLocalMatFromBoneMap(R"({"a": {"localMat": 5}})", out));
}

}  // namespace
