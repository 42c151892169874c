// The data bundle's records read from JSON: palette colours, expression post-processing
// entries, share-normal groups and bone transform entries.
#include <gtest/gtest.h>

#include "core/mesh/mesh_json.h"
#include "modules/avt_components/instance/data_records.h"

namespace Controller {
namespace {

using nlohmann::json;

// Compares the five members as one array with exact float equality, not a tolerance, so expected
// values should be ones a float holds exactly, such as 0.5. The text in `what` names the failing
// case.
void ExpectColor(const Color& c, std::array<float, 5> want, const std::string& what) {
  EXPECT_EQ((std::array<float, 5>{c.r, c.g, c.b, c.intensity, c.weight}), want) << what;
}

// A member the JSON doesn't give reads as 1, so {"r": 128} becomes 128, 1, 1, 1, 1. A value that
// isn't an object, such as a list or a string, doesn't throw but gives 1 throughout. Booleans
// count as numbers, true as 1 and false as 0, and an unknown key is ignored even when its value is
// a string.
TEST(DataRecords, ColourReadsNumbersAndKeepsOneForTheRest) {
  struct Case {
    const char* text;
    std::array<float, 5> want;
  } cases[] = {
      {R"({"r": 128})", {128, 1, 1, 1, 1}},
      {R"([128, 0, 0])", {1, 1, 1, 1, 1}},
      {R"("red")", {1, 1, 1, 1, 1}},
      {R"({"r": true, "g": false, "b": 7, "intensity": 0.5, "weight": 2, "alpha": "x"})", {1, 0, 7, 0.5f, 2}},
  };
  for (const Case& c : cases) ExpectColor(json::parse(c.text).get<Color>(), c.want, c.text);
  // A colour list as the bundle's palettes hold them.
  const auto list = json::parse(R"([{"r": 1}, {"g": 2}])").get<std::vector<Color>>();
  // ASSERT rather than EXPECT, because indexing list[1] on a shorter vector would be undefined.
  ASSERT_EQ(list.size(), 2u);
  ExpectColor(list[1], {1, 2, 1, 1, 1}, "second of a list");
}

// A key that is present must hold a number or a boolean; null is refused too and isn't treated as
// a missing key.
TEST(DataRecords, ColourOfTheWrongTypeRaisesTheLibrarysTypeError) {
  for (const char* text : {R"({"r": "128"})", R"({"g": null})", R"({"b": [1]})", R"({"weight": {}})"}) {
    try {
      (void)json::parse(text).get<Color>();
      // Reached only when get() returns normally. An exception of another type isn't caught below
      // and fails the test by escaping.
      ADD_FAILURE() << text << " was read";
    } catch (const json::type_error& e) {
      EXPECT_NE(std::string(e.what()).find("type must be number, but is "), std::string::npos) << e.what();
    }
  }
  // 1e300 is a valid JSON number and fits a double, but lies beyond the float range of about
  // 3.4e38. It raises the mesh reader's own exception instead of the library's type_error, so
  // callers have two kinds to handle.
  EXPECT_THROW((void)json::parse(R"({"r": 1e300})").get<Color>(), kelo::MeshFormatError);
}

// The second bs_list item and the "bare" entry leave members out on purpose: a missing name reads
// as "", an index as 0, a list as empty and enable_max as false.
TEST(DataRecords, ExpressionPostprocessEntries) {
  const json doc = json::parse(R"({"expression_postprocess": [
      {"name": "jaw_open", "index": 24, "range": [0, 0.5, 1],
       "bs_list": [{"name": "mouth_a", "index": 30, "range": [0, 0.2, 1], "enable_max": true},
                   {"index": 31}]},
      {"name": "bare"}
  ]})");
  const auto entries = kelo::NewJsonGetVector<ExprPostprocess>(doc, "expression_postprocess");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "jaw_open");
  EXPECT_EQ(entries[0].index, 24);
  EXPECT_EQ(entries[0].range, (std::vector<float>{0, 0.5f, 1}));
  ASSERT_EQ(entries[0].bs_list.size(), 2u);
  EXPECT_EQ(entries[0].bs_list[0].name, "mouth_a");
  EXPECT_EQ(entries[0].bs_list[0].index, 30);
  EXPECT_EQ(entries[0].bs_list[0].range, (std::vector<float>{0, 0.2f, 1}));
  EXPECT_TRUE(entries[0].bs_list[0].enable_max);
  EXPECT_EQ(entries[0].bs_list[1].name, "");
  EXPECT_EQ(entries[0].bs_list[1].index, 31);
  EXPECT_TRUE(entries[0].bs_list[1].range.empty());
  EXPECT_FALSE(entries[0].bs_list[1].enable_max);
  EXPECT_EQ(entries[1].name, "bare");
  EXPECT_EQ(entries[1].index, 0);
  EXPECT_TRUE(entries[1].range.empty());
  EXPECT_TRUE(entries[1].bs_list.empty());

  // A missing key, a null, an empty list and a document that isn't an object at all give an empty
  // vector, so a bundle may leave the section out.
  for (const char* empty : {R"({})", R"({"expression_postprocess": null})", R"({"expression_postprocess": []})",
                            R"([1, 2])"})
    EXPECT_TRUE(kelo::NewJsonGetVector<ExprPostprocess>(json::parse(empty), "expression_postprocess").empty()) << empty;
  // Once the key holds something else, a wrong shape at any tested depth throws: a number for the
  // list, a number for a name, an object for bs_list, a number for enable_max, and an index of
  // 1e12, which a 32-bit int can't hold. The exception type isn't pinned here.
  for (const char* bad : {R"({"e": 3})", R"({"e": [{"name": 5}]})", R"({"e": [{"bs_list": {"name": "x"}}]})",
                          R"({"e": [{"bs_list": [{"enable_max": 1}]}]})", R"({"e": [{"index": 1e12}]})"})
    EXPECT_ANY_THROW(kelo::NewJsonGetVector<ExprPostprocess>(json::parse(bad), "e")) << bad;
}

TEST(DataRecords, ShareNormalGroups) {
  // The bare 5 stands where a mesh object belongs. It still yields a MeshInfo with all members
  // empty, so the first group has two entries and the positions in a group match the JSON.
  const json groups = json::parse(R"([[{"mesh": "head", "share_vertex": [1, 2]}, 5],
                                      [{"mesh": "body", "disable_vertex": [3], "hide_vertex": [4, 5, 6]}]])");
  const auto infos = groups.get<std::vector<ShareNormalInfo>>();
  ASSERT_EQ(infos.size(), 2u);
  ASSERT_EQ(infos[0].mesh_infos.size(), 2u);
  const ShareNormalInfo::MeshInfo& head = infos[0].mesh_infos[0];
  EXPECT_EQ(head.mesh, "head");
  EXPECT_EQ(head.share_vertex, (std::vector<int>{1, 2}));
  EXPECT_TRUE(head.disable_vertex.empty());
  EXPECT_TRUE(head.hide_vertex.empty());
  const ShareNormalInfo::MeshInfo& odd = infos[0].mesh_infos[1];
  EXPECT_TRUE(odd.mesh.empty() && odd.share_vertex.empty() && odd.disable_vertex.empty() && odd.hide_vertex.empty());
  EXPECT_EQ(infos[1].mesh_infos[0].disable_vertex, (std::vector<int>{3}));
  EXPECT_EQ(infos[1].mesh_infos[0].hide_vertex, (std::vector<int>{4, 5, 6}));

  // Tolerance ends at the group level: an odd item inside a group is accepted, but a group that is
  // itself an object raises a type_error.
  EXPECT_THROW((void)json::parse(R"([{"mesh": "head"}])").get<std::vector<ShareNormalInfo>>(), json::type_error)
      << "a group that is not a list";
  EXPECT_ANY_THROW((void)json::parse(R"([[{"share_vertex": ["a"]}]])").get<std::vector<ShareNormalInfo>>());
}

TEST(DataRecords, BoneTransformEntries) {
  const json transforms = json::parse(R"({"scale": [1, 2.5], "offset": [0, -1, 3], "none": null})");
  // The name string is split at semicolons, spaces around each part are trimmed, and the set drops
  // the repeat, so " a ; b;b " gives a and b. A null transform keeps its key with an empty list,
  // which is why at("none") doesn't throw below.
  const BoneTransformItem item = MakeBoneTransformItem(" a ; b;b ", transforms);
  EXPECT_EQ(item.bone_names, (std::unordered_set<std::string>{"a", "b"}));
  EXPECT_EQ(item.transform_values.at("scale"), (std::vector<float>{1, 2.5f}));
  EXPECT_EQ(item.transform_values.at("offset"), (std::vector<float>{0, -1, 3}));
  EXPECT_TRUE(item.transform_values.at("none").empty());

  // Empty and all-blank parts name no bone; tabs are not trimmed.
  EXPECT_EQ(MakeBoneTransformItem(";;  ; \tc ;", json::object()).bone_names,
            (std::unordered_set<std::string>{"\tc"}));
  EXPECT_TRUE(MakeBoneTransformItem("", json::object()).bone_names.empty());
  // The transforms argument must be an object. An empty one is accepted above, while an empty
  // array raises even though the bone name is valid.
  EXPECT_THROW(MakeBoneTransformItem("a", json::array()), json::type_error);
  EXPECT_ANY_THROW(MakeBoneTransformItem("a", json::parse(R"({"scale": ["x"]})")));
}

}  // namespace
}  // namespace Controller
